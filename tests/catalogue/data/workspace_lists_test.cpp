/*
 * Checks that the currency and payment mode lists used during a session follow the workspace:
 * loaded from its documents at sign-in, put back to the built-in ones when it closes. One test
 * goes through the sign-in controller and a workspace session, another calls WorkspaceLists
 * directly to control when the session closes. The loads finish through the event loop, so tests
 * wait on the lists or on running(). A last test opens the reference screens by name.
 */
#include "catalogue/data/workspace_lists.h"
#include "catalogue/register.h"

#include "common/models/currency.h"
#include "common/models/payment_mode.h"
#include "platform/cloud/cloud_app.h"
#include "platform/prefs/preferences.h"
#include "platform/settings/app_settings.h"
#include "session/auth_controller.h"
#include "session/workspace_session.h"
#include "session/section_registry.h"
#include "tests/fixtures/cloud_fixture.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace zerya;
using models::Currency;
using models::PaymentMode;
using state::AuthController;
using state::AuthStatus;
using test::await;
using test::waitUntil;

namespace {

QStringList sessionCurrencyCodes()
{
    QStringList out;
    for (const Currency& c : Currency::all())
        out << c.code;
    return out;
}

QList<int> sessionModeCodes()
{
    QList<int> out;
    for (const PaymentMode& m : PaymentMode::all())
        out << m.code;
    return out;
}

class WorkspaceListsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        prefs::Preferences::useFile(prefsDir.filePath(QStringLiteral("prefs.ini")));
        cloud::installCloudApp(cloud.services(), settings::AppSettings{});
        registerCatalogue();
        cloud.ensureWorkspace(QStringLiteral("t1"));
        // Codes 1 and 7 and the single EUR differ from the built-in modes 1 to 6 and from USD and
        // CDF, so comparing codes tells at once which lists are in force.
        put("paymentModes/1", {{"code", 1}, {"label", "Cash"}, {"order", 0}});
        put("paymentModes/7", {{"code", 7}, {"label", QStringLiteral("Chèque")}, {"order", 907}});
        put("currencies/EUR", {{"code", "EUR"}, {"name", "Euro"}, {"order", 0}});
    }
    void TearDown() override
    {
        // The controller goes first, then loads still running are given time to end. Only after
        // that are the lists put back and the cloud reset; in another order, a late load could
        // overwrite the built-in lists or outlive the cloud it reads from.
        controller.reset();
        waitUntil([] { return data::WorkspaceLists::instance().running() == 0; });
        Currency::setAll(Currency::builtIn());
        PaymentMode::setAll(PaymentMode::builtIn());
        cloud::resetCloudApp();
        prefs::Preferences::useFile({});
    }

    void put(const QString& path, const QVariantMap& data)
    {
        await(cloud.documents()->doc("tenants/t1/" + path).set(data));
    }

    QTemporaryDir prefsDir;
    test::CloudFixture cloud;
    std::unique_ptr<AuthController> controller;
};

} // namespace

TEST_F(WorkspaceListsTest, SignInLoadsTheWorkspaceListsAndSignOutPutsTheBuiltInOnesBack)
{
    const test::TestUser user = cloud.createUser(QStringLiteral("agent"));
    controller = std::make_unique<AuthController>();
    // The controller starts in another state and settles on its own, so signing in waits until it
    // reports SignedOut.
    ASSERT_TRUE(waitUntil([&] { return controller->status() == AuthStatus::SignedOut; }));
    await(controller->signIn(user.email, user.password));
    ASSERT_TRUE(waitUntil([&] { return controller->status() == AuthStatus::SignedIn; }));
    // The workspace's session, as the root view makes it once signed in.
    auto workspace = std::make_unique<state::WorkspaceSession>(
        state::WorkspaceSession::User{QStringLiteral("t1"), user.uid, user.email, false}, nullptr,
        std::vector<const session::Module*>{&catalogueModule()});
    // The test itself calls no load: making the workspace session with the catalogue module is
    // what starts it.
    ASSERT_TRUE(waitUntil([] { return sessionModeCodes() == QList<int>{1, 7}; }));
    ASSERT_TRUE(waitUntil([] { return sessionCurrencyCodes() == QStringList{"EUR"}; }));
    EXPECT_EQ(Currency::choix(), QStringList{"EUR"});

    await(controller->signOut());
    workspace.reset();
    // Checked without waiting, so the built-in lists must be back by the time the session is
    // destroyed.
    EXPECT_EQ(sessionModeCodes(), (QList<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(sessionCurrencyCodes(), (QStringList{"USD", "CDF"}));
}

TEST_F(WorkspaceListsTest, ALoadEndingAfterTheSessionClosedWritesNothing)
{
    cloud.signInAs(QStringLiteral("agent"));
    data::WorkspaceLists& lists = data::WorkspaceLists::instance();
    // The reads answer from the backend's worker: the session closes first.
    lists.load(QStringLiteral("t1"));
    // The load is still pending here, as the test hasn't let the event loop run since it started.
    EXPECT_EQ(lists.running(), 1);
    lists.reset();
    // Closing the session doesn't end the test of the load: waiting for running() to reach 0 gives
    // the late answer its chance to write before the lists are checked.
    ASSERT_TRUE(waitUntil([&] { return lists.running() == 0; }));
    EXPECT_EQ(sessionModeCodes(), (QList<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(sessionCurrencyCodes(), (QStringList{"USD", "CDF"}));

    // A load of its own session writes.
    lists.load(QStringLiteral("t1"));
    // Same workspace and same documents as the first load, so the first one's silence came from
    // the closed session and not from missing data.
    ASSERT_TRUE(waitUntil([&] { return lists.running() == 0; }));
    EXPECT_EQ(sessionModeCodes(), (QList<int>{1, 7}));
    EXPECT_EQ(sessionCurrencyCodes(), QStringList{"EUR"});
}

TEST_F(WorkspaceListsTest, TheHubOpensTheFourListsByName)
{
    const struct {
        const char* name;
        const char* objectName;
    } screens[] = {
        {"CurrenciesScreen", "currenciesScreen"},
        {"PaymentModesScreen", "paymentModesScreen"},
        {"ExpenseCategoriesScreen", "expenseCategoriesScreen"},
        {"SectorsScreen", "sectorsScreen"},
    };
    ui::ScreenArgs args;
    args.showBack = true;
    for (const auto& s : screens) {
        // A screen is made from its name alone, and the object name shows which widget came back.
        // It has no parent here, so the unique_ptr owns it.
        std::unique_ptr<QWidget> screen(ui::createScreen(QString::fromLatin1(s.name), args));
        EXPECT_EQ(screen->objectName(), QString::fromLatin1(s.objectName)) << s.name;
    }
}
