#include "catalogue/ui/catalog_screen.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/log.h"
#include "base/values.h"
#include "catalogue/data/category_repository.h"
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

enum CatalogPage { CatalogLoadingPage, CatalogListPage, CatalogMessagePage };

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

qint64 catalogCount(const QVariantMap& result, const QString& key)
{
    return values::integer(result, key, 0);
}

QCoro::Task<models::ProductCategory> catalogCreateCategory(data::CategoryRepository repository, QString name)
{
    const data::CategorieRetenue kept = co_await repository.creerOuReprendre(std::move(name));
    co_return kept.categorie;
}

QCoro::Task<void> catalogSaveInto(data::CatalogRepository repository, CatalogItem item, std::shared_ptr<QString> id)
{
    *id = co_await repository.save(std::move(item));
}

} // namespace

QString CatalogScreen::exportMessage(const QVariantMap& result)
{
    const qint64 created = catalogCount(result, QStringLiteral("created"));
    const qint64 skipped = catalogCount(result, QStringLiteral("skipped"));
    if (created == 0)
        return QStringLiteral("Rien à ajouter : tout existe déjà dans Dosra.");
    QString text = QString::number(created) + QStringLiteral(" référence(s) créée(s) dans Dosra");
    if (skipped != 0)
        text += QStringLiteral(", ") + QString::number(skipped) + QStringLiteral(" déjà présente(s)");
    return text + QStringLiteral(".");
}

QString CatalogScreen::importMessage(const QVariantMap& result)
{
    QString text = QString::number(catalogCount(result, QStringLiteral("created"))) + QStringLiteral(" ajoutée(s), ")
                   + QString::number(catalogCount(result, QStringLiteral("updated"))) + QStringLiteral(" mise(s) à jour");
    const qint64 skipped = catalogCount(result, QStringLiteral("skipped"));
    if (skipped != 0)
        text += QStringLiteral(", ") + QString::number(skipped) + QStringLiteral(" sans code-barres ignorée(s)");
    return text + QStringLiteral(".");
}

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
    m_repository.emplace(m_tenantId, m_deps.documents);

    m_menuButton = new QToolButton(bar);
    m_menuButton->setObjectName(QStringLiteral("catalogMenu"));
    m_menuButton->setToolTip(QStringLiteral("Importer, exporter"));
    m_menuButton->setAutoRaise(true);
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    m_menuButton->setIconSize(QSize(22, 22));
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
    m_bannerName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bannerTexts->addWidget(m_bannerName);
    bannerRow->addLayout(bannerTexts, 1);
    auto* removeAd = new QPushButton(QStringLiteral("Retirer"), m_banner);
    removeAd->setObjectName(QStringLiteral("catalogBannerRemove"));
    theme::ZeryaTheme::makeTextButton(removeAd);
    connect(removeAd, &QPushButton::clicked, this, [this] {
        const data::CatalogRepository repository = *m_repository;
        QCoro::connect(runOrReport(this, repository.setAdProduct(std::nullopt)), this, [](bool) {});
    });
    bannerRow->addWidget(removeAd);
    auto* bannerBox = new QWidget(this);
    auto* bannerLay = new QVBoxLayout(bannerBox);
    bannerLay->setContentsMargins(theme::space::m, 0, theme::space::m, theme::space::s);
    bannerLay->addWidget(m_banner);
    lay->addWidget(bannerBox);
    m_banner = bannerBox;
    m_banner->hide();

    const PageBody page = pageBody(this, QStringLiteral("catalogLoading"));
    lay->addWidget(page.widget, 1);
    m_stack = page.stack;
    buildList(page.widget);
    m_new = new QPushButton(icons::icon(u"add", theme::onBrandRed(), 20), QStringLiteral("Nouveau"), page.widget);
    m_new->setObjectName(QStringLiteral("catalogNew"));
    theme::ZeryaTheme::makeRaised(m_new);
    placeFloatingButton(page.grid, m_new);
    connect(m_new, &QPushButton::clicked, this, [this] { QCoro::connect(edit(std::nullopt), this, [] {}); });
    // The menu's icon is drawn in the bar's colour of the theme.
    theme::ZeryaTheme::follow(m_menuButton, [this] { setBusy(m_busy); });

    QPointer<CatalogScreen> self(this);
    m_itemsSub = m_repository->watch().listen(
        [self](const QList<CatalogItem>& items) {
            if (!self)
                return;
            self->m_items = items;
            self->m_loaded = true;
            self->m_streamError.clear();
            self->redrawList();
        },
        [self](std::exception_ptr error) {
            if (!self)
                return;
            self->m_streamError = errorText(error);
            self->redrawList();
        });
    m_onlineSub = m_repository->watchOnlineProductIds().listen([self](const QStringList& ids) {
        if (self)
            self->m_model->setOnlineIds(QSet<QString>(ids.begin(), ids.end()));
    });
    m_adSub = m_repository->watchAdProduct().listen([self](const models::AdProduct& ad) {
        if (!self)
            return;
        self->m_adProduct = ad;
        self->m_model->setAdProductId(ad.productId);
        self->redrawBanner();
    });
}

