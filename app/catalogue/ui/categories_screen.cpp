/*
 * Shows a workspace's product categories as a live list in which an administrator adds, renames,
 * withdraws or restores them. The constructor builds the pages, then seedThenWatch() lets the
 * catalogue's own categories be created before startWatching() subscribes to the stored list. The
 * stream's callbacks put a list or an error into the members and call redraw(), which picks the
 * page and rebuilds the rows. Edits go to the repository and never touch m_categories here, so a
 * change appears once the stream delivers it. Without an administrator or a workspace,
 * m_repository stays empty and no page, stream or write is set up.
 */
#include "catalogue/ui/categories_screen.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/log.h"
#include "base/tasks.h"
#include "catalogue/data/catalog_repository.h"
#include "catalogue/ui/category_editor.h"
#include "catalogue/ui/list_screen_parts.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/elided_label.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/shared_texts.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/controls/zerya_search_field.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/alert_dialog.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

using models::ProductCategory;

namespace {

// Indexes into m_stack, so the order must match the order in which pages enter it: the loading
// page that comes with pageBody(), then the list, then the failure label added by the constructor.
enum CategoriesPage { CategoriesLoadingPage, CategoriesListPage, CategoriesFailurePage };

// Takes everything by value, so its frame owns the repository, the name and a share of the result,
// whatever becomes of the screen while it is suspended. The task itself returns nothing, as the
// one runOrReport() is handed, and the outcome travels through kept.
QCoro::Task<void> categoriesCreate(data::CategoryRepository repository, QString name,
                                   std::shared_ptr<data::CategorieRetenue> kept)
{
    *kept = co_await repository.creerOuReprendre(std::move(name));
}

// The object name is a default: the failure page replaces it with its own, by which redraw() finds
// that label.
QLabel* categoriesCentred(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QStringLiteral("categoriesMessage"));
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    l->setMargin(24);
    return l;
}

} // namespace

// The code is matched as well as the name, since each row displays it in its subtitle.
bool CategoriesScreen::passes(const ProductCategory& category, const QString& search)
{
    return ZeryaSearchField::correspond(search, {category.name, category.id});
}

