/*
 * Drives CounterSaleController against fakes that run in the test process: cloud documents, a
 * functions server that answers registerOperation, a stream for the device's queue, and lambdas
 * for printing and client search. The fixture installs the cloud app, `make` wires a controller to
 * the fakes, and each test runs the controller's coroutines and reads its state. The lambdas look
 * at the fixture's members when they are called, so a test can change the user or make printing or
 * searching fail between two calls.
 */
#include "operations/state/counter_sale_controller.h"

#include "base/guarded_await.h"
#include "base/stream.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/common/services/services_fixture.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace zerya;
using operations::CounterSaleController;
using operations::CounterSaleEntry;
using test::FakeFunctionsServer;
using Reply = FakeFunctionsServer::Reply;

namespace {

class CounterSaleControllerTest : public ::testing::Test {
protected:
    CounterSaleControllerTest()
    {
        settings::AppSettings settings;
        // Must be set before the app is installed with these settings, so that function calls go
        // to the fake server.
        settings.functionsHost = server.url();
        cloud::installCloudApp(cloud.services(), settings);
        network.start();
        // The default answer accepts the sale. A test that wants a refusal registers the same name
        // again, and its handler is then the one that replies.
        server.on("registerOperation", [](const auto&) { return Reply::ok(QVariantMap{{"id", "op-1"}}); });
        user.idSuc = "S1";
        user.cityId = "c1";
    }
    ~CounterSaleControllerTest() override
    {
        // Deleted by hand because `owner` would do so only after this body, once the cloud app is
        // already reset. The QPointer is null if the test has deleted the controller, and deleting
        // null does nothing.
        delete controller.data();
        cloud::resetCloudApp();
    }

    // Paths are relative to workspace t1, the one the default user belongs to.
    void put(const QString& path, const QVariantMap& data)
    {
        test::await(cloud.documents()->doc("tenants/t1/" + path).set(data, true));
    }
    CounterSaleController* make()
    {
        CounterSaleController::Deps deps;
        deps.user = [this] { return std::optional<models::AppUser>(user); };
        deps.documents = cloud.documents();
        deps.queue = [this] { return queue.stream(); };
        deps.sale.file = [](QString, QVariantMap) -> QCoro::Task<bool> { co_return true; };
        deps.sale.imprimer = [this](models::FieldOperation op, models::InvoiceSettings, QString) -> QCoro::Task<void> {
            // Noted before the failure, so `printed` counts attempts and not tickets that came
            // out.
            printed << op;
            if (printFails)
                throw std::runtime_error("imprimante absente");
            co_return;
        };
        deps.chercherClients = [this](QString text, int limit) -> QCoro::Task<QList<models::Conversation>> {
            // Keeps the text and the limit together, so a test can check both in one string such
            // as "Awa/8".
            searches << QStringLiteral("%1/%2").arg(text).arg(limit);
            if (searchFails)
                throw std::runtime_error("hors ligne");
            const auto copy = proposals;
            co_return copy;
        };
        // The QPointer follows the latest controller only. A test that calls `make` twice should
        // delete the first one, or it stays alive until `owner` goes.
        controller = new CounterSaleController(std::move(deps), &owner);
        return controller;
    }
    // One article at 1500 USD, with the line, the totals by currency, the total and the amount
    // received all agreeing: nothing is left to pay. They are set separately, so a change to one
    // must be carried to the others.
    CounterSaleEntry entry() const
    {
        CounterSaleEntry e;
        e.user = user;
        e.clientName = "Maman Awa";
        models::OperationLine line;
        line.productId = "p1";
        line.name = "Pagne";
        line.pv = 1500;
        line.qte = 1;
        line.devise = "USD";
        e.lines = {line};
        e.totals["USD"].ttc = 1500;
        e.devise = "USD";
        e.total = 1500;
        e.received = 1500;
        e.mode.label = "Cash";
        return e;
    }

