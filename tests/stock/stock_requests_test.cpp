/*
 * These tests drive StockRepository against a fake functions server and check what it sends, how
 * it reads the answer and when it turns to the queue. A move gets a fresh key and is sent; it then
 * returns a result, throws a StockException with the server's message or, if the network fails,
 * goes to the queue callback. Two tests connect that callback to a SyncCoordinator over a database
 * file and follow the request until the server receives it. The fixture installs the cloud
 * application and the outbox kinds beforehand, since the replay depends on both.
 */
#include "stock/data/stock_repository.h"

#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "store/app_database.h"
#include "sync/data/firestore_chat_repository.h"
#include "sync/outbox_kind.h"
#include "sync/sync_coordinator.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/fixtures/queued_requests.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zerya;
using data::StockRepository;
using models::StockException;
using models::StockMoveLine;
using models::StockMoveResult;
using test::await;
using test::FakeFunctionsServer;
using Reply = FakeFunctionsServer::Reply;

namespace {

struct StockQueued {
    QString kind;
    QVariantMap request;
};

// The arguments are taken by value, so the coroutine frame owns them and they stay valid however
// late the task is awaited. The shared list likewise lives as long as its last user.
QCoro::Task<bool> stockRecordQueued(std::shared_ptr<QList<StockQueued>> into, bool accept, QString kind,
                                    QVariantMap request)
{
    into->append({kind, request});
    co_return accept;
}

// A queue that notes what it is handed and accepts it or not.
data::MiseEnFileArgent stockRecordingQueue(const std::shared_ptr<QList<StockQueued>>& into, bool accept)
{
    // This lambda is not a coroutine itself: captures belong to the closure and not to the
    // coroutine frame, so they could vanish during a suspension. It passes copies on to the
    // function above instead.
    return [into, accept](QString kind, QVariantMap request) {
        return stockRecordQueued(into, accept, std::move(kind), std::move(request));
    };
}

// The address of a port nobody listens on any more.
QString stockDeadHost()
{
    // The server exists only inside this function. Its address is copied out before it is
    // destroyed, which leaves a well-formed URL that no longer answers.
    FakeFunctionsServer gone;
    return gone.url();
}

// One M, eight digits or capitals, then six characters from a set without I, O, 0 and 1: fifteen
// in all.
const QRegularExpression kMuPattern(QStringLiteral("^M[0-9A-Z]{8}[A-HJ-NP-Z2-9]{6}$"));

class StockRequestsTest : public ::testing::Test {
protected:
    // The cloud application and the outbox kinds are global, so they are set up for each test.
    // Tests that replay a queue install the application again with the host they need.
    void SetUp() override
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(cloud.services(), settings::AppSettings{});
        // As the stock module declares it at start-up: the drain knows no subsystem.
        sync::registerOutboxKinds(StockRepository::outboxKinds());
    }
    // This runs before the fixture's members are destroyed, so the global application is gone
    // before the services it was given.
    void TearDown() override { cloud::resetCloudApp(); }

    // With no argument the repository has no queue at all, which is a case of its own: a network
    // failure then has to be reported.
    StockRepository online(data::MiseEnFileArgent file = {}) const
    {
        return StockRepository(QStringLiteral("t1"), cloud.documents(), data::CallableClient(server.url(), nullptr),
                               std::move(file));
    }
    // Only the functions address is dead here; the document store is the same working one. The
    // queue has no default, so each test states what should become of the request.
    StockRepository offline(data::MiseEnFileArgent file) const
    {
        return StockRepository(QStringLiteral("t1"), cloud.documents(), data::CallableClient(deadHost, nullptr),
                               std::move(file));
    }

    // Each line leaves one of its two prices unset. The requests must then omit that key, which
    // shows that an absent price is not sent as zero.
    static QList<StockMoveLine> lines() { return {{"p1", 2, 1.5, std::nullopt}, {"p2", 1, std::nullopt, 3.0}}; }

    test::CloudFixture cloud;
    FakeFunctionsServer server;
    QString deadHost = stockDeadHost();
    std::shared_ptr<QList<StockQueued>> queued = std::make_shared<QList<StockQueued>>();
};

} // namespace