// The two early returns leave m_repository empty and the list widgets null. editCategory() and
// setActive() are public and test m_repository for that reason; redraw() does not, and must only
// be reached once the pages exist.
CategoriesScreen::CategoriesScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("categoriesScreen"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    auto* bar = new ZeryaAppBar(QStringLiteral("Catégories"), {}, nullptr, true, this);
    connect(bar, &ZeryaAppBar::backRequested, this, [this] {
        // Calling an empty std::function throws, and a screen may be opened without a way back.
        if (m_deps.onBack)
            m_deps.onBack();
    });
    lay->addWidget(bar);

    // The null test comes first, so isAdmin() is never called on an absent user.
    if (!m_deps.user || !m_deps.user->isAdmin()) {
        lay->addWidget(categoriesCentred(QStringLiteral("Seul l'administrateur de l'entreprise tient cette liste."), this),
                       1);
        return;
    }
    m_tenantId = m_deps.user->tenantId;
    if (m_tenantId.isEmpty()) {
        lay->addWidget(categoriesCentred(ui::texts::aucuneEntreprise(), this), 1);
        return;
    }
    m_repository.emplace(m_tenantId, m_deps.documents);

    const PageBody page = pageBody(this, QStringLiteral("categoriesLoading"));
    lay->addWidget(page.widget, 1);
    m_stack = page.stack;

    auto* scroll = new QScrollArea(m_stack);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* list = new QWidget(scroll);
    list->setObjectName(QStringLiteral("categoriesList"));
    auto* v = new QVBoxLayout(list);
    // Room for the floating button.
    v->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::fabRoom + theme::space::xxs);
    auto* note = new QLabel(QStringLiteral("Ces catégories sont proposées à l'enregistrement d'une référence du "
                                           "catalogue. Elles servent aussi à répartir les ventes dans le tableau de "
                                           "bord."),
                            list);
    note->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(note, theme::TextRole::hint);
    v->addWidget(note);
    m_noticeLabel = new QLabel(list);
    m_noticeLabel->setObjectName(QStringLiteral("categoriesNotice"));
    m_noticeLabel->setWordWrap(true);
    m_noticeLabel->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 700;").arg(theme::text::hint));
    m_noticeLabel->hide();
    v->addWidget(m_noticeLabel);
    // The text is kept in m_search, not just applied, so that a list arriving later from the
    // stream is filtered by the same search.
    m_searchField = new ZeryaSearchField(
        [this](const QString& text) {
            m_search = text;
            redraw();
        },
        QStringLiteral("Rechercher une catégorie…"), QMargins(0, theme::space::s, 0, theme::space::s), {}, list);
    m_searchField->setObjectName(QStringLiteral("categoriesSearch"));
    // Hidden until redraw() knows how many categories there are.
    m_searchField->hide();
    v->addWidget(m_searchField);
    v->addWidget(theme::ZeryaTheme::divider(list));
    m_message = new QLabel(list);
    m_message->setObjectName(QStringLiteral("categoriesEmpty"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setMargin(24);
    m_message->hide();
    v->addWidget(m_message);
    m_rowsBox = new QWidget(list);
    m_rowsBox->setObjectName(QStringLiteral("categoriesRows"));
    m_rows = new QVBoxLayout(m_rowsBox);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    v->addWidget(m_rowsBox);
    v->addStretch(1);
    scroll->setWidget(readableColumn(list, scroll));
    m_stack->addWidget(scroll);

    auto* failure = categoriesCentred(QString(), m_stack);
    failure->setObjectName(QStringLiteral("categoriesFailure"));
    m_stack->addWidget(failure);

    auto* add = new QPushButton(icons::icon(u"add", theme::onBrandRed(), 20), QStringLiteral("Ajouter"), page.widget);
    add->setObjectName(QStringLiteral("categoriesAdd"));
    theme::ZeryaTheme::makeRaised(add);
    m_add = placeFloatingButton(page.grid, add);
    // Stays hidden during the seeding and is shown by startWatching(), so nobody adds a category
    // while those of the catalogue are being created.
    m_add->hide();
    connect(add, &QPushButton::clicked, this, [this] { QCoro::connect(editCategory(std::nullopt), this, [] {}); });

    QCoro::connect(seedThenWatch(), this, [] {});
}

CategoriesScreen::~CategoriesScreen() = default;

// The repositories are local copies made before the first suspension, because the members
// disappear with the screen while this coroutine may still have work to do.
QCoro::Task<void> CategoriesScreen::seedThenWatch()
{
    const QPointer<CategoriesScreen> self(this);
    const data::CategoryRepository categories = *m_repository;
    const data::CatalogRepository catalog(m_tenantId, m_deps.documents);
    // Only an administrator reaches here: the seeding writes categories,
    // and finishes even when the screen closes meanwhile.
    int created = 0;
    // Seeding is a convenience: if reading the catalogue or writing a category fails, the error is
    // logged, created stays 0 and the list opens all the same.
    try {
        // Only the first list the stream delivers is used; later changes to the catalogue do not
        // seed again while the screen is open.
        Stream<QList<models::CatalogItem>> catalogue = catalog.watch();
        const QList<models::CatalogItem> items = co_await firstOf(std::move(catalogue));
        created = co_await categories.seedFromCatalog(items);
    } catch (...) {
        zlog("[CATEGORIES]", QStringLiteral("reprise du catalogue ignorée : ") + errorText(std::current_exception()));
    }
    // Everything below touches members, so the screen's survival is checked first.
    endIfGone(self);
    // With 3 created the notice reads "3 catégorie(s) reprises…". With 0, whether nothing was
    // missing or the seeding failed, it stays empty and its label hidden.
    if (created > 0)
        m_notice = QString::number(created) + QStringLiteral(" catégorie(s) reprises du catalogue existant.");
    m_ready = true;
    startWatching();
}

// Called once, at the end of the seeding. The subscription is held in m_sub, and the callbacks go
// through a QPointer so that a delivery after the screen's destruction does nothing.
void CategoriesScreen::startWatching()
{
    m_noticeLabel->setText(m_notice);
    m_noticeLabel->setVisible(!m_notice.isEmpty());
    m_add->show();
    QPointer<CategoriesScreen> self(this);
    m_sub = m_repository->watchAll().listen(
        [self](const QList<ProductCategory>& categories) {
            if (!self)
                return;
            self->m_categories = categories;
            self->m_loaded = true;
            // A list received after an error clears it, so the screen leaves the failure page
            // without being reopened.
            self->m_streamError.clear();
            self->redraw();
        },
        [self](std::exception_ptr error) {
            if (!self)
                return;
            self->m_streamError = errorText(error);
            self->redraw();
        });
}

// An error wins over everything, even a list already received; then comes loading, then the list.
// Rows are rebuilt from scratch at each call, whether it comes from the stream or from the search
// field.
void CategoriesScreen::redraw()
{
    if (!m_streamError.isEmpty()) {
        auto* failure = m_stack->findChild<QLabel*>(QStringLiteral("categoriesFailure"));
        failure->setText(QStringLiteral("Catégories illisibles : ") + m_streamError);
        m_stack->setCurrentIndex(CategoriesFailurePage);
        return;
    }
    // m_loaded tells a list not yet received from one received empty, which has its own message
    // below.
    if (!m_loaded) {
        m_stack->setCurrentIndex(CategoriesLoadingPage);
        return;
    }
    m_stack->setCurrentIndex(CategoriesListPage);
    // Counts all the categories, not those passing the search: 7 show the field, 6 hide it, and a
    // search that narrows 7 rows to 1 does not remove the field being typed in.
    m_searchField->setVisible(m_categories.size() >= kSearchFrom);
    // takeAt() hands over the layout item, deleted here, but not its widget, which belongs to
    // m_rowsBox. The widget is hidden at once and deleted later, so a row whose own click is still
    // being handled is not destroyed under it.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    int shown = 0;
    for (const ProductCategory& c : m_categories) {
        if (!passes(c, m_search))
            continue;
        m_rows->addWidget(row(c, m_rowsBox));
        ++shown;
    }
    // An empty list and a search without a match both end with no row; the first invites to add a
    // category, the second quotes the search.
    if (shown == 0) {
        m_message->setText(m_categories.isEmpty()
                               ? QStringLiteral("Aucune catégorie pour le moment.\nAjoutez-en une : elle sera proposée "
                                                "dès la prochaine référence enregistrée.")
                               : QStringLiteral("Aucune catégorie ne correspond à « ") + m_search
                                     + QStringLiteral(" »."));
    }
    m_message->setVisible(shown == 0);
}

QWidget* CategoriesScreen::row(const ProductCategory& category, QWidget* parent)
{
    // Copied out so that the colour callback holds a plain bool: the category reference points
    // into m_categories, which the next delivery replaces.
    const bool active = category.active;
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("categoryRow_") + category.id);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, theme::space::s, 0, theme::space::s);
    h->setSpacing(theme::space::m);
    auto* tag = new QLabel(w);
    listparts::themedGlyph(tag, u"sell",
                           [active](const theme::ThemeData& t) {
                               return active ? theme::brandRed() : listparts::disabledText(t);
                           },
                           22);
    h->addWidget(tag);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* title = new ElidedLabel(category.name, w);
    title->setObjectName(QStringLiteral("categoryName"));
    // A withdrawn category keeps its row, struck through and greyed, so that its switch can bring
    // it back.
    if (!category.active)
        theme::ZeryaTheme::styleWith(title, [](const theme::ThemeData& t) {
            return QStringLiteral("text-decoration: line-through; color: %1;").arg(theme::css(listparts::disabledText(t)));
        });
    texts->addWidget(title);
    auto* subtitle = new QLabel(category.active ? QStringLiteral("Code ") + category.id
                                                : QStringLiteral("Retirée des listes · code ") + category.id,
                                w);
    subtitle->setObjectName(QStringLiteral("categorySubtitle"));
    theme::ZeryaTheme::setTextRole(subtitle, theme::TextRole::hint);
    texts->addWidget(subtitle);
    h->addLayout(texts, 1);
    auto* rename = new QToolButton(w);
    rename->setObjectName(QStringLiteral("categoryRename"));
    rename->setToolTip(QStringLiteral("Renommer"));
    rename->setAutoRaise(true);
    theme::ZeryaTheme::follow(rename, [rename] {
        rename->setIcon(icons::icon(u"edit", theme::ZeryaTheme::current().hint, 20));
    });
    // The category is captured by value, for the same reason as the flag above: the click comes
    // long after this reference was passed.
    connect(rename, &QToolButton::clicked, this,
            [this, category] { QCoro::connect(editCategory(category), this, [] {}); });
    h->addWidget(rename);
    auto* toggle = new ToggleSwitch(w);
    toggle->setObjectName(QStringLiteral("categorySwitch"));
    toggle->setChecked(category.active);
    // Listens to clicked, which setChecked() does not emit, so putting the switch back does not
    // start a second write. On an active category, a click arrives with on false: the switch
    // returns to true, false is written, and the row changes when the list comes back. If the
    // write fails, the switch already shows the stored value.
    connect(toggle, &QCheckBox::clicked, this, [this, category, toggle](bool on) {
        // The switch follows the stored value, which the live list brings.
        toggle->setChecked(!on);
        QCoro::connect(setActive(category, on), this, [] {});
    });
    h->addWidget(toggle);
    return w;
}

