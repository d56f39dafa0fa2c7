/*
 * Shows the catalogue of one workspace to its administrator, with search, ad banner, import and
 * export, and turns clicks into calls on the controller. Data comes back through the controller's
 * signals: redrawList filters its items into the list model and chooses the page to show, while
 * the online ids and the ad product go to the model directly. Without a workspace or administrator
 * rights the constructor stops at a message and creates no controller, which is why the actions
 * test m_controller first. The actions are QCoro tasks, started from a lambda and tied to the
 * screen by QCoro::connect.
 */
#include "catalogue/ui/catalog_screen.h"

#include "base/guarded_await.h"
#include "catalogue/ui/catalog_list.h"
#include "common/cloud/storage_media.h"
#include "common/theme/zerya_theme.h"
#include "session/section_registry.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/menu_entry.h"
#include "widgets/basics/shared_texts.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/zerya_search_field.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/alert_dialog.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

using models::CatalogItem;

namespace {

// Used as indexes into m_stack, so the order must match the order the pages enter it: buildList
// adds the list and then the message, after the loading page.
enum CatalogPage { CatalogLoadingPage, CatalogListPage, CatalogMessagePage };

// Failures of the Dosra exchange go to the snack bar with this duration, in milliseconds; the
// other failures use SnackBar::failure as it is.
constexpr int kCatalogFailureMs = 8000;

QLabel* catalogCentred(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QStringLiteral("catalogMessage"));
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    l->setMargin(24);
    return l;
}

// A call with nothing to do: no workspace, or not an administrator.
QCoro::Task<void> catalogNothing()
{
    // Gives the plain functions below a finished task to return, so their callers can hand the
    // result to QCoro::connect in either case.
    co_return;
}

// Opens the form and gives back what the controller needs of its closing.
QCoro::Task<state::CatalogController::FormOutcome> catalogOpenForm(QWidget* over,
                                                                   QList<models::ProductCategory> categories,
                                                                   std::optional<CatalogItem> item,
                                                                   ItemForm::Options options)
{
    // Shared with the form, because a form closed without a result returns nothing, yet a photo
    // may have been uploaded meanwhile. The track outlives the form and still tells which one.
    auto track = std::make_shared<ItemForm::PhotoTrack>();
    const std::optional<ItemForm::Result> result = co_await ItemForm::open(over, categories, item, options, track);
    state::CatalogController::FormOutcome outcome;
    outcome.unsavedPhoto = track->unsaved;
    // `saving` is filled only when the form gave a result. A cancelled form thus reports at most
    // its unsaved photo.
    if (result)
        outcome.saving = state::CatalogController::Saving{result->item, result->push, result->replacedPhoto,
                                                           result->uploadedPhoto};
    co_return outcome;
}

} // namespace