CatalogScreen::~CatalogScreen() = default;

void CatalogScreen::buildList(QWidget* body)
{
    m_model = new CatalogListModel(this);
    auto* listPage = new QWidget(m_stack);
    auto* listLay = new QVBoxLayout(listPage);
    listLay->setContentsMargins(0, 0, 0, 0);
    listLay->setSpacing(0);
    // The titles of the columns, over a wide list.
    m_header = new QWidget(listPage);
    m_header->setObjectName(QStringLiteral("catalogListHeader"));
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
    m_header->setFixedHeight(m_header->fontMetrics().height() + theme::space::m);
    m_header->hide();
    listLay->addWidget(m_header);
    m_view = new QListView(listPage);
    m_view->setObjectName(QStringLiteral("catalogList"));
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setModel(m_model);
    m_view->setItemDelegate(new CatalogCardDelegate(m_view));
    m_view->setResizeMode(QListView::Adjust);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setMouseTracking(true);
    m_view->viewport()->setCursor(Qt::PointingHandCursor);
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
    if (m_view && watched == m_view->viewport() && event->type() == QEvent::MouseButtonRelease)
        m_lastRelease = static_cast<QMouseEvent*>(event)->position().toPoint();
    if (m_view && watched == m_view->viewport() && event->type() == QEvent::Resize)
        placeHeader();
    return QWidget::eventFilter(watched, event);
}

void CatalogScreen::placeHeader()
{
    const QWidget* viewport = m_view->viewport();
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
    const CatalogItem item = m_model->itemAt(index.row());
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
    m_query = text.trimmed().toLower();
    redrawList();
}

void CatalogScreen::redrawList()
{
    if (!m_stack)
        return;
    if (!m_streamError.isEmpty()) {
        theme::ZeryaTheme::setTextRole(m_message, theme::TextRole::body);
        m_message->setText(QStringLiteral("Catalogue illisible : ") + m_streamError);
        m_stack->setCurrentIndex(CatalogMessagePage);
        return;
    }
    if (!m_loaded) {
        m_stack->setCurrentIndex(CatalogLoadingPage);
        return;
    }
    QList<CatalogItem> shown;
    for (const CatalogItem& item : m_items)
        if (m_query.isEmpty() || item.searchIndex().contains(m_query))
            shown << item;
    m_model->setItems(shown);
    if (!shown.isEmpty()) {
        m_stack->setCurrentIndex(CatalogListPage);
        return;
    }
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
    const bool set = m_adProduct.isSet();
    m_banner->setVisible(set);
    const QString name = m_adProduct.productName.isEmpty() ? m_adProduct.productId : m_adProduct.productName;
    m_bannerName->setText(name);
    m_bannerName->setToolTip(name);
}

void CatalogScreen::setBusy(bool busy)
{
    m_busy = busy;
    if (!m_menuButton)
        return;
    m_menuButton->setEnabled(!busy);
    const QColor colour = theme::ZeryaTheme::current().appBarForeground;
    m_menuButton->setIcon(busy ? QIcon(ProgressRing::frame(20, 2, colour, 0)) : icons::icon(u"sync", colour, 22));
    m_new->setEnabled(!busy);
}

void CatalogScreen::openExcelImport()
{
    ScreenArgs args;
    args.context = m_deps.context;
    args.params = {{QStringLiteral("tenantId"), m_tenantId}};
    QCoro::connect(openSheet(QStringLiteral("CatalogImportSheet"), args, QPointer<QWidget>(this)), this, [] {});
}

