/*
 * Drives a real HomeShell over the fixture's test cloud and checks which bar a role gets, how
 * section, open conversation and window width act on each other, and when delayed work starts.
 * signIn() opens the session and puts raw pointers to it in an AppContext, which makeShell() then
 * hands to the shell, so a test calls them in that order. The work hooks and the notification
 * service are shared by the whole process, and what one test leaves there the next would see.
 * State that settles through the event loop is awaited with waitUntil() before it is judged.
 */
#include "shell/state/workspace_session.h"
#include "shell/ui/home_shell.h"

#include "base/clock.h"
#include "common/models/conversation.h"
#include "common/services/notification_service.h"
#include "inbox/state/chat_controller.h"
#include "shell/state/home_shell_work.h"
#include "shell/ui/zerya_app.h"
#include "shell_fixture.h"
#include "store/drira_duda_repository.h"
#include "sync/data/firestore_chat_repository.h"
#include "sync/sync_coordinator.h"

#include <QToolButton>

using namespace zerya;
using ui::HomeShell;

namespace {

// Owns the workspace session for the length of a test. Shells are locals of the test body, so they
// are gone before TearDown() drops the session their context points into.
class HomeShellTest : public test::ShellTest {
protected:
    // A signed-in session for a user of this role, cached on the device.
    state::AppContext signIn(const QString& role, const QStringList& rights = {})
    {
        const test::TestUser user = cloud.createUser(role, QStringLiteral("t1"), rights);
        state::AppContext context = makeControllers();
        cloud.device.signIn(user);
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void and this one
        // returns the context.
        EXPECT_TRUE(test::waitUntil([&] { return auth->status() == state::AuthStatus::SignedIn; }));
        // The last field is true for the role "commercial" alone; "tenant_admin" and "presence",
        // used below, give false.
        session = std::make_unique<state::WorkspaceSession>(
            state::WorkspaceSession::User{QStringLiteral("t1"), user.uid, user.email, role == u"commercial"});
        context.session = session.get();
        context.chat = session->chat();
        return context;
    }

    void TearDown() override
    {
        // As a member the session would outlive this whole function; the explicit reset ends it
        // before the base fixture takes down its own objects.
        session.reset();
        test::ShellTest::TearDown();
    }

    std::unique_ptr<HomeShell> makeShell(const state::AppContext& context, int width)
    {
        auto shell = std::make_unique<HomeShell>(context);
        shell->resize(width, 700);
        shell->show();
        test::drainEvents();
        return shell;
    }

    // Returns the keys of the bar's buttons by their object names: mid(4) drops "tab_", so
    // "tab_chat" gives "chat". isVisibleTo() asks about visibility within the shell, whether or
    // not the shell itself is on screen.
    QStringList barButtons(HomeShell& shell)
    {
        QStringList keys;
        for (QToolButton* b : shell.findChildren<QToolButton*>()) {
            if (b->objectName().startsWith(u"tab_") && b->isVisibleTo(&shell))
                keys << b->objectName().mid(4);
        }
        return keys;
    }