TEST(StockKeys, KeysAreFifteenCharactersWithASharedTimePart)
{
    // These keys are made under the real clock. The last six characters come from a set of 32,
    // about a billion combinations, so 200 keys made within moments should all differ.
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString mu = StockRepository::newMu();
        EXPECT_TRUE(kMuPattern.match(mu).hasMatch()) << mu.toStdString();
        seen.insert(mu);
    }
    EXPECT_EQ(seen.size(), 200);
    // With the clock held still, the first nine characters, the M and the eight after it, come out
    // the same twice. What keeps such keys apart is the final six.
    VirtualClock clock;
    ScopedClock scoped(clock);
    EXPECT_EQ(StockRepository::newMu().left(9), StockRepository::newMu().left(9));
}

TEST_F(StockRequestsTest, AMoveRequestIsSentWithAFreshKeyAndItsReplyRead)
{
    server.on("stockRegisterMoves", [](const auto&) {
        return Reply::ok(QVariantMap{{"crmSynced", true}, {"crmDetail", "Copié dans Kin"}, {"pending", true}});
    });
    // The queue would accept a request, so its being empty afterwards shows that an answered call
    // is not offered to it.
    const StockRepository repository = online(stockRecordingQueue(queued, true));
    const StockMoveResult result = await(repository.registerMoves("kin", "F-12", lines(), "Arrivage", "entree"));
    EXPECT_EQ(result, (StockMoveResult{true, true, "Copié dans Kin"}));
    EXPECT_TRUE(queued->isEmpty());

    ASSERT_EQ(server.requests().size(), 1);
    QVariantMap sent = server.requests()[0].data.toMap();
    // The key differs from run to run. Taking it out of the map lets the rest be compared exactly,
    // so an extra or missing field fails the test.
    const QString mu = sent.take("mu").toString();
    EXPECT_TRUE(kMuPattern.match(mu).hasMatch()) << mu.toStdString();
    EXPECT_EQ(sent, (QVariantMap{{"tenantId", "t1"},
                                 {"type", "entree"},
                                 {"cityId", "kin"},
                                 {"motif", "Arrivage"},
                                 {"invoiceNumber", "F-12"},
                                 {"lines", QVariantList{QVariantMap{{"productId", "p1"}, {"qte", 2}, {"pa", 1.5}},
                                                        QVariantMap{{"productId", "p2"}, {"qte", 1}, {"pv", 3}}}}}));

    // A second move must have another key. With the same one the server could answer that it is
    // already applied, which the repository counts as done, and the move would be lost without an
    // error.
    await(repository.registerMoves("kin", "", lines(), "", "sortie"));
    EXPECT_NE(server.requests().last().data.toMap().value("mu").toString(), mu);
}

TEST_F(StockRequestsTest, ARefusalOfTheServerIsNeverQueued)
{
    server.on("stockRegisterMoves",
              [](const auto&) { return Reply::error("FAILED_PRECONDITION", "Stock insuffisant pour Riz.", 400); });
    // The queue is ready to accept, so the empty list at the end proves that a refused move was
    // never offered to it.
    const StockRepository repository = online(stockRecordingQueue(queued, true));
    try {
        await(repository.registerMoves("kin", "", lines(), "", "sortie"));
        // FAIL() is reached only if no exception came; it leaves the test at once and so cannot be
        // mistaken for the expected refusal.
        FAIL() << "refused";
    } catch (const StockException& e) {
        EXPECT_EQ(e.message(), "Stock insuffisant pour Riz.");
    }
    EXPECT_TRUE(queued->isEmpty());
}

TEST_F(StockRequestsTest, WithoutNetworkTheSameRequestIsQueuedOrTheFailureShown)
{
    const StockMoveResult result =
        await(offline(stockRecordingQueue(queued, true)).registerMoves("kin", "F-1", lines(), "Compte", "inventaire"));
    // A queued move returns a default result and does not throw, so the caller cannot take it for
    // a failure.
    EXPECT_EQ(result, StockMoveResult{});
    ASSERT_EQ(queued->size(), 1);
    EXPECT_EQ(queued->at(0).kind, "register_stock_moves");
    const QVariantMap request = queued->at(0).request;
    // The key is already in the queued request. It was fixed before the first attempt, so a later
    // sending can be recognised as the same move.
    EXPECT_TRUE(kMuPattern.match(request.value("mu").toString()).hasMatch());
    EXPECT_EQ(request.value("type"), "inventaire");
    EXPECT_EQ(request.value("cityId"), "kin");
    EXPECT_EQ(request.value("lines").toList().size(), 2);

    // The queue refuses, or there is none: the network failure is shown.
    for (const data::MiseEnFileArgent& file : {stockRecordingQueue(queued, false), data::MiseEnFileArgent()}) {
        try {
            await(offline(file).registerMoves("kin", "", lines(), "", "sortie"));
            FAIL() << "not queued";
        } catch (const StockException& e) {
            EXPECT_EQ(e.message(), "Réseau indisponible. Vérifiez votre connexion.");
        }
    }
}

