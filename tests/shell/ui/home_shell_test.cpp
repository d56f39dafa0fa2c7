/*
 * Drives the home shell the way a user meets it: a test signs a user in against the in-memory
 * cloud, builds a shell at a chosen width, then clicks, resizes or sends keys and checks the bar,
 * the pages and the selected conversation. signIn completes an AppContext with a WorkspaceSession,
 * and makeShell turns that context into a visible window; the context only holds raw pointers, so
 * the fixture must outlive the shell. The tests of the delayed start put their own stream behind a
 * notice feed and move a virtual clock to reach each delay exactly.
 */
#include "session/workspace_session.h"
#include "shell/ui/home_shell.h"

#include "base/clock.h"
#include "common/models/conversation.h"
#include "common/services/notification_service.h"
#include "common/theme/zerya_theme.h"
#include "inbox/state/chat_controller.h"
#include "platform/prefs/preferences.h"
#include "session/home_notices.h"
#include "shell/operator_notice_watch.h"
#include "shell/ui/zerya_app.h"
#include "tests/shell/shell_fixture.h"
#include "store/drira_duda_repository.h"
#include "store/local_database.h"
#include "sync/data/firestore_chat_repository.h"
#include "sync/sync_coordinator.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/zerya_logo.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

using namespace zerya;
using ui::HomeShell;

namespace {

// Adds a workspace session to the shell fixture. Shells live in the test body and are destroyed
// when it returns, so they are gone before TearDown drops the session and the controllers they
// point to.
class HomeShellTest : public test::ShellTest {
protected:
    // A signed-in session for a user of this role, cached on the device.
    state::AppContext signIn(const QString& role, const QStringList& rights = {})
    {
        const test::TestUser user = cloud.createUser(role, QStringLiteral("t1"), rights);
        // The controllers exist before the device signs in, so the wait below covers the whole
        // path from the cloud's sign-in to the AuthController's status.
        state::AppContext context = makeControllers();
        cloud.device.signIn(user);
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile
        // in a function that returns a context. After a timeout the test goes on, already marked
        // as failed.
        EXPECT_TRUE(test::waitUntil([&] { return auth->status() == state::AuthStatus::SignedIn; }));
        session = std::make_unique<state::WorkspaceSession>(
            state::WorkspaceSession::User{QStringLiteral("t1"), user.uid, user.email, role == u"commercial"},
            db::localDatabase());
        // makeControllers fills in only the root controllers. The session and its chat are added
        // here, before a shell is built from the context, and neither pointer may be used once the
        // session is reset.
        context.session = session.get();
        context.chat = session->chat();
        return context;
    }

    void TearDown() override
    {
        // The session goes first: the base class then destroys the controllers and clears the
        // local database that the session was built on.
        session.reset();
        test::ShellTest::TearDown();
    }

    std::unique_ptr<HomeShell> makeShell(const state::AppContext& context, int width)
    {
        // The size is set before the shell is shown, so its first visible layout is already the
        // tested one: 1200 gives the rail, 600 the bottom bar. Draining the events lets the work
        // posted by showing it finish before the test looks.
        auto shell = std::make_unique<HomeShell>(context);
        shell->resize(width, 700);
        shell->show();
        test::drainEvents();
        return shell;
    }

    // Reads the bar back from the widgets: a button named "tab_vente" gives "vente". The search
    // covers the whole shell, so it serves the rail and the bottom bar alike, and isVisibleTo
    // leaves out buttons that are hidden inside the shell.
    QStringList barButtons(HomeShell& shell)
    {
        QStringList keys;
        for (QToolButton* b : shell.findChildren<QToolButton*>()) {
            if (b->objectName().startsWith(u"tab_") && b->isVisibleTo(&shell))
                keys << b->objectName().mid(4);
        }
        return keys;
    }