    std::unique_ptr<state::WorkspaceSession> session;
};

TEST(HomeShellRules, BadgesAndCashInTexts)
{
    // Zero and negative counts give no text, 99 is the last count written out, and from 100 on the
    // text stays "99+".
    for (auto [count, text] : std::initializer_list<std::pair<int, const char*>>{
             {0, ""}, {-2, ""}, {1, "1"}, {99, "99"}, {100, "99+"}, {2500, "99+"}})
        EXPECT_EQ(ui::badgeText(count), QString::fromUtf8(text)) << count;

    ui::OperationNotice sale;
    sale.kind = QStringLiteral("sale");
    sale.userName = QStringLiteral("Awa");
    sale.clientContactName = QStringLiteral("Moussa");
    sale.clientPhone = QStringLiteral("22177");
    // A whole amount is written without decimals (1500) and another with two (2.5 becomes 2.50),
    // joined with " + ". The contact's name is shown, and the phone number given above stays out
    // of the text.
    sale.paidByCurrency = {{QStringLiteral("USD"), 1500}, {QStringLiteral("EUR"), 2.5}};
    const auto [title, body] = ui::operationNotification(sale);
    EXPECT_EQ(title, QStringLiteral("Awa vient d'enregistrer un encaissement"));
    EXPECT_EQ(body, QStringLiteral("Vente · 1500 USD + 2.50 EUR — Moussa"));

    ui::EmailNotice sent;
    // For a sent message the title carries the recipient, not the sender's name "Nous".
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
    // The comparison is on the ordered list, so moving an entry fails here just as removing one
    // does.
    EXPECT_EQ(shell->clesBarre(), (QStringList{"chat", "clients", "tendance", "activite", "reglages"}));
    EXPECT_EQ(barButtons(*shell).size(), 5);
    EXPECT_TRUE(shell->findChild<QWidget*>(QStringLiteral("navigationRail"))->isVisible());
    // Confirmed session: the bar is remembered for the next offline start.
    ASSERT_TRUE(test::waitUntil([&] { return auth->barre() == shell->clesBarre(); }));
}

TEST_F(HomeShellTest, UnconfirmedSessionShowsTheRememberedBar)
{
    // The saved identity has to be in the preferences before makeControllers(), and no cloud
    // sign-in follows, which leaves the session unconfirmed.
    prefs::Preferences::instance().setValue(QStringLiteral("auth_uid"), QStringLiteral("u-x"));
    prefs::Preferences::instance().setValue(QStringLiteral("auth_tenant"), QStringLiteral("t1"));
    prefs::Preferences::instance().setValue(QStringLiteral("auth_role"), QStringLiteral("tenant_admin"));
    prefs::Preferences::instance().setValue(QStringLiteral("auth_barre"),
                                            QStringList{QStringLiteral("vente"), QStringLiteral("reglages")});
    makeControllers();
    ASSERT_FALSE(auth->sessionConfirmee());
    // The two saved keys differ from the five an administrator gets by default, so the result can
    // only come from the remembered bar. clesPour() is static and needs no shell.
    EXPECT_EQ(HomeShell::clesPour(*auth, {}), (QStringList{"vente", "reglages"}));
}

TEST_F(HomeShellTest, ClockInStationLandsOnItsFirstTab)
{
    state::AppContext context = signIn(QStringLiteral("presence"));
    auto shell = makeShell(context, 600);
    EXPECT_EQ(shell->clesBarre(), (QStringList{"poste", "reglages"}));
    // Section numbers are not positions in the bar: "poste" comes first there but is section 13.
    ASSERT_TRUE(test::waitUntil([&] { return shell->currentSection() == 13; }));
    EXPECT_TRUE(shell->findChild<QWidget*>(QStringLiteral("bottomBar"))->isVisible());
}

TEST_F(HomeShellTest, BackGoesFromAnySectionToTheInboxThenGivesUp)
{
    state::AppContext context = signIn(QStringLiteral("tenant_admin"));
    auto shell = makeShell(context, 600);

    models::Conversation c;
    c.conversationId = QStringLiteral("221770000000");
    c.contactName = QStringLiteral("Moussa");
    // Starting from section 2 proves that openConversation() itself moves to the inbox, section 0.
    shell->select(2);
    shell->openConversation(c);
    EXPECT_EQ(shell->currentSection(), 0);
    ASSERT_EQ(context.chat->selectedId(), c.conversationId);
    // Narrow: the conversation fills the window, without the bar.
    EXPECT_FALSE(shell->findChild<QWidget*>(QStringLiteral("bottomBar"))->isVisible());

    EXPECT_TRUE(shell->reculer()); // closes the conversation
    EXPECT_FALSE(context.chat->selectedId().has_value());
    EXPECT_TRUE(shell->findChild<QWidget*>(QStringLiteral("bottomBar"))->isVisible());
    // False means the shell had nothing to go back from: section 0 with no conversation open.
    EXPECT_FALSE(shell->reculer()); // nothing left: the application leaves

    shell->select(2);
    EXPECT_TRUE(shell->reculer());
    EXPECT_EQ(shell->currentSection(), 0);
}

TEST_F(HomeShellTest, ChoosingDiscussionsClosesTheConversationOnlyInTheNarrowBar)
{
    state::AppContext context = signIn(QStringLiteral("tenant_admin"));
    auto shell = makeShell(context, 1200);
    context.chat->select(QStringLiteral("c1"));
    // On the wide layout this click must leave the selection alone, and the conversation's widget
    // must exist beside the rail.
    shell->findChild<QToolButton*>(QStringLiteral("tab_chat"))->click();
    EXPECT_TRUE(context.chat->selectedId().has_value());
    EXPECT_TRUE(shell->findChild<QWidget*>(QStringLiteral("conversation_c1")) != nullptr);

    shell->resize(600, 700);
    test::drainEvents();
    ASSERT_FALSE(shell->isWideLayout());
    // Moving to section 1 first makes the next click a return to the discussions from elsewhere.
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
    // The shell takes the pending id out of the shared service once it has opened it, so it is not
    // opened a second time.
    EXPECT_FALSE(services::NotificationService::instance().pendingConversationId().has_value());
}

TEST_F(HomeShellTest, DelayedStartTellsOfColleaguesCashInsOnce)
{
    StreamController<QList<ui::OperationNotice>> operations;
    int watched = 0;
    ui::HomeShellWork::instance().watchOperations = [&](const QString&, const QDateTime&) {
        ++watched;
        return operations.stream();
    };

    VirtualClock clock;
    // The virtual clock must be in place before the shell is built, so that the shell's delays are
    // counted on it.
    ScopedClock scoped(clock);
    state::AppContext context = signIn(QStringLiteral("tenant_admin"));
    ASSERT_TRUE(test::waitUntil([&] { return auth->user()->notifyOperations; }));
    auto shell = makeShell(context, 1200);
    // Time is moved only after the sync has a running tenant. The watcher is then expected at
    // exactly 600: none after 599, one after 1 more.
    ASSERT_TRUE(test::waitUntil([&] { return shell->session()->sync().runningTenant().has_value(); }));
    clock.advance(599);
    EXPECT_EQ(watched, 0);
    clock.advance(1);
    EXPECT_EQ(watched, 1);
    ui::HomeShellWork::instance().watchOperations = {};
}

TEST_F(HomeShellTest, LeavingBeforeTheDelaysSkipsTheLaterWork)
{
    int watched = 0;
    StreamController<QList<ui::EmailNotice>> emails;
    ui::HomeShellWork::instance().watchInbox = [&](const QString&) {
        ++watched;
        return emails.stream();
    };
    VirtualClock clock;
    ScopedClock scoped(clock);
    state::AppContext context = signIn(QStringLiteral("tenant_admin"));
    auto shell = makeShell(context, 1200);
    test::drainEvents();
    // Destroying the shell must cancel its pending delays; 5000 is far beyond the 600 of the
    // previous test, yet the hook is not called.
    shell.reset();
    clock.advance(5000);
    EXPECT_EQ(watched, 0);
    // The hook captures locals of this test by reference, so it is emptied before they go out of
    // scope.
    ui::HomeShellWork::instance().watchInbox = {};
}

} // namespace
