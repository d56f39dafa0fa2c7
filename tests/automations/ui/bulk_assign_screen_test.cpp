/*
 * Drives the bulk assignment screen against a fixture document store and a fake functions server,
 * so requests are really sent and their arguments can be read back. The fixture seeds users and
 * cities, installs the cloud app and registers a default reply; a test then opens the screen, sets
 * criteria and makes a counting run, which has to succeed before the apply button unlocks. Results
 * are checked from both ends, in the widgets found by object name and in what the server received.
 */
#include "automations/ui/bulk_assign_screen.h"

#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

using namespace zerya;
using test::FakeFunctionsServer;
using test::waitUntil;
using ui::BulkAssignScreen;
using BulkReply = FakeFunctionsServer::Reply;

namespace {

const QString kFunction = QStringLiteral("bulkAssignConversations");

class BulkAssignScreenTest : public ::testing::Test, protected test::SheetHost {
protected:
    // The server's address must be in the settings before the cloud app is installed with them.
    // The administrator's document is merged so that fields already stored there survive. The
    // default reply adds up: 9 changed and 3 skipped make the 12 matched.
    BulkAssignScreenTest()
    {
        admin = fixture.signInAs(QStringLiteral("tenant_admin"));
        settings::AppSettings settings;
        settings.functionsHost = server.url();
        cloud::installCloudApp(fixture.services(), settings);
        put("tenants/t1/users/" + admin.uid, {{"displayName", "Zoé"}}, true);
        put("tenants/t1/users/u-awa", {{"displayName", "Awa"}});
        put("tenants/t1/cities/c1", {{"name", "Kinshasa"}});
        put("tenants/t1/cities/c2", {{"name", "Goma"}});
        answer({{"matched", 12}, {"changed", 9}, {"skippedAssigned", 3}});
    }
    // Takes things down in order of dependency: dialogs, then the screen, then the cloud app. The
    // screen is a child of the host window, which belongs to a base class and outlives this body,
    // so without the explicit delete the screen would still exist after the reset.
    ~BulkAssignScreenTest() override
    {
        closeSheets();
        delete screen.data();
        cloud::resetCloudApp();
    }

    void put(const QString& path, const QVariantMap& data, bool merge = false)
    {
        test::await(fixture.documents()->doc(path).set(data, merge));
    }
    // Registering the function again replaces its reply, which lets a test change the answer
    // between two runs.
    void answer(const QVariantMap& result)
    {
        server.on(kFunction, [result](const FakeFunctionsServer::Request&) { return BulkReply::ok(result); });
    }

    // Returns after loading has ended, so callers can read defaults at once. The wait uses EXPECT
    // because ASSERT cannot appear in a function that returns a value.
    BulkAssignScreen* open(const QString& tenant = QStringLiteral("t1"))
    {
        BulkAssignScreen::Deps deps;
        deps.user = models::AppUser(admin.uid, QStringLiteral("Zoé"), admin.email, tenant,
                                    QStringLiteral("tenant_admin"));
        screen = new BulkAssignScreen(std::move(deps), &host);
        screen->resize(host.size());
        screen->show();
        EXPECT_TRUE(waitUntil([&] { return !screen->loading(); }));
        return screen;
    }
    template<class T>
    T* child(const QString& name) const
    {
        return screen->findChild<T*>(name);
    }
    // Gives an empty string for a missing, hidden or empty label alike. Visibility is taken
    // relative to the screen, so the state of the host window does not matter.
    QString shown(const QString& name) const
    {
        auto* label = child<QLabel>(name);
        return label && label->isVisibleTo(screen) ? label->text() : QString();
    }
    // Presses "Compter" and waits for the run to end.
    void count()
    {
        test::await(screen->run(true));
    }
    QVariantMap lastArgs() const
    {
        const auto sent = server.requests();
        return sent.isEmpty() ? QVariantMap() : sent.last().data.toMap();
    }
    // Polls the top-level windows, because the dialog may appear after the click has returned.
    // Gives null if it does not show up in time.
    QDialog* openedDialog(const QString& name)
    {
        QDialog* found = nullptr;
        waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->objectName() == name && top->isVisible())
                    found = qobject_cast<QDialog*>(top);
            return found != nullptr;
        });
        return found;
    }

    test::CloudFixture fixture;
    FakeFunctionsServer server;
    test::TestUser admin;
    QPointer<BulkAssignScreen> screen;
};