    // Owned here because the context only borrows it. Null until signIn, or the test itself,
    // creates it.
    std::unique_ptr<state::WorkspaceSession> session;
};

TEST(HomeShellRules, BadgesAndCashInTexts)
{
    // Zero and negative counts give an empty text, 99 is the last count written out, and from 100
    // on the text stays "99+".
    for (auto [count, text] : std::initializer_list<std::pair<int, const char*>>{
             {0, ""}, {-2, ""}, {1, "1"}, {99, "99"}, {100, "99+"}, {2500, "99+"}})
        EXPECT_EQ(ui::badgeText(count), QString::fromUtf8(text)) << count;

    session::OperationNotice sale;
    sale.kind = QStringLiteral("sale");
    sale.userName = QStringLiteral("Awa");
    sale.clientContactName = QStringLiteral("Moussa");
    sale.clientPhone = QStringLiteral("22177");
    // A whole amount is written without decimals and 2.5 with two and a comma. The currencies keep
    // the order given here, USD before EUR, and the contact's name is used in place of the phone
    // when both are set.
    sale.paidByCurrency = {{QStringLiteral("USD"), 1500}, {QStringLiteral("EUR"), 2.5}};
    const auto [title, body] = ui::operationNotification(sale);
    EXPECT_EQ(title, QStringLiteral("Awa vient d'enregistrer un encaissement"));
    EXPECT_EQ(body, QStringLiteral("Vente · 1 500 USD + 2,50 EUR — Moussa"));

    session::EmailNotice sent;
    // For a sent e-mail the title names the recipient, so "Nous" must not appear in it.
    sent.received = false;
    sent.fromName = QStringLiteral("Nous");
    sent.to = QStringLiteral("client@exemple.sn");
    sent.subject = QStringLiteral("Devis");
    EXPECT_EQ(ui::emailNotification(sent).first, QStringLiteral("✉️ client@exemple.sn"));
}

TEST_F(HomeShellTest, AdministratorGetsTheRoleDefaultBarOnTheRail)
{
    state::AppContext context = signIn(QStringLiteral("tenant_admin"));
    auto shell = makeShell(context, 1200);
    EXPECT_TRUE(shell->isWideLayout());
    EXPECT_EQ(shell->clesBarre(), (QStringList{"chat", "clients", "tendance", "activite", "reglages"}));
    // clesBarre gives the keys the shell worked out; counting the buttons checks that each of them
    // also became a visible widget.
    EXPECT_EQ(barButtons(*shell).size(), 5);
    EXPECT_TRUE(shell->findChild<QWidget*>(QStringLiteral("navigationRail"))->isVisible());
    // Confirmed session: the bar is remembered for the next offline start.
    ASSERT_TRUE(test::waitUntil([&] { return auth->barre() == shell->clesBarre(); }));
}

TEST_F(HomeShellTest, UnconfirmedSessionShowsTheRememberedBar)
{
    // This account exists only in the preferences, never in the cloud, so nothing can confirm the
    // session. They are written before the controllers are made because the AuthController
    // restores its session from them.
    prefs::Preferences::instance().setValue(QStringLiteral("auth_uid"), QStringLiteral("u-x"));
    prefs::Preferences::instance().setValue(QStringLiteral("auth_tenant"), QStringLiteral("t1"));
    prefs::Preferences::instance().setValue(QStringLiteral("auth_role"), QStringLiteral("tenant_admin"));
    prefs::Preferences::instance().setValue(QStringLiteral("auth_barre"),
                                            QStringList{QStringLiteral("vente"), QStringLiteral("reglages")});
    makeControllers();
    ASSERT_FALSE(auth->sessionConfirmee());
    // clesPour needs only the AuthController, so the choice between the remembered and the
    // computed bar is tested without a shell.
    EXPECT_EQ(HomeShell::clesPour(*auth, {}), (QStringList{"vente", "reglages"}));
}

TEST_F(HomeShellTest, TheRailKeepsOneLogoThroughRestoredSessionsAndRebuilds)
{
    const test::TestUser user = rememberedUser();
    auto& prefs = prefs::Preferences::instance();
    prefs.setValue(QStringLiteral("auth_barre"), QStringList{QStringLiteral("vente"), QStringLiteral("reglages")});
    state::AppContext context = makeControllers();
    ASSERT_TRUE(test::waitUntil([&] { return auth->status() == state::AuthStatus::SignedIn; }));
    ASSERT_FALSE(auth->sessionConfirmee()) << "restored from the device";
    // Built by hand and not through signIn, which would sign the device in to the cloud and
    // confirm the session too early.
    session = std::make_unique<state::WorkspaceSession>(
        state::WorkspaceSession::User{QStringLiteral("t1"), user.uid, user.email, false}, db::localDatabase());
    context.session = session.get();
    context.chat = session->chat();
    auto shell = makeShell(context, 1200);
    auto* rail = shell->findChild<QWidget*>(QStringLiteral("navigationRail"));
    // Counts by visibility within the rail, so an old logo that is hidden while it waits for
    // deletion does not count, but one still showing does.
    const auto logos = [&] {
        int shown = 0;
        for (ui::ZeryaLogo* logo : rail->findChildren<ui::ZeryaLogo*>())
            shown += logo->isVisibleTo(rail) ? 1 : 0;
        return shown;
    };
    EXPECT_EQ(logos(), 1);
    EXPECT_EQ(barButtons(*shell), (QStringList{"vente", "reglages"}));

    // The cloud confirms the session: the computed bar replaces the remembered one.
    cloud.device.signIn(user);
    // The remembered bar has two entries and the administrator's has five, so the count alone
    // tells that the bar was replaced.
    ASSERT_TRUE(test::waitUntil([&] { return barButtons(*shell).size() == 5; }));
    EXPECT_EQ(logos(), 1);
    // Rebuilt again at once, before any deferred deletion has run.
    shell->resize(600, 700);
    shell->resize(1200, 700);
    EXPECT_EQ(logos(), 1);
}

TEST_F(HomeShellTest, OnlyTheCurrentRailEntryIsMarkedAndNoLabelIsCut)
{
    state::AppContext context = signIn(QStringLiteral("tenant_admin"));
    auto shell = makeShell(context, 1200);
    // Looks for the mark in the drawn pixels. A pixel counts when its red, green and blue
    // differences from the brand red add up to less than 40: 10, 12 and 15 make 37 and count, 15
    // each make 45 and do not. More than ten are required, so a few stray pixels do not mark an
    // entry.
    const auto reddish = [](QToolButton* b) {
        const QImage image = b->grab().toImage();
        const QColor red = theme::brandRed();
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                count += std::abs(c.red() - red.red()) + std::abs(c.green() - red.green())
                                 + std::abs(c.blue() - red.blue()) < 40
                             ? 1
                             : 0;
            }
        }
        return count > 10;
    };
    for (int section : {1, 2, 3}) {
        shell->select(section);
        test::drainEvents();
        const QString current = HomeShell::sections().at(section).key;
        for (QToolButton* b : shell->findChildren<QToolButton*>()) {
            const QString key = b->objectName().mid(4);
            if (!b->objectName().startsWith(u"tab_") || !b->isVisibleTo(shell.get()))
                continue;
            SCOPED_TRACE(key.toStdString() + " after choosing " + current.toStdString());
            EXPECT_EQ(b->isChecked(), key == current);
            EXPECT_EQ(reddish(b), key == current) << "only the current entry is in the brand red";
            // The widest label in bold fits the button's width, with the style's margins.
            QFont bold = b->font();
            bold.setBold(true);
            const QString label = b->text();
            // elidedText returns its input unchanged when it fits, so equality means nothing was
            // cut: a button 80 wide leaves 72 for the label. Bold is measured for unmarked entries
            // too, so the check does not depend on which one is current.
            EXPECT_EQ(QFontMetrics(bold).elidedText(label, Qt::ElideMiddle, b->width() - 8).toStdString(),
                      label.toStdString());
        }
    }
    // Icons and labels of the rail share one vertical axis with the logo.
    auto* rail = shell->findChild<QWidget*>(QStringLiteral("navigationRail"));
    // geometry() is relative to the parent widget, so this comparison needs the logo and the
    // buttons to be placed in the same parent. One pixel of difference is allowed because a
    // rectangle's centre is rounded to whole pixels.
    const int axis = rail->findChild<ui::ZeryaLogo*>()->geometry().center().x();
    for (QToolButton* b : rail->findChildren<QToolButton*>()) {
        if (!b->objectName().startsWith(u"tab_"))
            continue;
        EXPECT_LE(std::abs(b->geometry().center().x() - axis), 1) << b->objectName().toStdString();
    }
}

