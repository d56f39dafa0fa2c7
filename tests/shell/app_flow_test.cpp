// From a workspace made with zerya-local to the home shell and back, through
// the login screen, on the embedded backend in a fresh data folder.

#include "inbox/register.h"
#include "inbox/state/chat_controller.h"
#include "platform/cloud/cloud_app.h"
#include "platform/prefs/preferences.h"
#include "platform/settings/app_settings.h"
#include "session/auth_controller.h"
#include "session/tenant_controller.h"
#include "session/workspace_session.h"
#include "shell/ui/signup_screen.h"
#include "shell/ui/zerya_app.h"
#include "store/app_database.h"
#include "store/local_database.h"
#include "platform/cloud/local/local_auth.h"
#include "platform/cloud/local/local_provisioning.h"
#include "sync/register.h"
#include "sync/sync_coordinator.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"

#include <QCheckBox>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace zerya;

namespace {

// Runs the tool as a separate process and waits for it to exit, so its writes are in the folder
// before the test opens it. The assertions return from this helper alone: a failed run is reported
// with the tool's error output, but the calling test goes on.
void zeryaLocal(const QString& dataDir, const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral(ZERYA_LOCAL_PATH), QStringList{QStringLiteral("--data-dir"), dataDir} + arguments);
    ASSERT_TRUE(tool.waitForFinished(test::patienceMs()));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
}

