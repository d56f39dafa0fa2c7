/*
 * Hosts stock management for one branch at a time: a branch picker, a search field, cards for the
 * user's own receipts, and tabs for levels, allocations and the journal. The constructor builds
 * the pages of a stacked body once, then opens the settings, receipts and catalogue listeners and
 * loads the branches. Their answers fill the members and mostly end in redraw, which asks etat()
 * for the page to show and passes products and branch to the tabs. Etat's values serve as page
 * indexes, so pages must be added in that order. The options menu is refilled at each opening and
 * leads to other screens by name.
 */
#include "stock/ui/stock_screen.h"

#include "base/background.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "catalogue/data/catalog_repository.h"
#include "common/models/date_texte.h"
#include "common/theme/zerya_theme.h"
#include "contacts/city_repository.h"
#include "session/auth_controller.h"
#include "session/section_registry.h"
#include "session/workspace_session.h"
#include "stock/ui/stock_allocations_tab.h"
#include "stock/ui/stock_levels_tab.h"
#include "stock/ui/stock_moves_tab.h"
#include "stock/ui/stock_tabs_parts.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/drop_down.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/menu_entry.h"
#include "widgets/basics/wrapped_text.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/zerya_search_field.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/alert_dialog.h"
#include "widgets/sheets/bouton_en_file.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <algorithm>
#include <numeric>
#include <vector>

namespace zerya::ui {

namespace {

// Catalogue items up to which the products are sorted on the UI thread.
constexpr qsizetype kStockScreenSortedAtOnce = 2000;

// The catalogue's active products by lower-cased name, each name lowered once.
QList<models::CatalogItem> stockScreenProductsOf(const QList<models::CatalogItem>& items)
{
    // May run on a background thread, so it works only on its argument and locals. products and
    // keys are filled together and share their indexes.
    QList<models::CatalogItem> products;
    QStringList keys;
    for (const models::CatalogItem& item : items) {
        if (item.isProduct() && item.active) {
            products.append(item);
            keys.append(item.name.toLower());
        }
    }
    std::vector<qsizetype> order(size_t(products.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    // Positions are sorted, not the items: names "Vis" and "Clou" give keys "vis" and "clou", the
    // order 0, 1 becomes 1, 0, and the output is Clou, Vis. The stable sort keeps "Vis" and "VIS"
    // in catalogue order, as their keys are equal.
    std::stable_sort(order.begin(), order.end(), [&keys](qsizetype a, qsizetype b) { return keys.at(a) < keys.at(b); });
    QList<models::CatalogItem> out;
    out.reserve(products.size());
    for (const qsizetype i : order)
        out.append(products.at(i));
    return out;
}

// Read at each call, so theme callbacks that use it get the colour of the theme then current.
QColor stockScreenHint()
{
    return theme::ZeryaTheme::current().hint;
}

// A centred page of lines in the hint colour.
QWidget* stockScreenNotice(const QStringList& lines, const QString& name, QWidget* parent)
{
    auto* page = new QWidget(parent);
    page->setObjectName(name);
    auto* lay = new QVBoxLayout(page);
    lay->setContentsMargins(theme::space::xl, theme::space::xl, theme::space::xl, theme::space::xl);
    lay->addStretch(1);
    for (int i = 0; i < lines.size(); ++i) {
        // Labels are numbered from 1: the two lines of "stockNoManagerCity" become
        // "stockNoManagerCityText1" and "stockNoManagerCityText2".
        auto* label = plainText(lines.at(i), page, name + QStringLiteral("Text%1").arg(i + 1));
        label->setAlignment(Qt::AlignCenter);
        theme::ZeryaTheme::setTextRole(label, theme::TextRole::muted);
        lay->addWidget(label);
    }
    lay->addStretch(1);
    return page;
}

// A count of 3 gives "3 réception(s) en attente"; zero or less gives "Rien en attente".
QString stockScreenPendingText(int count)
{
    return count > 0 ? QString::number(count) + QStringLiteral(" réception(s) en attente")
                     : QStringLiteral("Rien en attente");
}

// day/month, optionally " à " hour:minute, two digits each.
QString stockScreenWhen(const QDateTime& at)
{
    const QDateTime local = at.toLocalTime();
    return models::jourMoisAHeureTexte(local);
}

} // namespace

// Without a signed-in user the tenant and user ids stay empty. The screen is still built in full,
// and the steps that need an id test for it.
StockScreen::StockScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("stockScreen"));
    const auto* auth = m_deps.context.auth;
    if (auth && auth->user()) {
        m_tenantId = auth->user()->tenantId;
        m_uid = auth->user()->uid;
    }
    sync::SyncCoordinator* queue = m_deps.context.session ? &m_deps.context.session->sync() : nullptr;
    // m_repo is an optional because its tenant id is only worked out in this body. It must be
    // filled before anything below dereferences it.
    m_repo.emplace(m_tenantId, m_deps.documents, m_deps.client, sync::fileArgentDe(queue));
    // The user is set before the tabs are built: StockMovesTab takes its repository by value, so
    // its copy is made with the user already in it.
    if (auth && auth->user())
        m_repo->setUser(*auth->user());

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // The back arrow needs both the flag and a handler, so it is not shown where a click would do
    // nothing.
    const bool back = m_deps.showBack && m_deps.onBack;
    m_bar = new ZeryaAppBar(QStringLiteral("Stock et inventaire"), {}, nullptr, back, this);
    if (back)
        connect(m_bar, &ZeryaAppBar::backRequested, this, m_deps.onBack);
    if (m_deps.context.tenant)
        m_bar->followWorkspace(m_deps.context.tenant);
    if (m_deps.context.auth)
        m_bar->addActionWidget(new BoutonEnFile(m_deps.context.auth));
    m_options = new QToolButton(m_bar);
    m_options->setObjectName(QStringLiteral("stockOptions"));
    m_options->setToolTip(QStringLiteral("Options"));
    m_options->setAutoRaise(true);
    theme::ZeryaTheme::follow(m_options, [options = m_options] {
        options->setIcon(icons::icon(u"more_vert", theme::ZeryaTheme::current().appBarForeground, 24));
    });
    m_options->setPopupMode(QToolButton::InstantPopup);
    m_menu = new QMenu(m_options);
    m_menu->setObjectName(QStringLiteral("stockOptionsMenu"));
    m_options->setMenu(m_menu);
    // Filling at each opening makes the entries follow the settings and rights of that moment.
    connect(m_menu, &QMenu::aboutToShow, this, &StockScreen::remplirMenu);
    // The count of entries to approve is watched only while the menu is open.
    connect(m_menu, &QMenu::aboutToHide, this, [this] { m_pendingSub.cancel(); });
    // One handler serves the whole menu: the action's data holds the entry's key, which
    // ouvrirEntree turns into a screen.
    connect(m_menu, &QMenu::triggered, this, [this](QAction* action) { ouvrirEntree(action->data().toString()); });
    m_bar->addActionWidget(m_options);
    root->addWidget(m_bar);