TEST_F(HomeShellTest, PlaceholderPagesFromTheMenuCarryTheirEntrysTitleIconAndMenu)
{
    state::AppContext context = signIn(QStringLiteral("tenant_admin"));
    auto shell = makeShell(context, 1200);
    shell->select(2); // a section not built yet, with the menu in its bar
    test::drainEvents();
    auto* section = shell->findChild<QWidget*>(QStringLiteral("placeholder_SettingsScreen"));
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->findChild<ui::ZeryaAppBar*>()->title(), QStringLiteral("Réglages")) << "the tab's words";
    auto* menu = section->findChild<ui::AppNavMenu*>();
    ASSERT_NE(menu, nullptr);
    QTest::mouseClick(menu, Qt::LeftButton);
    ASSERT_NE(menu->currentMenu(), nullptr);
    auto* pages = shell->findChild<QStackedWidget*>(QStringLiteral("shellPages"));
    int placeholders = 0;
    for (QAction* action : menu->currentMenu()->actions()) {
        const QString shown = action->iconText(); // what the menu shows
        SCOPED_TRACE(shown.toStdString());
        action->trigger();
        QWidget* page = pages->currentWidget();
        // The home page plus the one just opened. Escape must bring the stack back to one page
        // before the next entry is triggered, or pages would pile up and this count would fail.
        ASSERT_EQ(pages->count(), 2);
        if (page->objectName().startsWith(u"placeholder_")) {
            ++placeholders;
            EXPECT_EQ(page->findChild<ui::ZeryaAppBar*>()->title(), shown);
            EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("placeholderTitle"))->text(), shown);
            QString icon;
            // Finds the entry whose key the action carries as its data; without a match the icon
            // stays empty and the comparison below tells.
            for (const ui::EntreeNav& e : ui::kEntreesNav())
                icon = e.cle == action->data().toString() ? e.icone : icon;
            EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("placeholderIcon"))->property("symbole").toString(), icon);
            EXPECT_NE(page->findChild<ui::AppNavMenu*>(), nullptr) << "the menu stays reachable";
            EXPECT_NE(page->findChild<QToolButton*>(QStringLiteral("appBarBack")), nullptr);
        }
        QTest::keyClick(shell.get(), Qt::Key_Escape);
        test::drainEvents();
        ASSERT_EQ(pages->count(), 1);
    }
    // Entries that open a real screen skip the checks above, so this keeps the loop from passing
    // without having looked at enough placeholders.
    EXPECT_GE(placeholders, 10);
    menu->currentMenu()->close();
}

