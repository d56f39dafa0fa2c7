/*
 * Checks how MyPerformanceController loads its blocks: which ones can fail alone, which fail
 * together, and in what order its signals go out. The operations come from a callback the fixture
 * supplies, the sales results and pay from a fake server, and the targets from the local store.
 * Both the callback and the signals write into one list, events, which the tests read as a
 * timeline. A gate holds back the salesResults reply so that a load can be observed half done, and
 * a virtual clock brings its time limit without real waiting.
 */
#include "activity/state/my_performance_controller.h"

#include "base/clock.h"
#include "base/completion.h"
#include "base/guarded_await.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/local/local_backend.h"
#include "tests/activity/ui/reply_gate.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace zerya;
using state::MyPerformanceController;
using test::FakeFunctionsServer;
using Reply = FakeFunctionsServer::Reply;

namespace {

// The co_return is not reached, but it makes this function a coroutine. The exception is therefore
// kept in the task and comes out where the controller awaits it, as a refused read would, instead
// of leaving the query callback directly.
QCoro::Task<data::OperationsLues> mpcRefused()
{
    throw std::runtime_error("permission-denied");
    co_return data::OperationsLues{};
}

// The pointer is taken by value: the coroutine's frame then shares ownership of the Completion for
// as long as it is suspended.
QCoro::Task<void> mpcAfter(std::shared_ptr<Completion> gate)
{
    co_await Completion::wait(gate);
}

class MyPerformanceControllerTest : public ::testing::Test {
protected:
    MyPerformanceControllerTest()
    {
        Clock::setCurrent(&clock);
        cloud.signInAs(QStringLiteral("tenant_admin"));
        install(QStringLiteral("ops"));
        server.on("salesResults", [this](const FakeFunctionsServer::Request&) {
            // While a test holds the gate, this reply stays back, and with it the targets, which
            // are measured from the sales results.
            gate.pass();
            return Reply::ok(QVariantMap{{"results", QVariantMap{}}});
        });
        server.on("commercialDecompte", [this](const FakeFunctionsServer::Request&) {
            std::lock_guard lock(mutex);
            if (payFails)
                return Reply::error(QStringLiteral("INTERNAL"), QStringLiteral("Décompte indisponible."), 500);
            return Reply::ok(QVariantMap{{"agents", QVariantList{QVariantMap{{"uid", "u1"}, {"jours", 3}}}}});
        });
        server.on("commercialPerformance", [](const FakeFunctionsServer::Request&) {
            return Reply::ok(QVariantMap{
                {"libelle", "Trimestre"},
                {"agents", QVariantList{QVariantMap{{"uid", "u1"}, {"ventes", 12}, {"taux", 80}}}}});
        });
        put(QStringLiteral("tenants/t1/automations/targets"), {{"mois", QVariantMap{{"ventes", 20}}}});
        operation(QStringLiteral("op1"));
    }
    ~MyPerformanceControllerTest() override
    {
        // Opened first, so that a reply still held, for instance after a failed ASSERT, can go out
        // before the queue is drained and the server destroyed.
        gate.release();
        controller.reset();
        test::drainEvents();
        cloud::resetCloudApp();
        Clock::setCurrent(nullptr);
    }

    // Can be called again to change the operator's tenant. It has to come before make(), which
    // builds the identity: with "t1" as operator, Ama's own tenant becomes the home workspace.
    void install(const QString& operatorTenant)
    {
        settings::AppSettings settings;
        settings.functionsHost = server.url();
        settings.operatorTenantId = operatorTenant;
        cloud::installCloudApp(cloud.services(), settings);
    }
    void put(const QString& path, const QVariantMap& data)
    {
        const QList<cloud::Write> writes{cloud::Write{cloud::WriteKind::Set, path, data}};
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commit(writes); });
    }
    void operation(const QString& id)
    {
        put(QStringLiteral("tenants/t1/operations/") + id,
            {{"userUid", "u1"},
             {"kind", "vente"},
             {"createdAt", zerya::now().addSecs(-3600)},
             {"lines", QVariantList{QVariantMap{{"productId", "p1"}, {"name", "Filtre"}, {"qty", 2}, {"pu", 50}}}}});
    }

    // A controller for Ama with this role; every signal it sends is noted.
    MyPerformanceController& make(const QString& role)
    {
        const models::AppUser ama(QStringLiteral("u1"), QStringLiteral("Ama"), QString(), QStringLiteral("t1"), role);
        // The old controller is destroyed before the list is cleared, so nothing noted during its
        // end is mixed with the signals of the new one.
        controller.reset();
        events.clear();
        controller = std::make_unique<MyPerformanceController>(
            models::ActivityIdentity::from(ama), cloud.documents(), data::CallableClient(server.url(), nullptr),
            [this](QString uid, QDateTime from, QDateTime to) {
                events << QStringLiteral("query");
                // The flag is read at each query, not when the controller is built, so a test can
                // have one load refused and the next one succeed on the same controller.
                if (refuseOperations)
                    return mpcRefused();
                return opsRepo.fetchForAgent(uid, from, to);
            });
        MyPerformanceController* c = controller.get();
        // The controller is also the context of these connections, so they end with it.
        QObject::connect(c, &MyPerformanceController::changed, c, [this] { events << QStringLiteral("changed"); });
        QObject::connect(c, &MyPerformanceController::operationsChanged, c,
                         [this] { events << QStringLiteral("operations"); });
        QObject::connect(c, &MyPerformanceController::targetsChanged, c,
                         [this] { events << QStringLiteral("targets"); });
        QObject::connect(c, &MyPerformanceController::loaded, c, [this] { events << QStringLiteral("loaded"); });
        return *c;
    }

    // Wednesday 6 May 2026, 10:00.
    VirtualClock clock{QDateTime(QDate(2026, 5, 6), QTime(10, 0), Qt::LocalTime).toUTC()};
    test::CloudFixture cloud;
    FakeFunctionsServer server;
    // Declared before the controller because the query callback uses it: the repository must live
    // longer.
    data::OperationRepository opsRepo{QStringLiteral("t1"), cloud.documents()};
    std::unique_ptr<MyPerformanceController> controller;
    QStringList events;
    bool refuseOperations = false;

    test::ReplyGate gate;
    std::mutex mutex; // guards what follows
    bool payFails = false;
};