TEST(AppFlow, SignInReachesTheHomeShellAndSignOutReturns)
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    // The workspace comes first, because the user is then created in it by its id.
    zeryaLocal(data, {"create-workspace", "--id", "boutique", "--name", "Boutique Awa"});
    zeryaLocal(data, {"create-user", "--workspace", "boutique", "--email", "awa@boutique.sn", "--password",
                      "secret-awa", "--name", "Awa", "--role", "tenant_admin"});

    // Preferences, cloud app and local database are shared by the whole process. They are pointed
    // into the temporary folder before a widget is made, and set back at the end so that this
    // test's state does not reach the next one.
    prefs::Preferences::useFile(dir.filePath(QStringLiteral("prefs.ini")));
    settings::AppSettings settings;
    settings.dataFolder = data;
    cloud::installCloudApp(cloud::openCloud(settings), settings);
    auto database = db::AppDatabase::open(dir.filePath(QStringLiteral("zerya.sqlite")));
    db::setLocalDatabase(database);
    // Both registrations come before the application widget is built, so that the session made on
    // sign-in has its sync and inbox parts. The checks on chat() and sync() further down depend on
    // them.
    registerSync();
    registerInbox();

    {
        // The window lives in a scope of its own and owns the application widget as its central
        // widget. Both are therefore gone before the database and the cloud app they use are taken
        // away.
        QMainWindow window;
        auto* app = new ui::ZeryaApp;
        window.setCentralWidget(app);
        window.resize(1280, 800);
        window.show();
        ASSERT_TRUE(test::waitUntil([&] { return app->currentKey() == u"login"; }));

        app->currentScreen()->findChild<QLineEdit*>(QStringLiteral("emailField"))->setText(QStringLiteral("awa@boutique.sn"));
        app->currentScreen()->findChild<QLineEdit*>(QStringLiteral("passwordField"))->setText(QStringLiteral("secret-awa"));
        app->currentScreen()->findChild<QPushButton*>(QStringLiteral("signInButton"))->click();
        ASSERT_TRUE(test::waitUntil([&] { return app->currentKey() == u"home"; }));

        QStringList tabs;
        // Tab buttons are known by the "tab_" prefix, and mid(4) cuts those four characters off,
        // so "tab_chat" becomes "chat". Hidden tabs are left out, and sorting makes the comparison
        // independent of the order in which the widgets are found.
        for (QToolButton* b : app->currentScreen()->findChildren<QToolButton*>()) {
            if (b->objectName().startsWith(u"tab_") && b->isVisible())
                tabs << b->objectName().mid(4);
        }
        tabs.sort();
        EXPECT_EQ(tabs, (QStringList{"activite", "chat", "clients", "reglages", "tendance"}));
        // The home shell can be in front before the workspace's own data has arrived, so the
        // header name is read only after this wait.
        ASSERT_TRUE(test::waitUntil([&] { return app->context().tenant->tenant().has_value(); }));
        EXPECT_EQ(app->context().tenant->headerName(), QStringLiteral("Boutique Awa"));

        // Signing out may delete the session, and the QPointer then turns null instead of
        // dangling. The last wait accepts either outcome: the session is gone, or it still exists
        // but its sync no longer runs for a tenant.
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

// The embedded backend in a data folder of its own, installed as start-up
// does, with the device's preferences and local database beside it.
class InstalledBackend {
public:
    // Preferences are redirected before the cloud is opened, and the cloud is installed before the
    // local database.
    explicit InstalledBackend(const QTemporaryDir& dir) : m_dir(dir)
    {
        settings.dataFolder = dir.filePath(QStringLiteral("data"));
        prefs::Preferences::useFile(dir.filePath(QStringLiteral("prefs.ini")));
        start();
        database = db::AppDatabase::open(dir.filePath(QStringLiteral("zerya.sqlite")));
        db::setLocalDatabase(database);
    }
    // Takes the database and the cloud app away in the reverse order of their installation. As a
    // destructor it also runs when a fatal assertion leaves the test early, so the next test does
    // not inherit this state.
    ~InstalledBackend()
    {
        db::setLocalDatabase(nullptr);
        cloud::resetCloudApp();
        prefs::Preferences::useFile({});
    }
    // The next start of the application on the same folder.
    void restart()
    {
        // The old services are let go before the same folder is opened again. Handles fetched
        // earlier belong to the previous start, so callers have to ask cloudServices() anew.
        // Preferences and the local database stay as they are.
        cloud::resetCloudApp();
        start();
    }

    // The settings are read when the cloud is opened, so a change made here takes effect at the
    // next restart().
    settings::AppSettings settings;
    std::shared_ptr<db::AppDatabase> database;

private:
    void start() { cloud::installCloudApp(cloud::openCloud(settings), settings); }
    // Held by reference, so the folder must be declared before this object in a test. It is then
    // destroyed after it, once the services have let go of the files.
    const QTemporaryDir& m_dir;
};

// Gives an empty string both when the box is missing and when it is hidden, so it can be polled
// while the login is still building up.
QString errorShownBy(QWidget* login)
{
    auto* box = login->findChild<QLabel*>(QStringLiteral("errorBox"));
    return box && box->isVisible() ? box->text() : QString();
}

const QString kNoWorkspace =
    QStringLiteral("Ce compte n'est rattaché à aucune entreprise. Contactez votre administrateur.");

// Fills in the whole form and accepts the terms but does not submit, so each test clicks the
// button itself. The name and the e-mail address used here are looked up again in the tests' final
// checks.
void fillSignup(QWidget* signup)
{
    signup->findChild<QLineEdit*>(QStringLiteral("companyField"))->setText(QStringLiteral("Chez Awa"));
    signup->findChild<QLineEdit*>(QStringLiteral("nameField"))->setText(QStringLiteral("Awa Diop"));
    signup->findChild<QLineEdit*>(QStringLiteral("emailField"))->setText(QStringLiteral("awa@chez.sn"));
    signup->findChild<QLineEdit*>(QStringLiteral("passwordField"))->setText(QStringLiteral("secret-awa"));
    signup->findChild<QCheckBox*>(QStringLiteral("termsBox"))->setChecked(true);
}

TEST(AppFlow, SignupWithItsWorkspaceOpensTheHomeShell)
{
    QTemporaryDir dir;
    InstalledBackend backend(dir);
    test::FakeFunctionsServer functions;
    // The address is known only once the fake server runs, which is after the backend was first
    // opened. Hence the changed setting and the restart.
    backend.settings.functionsHost = functions.url();
    backend.restart();
    // The server's part: the workspace, the caller as its administrator, the claims.
    std::shared_ptr<cloud::local::LocalBackend> server = cloud::cloudServices().localBackend;
    // Stands in for the server side and works on the same local backend as the application, taken
    // after the restart so that it is the current one. The sign-up calls it twice: first with
    // "check" set, then to make the workspace.
    functions.on(QStringLiteral("signupTenant"), [server](const test::FakeFunctionsServer::Request& request) {
        using Reply = test::FakeFunctionsServer::Reply;
        // This question comes before the account exists, so it is answered before a token is
        // looked at, and nothing is written.
        if (request.data.toMap().value(QStringLiteral("check")).toBool())
            return Reply::ok(QVariantMap{{QStringLiteral("ready"), true}});
        cloud::local::LocalAuthAdmin admin(server);
        // The account to promote is the one the token names. The request data supplies only the
        // company and the person's name.
        const auto token = admin.verifyIdToken(request.bearerToken);
        if (!token)
            return Reply::error(QStringLiteral("UNAUTHENTICATED"), QStringLiteral("Jeton refusé."), 401);
        const QString uid = token->value(QStringLiteral("uid")).toString();
        const QVariantMap args = request.data.toMap();
        cloud::local::LocalProvisioning provisioning(server);
        provisioning.createWorkspace({QStringLiteral("chez-awa"), args.value(QStringLiteral("company")).toString()});
        // The workspace and the role are kept in two places, the account's claims and its profile
        // documents, and the two have to agree.
        admin.setCustomClaims(uid, {{QStringLiteral("tenantId"), QStringLiteral("chez-awa")},
                                    {QStringLiteral("role"), QStringLiteral("tenant_admin")}});
        const QVariantMap profile{{QStringLiteral("tenantId"), QStringLiteral("chez-awa")},
                                  {QStringLiteral("role"), QStringLiteral("tenant_admin")},
                                  {QStringLiteral("displayName"), args.value(QStringLiteral("adminName"))}};
        // The same profile goes under two paths, the general user list and the workspace's own.
        const QVariantMap documents{{QStringLiteral("users/") + uid, profile},
                                    {QStringLiteral("tenants/chez-awa/users/") + uid, profile}};
        provisioning.importDocuments(QJsonDocument::fromVariant(documents).toJson());
        return Reply::ok(QVariantMap{{QStringLiteral("tenantId"), QStringLiteral("chez-awa")}});
    });
    {
        QMainWindow window;
        auto* app = new ui::ZeryaApp;
        window.setCentralWidget(app);
        window.resize(1280, 800);
        window.show();
        ASSERT_TRUE(test::waitUntil([&] { return app->currentKey() == u"login"; }));
        QStringList shown;
        QStringList names;
        // Notes the screen in front and the user's name at each change the controller reports. A
        // splash or a wrong name that came and went between two waits is still caught this way,
        // which a check at the end would miss.
        QObject::connect(app->context().auth, &state::AuthController::changed, app, [&] {
            shown << app->currentKey();
            if (const auto& user = app->context().auth->user())
                names << user->displayName;
        });

        app->currentScreen()->findChild<QPushButton*>(QStringLiteral("signupButton"))->click();
        // The sign-up page is a child of the login screen, so the current key stays "login" while
        // it is in front.
        auto* signup = app->currentScreen()->findChild<ui::SignupScreen*>();
        ASSERT_TRUE(signup);
        fillSignup(signup);
        signup->findChild<QPushButton*>(QStringLiteral("createButton"))->click();
        ASSERT_TRUE(test::waitUntil([&] { return app->currentKey() == u"home"; }));
        // Asked whether it could be made before the account, then made.
        EXPECT_EQ(functions.callCount(QStringLiteral("signupTenant")), 2);
        EXPECT_EQ(app->context().auth->user()->tenantId, QStringLiteral("chez-awa"));
        EXPECT_TRUE(app->context().auth->user()->isAdmin());
        // From the sign-up page straight to the new workspace.
        EXPECT_EQ(shown.filter(QStringLiteral("splash")), QStringList()) << shown.join(u',').toStdString();
        // The typed name, never the e-mail's first part, from the session's
        // first moment on; the account keeps it for the next sign-in.
        ASSERT_FALSE(names.isEmpty());
        // Filtering by the full name must leave the list as it was, so a single entry with another
        // name makes the two sides differ. An empty list would pass without proving anything,
        // hence the assertion before it.
        EXPECT_EQ(names.filter(QStringLiteral("Awa Diop")), names) << names.join(u',').toStdString();
        ASSERT_TRUE(cloud::cloudServices().auth->currentUser().has_value());
        EXPECT_EQ(cloud::cloudServices().auth->currentUser()->displayName, QStringLiteral("Awa Diop"));
    }
}

TEST(AppFlow, SignupWithoutCloudFunctionsStaysOnItsPageAndMakesNoAccount)
{
    QTemporaryDir dir;
    // The functions host is left unset here, unlike in the previous test, so the sign-up has no
    // server to ask.
    InstalledBackend backend(dir);
    {
        QMainWindow window;
        auto* app = new ui::ZeryaApp;
        window.setCentralWidget(app);
        window.resize(1280, 800);
        window.show();
        ASSERT_TRUE(test::waitUntil([&] { return app->currentKey() == u"login"; }));
        QStringList shown;
        QObject::connect(app->context().auth, &state::AuthController::changed, app,
                         [&] { shown << app->currentKey(); });

        // The pointer is kept so that the end of the test can tell this very screen from a login
        // screen built anew after a splash.
        QWidget* login = app->currentScreen();
        login->findChild<QPushButton*>(QStringLiteral("signupButton"))->click();
        auto* signup = login->findChild<ui::SignupScreen*>();
        ASSERT_TRUE(signup);
        ASSERT_TRUE(test::waitUntil([&] { return signup->isVisible(); }));
        fillSignup(signup);
        signup->findChild<QPushButton*>(QStringLiteral("createButton"))->click();
        ASSERT_TRUE(test::waitUntil([&] { return !signup->isBusy(); }));
        // Work may still be queued when the page stops being busy. Running it now lets a late
        // change of screen happen before the checks below and not after them.
        test::drainEvents();

        // The failure shows on the page still in front; the splash never came.
        EXPECT_EQ(app->currentKey(), QStringLiteral("login"));
        EXPECT_EQ(app->currentScreen(), login);
        EXPECT_TRUE(signup->isVisible());
        auto* error = signup->findChild<QLabel*>(QStringLiteral("signupError"));
        EXPECT_TRUE(error->isVisible());
        EXPECT_EQ(error->text(),
                  QStringLiteral("Cette action passe par le serveur de l'espace, qui n'est pas configuré sur ce poste."
                                 "\n\nAucun compte n'a été créé."));
        EXPECT_FALSE(shown.contains(QStringLiteral("splash"))) << shown.join(u',').toStdString();
        // No account left without its workspace: the address stays free.
        EXPECT_FALSE(cloud::cloudServices().auth->currentUser().has_value());
        // Looks in the backend's accounts themselves, because a missing current user would also
        // fit an account that was made and then signed out.
        EXPECT_FALSE(cloud::local::LocalAuthAdmin(cloud::cloudServices().localBackend)
                         .accountByEmail(QStringLiteral("awa@chez.sn"))
                         .has_value());
        EXPECT_EQ(app->currentKey(), QStringLiteral("login"));
    }
}

TEST(AppFlow, RestartWithAnAccountWithoutWorkspaceShowsTheLoginWithTheReason)
{
    QTemporaryDir dir;
    InstalledBackend backend(dir);
    // A sign-up that stopped after the account: its session is kept on the device.
    test::await(cloud::cloudServices().auth->createUserWithEmailAndPassword(QStringLiteral("awa@chez.sn"),
                                                                            QStringLiteral("secret-awa")));
    backend.restart();
    // This is the starting point the test needs: after the restart the session was read back from
    // the folder, so the application starts with a signed-in account that has no workspace.
    ASSERT_TRUE(cloud::cloudServices().auth->currentUser().has_value());
    {
        QMainWindow window;
        auto* app = new ui::ZeryaApp;
        window.setCentralWidget(app);
        window.resize(1280, 800);
        window.show();
        // Waits for the key and the message together, since the login screen can be in front
        // before its reason is shown.
        ASSERT_TRUE(test::waitUntil(
            [&] { return app->currentKey() == u"login" && errorShownBy(app->currentScreen()) == kNoWorkspace; }));
        // The kept session has been ended as well, so the login is not shown over an account that
        // is still signed in.
        EXPECT_FALSE(cloud::cloudServices().auth->currentUser().has_value());
    }
}

} // namespace