QCoro::Task<void> CatalogScreen::edit(std::optional<CatalogItem> item)
{
    if (!m_repository)
        co_return;
    const QPointer<CatalogScreen> self(this);
    const data::CatalogRepository repository = *m_repository;
    const data::CategoryRepository categoryReader(m_tenantId, m_deps.documents);
    const Attempt<QList<models::ProductCategory>> read = co_await attempt(this, categoryReader.fetch());
    if (!read) {
        zlog("[CATALOGUE]", QStringLiteral("catégories illisibles : ") + errorText(read.error()));
        co_return;
    }
    const QList<models::ProductCategory> categories = *read;
    // The company's Dosra identifier says the workspace has an account there.
    bool dosraAccount = false;
    const Attempt<models::InvoiceSettings> settings = co_await attempt(this, repository.fetchInvoice());
    if (settings)
        dosraAccount = !settings->crmIdm.trimmed().isEmpty();
    else
        zlog("[CATALOGUE]", QStringLiteral("réglages de facturation illisibles : ") + errorText(settings.error()));
    ItemForm::Options options = m_deps.formOptions;
    options.tenantId = m_tenantId;
    options.catalogue = m_items;
    options.dosraAccount = dosraAccount;
    if (!options.createCategory) {
        const data::CategoryRepository categoryRepository(m_tenantId, m_deps.documents);
        options.createCategory = [categoryRepository](QString name) {
            return catalogCreateCategory(categoryRepository, std::move(name));
        };
    }
    if (!options.deleteMedia)
        options.deleteMedia = services::deleteStorageByUrl;
    const auto deleteMedia = options.deleteMedia;
    auto track = std::make_shared<ItemForm::PhotoTrack>();
    const std::optional<ItemForm::Result> result = co_await ItemForm::open(this, categories, item, options, track);
    if (!result) {
        // Dismissed: a photo uploaded meanwhile belongs to nothing.
        const std::optional<QString> orphan = track->unsaved;
        if (!track->unsaved.isEmpty())
            co_await deleteMedia(orphan);
        co_return;
    }
    auto id = std::make_shared<QString>();
    QCoro::Task<void> saving = catalogSaveInto(repository, result->item, id);
    const bool saved = co_await runOrReport(self, std::move(saving));
    if (!saved) {
        const std::optional<QString> orphan = result->uploadedPhoto;
        if (!result->uploadedPhoto.isEmpty())
            co_await deleteMedia(orphan);
        co_return;
    }
    // The old photo goes only once the item no longer points to it.
    const std::optional<QString> replaced = result->replacedPhoto;
    if (!result->replacedPhoto.isEmpty())
        co_await deleteMedia(replaced);
    const std::optional<QStringList> pushed = QStringList(*id);
    if (result->push) {
        endIfGone(self);
        co_await exportToDosra(pushed);
    }
}

QCoro::Task<void> CatalogScreen::exportToDosra(std::optional<QStringList> ids)
{
    if (!m_repository)
        co_return;
    const data::CatalogRepository repository = *m_repository;
    setBusy(true);
    const Attempt<QVariantMap> result = co_await attempt(this, repository.exportToCrm(std::move(ids)));
    if (result)
        SnackBar::success(this, exportMessage(*result));
    else
        SnackBar::showMessage(this, failureText(result.error()), SnackKind::Failure, kCatalogFailureMs, true);
    setBusy(false);
}

QCoro::Task<void> CatalogScreen::importFromDosra()
{
    if (!m_repository)
        co_return;
    QDialog* dialog = alertDialog(this, QStringLiteral("catalogImportDialog"), QStringLiteral("Importer depuis Dosra"));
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
    const int answer = co_await guarded(this, std::move(asking));
    if (answer != QDialog::Accepted)
        co_return;
    const data::CatalogRepository repository = *m_repository;
    setBusy(true);
    const Attempt<QVariantMap> result = co_await attempt(this, repository.importFromCrm());
    if (result)
        SnackBar::success(this, importMessage(*result));
    else
        SnackBar::showMessage(this, failureText(result.error()), SnackKind::Failure, kCatalogFailureMs, true);
    setBusy(false);
}

QCoro::Task<void> CatalogScreen::confirmDelete(CatalogItem item)
{
    if (!m_repository)
        co_return;
    const data::CatalogRepository repository = *m_repository;
    QCoro::Task<bool> asking =
        confirmAlert(this, QStringLiteral("catalogDelete"), QStringLiteral("Supprimer la référence"),
                     QStringLiteral("Supprimer « ") + item.name
                         + QStringLiteral(" » ? Les opérations déjà enregistrées gardent leur "
                                          "prix : elles ne sont pas modifiées."));
    const bool yes = co_await guarded(this, std::move(asking));
    if (!yes)
        co_return;
    QCoro::Task<void> removing = repository.remove(item.id);
    co_await runOrReport(this, std::move(removing));
}

QCoro::Task<void> CatalogScreen::toggleAdProduct(CatalogItem item)
{
    if (!m_repository)
        co_return;
    const data::CatalogRepository repository = *m_repository;
    std::optional<CatalogItem> chosen;
    if (!m_model->isAdProduct(item.id))
        chosen = item;
    QCoro::Task<void> setting = repository.setAdProduct(std::move(chosen));
    co_await runOrReport(this, std::move(setting));
}

QCoro::Task<void> CatalogScreen::toggleOnline(CatalogItem item)
{
    if (!m_repository)
        co_return;
    const data::CatalogRepository repository = *m_repository;
    const bool online = !m_model->isOnline(item.id);
    QCoro::Task<void> toggling = repository.toggleOnlineProduct(std::move(item), online);
    co_await runOrReport(this, std::move(toggling));
}

} // namespace zerya::ui
