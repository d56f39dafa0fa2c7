/*
 * Runs OperationActionsController against a fake functions server and the cloud fixture's
 * documents, and checks what it announces, what it sends or writes, and when it holds the screen
 * busy. The fixture's make() builds a fresh controller for a given role and routes its three
 * signals into one ordered list, while the busy callback fills another. Tests then await one
 * action and compare both lists with the server's calls or the stored document.
 */
#include "operations/state/operation_actions_controller.h"

#include "base/guarded_await.h"
#include "operations/data/operation_repository.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"

#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace zerya;
using models::FieldOperation;
using operations::OperationActionsController;
using test::await;
using Reply = test::FakeFunctionsServer::Reply;

namespace {

FieldOperation actionsOp()
{
    // "F100" and "Goma" are what the tests look for afterwards: the number inside the announced
    // texts, the city as the branch the operation starts from.
    FieldOperation op;
    op.id = QStringLiteral("op-1");
    op.kind = models::OperationKind::invoice;
    op.invoiceNumber = QStringLiteral("F100");
    op.city = QStringLiteral("Goma");
    return op;
}

// What the controller told, in order, as "kind: text".
class ActionsControllerTest : public ::testing::Test {
protected:
    ActionsControllerTest()
    {
        // The cloud session is an administrator's in every test; the role under test is the one
        // given to make(), so a refusal seen here comes from the controller's side.
        cloud.signInAs(QStringLiteral("tenant_admin"));
        settings::AppSettings settings;
        settings.functionsHost = server.url();
        cloud::installCloudApp(cloud.services(), settings);
        for (const char* name : {"deleteOperation", "markOperationDelivered"})
            server.on(name, [](const auto&) { return Reply::ok(QVariantMap{}); });
    }
    ~ActionsControllerTest() override
    {
        // The controller goes first because its callbacks write to members of this fixture and its
        // repository uses the cloud. Deleting a null pointer does nothing, so a test may already
        // have deleted it.
        delete controller.data();
        cloud::resetCloudApp();
    }

    // Replaces the previous controller and empties told, but leaves busy as it was: a test that
    // calls it twice clears busy itself. The pointer returned is valid until the next call.
    OperationActionsController* make(const char* role, bool signedIn = true)
    {
        OperationActionsController::Deps deps;
        deps.repository = std::make_shared<data::OperationRepository>(QStringLiteral("t1"), cloud.documents());
        // When nobody is signed in the user is left unset, which is different from a user with a
        // weak role.
        if (signedIn)
            deps.user = models::AppUser(QStringLiteral("u1"), QStringLiteral("Awa"), QStringLiteral("awa@x.cd"),
                                        QStringLiteral("t1"), QString::fromLatin1(role));
        deps.documents = cloud.documents();
        deps.setBusy = [this](bool on) { busy << on; };
        delete controller.data();
        controller = new OperationActionsController(std::move(deps), &owner);
        told.clear();
        QObject::connect(controller, &OperationActionsController::succeeded, &owner,
                         [this](const QString& t) { told << QStringLiteral("succeeded: ") + t; });
        QObject::connect(controller, &OperationActionsController::told, &owner,
                         [this](const QString& t) { told << QStringLiteral("told: ") + t; });
        QObject::connect(controller, &OperationActionsController::failed, &owner,
                         [this](const QString& t) { told << QStringLiteral("failed: ") + t; });
        return controller;
    }

    // Reads the stored document, not the controller, so it proves whether a write really took
    // place.
    QString cityOfOp() { return await(cloud.documents()->doc("tenants/t1/operations/op-1").get()).get("city").toString(); }

    test::CloudFixture cloud;
    test::FakeFunctionsServer server;
    QObject owner;
    // A QPointer turns null when its object is deleted, whether by a test, by make() or by owner,
    // which is the controller's parent; a plain pointer would be deleted twice.
    QPointer<OperationActionsController> controller;
    QStringList told;
    QList<bool> busy;
};

} // namespace

TEST_F(ActionsControllerTest, DeliveryHoldsTheScreenBusyAndTellsItsOutcome)
{
    await(make("agent")->deliver(actionsOp()));
    EXPECT_EQ(server.callCount("markOperationDelivered"), 1);
    EXPECT_EQ(server.requests().last().data.toMap().value("operationId"), "op-1");
    EXPECT_EQ(told, QStringList{"succeeded: Marchandise remise — stock décompté (F100)."});
    EXPECT_EQ(busy, (QList<bool>{true, false}));

    server.on("markOperationDelivered",
              [](const auto&) { return Reply::error("FAILED_PRECONDITION", "Stock insuffisant.", 400); });
    busy.clear();
    await(make("agent")->deliver(actionsOp()));
    EXPECT_EQ(told, QStringList{"failed: Stock insuffisant."});
    // The flag must be released after a refusal as well, or the screen would stay blocked.
    EXPECT_EQ(busy, (QList<bool>{true, false}));
}

