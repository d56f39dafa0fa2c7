/*
 * Holds the table of screens reachable from the "Plus" menu, filters it for the current user and
 * workspace, and opens what is picked. A pick travels as a key from the menu to ouvrirNav, which
 * runs the entry's own opener or goes through openPage. openPage tries a sheet first, then the
 * installed page opener, and last a window of its own; askSheet adds waiting for the result or the
 * closing. PitchList stands apart and only lays out fixed sales texts.
 */
#include "widgets/controls/app_nav_menu.h"

#include "base/completion.h"
#include "common/models/app_tabs.h"
#include "common/models/app_user.h"
#include "common/models/tenant.h"
#include "common/theme/zerya_theme.h"
#include "session/auth_controller.h"
#include "session/tenant_controller.h"
#include "widgets/basics/formatters.h"
#include "widgets/basics/material_icons.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSet>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

namespace zerya::ui {

namespace {

using models::AppUser;
using models::Tenant;

// Ignores both arguments, so such an entry passes even with nobody signed in.
bool always(const AppUser*, const Tenant*)
{
    return true;
}

// A rule on the user: false while nobody is signed in.
template<class F>
EntreeNav::Visibilite ifUser(F test)
{
    // The null check comes first, so the tests can take the user by reference.
    return [test](const AppUser* user, const Tenant*) { return user && test(*user); };
}

bool isAdmin(const AppUser& u)
{
    return u.isAdmin();
}

// Describes an entry opened by screen name. ouvreur stays empty, which sends ouvrirNav down its
// screen path, where pageForm becomes showBack. An empty onglet means that no tab can replace the
// entry.
EntreeNav page(const char* cle, const char* libelle, const char* icone, EntreeNav::Visibilite visible,
               const char* ecran, bool pageForm, const char* onglet = "", QVariantMap parametres = {})
{
    EntreeNav e;
    e.cle = QString::fromUtf8(cle);
    e.libelle = QString::fromUtf8(libelle);
    e.icone = QString::fromUtf8(icone);
    e.visible = std::move(visible);
    e.ecran = QString::fromUtf8(ecran);
    e.pageForm = pageForm;
    e.parametres = std::move(parametres);
    e.onglet = QString::fromUtf8(onglet);
    return e;
}

// "Discussions" shares the calling screen's inbox controller (in the
// context) instead of building a second one.
void ouvrirDiscussions(QWidget* from, const NavContext& context)
{
    ScreenArgs args;
    args.context = context.app;
    args.title = QStringLiteral("Discussions");
    args.icon = QStringLiteral("chat_bubble_outline");
    openPage(QStringLiteral("DiscussionsScreen"), args, from);
}

QList<EntreeNav> buildEntries()
{
    // This entry has its own opener instead of a screen name, so ouvrirNav never reaches its empty
    // ecran.
    EntreeNav chat;
    chat.cle = QStringLiteral("chat");
    chat.libelle = QStringLiteral("Discussions");
    chat.icone = QStringLiteral("chat_bubble_outline");
    chat.visible = always;
    chat.ouvreur = ouvrirDiscussions;
    chat.onglet = QStringLiteral("chat");

    // A workspace not yet known counts as having WhatsApp, so the entry stays while it is missing.
    // The e-mail rule below does the opposite and waits for a workspace.
    const EntreeNav::Visibilite whatsappOrUnknown = [](const AppUser*, const Tenant* t) {
        return !t || t->modules.whatsapp;
    };
    const EntreeNav::Visibilite email = [](const AppUser*, const Tenant* t) { return t && t->modules.email; };
    const QString proforma = QStringLiteral("proforma");
    const QString purchaseOrder = QStringLiteral("purchase_order");

    // The order here is the order in the menu. A key must be unique, because ouvrirNav stops at
    // the first match. The tab name is separate from the key: "reminders" goes with the tab
    // "relances". Proforma invoices and purchase orders share one screen and differ by their
    // "kind" parameter.
    return {
        chat,
        page("templates", "Modèles", "description", whatsappOrUnknown, "TemplatesScreen", true),
        page("reminders", "Relances", "alarm", always, "RemindersScreen", true, "relances"),
        page("pointage", "Pointer", "how_to_reg", always, "PointerScreen", true, "pointage"),
        page("emails", "Boîte e-mail", "inbox", email, "EmailInboxScreen", true, "emails"),
        page("vente", "Vente (caisse)", "storefront", ifUser([](const AppUser& u) { return u.mayRegisterSale(); }),
             "SaleScreen", true, "vente"),
        page("operations", "Encaissements", "receipt_long",
             ifUser([](const AppUser& u) { return u.mayViewOperations(); }), "OperationsScreen", false),
        page("cash", "Caisse", "point_of_sale",
             ifUser([](const AppUser& u) { return u.isAdmin() || !u.cashCities.isEmpty(); }), "CashScreen", true, "",
             {{QStringLiteral("city"), QString()}}),
        page("debts", "Dettes clients", "account_balance_wallet",
             ifUser([](const AppUser& u) { return u.mayManageDebts(); }), "DebtsScreen", false),
        page("handoffs", "Clients à rappeler", "support_agent",
             ifUser([](const AppUser& u) { return u.mayHandoffs(); }), "HandoffsScreen", false),
        page("ai_silence", "Agent en silence", "voice_over_off",
             ifUser([](const AppUser& u) { return u.mayAiSilence(); }), "AiMutedScreen", false),
        page("stock", "Stock & inventaire", "warehouse", ifUser([](const AppUser& u) { return u.mayManageStock(); }),
             "StockScreen", false),
        page("proforma", "Factures proforma", "description",
             ifUser([](const AppUser& u) { return u.mayProforma(); }), "TradeDocsScreen", false, "",
             {{QStringLiteral("kind"), proforma}}),
        page("purchase_orders", "Bons de commande", "receipt",
             ifUser([](const AppUser& u) { return u.mayPurchaseOrders(); }), "TradeDocsScreen", false, "",
             {{QStringLiteral("kind"), purchaseOrder}}),
        page("suppliers", "Fournisseurs", "local_shipping",
             ifUser([](const AppUser& u) { return u.mayPurchaseOrders(); }), "SuppliersScreen", false),
        page("sales_trend", "Tendance des ventes", "pie_chart",
             ifUser([](const AppUser& u) { return u.isAdmin() || u.canSalesTrend; }), "SalesTrendScreen", true,
             "tendance"),
        page("campaigns", "Campagnes", "campaign", ifUser(isAdmin), "CampaignScreen", true, "campagnes"),
        page("catalog", "Produits & services", "inventory_2", ifUser(isAdmin), "CatalogScreen", false),
        page("sectors", "Secteurs d'activité", "storefront", ifUser(isAdmin), "SectorsScreen", false),
        page("invoice", "Facturation", "request_quote", ifUser(isAdmin), "InvoiceSettingsScreen", false),
        page("dashboard", "Tableau de bord", "insights", ifUser(isAdmin), "DashboardScreen", true),
        page("interventions", "Interventions de l'équipe", "build", ifUser(isAdmin), "InterventionsAdminScreen",
             false),
    };
}

// The one opener shared by the application, empty until setPageOpener fills it.
PageOpener& pageOpener()
{
    static PageOpener opener;
    return opener;
}

} // namespace

const QList<EntreeNav>& kEntreesNav()
{
    // Built at the first call and kept. One list serves every user, since the entries hold rules
    // that are run later, not their results.
    static const QList<EntreeNav> entries = buildEntries();
    return entries;
}

NavContext NavContext::of(const state::AppContext& app)
{
    NavContext c;
    // Guarded pointers, as the getters below are stored and may outlive the controllers. Once a
    // controller is gone its getter gives nullopt, the same as nobody signed in or no workspace.
    QPointer<state::AuthController> a(app.auth);
    QPointer<state::TenantController> t(app.tenant);
    c.user = [a]() -> std::optional<AppUser> { return a ? a->user() : std::nullopt; };
    c.tenant = [t]() -> std::optional<Tenant> { return t ? t->tenant() : std::nullopt; };
    // The objects whose changed() signal makes the menu button check its visibility again.
    c.notifiers = {QPointer<QObject>(app.auth), QPointer<QObject>(app.tenant)};
    c.app = app;
    return c;
}

QList<ElementNav> entreesNav(const AppUser* user, const Tenant* tenant)
{
    const QStringList propres = user ? user->tabs : QStringList();
    const QStringList espace = tenant ? tenant->defaultTabs : QStringList();
    // The user's own tabs and the workspace's defaults both go into the choice; a missing user or
    // workspace contributes an empty list.
    const QStringList onglets = state::ongletsEffectifs(user, state::choixDesOnglets(user, propres, espace));
    const QSet<QString> shown(onglets.cbegin(), onglets.cend());

    QList<ElementNav> out;
    for (const EntreeNav& e : kEntreesNav()) {
        // An entry without a rule is left out rather than shown.
        if (!e.visible || !e.visible(user, tenant))
            continue;
        // A screen already present as a tab is not repeated in the menu. With "relances" among the
        // tabs, the "reminders" entry drops out; "templates" has no tab name and passes this step.
        if (!e.onglet.isEmpty() && shown.contains(e.onglet))
            continue;
        out.append({e.cle, e.libelle, e.icone});
    }
    return out;
}

QList<ElementNav> entreesNav(const NavContext& context)
{
    // These locals keep the values alive while the other overload reads them by pointer. The list
    // it returns holds its own strings, so it stays valid afterwards.
    const std::optional<AppUser> user = context.user ? context.user() : std::nullopt;
    const std::optional<Tenant> tenant = context.tenant ? context.tenant() : std::nullopt;
    return entreesNav(user ? &*user : nullptr, tenant ? &*tenant : nullptr);
}

// Returns true once an entry's opening has been started, and false for an unknown key or an entry
// with neither an opener nor a screen.
bool ouvrirNav(QWidget* from, const NavContext& context, const QString& cle)
{
    for (const EntreeNav& e : kEntreesNav()) {
        if (e.cle != cle)
            continue;
        // An opener of the entry's own wins over its screen name.
        if (e.ouvreur) {
            e.ouvreur(from, context);
            return true;
        }
        if (e.ecran.isEmpty())
            return false;
        ScreenArgs args;
        args.showBack = e.pageForm;
        args.params = e.parametres;
        args.context = context.app;
        args.title = e.libelle;
        args.icon = e.icone;
        openPage(e.ecran, args, from);
        return true;
    }
    return false;
}

void setPageOpener(PageOpener opener)
{
    pageOpener() = std::move(opener);
}

QWidget* openPage(const QString& screen, const ScreenArgs& args, QWidget* from)
{
    // A name registered as a sheet is started here without waiting and its answer is dropped. The
    // null result tells the caller that there is no page widget to follow.
    if (const SheetOpener sheet = sheetOpener(screen)) {
        // The application stands in as the context object when there is no calling widget.
        QCoro::connect(sheet(from, args), from ? static_cast<QObject*>(from) : qApp, [] {});
        return nullptr;
    }
    if (pageOpener())
        return pageOpener()(screen, args, from);
    // onBack must be in the arguments before the page exists, so it captures this shared holder,
    // which is filled once createScreen returns. The QPointer inside turns a late call into a
    // no-op after the page is deleted.
    auto page = std::make_shared<QPointer<QWidget>>();
    ScreenArgs own = args;
    own.onBack = [page] {
        if (*page)
            (*page)->close();
    };
    QWidget* w = createScreen(screen, own, nullptr);
    *page = w;
    // Qt::Window keeps the page a separate window although it has a parent, which still deletes it
    // along with itself. setParent also hides a widget, so show() has to come after.
    w->setParent(from ? from->window() : nullptr, Qt::Window);
    // Closing then deletes the page, and askSheet relies on that deletion to learn that it has
    // closed.
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    return w;
}

// askSheet with the answer dropped. The parameters are taken by value because a coroutine can go
// on after the caller's own variables are gone.
QCoro::Task<void> openSheet(QString name, ScreenArgs args, QPointer<QWidget> from)
{
    co_await askSheet(std::move(name), std::move(args), from);
}

QCoro::Task<QVariant> askSheet(QString name, ScreenArgs args, QPointer<QWidget> from)
{
    // Sheets are caught here, before openPage, because openPage would discard the answer.
    if (const SheetOpener sheet = sheetOpener(name))
        co_return co_await sheet(from, args);
    QWidget* const page = openPage(name, args, from);
    // Without a page there is nothing to wait for, so the answer is empty at once.
    if (!page)
        co_return QVariant();
    // Awaiting the page's own signal would never resume: the wake-up would
    // be queued on the page, which is gone by then.
    auto closed = std::make_shared<Completion>();
    // The callback shares ownership of the completion, so it can still be finished while the page
    // is being destroyed. A page gives no answer of its own: the result is an invalid QVariant.
    QObject::connect(page, &QObject::destroyed, [closed] { closed->finish(); });
    co_await Completion::wait(closed);
    co_return QVariant();
}

AppNavMenu::AppNavMenu(NavContext context, QWidget* parent) : QToolButton(parent), m_context(std::move(context))
{
    setObjectName(QStringLiteral("appNavMenu"));
    setToolTip(QStringLiteral("Plus"));
    setAccessibleName(QStringLiteral("Plus"));
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setIcon(icons::icon(u"more_vert", Qt::white, 24));
    setIconSize(QSize(24, 24));
    connect(this, &QToolButton::clicked, this, &AppNavMenu::openMenu);
    for (const QPointer<QObject>& notifier : m_context.notifiers) {
        // Connected by signal name, because the notifiers are known only as QObject pointers and
        // changed() is not a member of that type.
        if (notifier)
            connect(notifier.data(), SIGNAL(changed()), this, SLOT(refreshVisibility()));
    }
    // The first check. Without a parent it can only hide the button; showing waits for the parent
    // change handled in event().
    refreshVisibility();
}

QMenu* AppNavMenu::currentMenu() const
{
    return m_menu;
}

QSize AppNavMenu::sizeHint() const
{
    return QSize(40, 40);
}

// Hidden takes no space; never shown as a window of its own before it has
// been placed in a bar.
void AppNavMenu::refreshVisibility()
{
    if (items().isEmpty())
        hide();
    else if (parentWidget())
        show();
}

bool AppNavMenu::event(QEvent* event)
{
    // Placing the button in a bar changes its parent. This is when a button created without one
    // can first be shown, and a new parent also leaves a widget hidden until it is shown again.
    if (event->type() == QEvent::ParentChange)
        refreshVisibility();
    return QToolButton::event(event);
}

void AppNavMenu::openMenu()
{
    // Computed again at each click, so the menu matches the present rights and tabs. If nothing is
    // left, the button hides instead of opening an empty menu.
    const QList<ElementNav> list = items();
    if (list.isEmpty()) {
        hide();
        return;
    }
    // deleteLater, as the earlier menu may still be handling an event of its own.
    if (m_menu)
        m_menu->deleteLater();
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("appNavMenuPopup"));
    m_menu->setAttribute(Qt::WA_DeleteOnClose);
    const QColor iconColor = theme::ZeryaTheme::current().onSurface;
    for (const ElementNav& item : list) {
        // mnemonicSafe matters for labels such as "Produits & services": a menu reads a single
        // ampersand as the mark of a shortcut letter.
        QAction* action = m_menu->addAction(icons::icon(item.icone, iconColor, 20), mnemonicSafe(item.libelle));
        action->setObjectName(QStringLiteral("nav_") + item.cle);
        // The key goes with the action, and the triggered handler hands it to ouvrirNav; the label
        // is for display only.
        action->setData(item.cle);
    }
    QPointer<AppNavMenu> self(this);
    connect(m_menu, &QMenu::triggered, this, [self](QAction* action) {
        if (self)
            ouvrirNav(self, self->m_context, action->data().toString());
    });
    // Lines up the menu's right edge with the button's, just below it. For a 40 by 40 button at
    // (760, 10) on the screen and a menu 200 wide, the corner (800, 50) moves left to (600, 50).
    m_menu->popup(mapToGlobal(QPoint(width(), height())) - QPoint(m_menu->sizeHint().width(), 0));
}