TEST_F(BulkAssignScreenTest, LoadsBranchesAndMembersWithTheirDefaults)
{
    open();
    EXPECT_EQ(screen->scope(), QStringLiteral("none"));
    // Goma is stored second, as c2, yet it is the default, so the choice does not follow the
    // document ids.
    EXPECT_EQ(screen->city(), std::optional<QString>(QStringLiteral("Goma")));
    EXPECT_FALSE(screen->agent().has_value());
    EXPECT_TRUE(screen->onlyUnassigned());
    EXPECT_EQ(child<QComboBox>("bulkAssignAgent")->count(), 2);
    EXPECT_FALSE(child<QPushButton>("bulkAssignApply")->isEnabled());
    EXPECT_EQ(shown("bulkAssignNote"), QStringLiteral("Comptez d'abord pour débloquer l'assignation."));
    test::shootWidget(screen, QStringLiteral("bulk_assign_screen"));
}

TEST_F(BulkAssignScreenTest, CountingNeedsAnAgent)
{
    open();
    child<QPushButton>("bulkAssignCount")->click();
    ASSERT_TRUE(waitUntil([&] { return !shown("bulkAssignError").isEmpty(); }));
    EXPECT_EQ(shown("bulkAssignError"), QStringLiteral("Choisissez l'agent à qui confier ces fiches."));
    // Gives a request sent by mistake time to reach the server; without this the zero could be
    // read too early.
    test::drainEvents();
    EXPECT_EQ(server.callCount(kFunction), 0);
}

TEST_F(BulkAssignScreenTest, TheCallCarriesTheCriteria)
{
    struct Case {
        const char* label;
        QString scope;
        bool only;
        QVariantMap expected;
    };
    // The maps are compared whole, so an extra key fails too: city must be absent for none and
    // all, although a branch is selected.
    const Case cases[] = {
        {"none", "none", true,
         {{"scope", "none"}, {"agentUid", "u-awa"}, {"onlyUnassigned", true}, {"dryRun", true}}},
        {"all", "all", false,
         {{"scope", "all"}, {"agentUid", "u-awa"}, {"onlyUnassigned", false}, {"dryRun", true}}},
        {"is", "is", true,
         {{"scope", "is"}, {"city", "Goma"}, {"agentUid", "u-awa"}, {"onlyUnassigned", true}, {"dryRun", true}}},
        {"not", "not", true,
         {{"scope", "not"}, {"city", "Goma"}, {"agentUid", "u-awa"}, {"onlyUnassigned", true}, {"dryRun", true}}},
    };
    open();
    screen->setAgent(QStringLiteral("u-awa"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        screen->setScope(c.scope);
        screen->setOnlyUnassigned(c.only);
        count();
        EXPECT_EQ(lastArgs(), c.expected);
    }
}

TEST_F(BulkAssignScreenTest, WithoutBranchesTheCitySentIsNull)
{
    put("tenants/t2/users/u-bob", {{"displayName", "Bob"}});
    open(QStringLiteral("t2"));
    EXPECT_FALSE(screen->city().has_value());
    screen->setScope(QStringLiteral("is"));
    screen->setAgent(QStringLiteral("u-bob"));
    count();
    const QVariantMap args = lastArgs();
    // value() also gives a null variant for a missing key, so the next check means something only
    // once the key is known to be there.
    ASSERT_TRUE(args.contains("city"));
    EXPECT_TRUE(args.value("city").isNull());
}

TEST_F(BulkAssignScreenTest, CountThenConfirmThenApply)
{
    open();
    auto* agent = child<QComboBox>("bulkAssignAgent");
    agent->setCurrentIndex(0);
    // Qt emits activated for a user's choice but not for setCurrentIndex, so the test has to emit
    // it itself.
    emit agent->activated(0); // Awa
    count();
    EXPECT_EQ(shown("bulkAssignCountTitle"), QStringLiteral("12 conversation(s) ciblée(s)"));
    EXPECT_EQ(shown("bulkAssignCountDetail"),
              QStringLiteral("9 seront réellement modifiée(s) · 3 déjà assignée(s), préservée(s)"));
    EXPECT_EQ(shown("bulkAssignNote"), QStringLiteral("Le décompte se remet à zéro dès qu'un critère change."));
    auto* apply = child<QPushButton>("bulkAssignApply");
    ASSERT_TRUE(apply->isEnabled());

    apply->click();
    QDialog* dialog = openedDialog("bulkAssignConfirm");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel*>("bulkAssignConfirmText")->text(),
              QStringLiteral("Elles seront confiées à Awa.\n\nLes 3 fiche(s) déjà assignées à quelqu'un ne seront pas "
                             "touchées.\n\nCette opération ne se défait pas d'un bouton."));
    bool titled = false;
    for (QLabel* l : dialog->findChildren<QLabel*>())
        titled |= l->text() == QStringLiteral("Assigner 9 conversation(s) ?");
    EXPECT_TRUE(titled);
    dialog->findChild<QPushButton*>("bulkAssignConfirmCancel")->click();
    test::drainEvents();
    EXPECT_EQ(server.callCount(kFunction), 1);

    answer({{"changed", 9}});
    apply->click();
    openedDialog("bulkAssignConfirm")->findChild<QPushButton*>("bulkAssignConfirmYes")->click();
    // The server can count the call before the screen has handled the reply, so the test also
    // waits for the screen to stop being busy.
    ASSERT_TRUE(waitUntil([&] { return server.callCount(kFunction) == 2 && !screen->busy(); }));
    EXPECT_EQ(lastArgs().value("dryRun"), QVariant(false));
    ASSERT_TRUE(waitUntil([&] { return ui::SnackBar::current(&host) != nullptr; }));
    EXPECT_EQ(ui::SnackBar::current(&host)->message(), QStringLiteral("9 conversation(s) assignée(s) ✅"));
    // A successful apply uses up its count, which locks the button until the next one.
    EXPECT_FALSE(screen->count().has_value());
    EXPECT_FALSE(apply->isEnabled());
}