    // redraw uses the Etat value as the page index, so the pages below must be added in the order
    // of that enum. A page added or moved here needs the same change there.
    m_body = new QStackedWidget(this);
    root->addWidget(m_body, 1);

    // chargement
    auto* loading = ui::loadingPage(m_body, QStringLiteral("stockLoadingPage"), 36);
    m_body->addWidget(loading);
    // erreur
    auto* failure = new QWidget(m_body);
    auto* fl = new QVBoxLayout(failure);
    // Left empty here; redraw writes the message, and the page shows once m_error is set.
    m_errorText = plainText({}, failure, QStringLiteral("stockError"));
    m_errorText->setAlignment(Qt::AlignCenter);
    fl->addWidget(m_errorText);
    m_body->addWidget(failure);
    // sansSuccursale
    m_body->addWidget(stockScreenNotice({QStringLiteral("Le stock se tient succursale par succursale : créez d'abord vos "
                                                        "succursales dans Paramètres → Succursales.")},
                                        QStringLiteral("stockNoCities"), m_body));
    // sansRattachement
    m_body->addWidget(stockScreenNotice(
        {QStringLiteral("Votre compte n'est rattaché à aucune succursale."),
         QStringLiteral("Votre administrateur doit définir votre succursale de rattachement (Paramètres → "
                        "Utilisateurs) pour que vous gériez son stock.")},
        QStringLiteral("stockNoManagerCity"), m_body));