// Sends only the id and the flag, so the name is not rewritten from the row's copy.
QCoro::Task<void> CategoriesScreen::setActive(ProductCategory category, bool active)
{
    if (!m_repository)
        co_return;
    const data::CategoryRepository repository = *m_repository;
    QCoro::Task<void> writing = repository.setActive(category.id, active);
    co_await runOrReport(this, std::move(writing));
}

// A name that is cancelled or blank ends it with nothing written. Otherwise an existing category
// is saved under its new name, while a new name goes through creerOuReprendre(), which may return
// a category already there.
QCoro::Task<void> CategoriesScreen::editCategory(std::optional<ProductCategory> existing)
{
    if (!m_repository)
        co_return;
    const data::CategoryRepository repository = *m_repository;
    QCoro::Task<std::optional<QString>> asking = askCategoryName(this, existing);
    const std::optional<QString> name = co_await guarded(this, std::move(asking));
    if (!name)
        co_return;
    if (existing) {
        // Starts from a copy of the category, so its id and active flag are saved unchanged:
        // renaming never changes the code shown in the row.
        ProductCategory category = *existing;
        category.name = *name;
        QCoro::Task<void> saving = repository.save(std::move(category));
        co_await runOrReport(this, std::move(saving));
        co_return;
    }
    // "hygiène" typed beside "Hygiène" is that category, not a second one.
    auto kept = std::make_shared<data::CategorieRetenue>();
    QCoro::Task<void> creating = categoriesCreate(repository, *name, kept);
    const bool done = co_await guarded(this, runOrReport(this, std::move(creating)));
    // kept is filled only when the creation completes, hence the test on done first. A category
    // really created needs no message, as its row arrives with the live list; a reused one would
    // otherwise look like a click without effect.
    if (done && !kept->creee)
        SnackBar::showMessage(this, categoryReusedText(kept->categorie), SnackKind::Info);
}

} // namespace zerya::ui