TEST_F(StockRequestsTest, AQueuedRequestIsReplayedWithItsKey)
{
    settings::AppSettings settings;
    // The replay uses the host of the installed application, not the repository's own client. That
    // is why the request can fail at the dead address and still reach this server from the outbox.
    settings.functionsHost = server.url();
    cloud::installCloudApp(cloud.services(), settings);
    server.on("stockRegisterMoves", [](const auto&) { return Reply::ok(QVariantMap{}); });
    ASSERT_TRUE(sync::registeredOutboxKinds().find("register_stock_moves")) << "declared by stock, not by sync";

    QTemporaryDir dir;
    auto database = db::AppDatabase::open(dir.filePath(QStringLiteral("zerya.sqlite")));
    await(database->ready());
    sync::SyncCoordinator coordinator(database, cloud.documents());
    // The outbox is configured before the coordinator starts and the move is registered after
    // that, so the request enters a queue that is already running.
    coordinator.configureOutbox("t1", std::make_shared<data::FirestoreChatRepository>("t1", "Awa"));
    coordinator.start("t1", "u1");

    // What the repository hands the queue is noted on its way in.
    auto handed = std::make_shared<QList<StockQueued>>();
    const data::MiseEnFileArgent toOutbox = [&coordinator, handed](QString kind, QVariantMap request) {
        // The copy is made before the arguments are moved into the outbox; in the other order
        // there would be nothing left to note.
        handed->append({kind, request});
        return coordinator.enqueueArgent(std::move(kind), std::move(request));
    };
    await(offline(toOutbox).registerMoves("kin", "F-1", lines(), "Arrivage", "entree"));
    ASSERT_EQ(handed->size(), 1);

    ASSERT_TRUE(test::waitUntil([&] { return server.callCount("stockRegisterMoves") == 1; }));
    // The whole map is compared, key included: the replay has to send the stored request as it is
    // and not build a new one.
    EXPECT_EQ(server.requests().last().data.toMap(), handed->at(0).request);
    // Stopping comes before the coordinator and the database leave scope, so no pass is left
    // running on them.
    coordinator.stop();
}