    // onglets
    auto* main = new QWidget(m_body);
    main->setObjectName(QStringLiteral("stockMain"));
    auto* ml = new QVBoxLayout(main);
    ml->setContentsMargins(0, theme::space::s, 0, 0);
    ml->setSpacing(theme::space::xs);
    // The branch, the search and the user's entries keep the lists' readable column.
    auto* head = new QWidget(main);
    head->setObjectName(QStringLiteral("stockHead"));
    auto* hl = new QVBoxLayout(head);
    hl->setContentsMargins(0, 0, 0, 0);
    hl->setSpacing(theme::space::xs);
    auto* pickerBox = new QVBoxLayout;
    pickerBox->setContentsMargins(theme::space::m, 0, theme::space::m, 0);
    pickerBox->setSpacing(theme::space::xxs);
    auto* pickerLabel = new QLabel(QStringLiteral("Succursale"), main);
    theme::ZeryaTheme::setTextRole(pickerLabel, theme::TextRole::hint);
    pickerBox->addWidget(pickerLabel);
    m_picker = new DropDown(main);
    m_picker->setObjectName(QStringLiteral("stockCityPicker"));
    // activated fires only on a choice by the user, not when redraw fills the list or sets the
    // index, so the picker does not feed back into itself.
    connect(m_picker, &QComboBox::activated, this,
            [this](int index) { choisirSuccursale(m_picker->itemData(index).toString()); });
    pickerBox->addWidget(m_picker);
    m_lockedNote = plainText(QStringLiteral("Votre succursale de rattachement."), main,
                                   QStringLiteral("stockCityLockedNote"));
    theme::ZeryaTheme::setTextRole(m_lockedNote, theme::TextRole::hint);
    pickerBox->addWidget(m_lockedNote);
    hl->addLayout(pickerBox);
    // The text is trimmed and lower-cased once here for the three tabs, which receive it ready to
    // compare. The field is created before the tabs, hence the null tests.
    m_search = new ZeryaSearchField(
        [this](const QString& text) {
            m_query = text.trimmed().toLower();
            if (m_levelsTab)
                m_levelsTab->setQuery(m_query);
            if (m_allocationsTab)
                m_allocationsTab->setQuery(m_query);
            if (m_movesTab)
                m_movesTab->setQuery(m_query);
            emit redrawn();
        },
        QStringLiteral("Rechercher un produit, un agent…"), ZeryaSearchField::standardInsets(), {}, main);
    m_search->setObjectName(QStringLiteral("stockSearch"));
    hl->addWidget(m_search);
    auto* entries = new QWidget(main);
    entries->setObjectName(QStringLiteral("stockMyEntries"));
    m_entriesBox = new QVBoxLayout(entries);
    m_entriesBox->setContentsMargins(theme::space::m, 0, theme::space::m, 0);
    m_entriesBox->setSpacing(theme::space::s);
    hl->addWidget(entries);
    ml->addWidget(readableColumn(head, main));
    // Pages are added in the order of the tab bar built in redraw: levels 0, allocations 1,
    // journal 2. The tab index is used directly as the page index.
    m_pages = new QStackedWidget(main);
    // The levels tab does not open the move sheet itself: it hands product and level back to this
    // screen, which adds the branch and settings.
    m_levelsTab = new StockLevelsTab(
        *m_repo, m_deps.queue,
        [this](const models::CatalogItem& product, const std::optional<models::StockLevel>& level) {
            startTask(ouvrirMouvement(product, level));
        },
        m_pages);
    m_pages->addWidget(m_levelsTab);
    m_allocationsTab = new StockAllocationsTab(*m_repo, m_tenantId, m_pages);
    m_pages->addWidget(m_allocationsTab);
    // The right to cancel is read once, here, and stays fixed for the life of the tab.
    m_movesTab = new StockMovesTab(*m_repo, mayManageAnywhere(), m_pages);
    m_pages->addWidget(m_movesTab);
    ml->addWidget(m_pages, 1);
    m_body->addWidget(main);

    // inactif
    auto* off = new QWidget(m_body);
    off->setObjectName(QStringLiteral("stockDisabled"));
    auto* ol = new QVBoxLayout(off);
    ol->setContentsMargins(theme::space::xl, theme::space::xl, theme::space::xl, theme::space::xl);
    ol->setSpacing(theme::space::m);
    ol->addStretch(1);
    auto* warehouse = new QLabel(off);
    theme::ZeryaTheme::follow(warehouse, [warehouse] {
        warehouse->setPixmap(icons::pixmap(u"warehouse", stockScreenHint(), 64));
    });
    ol->addWidget(warehouse, 0, Qt::AlignHCenter);
    auto* heading = plainText(QStringLiteral("La gestion de stock n'est pas activée."), off,
                                    QStringLiteral("stockDisabledTitle"));
    heading->setAlignment(Qt::AlignCenter);
    QFont big = theme::ZeryaTheme::scaled(heading->font(), 1.3);
    big.setBold(true);
    heading->setFont(big);
    ol->addWidget(heading);
    m_disabledText = plainText({}, off, QStringLiteral("stockDisabledText"));
    m_disabledText->setAlignment(Qt::AlignCenter);
    theme::ZeryaTheme::setTextRole(m_disabledText, theme::TextRole::muted);
    ol->addWidget(m_disabledText);
    m_activate = new QPushButton(QStringLiteral("Activer la gestion de stock"), off);
    m_activate->setObjectName(QStringLiteral("stockActivate"));
    theme::ZeryaTheme::makeFilled(m_activate);
    // redraw shows this button to administrators only; others read a text telling them to ask
    // theirs.
    connect(m_activate, &QPushButton::clicked, this, [this] { startTask(ouvrirReglages()); });
    ol->addWidget(m_activate, 0, Qt::AlignHCenter);
    ol->addStretch(1);
    m_body->addWidget(off);

