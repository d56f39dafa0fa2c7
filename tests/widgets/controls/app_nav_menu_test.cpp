/*
 * Tests the navigation menu from its rules up to its button. entreesNav filters the kEntreesNav
 * table by the user's rights, the workspace's modules and the tabs already on the bar; ouvrirNav
 * opens an entry by its key; AppNavMenu puts both behind a button. Opening is tested either
 * through PageSpy, which records the requests, or for real, where pages appear as top-level
 * windows. Those are looked up by object name among the visible windows, so a test that opens one
 * closes or deletes it before the next search.
 */
#include "base/completion.h"
#include "common/models/app_user.h"
#include "common/models/tenant.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

using namespace zerya;
using namespace zerya::ui;
using models::AppUser;
using models::Tenant;

namespace {

// The session or workspace controller as the menu sees it: a changed() signal.
class Notifier : public QObject {
    Q_OBJECT
public:
    void notify() { emit changed(); }
signals:
    void changed();
};

// Without tabs the user has no bar of his own: the workspace's default tabs apply, or failing
// those the bar of his role.
AppUser user(const QString& role, const QStringList& tabs = {})
{
    AppUser u(QStringLiteral("u1"), QStringLiteral("Awa"), QStringLiteral("awa@x.cd"), QStringLiteral("t1"), role);
    u.tabs = tabs;
    return u;
}

Tenant tenant(bool whatsapp, bool email, const QStringList& defaultTabs = {})
{
    Tenant t;
    t.id = QStringLiteral("t1");
    t.modules.whatsapp = whatsapp;
    t.modules.email = email;
    t.defaultTabs = defaultTabs;
    return t;
}

QStringList keys(const QList<ElementNav>& items)
{
    QStringList out;
    for (const auto& i : items)
        out << i.cle;
    return out;
}

// These tabs take their entries off the menu, so an agent without rights or modules has an empty
// one and each case below shows just what it adds.
const QStringList kAgentTabs{"chat", "relances", "pointage"};

// Records the pages the menu opens instead of showing them.
struct PageSpy {
    PageSpy()
    {
        // Returning null means no page was made; ouvrirNav still answers true for an entry it
        // knows. The lambda holds this, so the spy must stay where it was built.
        setPageOpener([this](const QString& screen, const ScreenArgs& args, QWidget*) -> QWidget* {
            screens << screen;
            last = args;
            return nullptr;
        });
    }
    // Takes the recorder out again: left in place, it would write into a destroyed spy, and later
    // tests need real pages.
    ~PageSpy() { setPageOpener({}); }
    QStringList screens;
    ScreenArgs last;
};

} // namespace