TEST_F(StockRequestsTest, CallsSendTheirArgumentsAndTakeAnAppliedKeyAsDone)
{
    server.on("stockAllocate", [](const auto&) { return Reply::ok(QVariantMap{{"pending", true}}); });
    server.on("stockAudit", [](const auto&) { return Reply::ok(QVariantMap{{"controles", 3}}); });
    server.on("dismissStockEntryRequest", [](const auto&) { return Reply::ok(QVariantMap{{"ok", true}}); });
    const StockRepository repository = online();

    // The returned value is the "pending" flag of the reply. The second argument decides the
    // direction: true is sent as "return".
    EXPECT_TRUE(await(repository.allocate("a1", true, "kin", "p1", 4)));
    QVariantMap sent = server.requests().last().data.toMap();
    EXPECT_TRUE(kMuPattern.match(sent.take("mu").toString()).hasMatch());
    EXPECT_EQ(sent, (QVariantMap{{"tenantId", "t1"}, {"cityId", "kin"}, {"productId", "p1"}, {"agentUid", "a1"},
                                 {"qte", 4}, {"direction", "return"}}));

    // An empty branch means all of them, and the cityId key is then left out instead of being sent
    // empty.
    EXPECT_EQ(await(repository.controler("")).controles, 3);
    EXPECT_EQ(server.requests().last().data.toMap(), (QVariantMap{{"tenantId", "t1"}}));
    await(repository.controler("kin"));
    EXPECT_EQ(server.requests().last().data.toMap(), (QVariantMap{{"tenantId", "t1"}, {"cityId", "kin"}}));

    await(repository.dismissMyEntry("e1"));
    EXPECT_EQ(server.requests().last().data.toMap(), (QVariantMap{{"tenantId", "t1"}, {"pendingId", "e1"}}));

    // An applied key means the work was done by an earlier attempt, so it ends as a success with
    // nothing pending. The next reply carries ": m1" after the code and has to be recognised all
    // the same.
    server.on("stockAllocate", [](const auto&) { return Reply::error("ALREADY_EXISTS", "DEJA_APPLIQUE", 409); });
    EXPECT_FALSE(await(repository.allocate("a1", false, "kin", "p1", 4)));
    server.on("stockReviewEntry", [](const auto&) { return Reply::error("ALREADY_EXISTS", "DEJA_APPLIQUE: m1", 409); });
    EXPECT_EQ(await(repository.reviewEntry("e1", true, "")), StockMoveResult{});

    // Any other refusal still throws: the special treatment is for an applied key, not for server
    // errors in general.
    server.on("stockDeleteMove",
              [](const auto&) { return Reply::error("PERMISSION_DENIED", "Réservé aux administrateurs.", 403); });
    try {
        await(repository.deleteMove("m1", "Erreur"));
        FAIL() << "refused";
    } catch (const StockException& e) {
        EXPECT_EQ(e.message(), "Réservé aux administrateurs.");
    }
}

TEST_F(StockRequestsTest, AnAppliedKeyCountsAsARecordedMoveAndIsNotQueued)
{
    server.on("stockRegisterMoves", [](const auto&) { return Reply::error("ALREADY_EXISTS", "DEJA_APPLIQUE", 409); });
    // The queue is given so that the last check means something: a move already recorded must not
    // be stored for another sending.
    const StockRepository repository = online(stockRecordingQueue(queued, true));
    EXPECT_EQ(await(repository.registerMoves("kin", "", lines(), "", "entree")), StockMoveResult{});
    EXPECT_TRUE(queued->isEmpty());
}