    // refuse
    m_body->addWidget(stockScreenNotice({QStringLiteral("Accès refusé : il faut le droit « Gérer le stock ».")},
                                        QStringLiteral("stockRefused"), m_body));

    // These settings decide between the tabs and the "not enabled" page, so each answer goes
    // through the full redraw.
    m_settingsSub = m_repo->watchSettings().listen(
        [this](const models::StockSettings& settings) {
            m_settings = settings;
            redraw();
        },
        [this](std::exception_ptr) {
            // The defaults hold until the settings answer again.
            m_settings = models::StockSettings();
            redraw();
        });
    if (!m_uid.isEmpty()) {
        // Receipts affect neither the state nor the tabs, so an answer rebuilds the cards alone. A
        // failure empties them rather than leaving old ones on screen.
        m_entriesSub = m_repo->watchMyEntries(m_uid).listen(
            [this](const QList<models::PendingStockEntry>& list) {
                m_entries = list;
                buildEntries();
                emit redrawn();
            },
            [this](std::exception_ptr) {
                m_entries.clear();
                buildEntries();
                emit redrawn();
            });
    }
    // The widgets used by redraw must exist before this point, since the catalogue listener and
    // load both end there. The last call draws the current state without waiting for an answer.
    ecouterCatalogue();
    startTask(load());
    redraw();
}

StockScreen::~StockScreen() = default;

// Lets the constructor and signal handlers, which cannot co_await, launch a coroutine with this
// screen as its context.
void StockScreen::startTask(QCoro::Task<void> task)
{
    QCoro::connect(std::move(task), this, [] {});
}

bool StockScreen::isAdmin() const
{
    const auto* auth = m_deps.context.auth;
    return auth && auth->user() && auth->user()->isAdmin();
}

// False when nobody is signed in, like isAdmin, so a missing session gives no rights.
bool StockScreen::mayManageAnywhere() const
{
    const auto* auth = m_deps.context.auth;
    return auth && auth->user() && auth->user()->mayManageStockAnywhere();
}

QString StockScreen::userCityId() const
{
    const auto* auth = m_deps.context.auth;
    return auth && auth->user() ? auth->user()->cityId : QString();
}

// True for a signed-in user who is neither an administrator nor allowed to manage stock
// everywhere: the picker is then disabled and choisirSuccursale refuses. A missing user counts as
// not locked, but etat has already answered `refuse` in that case.
bool StockScreen::cityLocked() const
{
    const auto* auth = m_deps.context.auth;
    if (!auth || !auth->user() || auth->user()->isAdmin())
        return false;
    return !auth->user()->mayManageStockAnywhere();
}

// Looks the selected id up among the loaded branches. Empty before they are loaded or when no
// branch has that id, so callers must test the result.
std::optional<models::City> StockScreen::city() const
{
    for (const models::City& c : m_branches) {
        if (c.id == m_selected)
            return c;
    }
    return std::nullopt;
}

// The first test that matches wins, so the order decides what the user reads: rights, loading,
// error, settings, then branches. With stock disabled and no branch created, for instance, the
// answer is `inactif`, not `sansSuccursale`.
StockScreen::Etat StockScreen::etat() const
{
    // Whatever menu led here, the screen is for those who manage stock.
    const auto* auth = m_deps.context.auth;
    if (!auth || !auth->user() || !auth->user()->mayManageStock())
        return Etat::refuse;
    if (m_loading)
        return Etat::chargement;
    if (!m_error.isEmpty())
        return Etat::erreur;
    if (!m_settings.enabled)
        return Etat::inactif;
    if (m_branches.isEmpty())
        return Etat::sansSuccursale;
    // Anyone limited to one branch needs it to be both set and present in the loaded list. An id
    // that matches no loaded branch counts as no attachment.
    if (!isAdmin() && !mayManageAnywhere()) {
        const QString own = userCityId();
        const bool known = std::any_of(m_branches.cbegin(), m_branches.cend(),
                                       [&own](const models::City& c) { return c.id == own; });
        if (own.isEmpty() || !known)
            return Etat::sansRattachement;
    }
    return Etat::onglets;
}

// Fetches the branches once and picks the first selection. It runs from the constructor only, so a
// branch added later does not appear in this screen's picker.
QCoro::Task<void> StockScreen::load()
{
    // With no tenant there is nothing to fetch. Loading still has to end, or etat would stay on
    // `chargement` for a user who passes the rights test.
    if (m_tenantId.isEmpty()) {
        m_loading = false;
        redraw();
        co_return;
    }
    const data::CityRepository cities(m_tenantId, m_deps.documents);
    Attempt<QList<models::City>> all = co_await attempt(this, cities.fetch());
    // Cleared before the result is examined, so success and failure both leave the loading page.
    m_loading = false;
    if (all) {
        m_branches = std::move(*all);
        const QString own = userCityId();
        const bool known = std::any_of(m_branches.cbegin(), m_branches.cend(),
                                       [&own](const models::City& c) { return c.id == own; });
        // The user's own branch comes first, then the first of the list, then nothing: with c1 and
        // c2 loaded, own c2 selects c2, and an unknown own selects c1. For a user limited to one
        // branch that fallback is not passed to the tabs, because etat answers `sansRattachement`.
        m_selected = known ? own : m_branches.isEmpty() ? QString() : m_branches.first().id;
    } else {
        // A non-empty m_error is what makes etat choose the error page.
        m_error = errorText(all.error());
    }
    redraw();
}

// Keeps m_products sorted and up to date from the live catalogue. Short lists are handled within
// the callback, long ones on a background thread, and a ticket settles which result counts.
void StockScreen::ecouterCatalogue()
{
    if (m_tenantId.isEmpty()) {
        // Nothing will be listened to, so the catalogue counts as loaded; otherwise redraw would
        // go on telling the levels tab that products are on their way.
        m_catalogLoaded = true;
        return;
    }
    const data::CatalogRepository catalog(m_tenantId, m_deps.documents);
    m_catalogSub = catalog.watch().listen(
        [this](const QList<models::CatalogItem>& items) {
            // Each answer takes a ticket, short ones included, so that it outdates a sort still
            // running. If answer 4 is being sorted when answer 5 arrives, 4 no longer equals
            // m_catalogAsked when it finishes, and its list is dropped.
            const quint64 ticket = ++m_catalogAsked;
            const auto take = [this](QList<models::CatalogItem> products) {
                // The new list goes in and the old one comes out in one step; the old one is
                // handed to releaseInBackground instead of being freed in this callback.
                releaseInBackground(std::exchange(m_products, std::move(products)));
                m_catalogLoaded = true;
                redraw();
            };
            // The limit is inclusive: 2000 items are sorted here, 2001 go to the background.
            if (items.size() <= kStockScreenSortedAtOnce) {
                take(stockScreenProductsOf(items));
                return;
            }
            // A long catalogue is sorted off the UI thread; the newest one wins.
            deliverTo(this, startInBackground([items] { return stockScreenProductsOf(items); }),
                      [this, ticket, take](QList<models::CatalogItem> products) {
                          if (ticket != m_catalogAsked)
                              releaseInBackground(std::move(products));
                          else
                              take(std::move(products));
                      });
        },
        [this](std::exception_ptr) {
            // Raising the ticket also discards a sort started before the error. The products
            // already held are kept, and the catalogue counts as loaded so that the levels tab
            // stops waiting.
            ++m_catalogAsked;
            m_catalogLoaded = true;
            redraw();
        });
}

// Ignores an empty id, which is what the picker gives for an item without data, and tests the lock
// again besides the disabled picker. The tabs learn of the new branch through redraw.
void StockScreen::choisirSuccursale(const QString& cityId)
{
    if (cityId.isEmpty() || cityLocked())
        return;
    m_selected = cityId;
    redraw();
}

// Brings the widgets in line with the members and can be called at any time after construction. It
// runs often, so its steps are written to change nothing when nothing has changed.
void StockScreen::redraw()
{
    const Etat shown = etat();
    m_body->setCurrentIndex(static_cast<int>(shown));
    // Written in each state, but seen only on the error page.
    m_errorText->setText(QStringLiteral("Chargement impossible : ") + m_error);

    const bool admin = isAdmin();
    m_disabledText->setText(
        admin ? QStringLiteral("Activez-la pour suivre les entrées, les sorties, les inventaires et les affectations, "
                               "succursale par succursale. Les ventes de produits décompteront le stock "
                               "automatiquement.")
              : QStringLiteral("Demandez à votre administrateur de l'activer dans Paramètres → Stock et inventaire."));
    m_activate->setVisible(admin);

    // The tab bar only while stock is managed.
    if (m_settings.enabled && !m_tabs) {
        m_tabs = new QTabBar;
        m_tabs->setObjectName(QStringLiteral("stockTabs"));
        m_tabs->setExpanding(true);
        m_tabs->addTab(QStringLiteral("Stock"));
        m_tabs->addTab(QStringLiteral("Affectations"));
        m_tabs->addTab(QStringLiteral("Journal"));
        // The remembered tab is restored before the signal is connected, so building the bar does
        // not count as the user opening the journal.
        m_tabs->setCurrentIndex(m_tabIndex);
        connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
            // The journal starts afresh each time it is shown.
            if (index == 2 && m_tabIndex != 2)
                m_movesTab->reinitialiser();
            // Updated after the test above, which needs the previous index to tell a real arrival
            // on the journal from a repeat.
            m_tabIndex = index;
            m_pages->setCurrentIndex(index);
        });
        // Three tabs keep the readable width rather than spreading across a wide window.
        m_bar->setBottom(readableColumn(m_tabs));
    } else if (!m_settings.enabled && m_tabs) {
        // Forgetting the bar lets a later activation build a new one, which opens on the tab kept
        // in m_tabIndex.
        m_tabs = nullptr;
        m_bar->setBottom(nullptr);
    }
    m_pages->setCurrentIndex(m_tabIndex);

    // The picker.
    // Refilled only when the branches change, so an open list stays put.
    const QSignalBlocker quiet(m_picker);
    // Ids and names are compared in order, so a renamed, moved or added branch causes a refill;
    // the loop stops at the first difference.
    bool same = m_picker->count() == m_branches.size();
    for (int i = 0; same && i < m_picker->count(); ++i)
        same = m_picker->itemData(i).toString() == m_branches.at(i).id && m_picker->itemText(i) == m_branches.at(i).name;
    if (!same) {
        m_picker->clear();
        for (const models::City& c : m_branches)
            m_picker->addItem(c.name, c.id);
    }
    // Must follow the refill, since clear() loses the current item. findData gives -1 for an id
    // that is not listed, and the picker then shows no selection.
    m_picker->setCurrentIndex(m_picker->findData(m_selected));
    const bool locked = cityLocked();
    m_picker->setEnabled(!locked);
    m_lockedNote->setVisible(locked);

    // The tabs get their branch only when they are the page shown. The journal opens its first
    // query on setBranch, so it asks for nothing while the screen is loading, disabled or refused.
    if (shown == Etat::onglets) {
        m_levelsTab->setProducts(m_products, !m_catalogLoaded);
        m_levelsTab->setBranch(m_selected);
        m_allocationsTab->setBranch(m_selected);
        m_movesTab->setBranch(m_selected);
    }
    emit redrawn();
}