const QList<PitchList::Point>& PitchList::points()
{
    static const QList<Point> list{
        {QStringLiteral("trending_up"), QStringLiteral("Convertissez plus de prospects"),
         QStringLiteral("Un pipeline d'étapes de vente, des relances manuelles et automatiques : aucun prospect ne "
                        "tombe dans l'oubli.")},
        {QStringLiteral("forum"), QStringLiteral("Une équipe, tous les canaux"),
         QStringLiteral("WhatsApp Business et e-mail dans une seule boîte, conversations et tâches attribuées à vos "
                        "agents.")},
        {QStringLiteral("receipt_long"), QStringLiteral("Encaissez et facturez sur place"),
         QStringLiteral("La facture PDF part chez le client par WhatsApp ou par e-mail, en un geste.")},
        {QStringLiteral("insights"), QStringLiteral("Pilotez avec un tableau intelligent"),
         QStringLiteral("Statistiques, campagnes et fidélisation des abonnements : vous décidez sur des chiffres, pas "
                        "au flair.")},
    };
    return list;
}

// Lays out one row per point, with the icon on the left and the title over the text on the right.
// compact only picks smaller sizes and gaps; onColor decides between fixed white and colours taken
// from the theme. Both are settled at construction.
PitchList::PitchList(bool onColor, bool compact, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pitchList"));
    const int iconSize = compact ? 22 : 26;
    const int titleSize = compact ? theme::text::body : theme::text::subtitle;
    const int textSize = compact ? theme::text::label : theme::text::body;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(compact ? theme::space::m : theme::space::l);
    for (const Point& p : points()) {
        // Created without a parent: column takes ownership in addLayout at the end of the loop, as
        // row does for texts.
        auto* row = new QHBoxLayout;
        row->setSpacing(compact ? theme::space::s : theme::space::m);
        auto* icon = new QLabel(this);
        // Keeps the icon level with the title when the text wraps over several lines.
        row->addWidget(icon, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(theme::space::xxs);
        auto* title = new QLabel(p.titre, this);
        auto* text = new QLabel(p.texte, this);
        text->setWordWrap(true);
        for (QLabel* l : {title, text})
            l->setTextFormat(Qt::PlainText);
        if (onColor) {
            // On the brand colour: white whatever the theme.
            icons::setGlyph(icon, p.icone, Qt::white, iconSize);
            title->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 700; color: white;").arg(titleSize));
            text->setStyleSheet(QStringLiteral("font-size: %1px; color: %2;")
                                     .arg(textSize)
                                     .arg(theme::cssOpacity(Qt::white, 0.85)));
        } else {
            // The icon takes the brand red, while the title and text get their colours from the
            // theme through styleWith.
            icons::setGlyph(icon, p.icone, theme::brandRed(), iconSize);
            theme::ZeryaTheme::styleWith(title, [titleSize](const theme::ThemeData& t) {
                return QStringLiteral("font-size: %1px; font-weight: 700; color: %2;")
                    .arg(titleSize)
                    .arg(theme::css(t.onSurface));
            });
            theme::ZeryaTheme::styleWith(text, [textSize](const theme::ThemeData& t) {
                return QStringLiteral("font-size: %1px; color: %2;").arg(textSize).arg(theme::css(t.hint));
            });
        }
        texts->addWidget(title);
        texts->addWidget(text);
        // The stretch gives the texts all the width the icon leaves, which is what the wrapped
        // text is broken against.
        row->addLayout(texts, 1);
        column->addLayout(row);
    }
}

} // namespace zerya::ui
