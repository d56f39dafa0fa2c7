// From a workspace made with zerya-local to the home shell and back, through
// the login screen, on the embedded backend in a fresh data folder.

#include "inbox/state/chat_controller.h"
#include "platform/cloud/cloud_app.h"
#include "platform/prefs/preferences.h"
#include "platform/settings/app_settings.h"
#include "shell/state/auth_controller.h"
#include "shell/state/tenant_controller.h"
#include "shell/state/workspace_session.h"
#include "shell/ui/zerya_app.h"
#include "store/app_database.h"
#include "store/local_database.h"
#include "sync/sync_coordinator.h"
#include "tests/support/test_support.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace zerya;

namespace {

void zeryaLocal(const QString& dataDir, const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral(ZERYA_LOCAL_PATH), QStringList{QStringLiteral("--data-dir"), dataDir} + arguments);
    ASSERT_TRUE(tool.waitForFinished(60000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
}

TEST(AppFlow, SignInReachesTheHomeShellAndSignOutReturns)
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    zeryaLocal(data, {"create-workspace", "--id", "boutique", "--name", "Boutique Awa"});
    zeryaLocal(data, {"create-user", "--workspace", "boutique", "--email", "awa@boutique.sn", "--password",
                      "secret-awa", "--name", "Awa", "--role", "tenant_admin"});

    prefs::Preferences::useFile(dir.filePath(QStringLiteral("prefs.ini")));
    settings::AppSettings settings;
    settings.dataFolder = data;
    cloud::installCloudApp(cloud::openCloud(settings), settings);
    auto database = db::AppDatabase::open(dir.filePath(QStringLiteral("zerya.sqlite")));
    db::setLocalDatabase(database);

    {
        QMainWindow window;
        auto* app = new ui::ZeryaApp;
        window.setCentralWidget(app);
        window.resize(1280, 800);
        window.show();
        ASSERT_TRUE(test::waitUntil([&] { return app->currentKey() == u"login"; }));

        app->currentScreen()->findChild<QLineEdit*>(QStringLiteral("emailField"))->setText(QStringLiteral("awa@boutique.sn"));
        app->currentScreen()->findChild<QLineEdit*>(QStringLiteral("passwordField"))->setText(QStringLiteral("secret-awa"));
        app->currentScreen()->findChild<QPushButton*>(QStringLiteral("signInButton"))->click();
        ASSERT_TRUE(test::waitUntil([&] { return app->currentKey() == u"home"; }, 15000));

        QStringList tabs;
        for (QToolButton* b : app->currentScreen()->findChildren<QToolButton*>()) {
            if (b->objectName().startsWith(u"tab_") && b->isVisible())
                tabs << b->objectName().mid(4);
        }
        tabs.sort();
        EXPECT_EQ(tabs, (QStringList{"activite", "chat", "clients", "reglages", "tendance"}));
        ASSERT_TRUE(test::waitUntil([&] { return app->context().tenant->tenant().has_value(); }));
        EXPECT_EQ(app->context().tenant->headerName(), QStringLiteral("Boutique Awa"));

        QPointer<state::WorkspaceSession> session = app->session();
        ASSERT_TRUE(session);
        // The inbox the application wires can run the bulk actions.
        ASSERT_NE(session->chat(), nullptr);
        EXPECT_NE(session->chat()->collaboration(), nullptr);
        EXPECT_TRUE(session->sync().runningTenant().has_value());
        test::await(app->context().auth->signOut());
        ASSERT_TRUE(test::waitUntil([&] { return app->currentKey() == u"login"; }));
        ASSERT_TRUE(test::waitUntil([&] { return !session || !session->sync().runningTenant().has_value(); }));
    }
    db::setLocalDatabase(nullptr);
    cloud::resetCloudApp();
    prefs::Preferences::useFile({});
}

} // namespace