void StockScreen::buildEntries()
{
    clearLayout(m_entriesBox);
    for (const models::PendingStockEntry& entry : std::as_const(m_entries))
        m_entriesBox->addWidget(ligneEntree(entry));
}

// Only the status "rejected" makes a refused card, red and with a dismiss button; any other status
// is shown as waiting for approval.
QWidget* StockScreen::ligneEntree(const models::PendingStockEntry& entry)
{
    const bool refused = entry.status == QStringLiteral("rejected");
    const QColor colour = refused ? theme::brandRed() : theme::warningOrange();
    auto* card = new QFrame(m_entriesBox->parentWidget());
    card->setObjectName(QStringLiteral("stockMyEntry"));
    card->setProperty("entryId", entry.id);
    QColor tint = colour;
    // One colour serves the whole card: at 8% for the background, at 35% for the border, and full
    // for icon and title.
    tint.setAlphaF(0.08);
    QColor border = colour;
    border.setAlphaF(0.35);
    // The selector names the card's object, so the border and background do not spread to the
    // labels inside. It must match the object name set above.
    card->setStyleSheet(QStringLiteral("QFrame#stockMyEntry{background:%1;border:1px solid %2;border-radius:%3px;}")
                            .arg(theme::css(tint), theme::css(border))
                            .arg(theme::radius::l));
    auto* lay = new QVBoxLayout(card);
    lay->setContentsMargins(theme::space::m, theme::space::s, theme::space::s, theme::space::s);
    lay->setSpacing(theme::space::xxs);
    auto* head = new QHBoxLayout;
    auto* icon = new QLabel(card);
    icon->setPixmap(icons::pixmap(refused ? u"cancel" : u"hourglass_top", colour, 18));
    head->addWidget(icon);
    auto* title = plainText(refused ? QStringLiteral("Réception refusée — pas entrée en stock")
                                          : QStringLiteral("Réception en attente de validation"),
                                  card, QStringLiteral("stockMyEntryTitle"));
    title->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(theme::css(colour)));
    head->addWidget(title, 1);
    if (refused) {
        auto* close = new QToolButton(card);
        close->setObjectName(QStringLiteral("stockMyEntryDismiss"));
        close->setToolTip(QStringLiteral("Retirer de mon écran"));
        close->setAutoRaise(true);
        theme::ZeryaTheme::follow(close, [close] { close->setIcon(icons::icon(u"close", stockScreenHint(), 16)); });
        // The handler copies the entry, because m_entries may have been replaced by a newer answer
        // before the click.
        connect(close, &QToolButton::clicked, this, [this, entry] { startTask(ecarterEntree(entry)); });
        head->addWidget(close);
    }
    lay->addLayout(head);

    // Articles count the lines and units add up their quantities: lines of 2 and 3.5 make 2
    // articles and a total of 5.5.
    double total = 0;
    for (const models::PendingStockLine& line : entry.lines)
        total += line.qte;
    QStringList parts{QString::number(entry.lines.size()) + QStringLiteral(" article(s)"),
                      stockQte(total) + QStringLiteral(" unité(s)")};
    if (!entry.cityName.isEmpty())
        parts << entry.cityName;
    if (!entry.invoiceNumber.isEmpty())
        parts << QStringLiteral("facture ") + entry.invoiceNumber;
    if (entry.at)
        parts << stockScreenWhen(*entry.at);
    auto* summary = new QLabel(card);
    summary->setObjectName(QStringLiteral("stockMyEntrySummary"));
    summary->setTextFormat(Qt::PlainText);
    const QString summaryText = parts.join(QStringLiteral(" · "));
    // Cut to 600 pixels; the tooltip and the property keep the full summary.
    summary->setText(summary->fontMetrics().elidedText(summaryText, Qt::ElideRight, 600));
    summary->setToolTip(summaryText);
    summary->setProperty("fullText", summaryText);
    lay->addWidget(summary);

    if (!entry.lines.isEmpty()) {
        QStringList names;
        // At most four lines are named. A receipt of five shows the first four followed by "…",
        // while the summary above still counts all five.
        for (qsizetype i = 0; i < entry.lines.size() && i < 4; ++i)
            names << entry.lines.at(i).name + QStringLiteral(" × ") + stockQte(entry.lines.at(i).qte);
        QString text = names.join(QStringLiteral(", "));
        if (entry.lines.size() > 4)
            text += QStringLiteral("…");
        auto* lines = plainText(text, card, QStringLiteral("stockMyEntryLines"));
        // Room for two lines of text plus 2 pixels; with a line spacing of 17 that is 36 pixels.
        // Longer text is cut off there.
        lines->setMaximumHeight(lines->fontMetrics().lineSpacing() * 2 + 2);
        lay->addWidget(lines);
    }
    // The reviewer's name is shown only along with a reason; a blank reason leaves out the whole
    // line.
    if (refused && !entry.reviewReason.trimmed().isEmpty()) {
        QString text = QStringLiteral("« ") + entry.reviewReason.trimmed() + QStringLiteral(" »");
        if (!entry.reviewedByName.isEmpty())
            text += QStringLiteral(" — ") + entry.reviewedByName;
        lay->addWidget(plainText(text, card, QStringLiteral("stockMyEntryReason")));
    }
    return card;
}