TEST_F(HomeShellTest, APagesBarNamesTheWorkspaceEvenWhenItsScreenDidNotAsk)
{
    state::AppContext context = signIn(QStringLiteral("tenant_admin"));
    test::await(cloud.documents()->doc(QStringLiteral("tenants/t1")).set(QVariantMap{{"name", "Chez Awa"}}));
    context.tenant->load(QStringLiteral("t1"));
    ASSERT_TRUE(test::waitUntil([&] { return context.tenant->headerName() == QStringLiteral("Chez Awa"); }));
    auto shell = makeShell(context, 1200);
    // The builder gives the bar nothing from the tenant controller, so the workspace's name found
    // below was not put there by the screen. The registration is not taken back after the test, so
    // the key must not be that of a real screen.
    ui::registerScreen(QStringLiteral("BareBarPage"), [](const ui::ScreenArgs&, QWidget* parent) -> QWidget* {
        auto* page = new QWidget(parent);
        new ui::ZeryaAppBar(QStringLiteral("Page"), {}, nullptr, true, page);
        return page;
    });
    QWidget* page = shell->openPage(QStringLiteral("BareBarPage"), {});
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->findChild<ui::ZeryaAppBar*>()->headerName(), context.tenant->headerName());
}

TEST_F(HomeShellTest, ClockInStationLandsOnItsFirstTab)
{
    state::AppContext context = signIn(QStringLiteral("presence"));
    auto shell = makeShell(context, 600);
    EXPECT_EQ(shell->clesBarre(), (QStringList{"poste", "reglages"}));
    // 13 is the section's index in the full list of sections, not its place in the bar, where it
    // comes first. The landing may come after the shell is shown, hence the wait.
    ASSERT_TRUE(test::waitUntil([&] { return shell->currentSection() == 13; }));
    EXPECT_TRUE(shell->findChild<QWidget*>(QStringLiteral("bottomBar"))->isVisible());
}