CatalogScreen::CatalogScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("catalogScreen"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    auto* bar = new ZeryaAppBar(QStringLiteral("Produits & services"), {}, nullptr, true, this);
    if (m_deps.context.tenant)
        bar->followWorkspace(m_deps.context.tenant);
    connect(bar, &ZeryaAppBar::backRequested, this, [this] {
        if (m_deps.onBack)
            m_deps.onBack();
    });
    lay->addWidget(bar);

    // Here m_tenantId is filled only from the user, so getting past the next test also means
    // m_deps.user is set and can be read for isAdmin().
    if (m_deps.user)
        m_tenantId = m_deps.user->tenantId;
    if (m_tenantId.isEmpty()) {
        lay->addWidget(catalogCentred(ui::texts::aucuneEntreprise(), this), 1);
        return;
    }
    // Cost prices, and the whole catalogue sent or replaced: not for every agent.
    if (!m_deps.user->isAdmin()) {
        lay->addWidget(catalogCentred(QStringLiteral("Seul l'administrateur de l'entreprise tient cette liste."), this),
                       1);
        return;
    }
    // Created only for an administrator of a known workspace. The screen is its parent and deletes
    // it.
    m_controller = new state::CatalogController(m_tenantId, m_deps.documents, this);

    m_menuButton = new QToolButton(bar);
    m_menuButton->setObjectName(QStringLiteral("catalogMenu"));
    m_menuButton->setToolTip(QStringLiteral("Importer, exporter"));
    m_menuButton->setAutoRaise(true);
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    m_menuButton->setIconSize(QSize(22, 22));
    // A child of the button, since QToolButton::setMenu does not take ownership of the menu.
    auto* menu = new QMenu(m_menuButton);
    menu->setObjectName(QStringLiteral("catalogMenuList"));
    connect(TwoLineMenuItem::add(menu, QStringLiteral("excel"), QStringLiteral("Importer depuis Excel"),
                                 QStringLiteral("Modèle fourni · produits et services")),
            &QAction::triggered, this, [this] { openExcelImport(); });
    menu->addSeparator();
    connect(TwoLineMenuItem::add(menu, QStringLiteral("import"), QStringLiteral("Importer depuis Dosra"),
                                 QStringLiteral("Reprend le catalogue de votre point de vente")),
            &QAction::triggered, this, [this] { QCoro::connect(importFromDosra(), this, [] {}); });
    connect(TwoLineMenuItem::add(menu, QStringLiteral("export"), QStringLiteral("Envoyer vers Dosra"),
                                 QStringLiteral("N'ajoute que ce qui manque là-bas")),
            &QAction::triggered, this, [this] { QCoro::connect(exportToDosra(std::nullopt), this, [] {}); });
    m_menuButton->setMenu(menu);
    bar->addActionWidget(m_menuButton);

    m_search = new ZeryaSearchField([this](const QString& text) { setQuery(text); },
                                    QStringLiteral("Rechercher un produit, un service, un code…"),
                                    ZeryaSearchField::standardInsets(), {}, this);
    m_search->setObjectName(QStringLiteral("catalogSearch"));
    lay->addWidget(m_search);

    // The product ads promote.
    m_banner = new QFrame(this);
    m_banner->setObjectName(QStringLiteral("catalogBanner"));
    theme::ZeryaTheme::styleWith(m_banner, [](const theme::ThemeData& t) {
        // The selector names the frame by its object name, so the background does not spread to
        // the labels inside. Renaming the object means changing it here too.
        return QStringLiteral("QFrame#catalogBanner { background: %1; border-radius: %2px; }")
            .arg(theme::css(t.primaryContainer))
            .arg(theme::radius::l);
    });
    auto* bannerRow = new QHBoxLayout(m_banner);
    bannerRow->setContentsMargins(theme::space::m, theme::space::s, theme::space::s, theme::space::s);
    auto* megaphone = new QLabel(m_banner);
    theme::ZeryaTheme::follow(megaphone, [megaphone] {
        icons::setGlyph(megaphone, u"campaign", theme::ZeryaTheme::current().primary, 22);
    });
    bannerRow->addWidget(megaphone);
    auto* bannerTexts = new QVBoxLayout;
    bannerTexts->setSpacing(0);
    auto* bannerTitle = new QLabel(QStringLiteral("Produit phare de la publicité"), m_banner);
    theme::ZeryaTheme::setTextRole(bannerTitle, theme::TextRole::hint);
    bannerTexts->addWidget(bannerTitle);
    m_bannerName = new QLabel(m_banner);
    m_bannerName->setObjectName(QStringLiteral("catalogBannerName"));
    m_bannerName->setStyleSheet(QStringLiteral("font-weight: 600;"));
    // Ignoring the label's own width keeps a long product name from widening the whole screen; the
    // name is then clipped, and redrawBanner puts it in full in the tooltip.
    m_bannerName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bannerTexts->addWidget(m_bannerName);
    bannerRow->addLayout(bannerTexts, 1);
    auto* removeAd = new QPushButton(QStringLiteral("Retirer"), m_banner);
    removeAd->setObjectName(QStringLiteral("catalogBannerRemove"));
    theme::ZeryaTheme::makeTextButton(removeAd);
    connect(removeAd, &QPushButton::clicked, this,
            [this] { QCoro::connect(m_controller->removeAdProduct(), this, [] {}); });
    bannerRow->addWidget(removeAd);
    auto* bannerBox = new QWidget(this);
    auto* bannerLay = new QVBoxLayout(bannerBox);
    bannerLay->setContentsMargins(theme::space::m, 0, theme::space::m, theme::space::s);
    bannerLay->addWidget(m_banner);
    lay->addWidget(bannerBox);
    // From here on m_banner is the outer box and no longer the coloured frame, so hiding it also
    // removes the margins around the frame. The frame's children have to be built before this
    // line, while m_banner is still their parent.
    m_banner = bannerBox;
    m_banner->hide();

    const PageBody page = pageBody(this, QStringLiteral("catalogLoading"));
    lay->addWidget(page.widget, 1);
    m_stack = page.stack;
    // Creates m_model and m_view, which the signal handlers below use, and needs m_stack to be set
    // already.
    buildList(page.widget);
    // kCatalogRoom in the delegate leaves space under the last card for this button.
    m_new = new QPushButton(icons::icon(u"add", theme::onBrandRed(), 20), QStringLiteral("Nouveau"), page.widget);
    m_new->setObjectName(QStringLiteral("catalogNew"));
    theme::ZeryaTheme::makeRaised(m_new);
    placeFloatingButton(page.grid, m_new);
    connect(m_new, &QPushButton::clicked, this, [this] { QCoro::connect(edit(std::nullopt), this, [] {}); });
    // The menu's icon is drawn in the bar's colour of the theme.
    theme::ZeryaTheme::follow(m_menuButton, [this] { showBusy(busy()); });

    connect(m_controller, &state::CatalogController::itemsChanged, this, &CatalogScreen::redrawList);
    // The marks go by item id and the model keeps them through setItems, so neither a new search
    // nor a new list has to send them again.
    connect(m_controller, &state::CatalogController::onlineIdsChanged, this,
            [this] { m_model->setOnlineIds(m_controller->onlineIds()); });
    connect(m_controller, &state::CatalogController::adProductChanged, this, [this] {
        m_model->setAdProductId(m_controller->adProduct().productId);
        redrawBanner();
    });
    connect(m_controller, &state::CatalogController::busyChanged, this, &CatalogScreen::showBusy);
    connect(m_controller, &state::CatalogController::failed, this,
            [this](const QString& text) { SnackBar::failure(this, text); });
    connect(m_controller, &state::CatalogController::dosraFailed, this, [this](const QString& text) {
        SnackBar::showMessage(this, text, SnackKind::Failure, kCatalogFailureMs, true);
    });
    connect(m_controller, &state::CatalogController::succeeded, this,
            [this](const QString& text) { SnackBar::success(this, text); });
    // Comes last: the signals are connected and the widgets they touch are built, so nothing the
    // controller reports from the start is missed.
    m_controller->watch();
}