TEST(NavMenuRules, EntriesByRightsModulesAndTabs)
{
    AppUser agent = user("agent", kAgentTabs);
    AppUser cashier = agent;
    // The right to the cash entry is a list of cities rather than a flag; one city is enough.
    cashier.cashCities = {"Gombe"};
    AppUser buyer = agent;
    buyer.canPurchaseOrders = true;
    AppUser trend = agent;
    trend.canSalesTrend = true;
    AppUser trendTab = user("agent", {"chat", "relances", "pointage", "tendance"});
    trendTab.canSalesTrend = true;
    const Tenant whatsapp = tenant(true, false);
    const Tenant both = tenant(true, true);
    const Tenant none = tenant(false, false);
    const Tenant emailTab = tenant(false, true);
    // The e-mail module is on, but the emails tab already leads there, so the entry is left out.
    // emailTab has WhatsApp off, which removes templates too and leaves nothing.
    AppUser emailer = user("agent", {"chat", "relances", "pointage", "emails"});
    emailer.canEmailClient = true;

    // Null stands for no user or no workspace. templates then shows, although a workspace with
    // WhatsApp switched off hides it.
    const struct {
        const char* name;
        const AppUser* user;
        const Tenant* tenant;
        QStringList expected;
    } cases[] = {
        {"agent, WhatsApp on", &agent, &whatsapp, {"templates"}},
        {"agent, e-mail on", &agent, &both, {"templates", "emails"}},
        {"e-mail already a tab", &emailer, &emailTab, {}},
        {"nothing allowed", &agent, &none, {}},
        {"cash branch", &cashier, &none, {"cash"}},
        {"purchase orders", &buyer, &none, {"purchase_orders", "suppliers"}},
        {"sales trend right", &trend, &none, {"sales_trend"}},
        {"sales trend already a tab", &trendTab, &none, {}},
        {"nobody, no workspace", nullptr, nullptr, {"templates", "pointage"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(keys(entreesNav(c.user, c.tenant)), c.expected) << c.name;
}

TEST(NavMenuRules, AdministratorSeesEveryModuleNotAlreadyATab)
{
    const AppUser admin = user("tenant_admin"); // role default bar: chat, clients, tendance, activite
    const Tenant ws = tenant(true, true);
    // The order counts as well as the content. Of the table's 22 entries 20 remain: the tabs chat
    // and tendance hide chat and sales_trend.
    EXPECT_EQ(keys(entreesNav(&admin, &ws)),
              (QStringList{"templates", "reminders", "pointage", "emails", "vente", "operations", "cash", "debts",
                           "handoffs", "ai_silence", "stock", "proforma", "purchase_orders", "suppliers", "campaigns",
                           "catalog", "sectors", "invoice", "dashboard", "interventions"}));

    // The workspace's default bar applies when the user has none of his own.
    const Tenant withTabs = tenant(false, false, {"vente", "caisse", "campagnes", "relances"});
    // Tabs and entries are not matched by equal names: the tab campagnes hides campaigns, and
    // relances hides reminders.
    const QStringList k = keys(entreesNav(&admin, &withTabs));
    EXPECT_FALSE(k.contains("vente"));
    EXPECT_FALSE(k.contains("campaigns"));
    EXPECT_FALSE(k.contains("reminders"));
    EXPECT_TRUE(k.contains("cash")) << "no tab key: never hidden by the tabs";
    EXPECT_TRUE(k.contains("chat")) << "chat is not among these tabs";
    EXPECT_FALSE(k.contains("templates")) << "WhatsApp switched off";
}

TEST(NavMenuRules, TableShape)
{
    const auto& table = kEntreesNav();
    ASSERT_EQ(table.size(), 22);
    EXPECT_EQ(table.first().cle, "chat");
    EXPECT_TRUE(table.first().ouvreur);
    EXPECT_TRUE(table.first().ecran.isEmpty());
    // Each entry has either an ouvreur or a screen name, not both. The loop starts at 1 because
    // the first entry, chat, is the one with an ouvreur.
    for (qsizetype i = 1; i < table.size(); ++i) {
        EXPECT_FALSE(table[i].ouvreur) << table[i].cle.toStdString();
        EXPECT_FALSE(table[i].ecran.isEmpty()) << table[i].cle.toStdString();
    }
}

TEST(NavMenuRules, IconsExistInTheFont)
{
    if (!icons::available())
        GTEST_SKIP() << "Material Icons font not installed";
    // Icons that come from neither the table nor the pitch list, and so have to be named by hand;
    // the loops below add the others.
    QStringList names{"more_vert", "cloud_queue", "cloud_off", "cloud_sync", "portable_wifi_off", "schedule",
                      "error_outline", "verified", "construction"};
    for (const auto& e : kEntreesNav())
        names << e.icone;
    for (const auto& p : PitchList::points())
        names << p.icone;
    // An empty glyph means the font does not know the name, and the icon would not be drawn.
    for (const QString& n : names)
        EXPECT_FALSE(icons::glyph(n).isEmpty()) << n.toStdString();
}

TEST(NavMenuOpen, OpensScreensAsPages)
{
    PageSpy spy;
    Notifier chat;
    NavContext context;
    // A Notifier is not a ChatController, so nothing here may dereference this pointer; the last
    // check of the test compares its address alone.
    context.app.chat = reinterpret_cast<state::ChatController*>(&chat); // only carried along
    QWidget from;

    // An unknown key is refused with false, before any page is asked for.
    EXPECT_FALSE(ouvrirNav(&from, context, "nope"));
    EXPECT_TRUE(spy.screens.isEmpty());

    ASSERT_TRUE(ouvrirNav(&from, context, "cash"));
    EXPECT_EQ(spy.screens.last(), "CashScreen");
    EXPECT_TRUE(spy.last.showBack) << "page form";
    EXPECT_EQ(spy.last.params.value("city").toString(), "");

    ASSERT_TRUE(ouvrirNav(&from, context, "stock"));
    EXPECT_EQ(spy.screens.last(), "StockScreen");
    EXPECT_FALSE(spy.last.showBack);

    ASSERT_TRUE(ouvrirNav(&from, context, "purchase_orders"));
    EXPECT_EQ(spy.screens.last(), "TradeDocsScreen");
    EXPECT_EQ(spy.last.params.value("kind").toString(), "purchase_order");

    ASSERT_TRUE(ouvrirNav(&from, context, "chat"));
    EXPECT_EQ(spy.screens.last(), "DiscussionsScreen");
    // Both sides are cast to void* because the two pointer types are unrelated and only the
    // address matters.
    EXPECT_EQ(static_cast<void*>(spy.last.context.chat), static_cast<void*>(&chat))
        << "the calling screen's inbox controller is shared";
}

TEST(NavMenuOpen, WithoutNavigatorAPageOpensAsAWindowItsBackArrowCloses)
{
    QWidget from;
    ASSERT_TRUE(ouvrirNav(&from, NavContext{}, "dashboard"));
    QWidget* page = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->objectName() == "placeholder_DashboardScreen")
            page = w;
    }
    ASSERT_NE(page, nullptr);
    // Becomes null when the page is destroyed, so the wait below proves that it was deleted and
    // not just hidden.
    QPointer<QWidget> guard(page);
    auto* back = page->findChild<QAbstractButton*>();
    ASSERT_NE(back, nullptr);
    back->click();
    EXPECT_TRUE(test::waitUntil([&] { return guard.isNull(); }));
}

TEST(NavMenuOpen, ANameRegisteredAsASheetOpensTheSheetAndItsOpenerWaitsForIt)
{
    // Keeps the sheet open: its coroutine stays suspended until finish() is called. Ownership is
    // shared, so the object lasts as long as the test or the registered function holds it.
    auto closeSheet = std::make_shared<Completion>();
    QVariantMap seen;
    registerSheet(QStringLiteral("TestSheetByName"),
                  [&seen, closeSheet](QWidget*, const ScreenArgs& args) -> QCoro::Task<void> {
                      seen = args.params;
                      co_await Completion::wait(closeSheet);
                  });
    QWidget from;
    ScreenArgs args;
    args.params.insert(QStringLiteral("initialMode"), QStringLiteral("abonnes"));
    // The null result does not mean that nothing happened: the sheet has started, and its
    // parameters have arrived by the time the call returns.
    EXPECT_EQ(openPage(QStringLiteral("TestSheetByName"), args, &from), nullptr) << "no page for a sheet";
    EXPECT_EQ(seen.value(QStringLiteral("initialMode")).toString(), QStringLiteral("abonnes"));

    // Cleared so that the next check can only pass with values brought by openSheet, not with
    // those left by openPage.
    seen.clear();
    bool done = false;
    QCoro::connect(openSheet(QStringLiteral("TestSheetByName"), args, &from), &from, [&done] { done = true; });
    EXPECT_EQ(seen.value(QStringLiteral("initialMode")).toString(), QStringLiteral("abonnes"));
    // Lets pending events run first, so that a task ending too early would have set done before
    // the check.
    QCoreApplication::processEvents();
    EXPECT_FALSE(done) << "still open";
    closeSheet->finish();
    EXPECT_TRUE(test::waitUntil([&] { return done; }));
}

TEST(NavMenuOpen, AnOpenerWaitingForAPageResumesWhenThePageCloses)
{
    QWidget from;
    bool done = false;
    // The name belongs to a page here, not a sheet. openSheet accepts both, and for a page its
    // task ends once the page is closed.
    QCoro::connect(openSheet(QStringLiteral("DashboardScreen"), {}, &from), &from, [&done] { done = true; });
    QWidget* page = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->objectName() == "placeholder_DashboardScreen")
            page = w;
    }
    ASSERT_NE(page, nullptr);
    page->close();
    EXPECT_TRUE(test::waitUntil([&] { return done; }));
}