TEST_F(ActionsControllerTest, DeletionGoesToTheServerOnlyForAnAdministrator)
{
    const struct {
        const char* role;
        // The count adds up over the cases, as the server is not cleared: the administrator makes
        // call 1 and the agent adds none, so both rows expect 1.
        int calls;
        QString told;
    } cases[] = {
        {"tenant_admin", 1, "told: Encaissement F100 supprimé."},
        {"agent", 1, "failed: Action réservée aux administrateurs."},
    };
    for (const auto& c : cases) {
        busy.clear();
        await(make(c.role)->remove(actionsOp()));
        EXPECT_EQ(server.callCount("deleteOperation"), c.calls) << c.role;
        EXPECT_EQ(told, QStringList{c.told}) << c.role;
        EXPECT_EQ(busy, (QList<bool>{true, false})) << c.role;
    }
}

TEST_F(ActionsControllerTest, BranchesReadOrSayWhereToDefineThem)
{
    EXPECT_TRUE(await(make("tenant_admin")->branches()).isEmpty());
    EXPECT_EQ(told, QStringList{"told: Aucune succursale définie (Réglages → Succursales)."});

    // Also comes back empty, but silently: the hint to define branches is meant for a signed-in
    // user whose tenant has none.
    EXPECT_TRUE(await(make("tenant_admin", false)->branches()).isEmpty());
    EXPECT_TRUE(told.isEmpty()) << "nobody signed in reads nothing";

    await(cloud.documents()->doc("tenants/t1/cities/goma").set(QVariantMap{{"name", "Goma"}}));
    await(cloud.documents()->doc("tenants/t1/cities/uvira").set(QVariantMap{{"name", "Uvira"}}));
    QStringList names;
    for (const models::City& city : await(make("tenant_admin")->branches()))
        names << city.name;
    // Sorted so that the test does not depend on the order in which the documents are read.
    names.sort();
    EXPECT_EQ(names, (QStringList{"Goma", "Uvira"}));
    EXPECT_TRUE(told.isEmpty());
}

TEST_F(ActionsControllerTest, ChangeOfBranchWritesOnlyAnotherBranchAndOnlyForAnAdministrator)
{
    await(cloud.documents()->doc("tenants/t1/operations/op-1").set(QVariantMap{{"city", "Goma"}}));
    // The document lives on through all the cases, so the one that succeeds in writing stands
    // last; before it the city must still read "Goma". The spaces in " Goma " check that the
    // choice is trimmed before it is compared, as nothing is told.
    const struct {
        const char* name;
        const char* role;
        QString chosen;
        QString city;
        QStringList told;
    } cases[] = {
        {"its own branch", "tenant_admin", " Goma ", "Goma", {}},
        {"refused to an agent", "agent", "Uvira", "Goma", {"told: Échec du changement de succursale."}},
        {"another branch", "tenant_admin", "Uvira", "Uvira", {"told: Encaissement rattaché à « Uvira »."}},
    };
    for (const auto& c : cases) {
        await(make(c.role)->changeBranch(actionsOp(), c.chosen));
        EXPECT_EQ(cityOfOp(), c.city) << c.name;
        EXPECT_EQ(told, c.told) << c.name;
    }
    EXPECT_TRUE(busy.isEmpty()) << "a change of branch does not hold the screen";
}

TEST_F(ActionsControllerTest, AScreenGoneDuringTheCallIsNeitherToldNorFreed)
{
    // A QCoro task starts running at once, up to its first real wait, so the busy flag is already
    // set when the controller is deleted on the next line.
    QCoro::Task<void> delivering = make("agent")->deliver(actionsOp());
    delete controller.data();
    // The coroutine resumes after its owner's deletion and must end with this exception instead of
    // touching the controller; no signal and no second busy value may follow.
    EXPECT_THROW(await(std::move(delivering)), OwnerGone);
    EXPECT_TRUE(told.isEmpty());
    EXPECT_EQ(busy, QList<bool>{true}) << "the busy flag is the gone screen's";
}