CatalogScreen::~CatalogScreen() = default;

void CatalogScreen::buildList(QWidget* body)
{
    // The model only holds the items that pass the search; the full list stays with the
    // controller.
    m_model = new CatalogListModel(this);
    auto* listPage = new QWidget(m_stack);
    auto* listLay = new QVBoxLayout(listPage);
    listLay->setContentsMargins(0, 0, 0, 0);
    listLay->setSpacing(0);
    // The titles of the columns, over a wide list.
    m_header = new QWidget(listPage);
    m_header->setObjectName(QStringLiteral("catalogListHeader"));
    // The names are the keys by which placeHeader finds each title again, so they must stay the
    // same in both places. `right` repeats the side on which paint aligns the column: price and
    // stock on the right, the others on the left.
    const struct {
        const char* name;
        const char* text;
        bool right;
    } titles[] = {{"catalogColumnName", "Référence", false},
                  {"catalogColumnType", "Type", false},
                  {"catalogColumnPrice", "Prix", true},
                  {"catalogColumnStock", "Stock", true},
                  {"catalogColumnCode", "Code-barres", false}};
    for (const auto& t : titles) {
        auto* title = new QLabel(QString::fromUtf8(t.text), m_header);
        title->setObjectName(QString::fromLatin1(t.name));
        title->setAlignment((t.right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        theme::ZeryaTheme::setTextRole(title, theme::TextRole::hint);
    }
    // The titles are placed by hand and not by a layout, so the header has no height of its own to
    // offer.
    m_header->setFixedHeight(m_header->fontMetrics().height() + theme::space::m);
    m_header->hide();
    listLay->addWidget(m_header);
    m_view = new QListView(listPage);
    m_view->setObjectName(QStringLiteral("catalogList"));
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setModel(m_model);
    // The view must be the delegate's parent: the delegate casts its parent to a view to get the
    // viewport's width in sizeHint and to repaint a row once its photo has come.
    m_view->setItemDelegate(new CatalogCardDelegate(m_view));
    // Lays the rows out again when the list is resized, as a card's height depends on how its
    // texts wrap at the new width.
    m_view->setResizeMode(QListView::Adjust);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setMouseTracking(true);
    m_view->viewport()->setCursor(Qt::PointingHandCursor);
    // The `clicked` signal carries an index but no position. The filter sees the release before
    // the view does, so m_lastRelease is already up to date when tapRow runs.
    m_view->viewport()->installEventFilter(this);
    connect(m_view, &QListView::clicked, this, [this](const QModelIndex& index) { tapRow(index, m_lastRelease); });
    listLay->addWidget(m_view, 1);
    m_stack->addWidget(listPage);
    m_message = new QLabel(body);
    m_message->setObjectName(QStringLiteral("catalogEmpty"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setMargin(theme::space::xl);
    m_stack->addWidget(m_message);
}

bool CatalogScreen::eventFilter(QObject* watched, QEvent* event)
{
    // The position is in the viewport's coordinates, the same ones as visualRect in tapRow, so the
    // two can be compared as they are.
    if (m_view && watched == m_view->viewport() && event->type() == QEvent::MouseButtonRelease)
        m_lastRelease = static_cast<QMouseEvent*>(event)->position().toPoint();
    if (m_view && watched == m_view->viewport() && event->type() == QEvent::Resize)
        placeHeader();
    // The event is only watched and goes on to the view, which still needs it to scroll, lay out
    // and emit `clicked`.
    return QWidget::eventFilter(watched, event);
}

void CatalogScreen::placeHeader()
{
    const QWidget* viewport = m_view->viewport();
    // The same rowLayout as the cards, with the viewport's width, gives the titles the columns'
    // exact places. Only the horizontal values are read, so a height of 1 is enough.
    const CatalogRowLayout layout = CatalogCardDelegate::rowLayout(QRect(0, 0, viewport->width(), 1));
    m_header->setVisible(layout.columns);
    if (!layout.columns)
        return;
    // The header and the viewport start at the same x: the titles take their columns' places.
    const int dx = viewport->mapTo(m_header->parentWidget(), QPoint(0, 0)).x() - m_header->x();
    const std::pair<const char*, QRect> places[] = {{"catalogColumnName", layout.name},
                                                    {"catalogColumnType", layout.nature},
                                                    {"catalogColumnPrice", layout.price},
                                                    {"catalogColumnStock", layout.stock},
                                                    {"catalogColumnCode", layout.code}};
    for (const auto& [name, column] : places) {
        if (auto* title = m_header->findChild<QLabel*>(QString::fromLatin1(name)))
            title->setGeometry(column.left() + dx, 0, column.width(), m_header->height());
    }
}

void CatalogScreen::tapRow(const QModelIndex& index, const QPoint& at)
{
    if (!index.isValid())
        return;
    // A copy, because the actions below wait for dialogs or for the controller, and a reference
    // into the model's list would not survive a setItems in between.
    const CatalogItem item = m_model->itemAt(index.row());
    // Has to be given the font the rows are painted with: another one could change the card's
    // height, and on a narrow list the buttons hang from its bottom.
    const QRect card = CatalogCardDelegate::cardRect(m_view->visualRect(index), index, m_view->font());
    switch (CatalogCardDelegate::buttonAt(card, at)) {
    case CatalogCardDelegate::AdButton:
        QCoro::connect(toggleAdProduct(item), this, [] {});
        return;
    case CatalogCardDelegate::OnlineButton:
        QCoro::connect(toggleOnline(item), this, [] {});
        return;
    case CatalogCardDelegate::DeleteButton:
        QCoro::connect(confirmDelete(item), this, [] {});
        return;
    default: // the edit button and the rest of the card
        QCoro::connect(edit(item), this, [] {});
        return;
    }
}

void CatalogScreen::setQuery(const QString& text)
{
    // The filter is a plain `contains`, so the query is put in lower case to compare with
    // searchIndex(), which has to be in lower case too. "  Clim " becomes "clim", and a query of
    // blanks shows everything.
    m_query = text.trimmed().toLower();
    redrawList();
}

void CatalogScreen::redrawList()
{
    // The search field is built before the stack and calls setQuery, so a redraw may be asked for
    // before there is anything to draw on.
    if (!m_stack)
        return;
    // The order of the tests is the priority. A stream error wins even when items were read
    // earlier, and the loading page comes before the empty message, so that an unread catalogue is
    // not announced as having no product.
    if (!m_controller->streamError().isEmpty()) {
        theme::ZeryaTheme::setTextRole(m_message, theme::TextRole::body);
        m_message->setText(QStringLiteral("Catalogue illisible : ") + m_controller->streamError());
        m_stack->setCurrentIndex(CatalogMessagePage);
        return;
    }
    if (!m_controller->loaded()) {
        m_stack->setCurrentIndex(CatalogLoadingPage);
        return;
    }
    QList<CatalogItem> shown;
    for (const CatalogItem& item : m_controller->items())
        if (m_query.isEmpty() || item.searchIndex().contains(m_query))
            shown << item;
    // Also called with an empty list, so no stale rows remain in the model behind the message
    // page.
    m_model->setItems(shown);
    if (!shown.isEmpty()) {
        m_stack->setCurrentIndex(CatalogListPage);
        return;
    }
    // Two reasons for an empty list: nothing matches the search, or the catalogue has no item yet.
    // The label is shared with the error above, so each case sets the text role again as well as
    // the text.
    if (!m_query.isEmpty()) {
        theme::ZeryaTheme::setTextRole(m_message, theme::TextRole::muted);
        m_message->setText(QStringLiteral("Aucune référence ne correspond à « ") + m_query + QStringLiteral(" »."));
    } else {
        theme::ZeryaTheme::setTextRole(m_message, theme::TextRole::body);
        m_message->setText(QStringLiteral("Aucun produit.\nAjoutez ce que vos techniciens vendent : le prix qu'ils "
                                          "verront sur le terrain vient d'ici."));
    }
    m_stack->setCurrentIndex(CatalogMessagePage);
}

void CatalogScreen::redrawBanner()
{
    if (!m_banner)
        return;
    const models::AdProduct& ad = m_controller->adProduct();
    m_banner->setVisible(ad.isSet());
    // A chosen product whose name was not recorded is shown by its id, so the banner never stands
    // there without a text.
    const QString name = ad.productName.isEmpty() ? ad.productId : ad.productName;
    m_bannerName->setText(name);
    m_bannerName->setToolTip(name);
}

void CatalogScreen::showBusy(bool busy)
{
    if (!m_menuButton)
        return;
    m_menuButton->setEnabled(!busy);
    const QColor colour = theme::ZeryaTheme::current().appBarForeground;
    // The ring is one still frame, set once per call. The colour is read from the current theme
    // each time, which is why the theme handler can simply call this again.
    m_menuButton->setIcon(busy ? QIcon(ProgressRing::frame(20, 2, colour, 0)) : icons::icon(u"sync", colour, 22));
    m_new->setEnabled(!busy);
}

void CatalogScreen::openExcelImport()
{
    ScreenArgs args;
    args.context = m_deps.context;
    args.params = {{QStringLiteral("tenantId"), m_tenantId}};
    // The sheet may outlive this screen, so it is given a QPointer, which turns null when the
    // screen is deleted.
    QCoro::connect(openSheet(QStringLiteral("CatalogImportSheet"), args, QPointer<QWidget>(this)), this, [] {});
}

// With an item the form changes it; without one, as from the "Nouveau" button, it starts a new
// one. This is not a coroutine: it prepares the options and returns the controller's own task.
QCoro::Task<void> CatalogScreen::edit(std::optional<CatalogItem> item)
{
    if (!m_controller)
        return catalogNothing();
    ItemForm::Options options = m_deps.formOptions;
    options.tenantId = m_tenantId;
    // The functions given in m_deps.formOptions win; the controller's and the storage service's
    // only fill the empty places.
    if (!options.createCategory)
        options.createCategory = m_controller->categoryCreator();
    if (!options.deleteMedia)
        options.deleteMedia = services::deleteStorageByUrl;
    // Taken after the default is filled in, so the form and the controller delete photos with the
    // same function.
    const state::CatalogController::DeleteMedia deleteMedia = options.deleteMedia;
    // Called once what the form needs is read, the screen still there.
    state::CatalogController::OpenForm openForm = [this, item, options](state::CatalogController::FormFacts facts) {
        // A fresh copy for each opening, since the captured options are const inside the lambda.
        // The catalogue is read here and not at the click, so the form gets the items as they are
        // once the facts have been fetched.
        ItemForm::Options opened = options;
        opened.catalogue = m_controller->items();
        opened.dosraAccount = facts.dosraAccount;
        return catalogOpenForm(this, std::move(facts.categories), item, std::move(opened));
    };
    return m_controller->edit(std::move(openForm), deleteMedia);
}

QCoro::Task<void> CatalogScreen::exportToDosra(std::optional<QStringList> ids)
{
    if (!m_controller)
        return catalogNothing();
    // The menu passes no ids; what is given goes to the controller unchanged.
    return m_controller->exportToDosra(std::move(ids));
}

QCoro::Task<void> CatalogScreen::importFromDosra()
{
    if (!m_controller)
        co_return;
    QDialog* dialog = alertDialog(this, QStringLiteral("catalogImportDialog"), QStringLiteral("Importer depuis Dosra"));
    // Relies on alertDialog giving the dialog a vertical box layout: the cast does not check it.
    auto* lay = static_cast<QVBoxLayout*>(dialog->layout());
    for (const QString& text :
         {QStringLiteral("Les références de VOTRE point de vente sont reprises ici. Celles qui existent déjà (même "
                         "code-barres) voient leur nom, leurs prix et leur stock mis à jour : Dosra fait foi sur le "
                         "tarif catalogue."),
          QStringLiteral("Les autres succursales ne créent pas de doublon — Zerya garde une référence unique, partagée "
                         "par tous les agents.")}) {
        auto* paragraph = new QLabel(text, dialog);
        paragraph->setWordWrap(true);
        lay->addWidget(paragraph);
    }
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = addDialogAction(actions, dialog, QStringLiteral("catalogImportCancel"), QStringLiteral("Annuler"));
    auto* confirm = addDialogAction(actions, dialog, QStringLiteral("catalogImportConfirm"), QStringLiteral("Importer"));
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    lay->addLayout(actions);
    QCoro::Task<int> asking = runAlertDialog(dialog);
    // The screen's members are read after this wait, so it goes through `guarded` with the screen.
    const int answer = co_await guarded(this, std::move(asking));
    // Closing the dialog with Escape counts as a refusal, just like the cancel button: both end in
    // QDialog::Rejected.
    if (answer != QDialog::Accepted)
        co_return;
    auto importing = m_controller->importFromDosra();
    co_await guarded(this, std::move(importing));
}

// Takes the item by value: the coroutine is suspended while the question is on screen, and its
// name and id must still be there afterwards, whatever the list has become.
QCoro::Task<void> CatalogScreen::confirmDelete(CatalogItem item)
{
    if (!m_controller)
        co_return;
    QCoro::Task<bool> asking =
        confirmAlert(this, QStringLiteral("catalogDelete"), QStringLiteral("Supprimer la référence"),
                     QStringLiteral("Supprimer « ") + item.name
                         + QStringLiteral(" » ? Les opérations déjà enregistrées gardent leur "
                                          "prix : elles ne sont pas modifiées."));
    const bool yes = co_await guarded(this, std::move(asking));
    if (!yes)
        co_return;
    auto removing = m_controller->remove(item.id);
    // No member of the screen is read after this point, so the wait stands without `guarded`.
    co_await std::move(removing);
}

QCoro::Task<void> CatalogScreen::toggleAdProduct(CatalogItem item)
{
    if (!m_controller)
        return catalogNothing();
    // No question is asked first: the same click sets or removes the mark, and the card is redrawn
    // when the controller emits adProductChanged.
    return m_controller->toggleAdProduct(std::move(item));
}

QCoro::Task<void> CatalogScreen::toggleOnline(CatalogItem item)
{
    if (!m_controller)
        return catalogNothing();
    // Like the ad mark, the link icon does not change here but when onlineIdsChanged brings the
    // new set to the model.
    return m_controller->toggleOnline(std::move(item));
}

} // namespace zerya::ui