TEST(NavMenuOpen, EveryPlaceholderPageIsTitledAsItsEntry)
{
    QWidget from;
    for (const EntreeNav& entry : kEntreesNav()) {
        // The table's first entry has no screen name and opens through its ouvreur, yet it must
        // give a placeholder page like the others.
        ASSERT_TRUE(ouvrirNav(&from, NavContext{}, entry.cle)) << entry.cle.toStdString();
        QWidget* page = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->objectName().startsWith(u"placeholder_"))
                page = w;
        }
        ASSERT_NE(page, nullptr) << entry.cle.toStdString();
        EXPECT_EQ(page->findChild<ZeryaAppBar*>()->title(), entry.libelle) << entry.cle.toStdString();
        EXPECT_EQ(page->findChild<QLabel*>("placeholderTitle")->text(), entry.libelle);
        EXPECT_EQ(page->findChild<QLabel*>("placeholderIcon")->property("symbole").toString(), entry.icone);
        EXPECT_EQ(page->findChild<QLabel*>("placeholderText")->text(), "Cet écran arrive bientôt.");
        if (entry.cle == kEntreesNav().first().cle)
            test::shootWidget(page, QStringLiteral("placeholder_page"));
        // Deleted at once rather than closed, so that the search in the next round can find no
        // page but its own.
        delete page;
    }
}