TEST_F(MyPerformanceControllerTest, FullLoadFillsEveryBlockAndWaitsForWhatLoadsAlongside)
{
    MyPerformanceController& c = make(QStringLiteral("commercial"));
    EXPECT_TRUE(c.operationsLoading());
    EXPECT_TRUE(c.targetsLoading());

    // Stands for a section that loads beside the controller's blocks. Until it is finished the
    // load may fill its own blocks but must not report itself loaded.
    auto sectionsDone = std::make_shared<Completion>();
    QCoro::Task<void> load = c.load(
        false,
        [&] {
            events << QStringLiteral("alongside");
            std::vector<QCoro::Task<void>> loads;
            loads.push_back(mpcAfter(sectionsDone));
            return loads;
        },
        [] { return true; });
    ASSERT_TRUE(test::waitUntil([&] { return !c.operationsLoading() && !c.targetsLoading(); }));
    // The blocks are in, the sections' load is not: the load goes on.
    EXPECT_TRUE(c.loading());
    EXPECT_FALSE(events.contains(QStringLiteral("loaded")));
    sectionsDone->finish();
    test::await(std::move(load));

    EXPECT_FALSE(c.loading());
    // The spinners first, the sections' loads after the controller's own query.
    ASSERT_GE(events.size(), 5);
    // The first three entries have a fixed order. Operations and targets are looked up anywhere
    // after them, since either may come in first.
    EXPECT_EQ(events.mid(0, 3), QStringList({"changed", "query", "alongside"}));
    EXPECT_TRUE(events.contains(QStringLiteral("operations")));
    EXPECT_TRUE(events.contains(QStringLiteral("targets")));
    EXPECT_EQ(events.last(), QStringLiteral("loaded"));

    EXPECT_FALSE(c.operationsFailed());
    EXPECT_FALSE(c.targetsFailed());
    EXPECT_EQ(c.operations().size(), 1);
    EXPECT_TRUE(c.targets().isActive());
    EXPECT_TRUE(c.reglages().has_value());
    ASSERT_TRUE(c.decompte());
    EXPECT_EQ(c.decompte()->jours, 3);
    // Three periods come back, and they carry the same label because the fake server gives one
    // answer whatever is asked.
    ASSERT_EQ(c.performances().size(), 3);
    EXPECT_EQ(c.performances().first().first, QStringLiteral("Trimestre"));
    EXPECT_FALSE(c.payFailed());
    EXPECT_FALSE(c.screenFailure());
}

