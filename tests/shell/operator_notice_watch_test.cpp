#include "shell/operator_notice_watch.h"

#include "base/clock.h"
#include "common/services/notification_service.h"
#include "operator/register.h"
#include "platform/notify/desktop_notifier.h"
#include "platform/prefs/preferences.h"
#include "tests/server/server_fixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zerya;
using test::await;

namespace {

class RecordingDesktop final : public notify::DesktopNotifier {
public:
    QList<notify::Notification> shown;
    void initialize(ClickHandler) override {}
    void show(const notify::Notification& n) override { shown << n; }
};

// The server stamps notices with the process's clock, which moves a second
// between steps: each notice is surely before or after a start.
class NoticeClock {
protected:
    VirtualClock clock{QDateTime(QDate(2026, 3, 10), QTime(9, 0), Qt::UTC)};
    ScopedClock scopedClock{clock};
};

// The operator broadcasts from a device of its own; the device under test is
// the client's, signed in as one of its accounts, its home shell's watch
// over the operator module's feed.
class OperatorNoticeWatchTest : public NoticeClock, public test::ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        prefs::Preferences::useFile(prefsDir.filePath(QStringLiteral("prefs.ini")));
        registerOperator();
        cloud.ensureWorkspace(QStringLiteral("op"));
        makeTwoWorkspaces();
        operatorDevice = cloud.addDevice();
        operatorDevice->signIn(cloud.createUser(QStringLiteral("super_admin"), QStringLiteral("op")));
        cloud.createUser(QStringLiteral("tenant_admin"));
        awa = signInAs(QStringLiteral("agent"));
        await(notifications.init());
    }

    void TearDown() override
    {
        watch.reset();
        prefs::Preferences::useFile({});
        ServerTest::TearDown();
    }

    void broadcast(const char* title, const char* audience, const QVariantList& tenants = {"t1"})
    {
        clock.advance(1000);
        data::CallableClient client(server->url(), operatorDevice->auth);
        await(client.call(QStringLiteral("superBroadcast"),
                          {{"channel", "push"}, {"tenantIds", tenants}, {"title", title},
                           {"body", QStringLiteral("Corps de ") + QString::fromUtf8(title)}, {"templateName", ""},
                           {"templateLang", "fr"}, {"audience", audience}}));
    }

    void open()
    {
        clock.advance(1000);
        watch = std::make_unique<ui::OperatorNoticeWatch>(notifications);
        watch->start(QStringLiteral("t1"), awa.uid);
    }

    QStringList titles() const
    {
        QStringList out;
        for (const notify::Notification& n : notifier->shown)
            out << n.title;
        return out;
    }

    QTemporaryDir prefsDir;
    std::unique_ptr<test::CloudDevice> operatorDevice;
    test::TestUser awa;
    std::shared_ptr<RecordingDesktop> notifier = std::make_shared<RecordingDesktop>();
    services::NotificationService notifications{notifier, nullptr, {}};
    std::unique_ptr<ui::OperatorNoticeWatch> watch;
};

} // namespace

// A "push" to the workspace reaches its account as a desktop notification
// with the operator's title and body; one for the administrators only, or
// for another workspace, does not.
TEST_F(OperatorNoticeWatchTest, APushBroadcastReachesTheAccountsItNames)
{
    broadcast("Avant", "all"); // before the account's first start here: history
    open();
    broadcast("Admins", "admins");
    broadcast("Ailleurs", "all", {"t2"});
    broadcast("Maintenance", "all");
    ASSERT_TRUE(test::waitUntil([&] { return !notifier->shown.isEmpty(); }));
    test::drainEvents();
    EXPECT_EQ(titles(), QStringList{"Maintenance"});
    EXPECT_EQ(notifier->shown.first().body, "Corps de Maintenance");
    EXPECT_TRUE(notifier->shown.first().payload.isEmpty()) << "opens nothing";
}

// Closed and opened again, the program tells what came meanwhile, and
// nothing twice.
TEST_F(OperatorNoticeWatchTest, NoticesSentWhileClosedAreToldOnceAtTheNextStart)
{
    open();
    broadcast("Premier", "all");
    ASSERT_TRUE(test::waitUntil([&] { return titles() == QStringList{"Premier"}; }));
    watch.reset();

    broadcast("Pendant", "all");
    open();
    ASSERT_TRUE(test::waitUntil([&] { return titles().size() == 2; }));
    broadcast("Après", "all");
    ASSERT_TRUE(test::waitUntil([&] { return titles().size() == 3; }));
    test::drainEvents();
    EXPECT_EQ(titles(), (QStringList{"Premier", "Pendant", "Après"}));
}