TEST(NavMenuButton, HiddenWhileEmptyAndFollowsChanges)
{
    PageSpy spy;
    Notifier session;
    AppUser current = user("agent", kAgentTabs);
    NavContext context;
    // The lambda reads current by reference, so rights changed below reach the menu without a new
    // context. current is declared before bar and therefore outlives the menu.
    context.user = [&] { return std::optional<AppUser>(current); };
    context.tenant = [] { return std::optional<Tenant>(tenant(false, false)); };
    // The menu works out its visibility again when one of these objects emits changed().
    context.notifiers = {&session};

    QWidget bar;
    auto* layout = new QHBoxLayout(&bar);
    auto* menu = new AppNavMenu(context);
    layout->addWidget(menu);
    bar.show();
    EXPECT_FALSE(menu->isVisible()) << "nothing to open: no button";

    // Changing the right is not enough for a hidden button to appear; the notification that
    // follows makes the menu look again.
    current.canManageStock = true;
    session.notify();
    EXPECT_TRUE(menu->isVisible());

    QTest::mouseClick(menu, Qt::LeftButton);
    QMenu* popup = menu->currentMenu();
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(popup->actions().size(), 1);
    // "&" would mark a shortcut: doubled in the action, shown as itself.
    EXPECT_EQ(popup->actions().first()->text(), "Stock && inventaire");
    // QAction derives iconText from the text by removing shortcut marks, which turns the doubled
    // "&" back into one.
    EXPECT_EQ(popup->actions().first()->iconText(), "Stock & inventaire");

    // Rights read again at the next opening.
    current.canManageDebts = true;
    popup->close();
    QTest::mouseClick(menu, Qt::LeftButton);
    // Fetched again because the pointer from the first opening may belong to a menu that is gone.
    popup = menu->currentMenu();
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(popup->actions().size(), 2);
    // Entries keep the table's order, in which debts comes before stock, so the first action opens
    // DebtsScreen although that right was given last.
    popup->actions().first()->trigger();
    EXPECT_EQ(spy.screens, QStringList{"DebtsScreen"});

    current.canManageStock = false;
    current.canManageDebts = false;
    // With both rights withdrawn no entry is left, and the button hides again as it did at the
    // start.
    session.notify();
    EXPECT_FALSE(menu->isVisible());
}

TEST(PitchListTest, FourPointsInOrder)
{
    PitchList list(true, true);
    const auto labels = list.findChildren<QLabel*>();
    QStringList texts;
    for (QLabel* l : labels)
        texts << l->text();
    EXPECT_TRUE(texts.contains("Convertissez plus de prospects"));
    EXPECT_TRUE(texts.contains("Pilotez avec un tableau intelligent"));
    // Fatal on a wrong count, because the lines below index the list directly.
    ASSERT_EQ(PitchList::points().size(), 4);
    EXPECT_EQ(PitchList::points()[1].titre, "Une équipe, tous les canaux");
    EXPECT_EQ(PitchList::points()[2].texte,
              "La facture PDF part chez le client par WhatsApp ou par e-mail, en un geste.");
}

#include "app_nav_menu_test.moc"