TEST_F(MyPerformanceControllerTest, WholeScreenFailsOnlyWhenEveryBlockFailed)
{
    struct Case {
        const char* name;
        bool refused;
        QString operatorTenant;
        bool interventionsFailed;
        bool failure;
    };
    // Outside the operator's workspace the refused operations are enough to fail the screen, so
    // the first row fails although its interventions flag is false. With "t1" as operator the
    // interventions count as well: read, they save the screen in the second row; failed, they
    // bring it down in the third. In the last row the operations are read, so the interventions
    // flag changes nothing.
    const Case cases[] = {
        {"opérations refusées", true, "ops", false, true},
        {"atelier de l'opérateur, interventions lues", true, "t1", false, false},
        {"atelier de l'opérateur, interventions en échec", true, "t1", true, true},
        {"opérations lues", false, "ops", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        install(c.operatorTenant);
        refuseOperations = c.refused;
        MyPerformanceController& ctl = make(QStringLiteral("agent"));
        EXPECT_EQ(ctl.identity().isHome, c.operatorTenant == QStringLiteral("t1"));
        test::await(ctl.load(false, {}, [&] { return c.interventionsFailed; }));
        EXPECT_EQ(ctl.operationsFailed(), c.refused);
        // The targets are measured from the same query: they fail with it.
        EXPECT_EQ(ctl.targetsFailed(), c.refused);
        ASSERT_EQ(ctl.screenFailure().has_value(), c.failure);
        if (c.failure) {
            EXPECT_EQ(*ctl.screenFailure(),
                      QStringLiteral("Lecture impossible. Vérifiez votre connexion, puis réessayez."));
            EXPECT_EQ(events.count(QStringLiteral("changed")), 2); // the spinners, then the failure

            // A full reload that reads clears it.
            refuseOperations = false;
            test::await(ctl.load(false, {}, [] { return true; }));
            EXPECT_FALSE(ctl.screenFailure());
            EXPECT_FALSE(ctl.operationsFailed());
            EXPECT_EQ(ctl.operations().size(), 1);
        }
    }
}

TEST_F(MyPerformanceControllerTest, PayFailureLeavesTheTargetsAndAsksNoLongRun)
{
    {
        // The lock has its own block so that it is released before the load: the pay handler takes
        // the same mutex before it answers.
        std::lock_guard lock(mutex);
        payFails = true;
    }
    MyPerformanceController& c = make(QStringLiteral("commercial"));
    test::await(c.load(false));
    EXPECT_TRUE(c.payFailed());
    EXPECT_FALSE(c.decompte());
    // The longer performance figures are asked for after the pay has been read, so its failure
    // leaves them at zero calls.
    EXPECT_EQ(server.callCount("commercialPerformance"), 0);
    EXPECT_FALSE(c.targetsFailed());
    EXPECT_TRUE(c.targets().isActive());

    // Nobody else's pay is asked for.
    server.clear();
    // payFails is still set here. The agent load shows no pay failure because it does not ask for
    // the pay at all, and the cleared server counts just this load's calls.
    MyPerformanceController& agent = make(QStringLiteral("agent"));
    test::await(agent.load(false));
    EXPECT_EQ(server.callCount("commercialDecompte"), 0);
    EXPECT_FALSE(agent.payFailed());
}

TEST_F(MyPerformanceControllerTest, SilentReloadKeepsTheFiguresUntilItsAnswers)
{
    MyPerformanceController& c = make(QStringLiteral("agent"));
    test::await(c.load(false));
    events.clear();

    operation(QStringLiteral("op2"));
    gate.hold();
    QCoro::Task<void> silent = c.load(true);
    // The first load made one call, so the second belongs to the silent reload, now held at the
    // gate. In this state the earlier targets must still show and no spinner may appear.
    ASSERT_TRUE(test::waitUntil([&] { return server.callCount("salesResults") == 2; }));
    EXPECT_TRUE(c.loading());
    EXPECT_FALSE(c.targetsLoading());
    EXPECT_FALSE(c.operationsLoading());
    EXPECT_TRUE(c.targets().isActive());
    EXPECT_FALSE(events.contains(QStringLiteral("changed")));
    gate.release();
    test::await(std::move(silent));
    EXPECT_EQ(c.operations().size(), 2);
    EXPECT_FALSE(c.loading());
}

TEST_F(MyPerformanceControllerTest, SlowTargetsFailAtTheirBoundWhileOperationsShow)
{
    gate.hold();
    MyPerformanceController& c = make(QStringLiteral("agent"));
    QCoro::Task<void> load = c.load(false);
    // Waiting for the call as well as the operations makes sure the targets are really held by the
    // server before the clock moves.
    ASSERT_TRUE(test::waitUntil([&] { return !c.operationsLoading() && server.callCount("salesResults") > 0; }));
    EXPECT_TRUE(c.targetsLoading());
    EXPECT_EQ(c.operations().size(), 1);

    // The gate stays shut, so it is the time limit that ends the load and not a late answer.
    clock.advance(MyPerformanceController::kBorneMs);
    test::await(std::move(load));
    EXPECT_TRUE(c.targetsFailed());
    EXPECT_FALSE(c.operationsFailed());
    EXPECT_FALSE(c.screenFailure());
}

TEST_F(MyPerformanceControllerTest, DestroyedWhileLoadingEndsTheLoad)
{
    gate.hold();
    MyPerformanceController& c = make(QStringLiteral("commercial"));
    QCoro::Task<void> load = c.load(false);
    ASSERT_TRUE(test::waitUntil([&] { return server.callCount("salesResults") > 0; }));
    // The load is suspended on the held reply at this point. From here on c refers to a destroyed
    // object, and the task is what remains to be awaited.
    controller.reset();
    gate.release();
    EXPECT_THROW(test::await(std::move(load)), OwnerGone);
    // The late answers and the pending bounds find nothing.
    clock.advance(MyPerformanceController::kBorneMs * 6);
    test::drainEvents();
}

} // namespace