// Going back has an order: an open conversation is closed first, then another section gives way to
// the inbox. From the bare inbox reculer returns false, which leaves the next move to its caller.
TEST_F(HomeShellTest, BackGoesFromAnySectionToTheInboxThenGivesUp)
{
    state::AppContext context = signIn(QStringLiteral("tenant_admin"));
    auto shell = makeShell(context, 600);

    models::Conversation c;
    c.conversationId = QStringLiteral("221770000000");
    c.contactName = QStringLiteral("Moussa");
    shell->select(2);
    shell->openConversation(c);
    EXPECT_EQ(shell->currentSection(), 0);
    ASSERT_EQ(context.chat->selectedId(), c.conversationId);
    // Narrow: the conversation fills the window, without the bar.
    EXPECT_FALSE(shell->findChild<QWidget*>(QStringLiteral("bottomBar"))->isVisible());

    EXPECT_TRUE(shell->reculer()); // closes the conversation
    EXPECT_FALSE(context.chat->selectedId().has_value());
    EXPECT_TRUE(shell->findChild<QWidget*>(QStringLiteral("bottomBar"))->isVisible());
    EXPECT_FALSE(shell->reculer()); // nothing left: the application leaves

    shell->select(2);
    EXPECT_TRUE(shell->reculer());
    EXPECT_EQ(shell->currentSection(), 0);
}

TEST_F(HomeShellTest, EscapeNeverHidesTheWindowTheSystemsBackStillStepsItAside)
{
    state::AppContext context = signIn(QStringLiteral("tenant_admin"));
    QWidget window;
    // The shell is a child here because it is the top-level window that gets minimised. The window
    // owns it and destroys it at the end of the test, before the session goes.
    auto* shell = new HomeShell(context, &window);
    window.resize(1200, 700);
    shell->resize(1200, 700);
    window.show();
    test::drainEvents();
    ASSERT_EQ(shell->currentSection(), 0);
    ASSERT_FALSE(shell->reculer()) << "nothing to go back from";

    QTest::keyClick(shell, Qt::Key_Escape);
    test::drainEvents();
    EXPECT_FALSE(window.isMinimized());
    EXPECT_EQ(shell->currentSection(), 0);

    // Sent from the same state as Escape, with nothing to go back to, so the key alone makes the
    // difference.
    QTest::keyClick(shell, Qt::Key_Back);
    test::drainEvents();
    EXPECT_TRUE(window.isMinimized());
}

TEST_F(HomeShellTest, ChoosingDiscussionsClosesTheConversationOnlyInTheNarrowBar)
{
    state::AppContext context = signIn(QStringLiteral("tenant_admin"));
    auto shell = makeShell(context, 1200);
    context.chat->select(QStringLiteral("c1"));
    shell->findChild<QToolButton*>(QStringLiteral("tab_chat"))->click();
    EXPECT_TRUE(context.chat->selectedId().has_value());
    EXPECT_TRUE(shell->findChild<QWidget*>(QStringLiteral("conversation_c1")) != nullptr);

    shell->resize(600, 700);
    test::drainEvents();
    ASSERT_FALSE(shell->isWideLayout());
    // Leaves the inbox first, so the click on the chat tab arrives from another section.
    shell->select(1);
    shell->findChild<QToolButton*>(QStringLiteral("tab_chat"))->click();
    EXPECT_FALSE(context.chat->selectedId().has_value());
}

TEST_F(HomeShellTest, PendingConversationOpensInTheInbox)
{
    state::AppContext context = signIn(QStringLiteral("tenant_admin"));
    auto shell = makeShell(context, 1200);
    shell->select(2);
    services::NotificationService::instance().setPendingConversationId(QStringLiteral("c42"));
    ASSERT_TRUE(test::waitUntil([&] { return context.chat->selectedId() == QStringLiteral("c42"); }));
    EXPECT_EQ(shell->currentSection(), 0);
    // The id is cleared once used; left in this shared service, it could open the same
    // conversation again later.
    EXPECT_FALSE(services::NotificationService::instance().pendingConversationId().has_value());
}