// Hides a refused receipt after a confirmation. The entry is taken by value because the card and
// m_entries can be replaced while the dialog is open.
QCoro::Task<void> StockScreen::ecarterEntree(models::PendingStockEntry entry)
{
    // The message area is taken now: the bar shows even if the screen goes.
    QPointer<QWidget> area(window());
    QCoro::Task<bool> asking = confirmAlert(
        this, QStringLiteral("stockDismissEntry"), QStringLiteral("Retirer de votre écran ?"),
        QStringLiteral("Cette réception refusée ne s'affichera plus chez vous. Elle reste enregistrée, avec son motif "
                       "de refus, pour l'entreprise."),
        QStringLiteral("Retirer"));
    const bool ok = co_await guarded(this, std::move(asking));
    if (!ok)
        co_return;
    // The repository is copied into the coroutine frame because the call below is awaited without
    // `guarded` and must not rely on the screen still being there.
    const data::StockRepository repo = *m_repo;
    const QString id = entry.id;
    try {
        // Success needs no redraw here: the card goes when the listener on the user's entries
        // delivers the new list.
        co_await repo.dismissMyEntry(id);
    } catch (...) {
        // The QPointer is null once the window has been destroyed, and the failure is then not
        // shown.
        if (area)
            SnackBar::failure(area, errorText(std::current_exception()));
    }
}