    // The order of these members matters: they are built from top to bottom, the network service
    // needs `cloud` and `connectivity`, and its scope needs the service. They are destroyed the
    // other way round.
    test::CloudFixture cloud;
    FakeFunctionsServer server;
    std::shared_ptr<test::FakeConnectivity> connectivity = std::make_shared<test::FakeConnectivity>();
    services::NetworkService network{connectivity, cloud.documents()};
    test::ScopedNetworkService networkScope{network};
    StreamController<QList<models::ArgentEnFile>> queue;
    models::AppUser user{"u1", "Awa", "awa@exemple.cd", "t1", "tenant_admin"};
    QList<models::FieldOperation> printed;
    bool printFails = false;
    QStringList searches;
    bool searchFails = false;
    QList<models::Conversation> proposals;
    QObject owner;
    QPointer<CounterSaleController> controller;
};

} // namespace

TEST_F(CounterSaleControllerTest, LoadsTheCatalogueAndTheSellersStockWithTheQueue)
{
    cloud.signInAs(QStringLiteral("tenant_admin"));
    put("catalog/p1", {{"name", "Pagne"}, {"nature", "produit"}, {"active", true}, {"pv", 1500}, {"devise", "USD"}});
    // Inactive, so it must be missing from the catalogue although it is complete otherwise.
    put("catalog/p2", {{"name", "Ancien"}, {"nature", "produit"}, {"active", false}, {"pv", 1}, {"devise", "USD"}});
    put("automations/stock", {{"enabled", true}, {"blockSaleWithoutStock", true}});
    put("cities/c1", {{"name", "Gombe"}});
    // The level belongs to c1, the user's own branch, and gives the 3 units expected before
    // anything is queued.
    put("stockLevels/c1_p1", {{"cityId", "c1"}, {"productId", "p1"}, {"productName", "Pagne"}, {"qte", 3.0}});
    CounterSaleController* c = make();
    // True from construction, before load() is even called, so a new controller does not pass for
    // one with an empty catalogue.
    EXPECT_TRUE(c->loading());
    test::await(c->load());
    EXPECT_FALSE(c->loading());
    EXPECT_TRUE(c->error().isEmpty());
    ASSERT_EQ(c->catalogue().size(), 1) << "only the active articles";
    EXPECT_EQ(c->catalogue().first().id, "p1");
    EXPECT_EQ(c->cityId(), "c1");
    EXPECT_FALSE(c->choosesBranch()) << "the seller has a branch";
    EXPECT_EQ(c->stock().cityName, "Gombe");
    EXPECT_EQ(c->dispo().value("p1"), 3);

    // A stock entry of this branch waiting in the device's queue raises its
    // stock; another workspace's, though the branch bears the same id, does not.
    models::ArgentEnFile entree;
    entree.kind = "register_stock_moves";
    entree.tenantId = "t1";
    entree.cityId = "c1";
    entree.stockType = "entree";
    entree.quantities = {{"p1", 2.0}};
    models::ArgentEnFile ailleurs = entree;
    ailleurs.tenantId = "t2";
    // Set up before the queue event so that the signal cannot be missed; the wait below allows for
    // its arriving later.
    QSignalSpy changed(c, &CounterSaleController::changed);
    queue.add({entree, ailleurs});
    ASSERT_TRUE(test::waitUntil([&] { return !changed.isEmpty(); }));
    // 3 in stock + 2 from the waiting entry = 5. Counting the other workspace's entry as well
    // would give 7.
    EXPECT_EQ(c->dispo().value("p1"), 5);
}