// Stands in for a notice feed for one test, then gives it back its provider.
template<class Feed>
struct ShellFeedStandIn {
    const Feed& feed;
    const typename Feed::Watch previous = feed.provider();
    ShellFeedStandIn(const Feed& f, typename Feed::Watch watch) : feed(f) { feed.provide(std::move(watch)); }
    ~ShellFeedStandIn() { feed.provide(previous); }
};

TEST_F(HomeShellTest, DelayedStartTellsOfColleaguesCashInsOnce)
{
    StreamController<QList<session::OperationNotice>> operations;
    int watched = 0;
    const ShellFeedStandIn standIn(session::operationNotices, [&](const QString&, const QDateTime&) {
        ++watched;
        return operations.stream();
    });

    // In place before the sign-in and the shell, so the delays they start are counted on this
    // clock and only move when the test advances it.
    VirtualClock clock;
    ScopedClock scoped(clock);
    state::AppContext context = signIn(QStringLiteral("tenant_admin"));
    ASSERT_TRUE(test::waitUntil([&] { return auth->user()->notifyOperations; }));
    auto shell = makeShell(context, 1200);
    ASSERT_TRUE(test::waitUntil([&] { return shell->session()->sync().runningTenant().has_value(); }));
    // 599 and then 1 pin the delay to exactly 600 ms: nothing is watched just before it, and the
    // feed is watched once when it is reached.
    clock.advance(599);
    EXPECT_EQ(watched, 0);
    clock.advance(1);
    EXPECT_EQ(watched, 1);
}

// The shell follows the operator's notices to its account once its delayed
// start reaches the e-mails, and keeps the newest one told on the device.
TEST_F(HomeShellTest, DelayedStartFollowsTheOperatorsNoticesToTheAccount)
{
    StreamController<QList<session::OperatorNotice>> notices;
    QStringList watched;
    const ShellFeedStandIn standIn(session::operatorNotices, [&](const QString& tenantId, const QString& uid) {
        watched << tenantId + '/' + uid;
        return notices.stream();
    });
    VirtualClock clock;
    ScopedClock scoped(clock);
    state::AppContext context = signIn(QStringLiteral("agent"));
    const QString uid = auth->user()->uid;
    auto shell = makeShell(context, 1200);
    ASSERT_TRUE(test::waitUntil([&] { return shell->session()->sync().runningTenant().has_value(); }));
    // At 600 ms the operator's feed is still untouched; the further 900 bring the total to 1500
    // ms, where it is watched for this workspace and account.
    clock.advance(600);
    EXPECT_TRUE(watched.isEmpty());
    clock.advance(900);
    ASSERT_EQ(watched, QStringList{"t1/" + uid});

    const QString mark = ui::OperatorNoticeWatch::markKey(QStringLiteral("t1"), uid);
    // The mark is a time in milliseconds since the epoch. The clock has not moved since the watch
    // began, so it can be compared for equality.
    const qint64 opened = prefs::Preferences::instance().value(mark).toLongLong();
    EXPECT_EQ(opened, clock.now().toMSecsSinceEpoch()) << "the notices before the first start are history";
    const QDateTime sent = clock.now().addSecs(5);
    notices.add({session::OperatorNotice{QStringLiteral("n1"), QStringLiteral("Maintenance"),
                                         QStringLiteral("Ce soir à 22 h."), sent}});
    // The clock still stands five seconds before the notice's time, so the mark can only reach
    // this value by taking the time the notice carries.
    ASSERT_TRUE(test::waitUntil(
        [&] { return prefs::Preferences::instance().value(mark).toLongLong() == sent.toMSecsSinceEpoch(); }));
}

TEST_F(HomeShellTest, LeavingBeforeTheDelaysSkipsTheLaterWork)
{
    int watched = 0;
    StreamController<QList<session::EmailNotice>> emails;
    const ShellFeedStandIn standIn(session::emailNotices, [&](const QString&) {
        ++watched;
        return emails.stream();
    });
    VirtualClock clock;
    ScopedClock scoped(clock);
    state::AppContext context = signIn(QStringLiteral("tenant_admin"));
    auto shell = makeShell(context, 1200);
    test::drainEvents();
    shell.reset();
    // Well past the 600 and 1500 ms steps of the delayed start, so a delay that outlived the shell
    // would have run and been counted.
    clock.advance(5000);
    EXPECT_EQ(watched, 0);
}

} // namespace