// Opens the settings through the function supplied in m_deps, which gets the full arguments, or
// else through the sheet registered by name, which gets only the context and tenant id. Changes
// come back through watchSettings, not from this call.
QCoro::Task<void> StockScreen::ouvrirReglages()
{
    StockSettingsSheetArgs args;
    args.tenantId = m_tenantId;
    args.settings = m_settings;
    args.products = m_products;
    if (m_deps.settingsSheet) {
        co_await m_deps.settingsSheet(this, args);
        co_return;
    }
    ScreenArgs screen;
    screen.context = m_deps.context;
    screen.params = {{QStringLiteral("tenantId"), args.tenantId}};
    const QPointer<QWidget> from(this);
    co_await openSheet(QStringLiteral("StockSettingsSheet"), screen, from);
}

QCoro::Task<void> StockScreen::ouvrirMouvement(models::CatalogItem product, std::optional<models::StockLevel> level)
{
    // The branch is copied before the sheet opens, so a later choice in the picker does not change
    // the move being entered. Without a selected branch nothing opens.
    const std::optional<models::City> branch = city();
    if (!branch)
        co_return;
    StockMoveSheetArgs args;
    args.tenantId = m_tenantId;
    args.product = product;
    args.level = level;
    args.city = *branch;
    args.settings = m_settings;
    if (m_deps.moveSheet) {
        co_await m_deps.moveSheet(this, args);
        co_return;
    }
    ScreenArgs screen;
    screen.context = m_deps.context;
    // The named sheet receives ids and names as text; the level and settings go only to a function
    // supplied in m_deps.
    screen.params = {{QStringLiteral("tenantId"), args.tenantId},
                     {QStringLiteral("productId"), product.id},
                     {QStringLiteral("productName"), product.name},
                     {QStringLiteral("cityId"), branch->id},
                     {QStringLiteral("cityName"), branch->name}};
    const QPointer<QWidget> from(this);
    co_await openSheet(QStringLiteral("StockMoveSheet"), screen, from);
}