TEST_F(CounterSaleControllerTest, NoWorkspaceOrARefusedSaleIsSaidInTheError)
{
    // Cleared before load(), which must then stop with a message and still leave the loading
    // state.
    user.tenantId.clear();
    CounterSaleController* c = make();
    test::await(c->load());
    EXPECT_FALSE(c->loading());
    EXPECT_EQ(c->error(), "Aucune entreprise.");
    delete c;

    user.tenantId = "t1";
    cloud.signInAs(QStringLiteral("tenant_admin"));
    server.on("registerOperation",
              [](const auto&) { return Reply::error("FAILED_PRECONDITION", "Stock insuffisant pour « Pagne ».", 400); });
    c = make();
    // A refusal does not throw: it gives an empty outcome, with the server's message in error().
    // Busy and progress are cleared so that the seller can try again, and no ticket is attempted
    // for a sale that was not registered.
    const std::optional<operations::CounterSaleOutcome> outcome = test::await(c->record(entry()));
    EXPECT_FALSE(outcome);
    EXPECT_TRUE(c->error().contains("Stock insuffisant pour « Pagne ».")) << c->error().toStdString();
    EXPECT_FALSE(c->busy());
    EXPECT_TRUE(c->progress().isEmpty());
    EXPECT_TRUE(printed.isEmpty());
}

TEST_F(CounterSaleControllerTest, ARecordedSaleIsBusyUntilDoneAndSaysWhenItsTicketFails)
{
    cloud.signInAs(QStringLiteral("tenant_admin"));
    CounterSaleController* c = make();
    QStringList steps;
    QObject::connect(c, &CounterSaleController::progressChanged, c, [&] { steps << c->progress(); });
    QSignalSpy printFailed(c, &CounterSaleController::printFailed);
    printFails = true;
    // Kept without awaiting it: the task has already run up to its first suspension, so the busy
    // state and the first step can be read in the middle of the sale.
    QCoro::Task<std::optional<operations::CounterSaleOutcome>> recording = c->record(entry());
    EXPECT_TRUE(c->busy());
    EXPECT_EQ(c->progress(), "Enregistrement…");
    const std::optional<operations::CounterSaleOutcome> outcome = test::await(std::move(recording));
    ASSERT_TRUE(outcome);
    // A failed ticket does not undo the sale: it stays registered, error() stays empty, and the
    // failure is told by printFailed alone.
    EXPECT_EQ(outcome->result, operations::CounterSaleOutcome::Result::registered);
    EXPECT_FALSE(c->busy());
    EXPECT_TRUE(c->error().isEmpty());
    EXPECT_EQ(printed.size(), 1);
    EXPECT_EQ(printFailed.size(), 1);
    // The first step told through progressChanged is the ticket's. value(0) gives an empty string
    // if none was told, where an index would go out of range.
    EXPECT_EQ(steps.value(0), "Impression…") << "the ticket's step is told";
}

TEST_F(CounterSaleControllerTest, ClientsFoundOrNone)
{
    CounterSaleController* c = make();
    models::Conversation awa;
    awa.conversationId = "243810000001";
    proposals = {awa};
    QCoro::Task<void> searching = c->searchClients("Awa");
    test::await(std::move(searching));
    // The limit of 8 comes from the controller; the test passes only the text.
    EXPECT_EQ(searches, QStringList{"Awa/8"});
    ASSERT_EQ(c->proposals().size(), 1);
    EXPECT_FALSE(c->searching());

    // The earlier result is still held at this point, so the empty list below shows that a failure
    // drops it instead of leaving old names on offer.
    searchFails = true;
    test::await(c->searchClients("Maman"));
    EXPECT_TRUE(c->proposals().isEmpty()) << "a failed search proposes nothing";
    EXPECT_FALSE(c->searching());
    proposals = {awa};
    searchFails = false;
    // Fills the list again, so that clearProposals has something to remove.
    test::await(c->searchClients("Awa"));
    c->clearProposals();
    EXPECT_TRUE(c->proposals().isEmpty());
}

TEST_F(CounterSaleControllerTest, DestroyedWhileLoading)
{
    cloud.signInAs(QStringLiteral("tenant_admin"));
    put("catalog/p1", {{"name", "Pagne"}, {"nature", "produit"}, {"active", true}, {"pv", 1500}, {"devise", "USD"}});
    CounterSaleController* c = make();
    QCoro::Task<void> loading = c->load();
    // Deletes the controller while its load is still pending; the task is held by the test and
    // outlives it. Awaiting the task must end in OwnerGone rather than carry on with a destroyed
    // object.
    delete c;
    EXPECT_THROW(test::await(std::move(loading)), OwnerGone);
}