TEST_F(StockRequestsTest, TheSignedInUsersRightsAreCheckedBeforeAnyRequest)
{
    // These calls would all succeed on the server, so a refusal seen below can come only from the
    // repository's own check.
    for (const char* name : {"stockRegisterMoves", "stockAllocate", "stockConfirmHandover", "stockDeleteMove",
                             "stockReviewEntry", "stockAudit"})
        server.on(name, [](const auto&) { return Reply::ok(QVariantMap{}); });
    const QString manage = "Accès refusé : il faut le droit « Gérer le stock ».";
    const QString everywhere = "Accès refusé : il faut le droit de gérer le stock de toutes les succursales.";
    const QString admin = "Accès refusé : réservé à l'administrateur.";

    models::AppUser seller;
    seller.tenantId = "t1";
    models::AppUser manager = seller;
    manager.canManageStock = true;
    models::AppUser allBranches = seller;
    allBranches.canManageStockAll = true;
    models::AppUser administrator = seller;
    administrator.role = "tenant_admin";

    using Call = std::function<void(const StockRepository&)>;
    struct Action {
        const char* name;
        Call call;
    };
    // The order matters: refusals are matched to actions by position. A new action needs an entry
    // at the same place in each of the cases below.
    const QList<Action> actions = {
        {"move", [&](const StockRepository& r) { await(r.registerMoves("kin", "", lines(), "", "entree")); }},
        {"allocate", [](const StockRepository& r) { await(r.allocate("a1", false, "kin", "p1", 1)); }},
        {"cancel hand-over", [](const StockRepository& r) { await(r.confirmHandover("h1", "cancel")); }},
        {"accept hand-over", [](const StockRepository& r) { await(r.confirmHandover("h1", "accept")); }},
        {"delete move", [](const StockRepository& r) { await(r.deleteMove("m1", "Erreur")); }},
        {"review", [](const StockRepository& r) { await(r.reviewEntry("e1", true, "")); }},
        {"audit", [](const StockRepository& r) { await(r.controler("")); }},
        {"settings", [](const StockRepository& r) { await(r.saveSettings(models::StockSettings{})); }},
    };
    struct Case {
        const char* who;
        std::optional<models::AppUser> user;
        QStringList refusals; // one per action, empty when allowed
    };
    // Without a user nothing is checked and the decision is left to the server. A seller may
    // accept a hand-over but not cancel one, so the right depends on the answer given. Deleting a
    // move takes the right over all branches, while review, audit and settings are kept for
    // administrators.
    const QList<Case> cases = {
        {"nobody named", std::nullopt, {"", "", "", "", "", "", "", ""}},
        {"seller", seller, {manage, manage, manage, "", everywhere, admin, admin, admin}},
        {"manager", manager, {"", "", "", "", everywhere, admin, admin, admin}},
        {"all branches", allBranches, {"", "", "", "", "", admin, admin, admin}},
        {"administrator", administrator, {"", "", "", "", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        // A new repository per case keeps the user of one case from carrying over into the next.
        StockRepository repository = online();
        repository.setUser(c.user);
        for (qsizetype i = 0; i < actions.size(); ++i) {
            const qsizetype before = server.requests().size();
            // It stays empty when the call succeeds, which matches the empty entries of the table.
            // The request count is taken first so that a refused call can be shown to have sent
            // nothing.
            QString refusal;
            try {
                actions[i].call(repository);
            } catch (const StockException& e) {
                refusal = e.message();
            }
            EXPECT_EQ(refusal, c.refusals[i]) << c.who << " / " << actions[i].name;
            // A refusal here reaches no server.
            if (!c.refusals[i].isEmpty()) {
                EXPECT_EQ(server.requests().size(), before) << c.who << " / " << actions[i].name;
            }
        }
    }
}

TEST_F(StockRequestsTest, AQueuedMoveOutlivesARestartAndIsSentOnce)
{
    server.on("stockRegisterMoves", [](const auto&) { return Reply::ok(QVariantMap{}); });
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zerya.sqlite"));
    // Declared outside the block below, so the noted request survives the first session and can be
    // compared with what the second one sends.
    QVariantMap request;
    {
        // No network anywhere: the move waits in the outbox.
        settings::AppSettings down;
        // The replay must fail as well as the direct call, so the installed application also gets
        // the dead address.
        down.functionsHost = deadHost;
        cloud::installCloudApp(cloud.services(), down);
        auto database = db::AppDatabase::open(path);
        await(database->ready());
        sync::SyncCoordinator coordinator(database, cloud.documents());
        coordinator.configureOutbox("t1", std::make_shared<data::FirestoreChatRepository>("t1", "Awa"));
        coordinator.start("t1", "u1");
        const data::MiseEnFileArgent toOutbox = [&coordinator, &request](QString kind, QVariantMap r) {
            request = r;
            return coordinator.enqueueArgent(std::move(kind), std::move(r));
        };
        await(offline(toOutbox).registerMoves("kin", "F-1", lines(), "Arrivage", "entree"));
        // Running the pending events gives the outbox a chance to try and fail before it stops, so
        // the move must survive a failed attempt too.
        test::drainEvents();
        coordinator.stop();
    }
    ASSERT_FALSE(request.isEmpty());
    EXPECT_EQ(server.callCount("stockRegisterMoves"), 0);

    // The application starts again with the network back.
    settings::AppSettings up;
    up.functionsHost = server.url();
    cloud::installCloudApp(cloud.services(), up);
    // The same file is opened again after the first database and coordinator have been destroyed.
    // Nothing is registered in this session, so what the server receives can only come from the
    // file.
    auto database = db::AppDatabase::open(path);
    await(database->ready());
    sync::SyncCoordinator coordinator(database, cloud.documents());
    coordinator.configureOutbox("t1", std::make_shared<data::FirestoreChatRepository>("t1", "Awa"));
    coordinator.start("t1", "u1");
    ASSERT_TRUE(test::waitUntil([&] { return server.callCount("stockRegisterMoves") == 1; }));
    EXPECT_EQ(server.requests().last().data.toMap(), request);
    // Once answered the row is struck: from then on no pass can send it again.
    ASSERT_TRUE(test::waitUntil([&] { return test::queuedRequests(*database).isEmpty(); }));
    test::drainEvents();
    EXPECT_EQ(server.callCount("stockRegisterMoves"), 1);
    coordinator.stop();
}