// Rebuilds the menu for the current rights and settings. The keys given here must match those
// handled in ouvrirEntree, or an entry does nothing.
void StockScreen::remplirMenu()
{
    m_menu->clear();
    // Ends the count listener of an earlier opening before the entry it updates is replaced.
    m_pendingSub.cancel();
    const bool on = m_settings.enabled;
    const bool admin = isAdmin();
    IconMenuItem::add(m_menu, QStringLiteral("rapport"), u"picture_as_pdf", QStringLiteral("Rapport de stock"),
                             QStringLiteral("Par succursale ou général, PDF"), on);
    IconMenuItem::add(m_menu, QStringLiteral("agents"), u"groups", QStringLiteral("Situation des agents"),
                             QStringLiteral("Entrées, sorties, soldes par succursale"), on);
    if (admin && m_settings.entryNeedsApproval) {
        // The entry starts at zero and is corrected when the first count arrives, so the menu
        // opens without waiting.
        m_pendingCount = 0;
        auto* line = IconMenuItem::add(m_menu, QStringLiteral("attente"), u"fact_check",
                                              QStringLiteral("Entrées à valider"), stockScreenPendingText(0), true);
        line->setBadge(0, stockScreenPendingText(0));
        // The listener can outlive the entry, as clear() removes it at the next opening. The
        // QPointer turns null then, and the badge update is skipped.
        QPointer<IconMenuItem> watched(line);
        m_pendingSub = m_repo->watchPendingCount().listen(
            [this, watched](const int& count) {
                m_pendingCount = count;
                if (watched)
                    watched->setBadge(count, stockScreenPendingText(count));
            },
            [](std::exception_ptr) {});
    }
    // This entry and the settings stay usable while stock is disabled; the report, agents and
    // inventory entries are greyed out by `on`. The settings have to be reachable, since that is
    // where stock is enabled.
    if (admin)
        IconMenuItem::add(m_menu, QStringLiteral("controle"), u"rule", QStringLiteral("Contrôle du stock"),
                                 QStringLiteral("Le solde découle-t-il du journal ? Constate, ne corrige pas"), true);
    if (mayManageAnywhere())
        IconMenuItem::add(m_menu, QStringLiteral("inventaire"), u"checklist",
                                 QStringLiteral("Inventaire physique"),
                                 QStringLiteral("Compter les étagères, voir les écarts, repartir du réel"), on);
    if (admin)
        IconMenuItem::add(m_menu, QStringLiteral("reglages"), u"tune", QStringLiteral("Réglages du stock"),
                                 QStringLiteral("Activation, blocage des ventes, entrées des gestionnaires"), true);
}

// Settings open as a sheet over this screen; the other keys name a full page, looked up in the
// table below.
void StockScreen::ouvrirEntree(const QString& key)
{
    if (key == QStringLiteral("reglages")) {
        startTask(ouvrirReglages());
        return;
    }
    static const QHash<QString, QString> screens = {
        {QStringLiteral("rapport"), QStringLiteral("StockReportScreen")},
        {QStringLiteral("agents"), QStringLiteral("CityAgentsReportScreen")},
        {QStringLiteral("attente"), QStringLiteral("PendingStockEntriesScreen")},
        {QStringLiteral("controle"), QStringLiteral("StockAuditScreen")},
        {QStringLiteral("inventaire"), QStringLiteral("InventoryScreen")},
    };
    const QString screen = screens.value(key);
    // value() returns an empty string for a key that is not in the table, so an unknown entry is
    // ignored.
    if (screen.isEmpty())
        return;
    ScreenArgs args;
    args.showBack = true;
    args.context = m_deps.context;
    // Only the agents' report is opened on the branch selected here; the other pages get no branch
    // from this screen.
    if (key == QStringLiteral("agents"))
        args.params = {{QStringLiteral("cityId"), m_selected}};
    openPage(screen, args, this);
}

} // namespace zerya::ui