TEST_F(BulkAssignScreenTest, CountsGateTheApplyButton)
{
    open();
    screen->setAgent(QStringLiteral("u-awa"));
    auto* apply = child<QPushButton>("bulkAssignApply");

    // Missing numbers read as zero, and with nothing to change the button stays locked.
    answer({});
    count();
    EXPECT_EQ(screen->count(), (BulkAssignScreen::Count{0, 0, 0}));
    EXPECT_FALSE(apply->isEnabled());

    // Fractions are cut, not rounded: 4.8 shows as 4. With 0 skipped, the detail leaves out its
    // part about conversations already assigned.
    answer({{"matched", 4}, {"changed", 4.8}, {"skippedAssigned", 0}});
    count();
    EXPECT_EQ(shown("bulkAssignCountDetail"), QStringLiteral("4 seront réellement modifiée(s)"));
    EXPECT_TRUE(apply->isEnabled());

    // Changing a criterion drops the count but keeps the chosen branch.
    screen->setScope(QStringLiteral("is"));
    count();
    screen->setScope(QStringLiteral("not"));
    EXPECT_FALSE(screen->count().has_value());
    EXPECT_EQ(screen->city(), std::optional<QString>(QStringLiteral("Goma")));
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_TRUE(child<QLabel>("bulkAssignNotNote")->isVisibleTo(screen));
}

TEST_F(BulkAssignScreenTest, AFailedRunShowsTheServersMessageAndKeepsTheCount)
{
    open();
    screen->setAgent(QStringLiteral("u-awa"));
    count();
    ASSERT_TRUE(screen->count().has_value());
    server.on(kFunction, [](const FakeFunctionsServer::Request&) {
        return BulkReply::error(QStringLiteral("PERMISSION_DENIED"), QStringLiteral("Réservé aux administrateurs."), 403);
    });
    test::await(screen->run(false));
    EXPECT_EQ(shown("bulkAssignError"), QStringLiteral("Réservé aux administrateurs."));
    // The order here is changed, matched, skipped. These are the numbers of the earlier count,
    // which the failed run left alone.
    EXPECT_EQ(screen->count(), (BulkAssignScreen::Count{9, 12, 3}));
    EXPECT_TRUE(child<QPushButton>("bulkAssignCount")->isEnabled());
}

} // namespace
