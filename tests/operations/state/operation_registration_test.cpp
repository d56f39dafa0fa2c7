/*
 * Tests how OperationRepository sends sales and payments to the functions server, and what it does
 * when the answer is a refusal, is late or never comes. A request that fails on the network goes
 * to a queue, either a recording stub or the real outbox of a SyncCoordinator on a temporary
 * database. The restart tests close that database, open it again and let a second coordinator send
 * what remains. Through all of this the iu must stay the same, because the fake host uses it to
 * recognise a sale it has already recorded.
 */
#include "operations/data/operation_repository.h"

#include "base/clock.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "store/app_database.h"
#include "sync/argent_en_file.h"
#include "sync/data/firestore_chat_repository.h"
#include "sync/outbox_drain.h"
#include "sync/outbox_kind.h"
#include "sync/sync_coordinator.h"
#include "tests/common/services/services_fixture.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/fixtures/queued_requests.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>
#include <mutex>

using namespace zerya;
using data::OperationRepository;
using data::RegisterOptions;
using models::OperationKind;
using models::OperationLine;
using network::LinkKind;
using test::await;
using test::FakeFunctionsServer;
using Reply = FakeFunctionsServer::Reply;

namespace {

struct RegQueued {
    QString kind;
    QVariantMap request;
};

// Takes its arguments by value so that the coroutine's frame owns them. The request is noted even
// when accept is false, so a queue that declines still shows what it was offered.
QCoro::Task<bool> regRecordQueued(std::shared_ptr<QList<RegQueued>> into, bool accept, QString kind,
                                  QVariantMap request)
{
    into->append({kind, request});
    co_return accept;
}

// A queue that notes what it is handed and accepts it or not.
data::MiseEnFileArgent regRecordingQueue(const std::shared_ptr<QList<RegQueued>>& into, bool accept)
{
    return [into, accept](QString kind, QVariantMap request) {
        return regRecordQueued(into, accept, std::move(kind), std::move(request));
    };
}

QString regDeadHost()
{
    // The server is destroyed on return, so the address is well formed but nobody answers there:
    // calls to it fail as network errors, not as refusals.
    FakeFunctionsServer gone;
    return gone.url();
}

// The queue written before the call, on a coordinator that stops answering
// once `alive` is false: the program was killed.
struct RegAvantAppel {
    // Not owned. The coordinator may go out of scope before this state does, so alive must be set
    // to false first; the three callbacks test it before they use the pointer.
    sync::SyncCoordinator* coordinator = nullptr;
    bool alive = true;
};

QCoro::Task<std::optional<QString>> regEcrire(std::shared_ptr<RegAvantAppel> state, QString kind, QVariantMap request)
{
    // No id means that no row was written, so the caller has nothing to strike or leave later.
    if (!state->alive)
        co_return std::nullopt;
    const std::optional<QString> id = co_await state->coordinator->tenirArgent(std::move(kind), std::move(request));
    co_return id;
}

QCoro::Task<void> regRayer(std::shared_ptr<RegAvantAppel> state, QString localId)
{
    if (state->alive)
        co_await state->coordinator->rayerArgent(std::move(localId));
}

// The three callbacks share one state, so a single change of alive silences them together, even
// for a call already in flight.
data::FileAvantAppel regAvantAppel(const std::shared_ptr<RegAvantAppel>& state)
{
    data::FileAvantAppel file;
    file.ecrire = [state](QString kind, QVariantMap request) {
        return regEcrire(state, std::move(kind), std::move(request));
    };
    file.rayer = [state](QString localId) { return regRayer(state, std::move(localId)); };
    file.lacher = [state](QString localId) {
        if (state->alive)
            state->coordinator->lacherArgent(localId);
    };
    return file;
}

// The functions host as it must behave: a request whose `iu` it already has
// is the operation it recorded, not a new one. The first call may be held
// until the test lets it answer.
struct RegHost {
    // Guards idByIu, recorded and holdFirst. The handler can block on released while the test goes
    // on, so the two run on different threads.
    std::mutex mutex;
    QMap<QString, QString> idByIu;
    QList<QVariantMap> recorded;
    bool holdFirst = false;
    std::promise<void> release;
    // Initialised from release, so it must stay declared after it. A shared future can be waited
    // on again without being used up.
    std::shared_future<void> released = release.get_future().share();

    // A first request with key A gets "op-1" and is recorded; A again gets "op-1" with nothing
    // added; a new key B gets "op-2". recorded therefore counts distinct sales, not calls.
    Reply handle(const FakeFunctionsServer::Request& request)
    {
        const QVariantMap args = request.data.toMap();
        const QString iu = args.value(QStringLiteral("iu")).toString();
        QString id;
        bool hold = false;
        {
            std::lock_guard lock(mutex);
            id = idByIu.value(iu);
            if (id.isEmpty()) {
                id = QStringLiteral("op-%1").arg(recorded.size() + 1);
                idByIu.insert(iu, id);
                recorded << args;
                // Reads and clears the flag in one step under the lock, so just one call is held
                // and a replay is answered at once.
                hold = std::exchange(holdFirst, false);
            }
        }
        // Waits outside the lock; otherwise operations() and the replay would block with it. The
        // sale is recorded by now, which is how a test sees that the call has arrived while its
        // answer is still held.
        if (hold)
            released.wait();
        return Reply::ok(QVariantMap{{QStringLiteral("id"), id}});
    }
    int operations()
    {
        std::lock_guard lock(mutex);
        return int(recorded.size());
    }
};

// Requests compared as the JSON they travel as.
QJsonObject regJson(const QVariant& request)
{
    // In JSON an integer 10 and a double 10.0 are the same number, so a request that went through
    // storage can be compared with the one first built.
    return QJsonObject::fromVariantMap(request.toMap());
}

// Eight base 36 characters for the time, then six drawn from letters and digits without I, O, 0
// and 1.
const QRegularExpression kIuPattern(QStringLiteral("^[0-9A-Z]{8}[A-HJ-NP-Z2-9]{6}$"));
// The first ten digits are compared with the clock's seconds below; the last three leave room for
// different numbers within one second.
const QRegularExpression kInvoicePattern(QStringLiteral("^F[0-9]{13}$"));

class OperationRegistrationTest : public ::testing::Test {
protected:
    // The host must be set before any repository calls the cloud, and the outbox kinds registered
    // before a coordinator has rows to send.
    void SetUp() override
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        useHost(server.url());
        network.start();
        // As the operations module declares them at start-up.
        sync::registerOutboxKinds(OperationRepository::outboxKinds());
    }
    void TearDown() override { cloud::resetCloudApp(); }

    // The process's cloud connection calls `host` (the outbox drain's calls
    // go there too).
    void useHost(const QString& host)
    {
        settings::AppSettings settings;
        settings.functionsHost = host;
        cloud::installCloudApp(cloud.services(), settings);
    }

    // With the default argument the repository has no queue at all, which is a different case from
    // a queue that declines.
    OperationRepository repository(data::MiseEnFileArgent file = {}) const
    {
        return OperationRepository(QStringLiteral("t1"), cloud.documents(), data::CallableClient(), std::move(file));
    }

    static models::ClientDetails client()
    {
        models::ClientDetails c;
        c.entreprise = QStringLiteral("Boulangerie Awa");
        c.telWhatsapp = QStringLiteral("+243810000001");
        return c;
    }
    static QList<OperationLine> lines()
    {
        OperationLine bread;
        bread.productId = QStringLiteral("p1");
        bread.name = QStringLiteral("Pain");
        // 2.5 × 4 gives 10, the same figure as the paid and due amounts in sell() and as the line
        // total expected in the request.
        bread.pv = 2.5;
        bread.qte = 4;
        return {bread};
    }

    QCoro::Task<QString> sell(const OperationRepository& repo, RegisterOptions options = {}) const
    {
        return repo.registerOperation(client(), QStringLiteral("c1"), QStringLiteral("USD"), OperationKind::sale,
                                      lines(), 10, 10, QStringLiteral("auto"), std::move(options));
    }

    void goOffline()
    {
        connectivity->report({LinkKind::None});
        // The report takes effect through events; without this wait the next sale could still see
        // the old state and call the server.
        ASSERT_TRUE(test::waitUntil([this] { return !network.online(); }));
    }
    void goOnline()
    {
        connectivity->report({LinkKind::Wifi});
        ASSERT_TRUE(test::waitUntil([this] { return network.online(); }));
    }

    test::CloudFixture cloud;
    FakeFunctionsServer server;
    QString deadHost = regDeadHost();
    std::shared_ptr<test::FakeConnectivity> connectivity = std::make_shared<test::FakeConnectivity>();
    // Needs connectivity and the cloud's documents, so it stays declared after them and before
    // networkScope, which refers to it.
    services::NetworkService network{connectivity, cloud.documents()};
    test::ScopedNetworkService networkScope{network};
    std::shared_ptr<QList<RegQueued>> queued = std::make_shared<QList<RegQueued>>();
};

} // namespace

TEST_F(OperationRegistrationTest, KeysAndInvoiceNumbersAreNeverRepeatedWithinASecond)
{
    // This clock moves only when told to, so all one hundred draws fall on the same instant, the
    // hardest case for uniqueness.
    VirtualClock clock;
    ScopedClock scoped(clock);
    const qint64 now = clock.now().toSecsSinceEpoch();
    QSet<QString> ius;
    QSet<QString> numbers;
    for (int i = 0; i < 100; ++i) {
        const QString iu = OperationRepository::newIu();
        EXPECT_TRUE(kIuPattern.match(iu).hasMatch()) << iu.toStdString();
        // The prefix is the clock's milliseconds in base 36. With the clock still, it is equal in
        // all the keys, so only the last six characters can tell them apart.
        EXPECT_EQ(iu.left(8), QString::number(clock.now().toMSecsSinceEpoch(), 36).toUpper());
        ius.insert(iu);
        const QString number = OperationRepository::newInvoiceNumber();
        EXPECT_TRUE(kInvoicePattern.match(number).hasMatch()) << number.toStdString();
        // Checked as "at least" and not "equal", so a number may run ahead of the clock to stay
        // unique but never behind it.
        EXPECT_GE(number.mid(1, 10).toLongLong(), now);
        numbers.insert(number);
    }
    EXPECT_EQ(ius.size(), 100);
    EXPECT_EQ(numbers.size(), 100) << "the clock did not move: every number must still differ";

    // Two sales queued in the same second carry different numbers.
    goOffline();
    // Offline, both requests land in the recording queue, where their keys and numbers can be
    // compared without a server.
    const OperationRepository repo = repository(regRecordingQueue(queued, true));
    await(sell(repo));
    await(sell(repo));
    ASSERT_EQ(queued->size(), 2);
    EXPECT_NE(queued->at(0).request.value("invoiceNumber"), queued->at(1).request.value("invoiceNumber"));
    EXPECT_NE(queued->at(0).request.value("iu"), queued->at(1).request.value("iu"));
}

TEST_F(OperationRegistrationTest, TheWholeRequestIsSentAndTheNewIdReturned)
{
    auto host = std::make_shared<RegHost>();
    server.on("registerOperation", [host](const auto& r) { return host->handle(r); });
    const OperationRepository repo = repository(regRecordingQueue(queued, true));

    EXPECT_EQ(await(sell(repo)), "op-1");
    // take() removes each field as it is checked, so what is left can be compared whole further
    // down.
    QVariantMap sent = server.requests().last().data.toMap();
    EXPECT_TRUE(kIuPattern.match(sent.take("iu").toString()).hasMatch());
    EXPECT_TRUE(kInvoicePattern.match(sent.take("invoiceNumber").toString()).hasMatch());
    // Checked first because take() on a missing key also gives a null value: the field must be
    // present and null, not absent.
    ASSERT_TRUE(sent.contains("dueDate"));
    EXPECT_TRUE(sent.take("dueDate").isNull());
    const QVariantMap sentClient = sent.take("client").toMap();
    EXPECT_EQ(sentClient.value("entreprise"), "Boulangerie Awa");
    EXPECT_EQ(sentClient.value("telWhatsapp"), "+243810000001");
    const QVariantList sentLines = sent.take("lines").toList();
    ASSERT_EQ(sentLines.size(), 1);
    EXPECT_EQ(sentLines[0].toMap().value("total"), 10);
    EXPECT_EQ(sentLines[0].toMap().value("name"), "Pain");
    // An exact comparison of the rest, mostly defaults: a field added to the request or a changed
    // default fails here and must be entered in this list.
    EXPECT_EQ(sent, (QVariantMap{{"tenantId", "t1"},
                                 {"kind", "sale"},
                                 {"conversationId", "c1"},
                                 {"devise", "USD"},
                                 {"paid", 10},
                                 {"due", 10},
                                 {"note", ""},
                                 {"invoiceUrl", ""},
                                 {"payments", QVariantList{}},
                                 {"paymentMode", 1},
                                 {"paymentModeLabel", "Cash"},
                                 {"remiseType", "aucune"},
                                 {"remiseValeur", 0},
                                 {"receiptChannel", "auto"},
                                 {"delivered", true},
                                 {"creerFiche", false},
                                 {"withInvoice", true}}));

    // What the caller drew and chose travels as given.
    RegisterOptions options;
    options.iu = QStringLiteral("KEY1ABCDEFGHJK");
    // Ten digits, where newInvoiceNumber() gives thirteen: a number supplied by the caller is sent
    // without being reshaped.
    options.invoiceNumber = QStringLiteral("F1767603600");
    options.dueDate = QDateTime(QDate(2026, 2, 1), QTime(0, 0), Qt::UTC);
    options.note = QStringLiteral("Livrer lundi");
    options.payments = {{5, QStringLiteral("USD")}, {2000, QStringLiteral("CDF")}};
    options.paymentMode = models::PaymentMode{3, QStringLiteral("M-Pesa"), std::nullopt};
    options.remiseType = models::RemiseType::pourcentage;
    options.remiseValeur = 10;
    options.attenteMs = 8000;
    options.avecFacture = false;
    options.creerFiche = true;
    options.delivered = false;
    // The host has one sale recorded and this key is new to it, hence "op-2".
    EXPECT_EQ(await(sell(repo, options)), "op-2");
    sent = server.requests().last().data.toMap();
    EXPECT_EQ(sent.value("iu"), "KEY1ABCDEFGHJK");
    EXPECT_EQ(sent.value("invoiceNumber"), "F1767603600");
    // The date travels as milliseconds since the epoch, not as text.
    EXPECT_EQ(sent.value("dueDate"), options.dueDate->toMSecsSinceEpoch());
    EXPECT_EQ(sent.value("note"), "Livrer lundi");
    EXPECT_EQ(sent.value("payments"), (QVariantList{QVariantMap{{"amount", 5}, {"devise", "USD"}},
                                                    QVariantMap{{"amount", 2000}, {"devise", "CDF"}}}));
    EXPECT_EQ(sent.value("paymentMode"), 3);
    EXPECT_EQ(sent.value("paymentModeLabel"), "M-Pesa");
    EXPECT_EQ(sent.value("remiseType"), "pourcentage");
    EXPECT_EQ(sent.value("withInvoice"), false);
    EXPECT_EQ(sent.value("creerFiche"), true);
    EXPECT_EQ(sent.value("delivered"), false);
    EXPECT_TRUE(queued->isEmpty());
}

// A refusal must reach the caller with the server's message and leave the queue empty, because
// sending it again would not help. A network failure must return an empty id and leave one request
// in the queue.
TEST_F(OperationRegistrationTest, OnlyNetworkFailuresAreQueuedWithTheSameRequest)
{
    struct Case {
        const char* what;
        QString host;
        // Empty when the host is unreachable, since no reply can be given there.
        std::optional<Reply> reply;
        bool queues;
        QString message;
    };
    const QList<Case> cases{
        {"refused", server.url(), Reply::error("FAILED_PRECONDITION", "Stock insuffisant pour Pain.", 400), false,
         "Stock insuffisant pour Pain."},
        {"forbidden", server.url(), Reply::error("PERMISSION_DENIED", "Vente non autorisée.", 403), false,
         "Vente non autorisée."},
        {"unavailable", server.url(), Reply::error("UNAVAILABLE", "Service indisponible.", 503), true, ""},
        {"unreachable", deadHost, std::nullopt, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        queued->clear();
        // Earlier requests are dropped so that last() can only be this case's; the reply is set
        // again afterwards.
        server.clear();
        useHost(c.host);
        // The fallback only fills the variable for the unreachable case, whose call goes to
        // deadHost and never to this server.
        const Reply reply = c.reply.value_or(Reply::ok({}));
        server.on("registerOperation", [reply](const auto&) { return reply; });
        const OperationRepository repo = repository(regRecordingQueue(queued, true));
        // Each way out checks c.queues, so a case that returns where it should throw fails, and so
        // does the reverse.
        try {
            EXPECT_EQ(await(sell(repo)), "");
            EXPECT_TRUE(c.queues);
        } catch (const data::CallableException& e) {
            EXPECT_FALSE(c.queues);
            EXPECT_EQ(e.message(), c.message);
        }
        ASSERT_EQ(queued->size(), c.queues ? 1 : 0);
        // The unreachable case leaves no request on the server, so last() would have nothing to
        // return; there only the queue's size is checked.
        if (c.queues && c.reply) {
            EXPECT_EQ(queued->at(0).kind, "register_operation");
            EXPECT_EQ(regJson(queued->at(0).request), regJson(server.requests().last().data))
                << "the queue holds the request sent, key and number included";
        }
    }
}

TEST_F(OperationRegistrationTest, OfflineTheServerIsNotCalledAndAMissingQueueIsSaid)
{
    // A reply that would succeed: if the sale called the server all the same, it would return
    // "op-1" instead of an empty id.
    server.on("registerOperation", [](const auto&) { return Reply::ok(QVariantMap{{"id", "op-1"}}); });
    goOffline();
    EXPECT_EQ(await(sell(repository(regRecordingQueue(queued, true)))), "");
    EXPECT_EQ(server.requests().size(), 0);
    ASSERT_EQ(queued->size(), 1);
    EXPECT_EQ(queued->at(0).kind, "register_operation");
    EXPECT_EQ(queued->at(0).request.value("lines").toList().size(), 1);
    EXPECT_TRUE(kIuPattern.match(queued->at(0).request.value("iu").toString()).hasMatch());

    // A queue that declines and no queue at all must give the same message, because for the seller
    // the result is the same: the sale is stored nowhere.
    for (const data::MiseEnFileArgent& file : {regRecordingQueue(queued, false), data::MiseEnFileArgent()}) {
        try {
            await(sell(repository(file)));
            FAIL() << "not queued";
        } catch (const UserFacingError& e) {
            EXPECT_EQ(e.message(), "Vente non enregistrée : ni réseau, ni file locale disponible.");
        }
    }

    // Believed online but unreachable, without a queue: the call's own error.
    goOnline();
    useHost(deadHost);
    try {
        await(sell(repository()));
        FAIL() << "not queued";
    } catch (const data::CallableException& e) {
        EXPECT_EQ(e.message(), "Réseau indisponible. Vérifiez votre connexion.");
    }
}

// Plays a call that reaches the server but is answered after the seller's wait has run out. The
// sale is then in both places, and only the shared iu keeps the replay from being recorded as a
// second one.
TEST_F(OperationRegistrationTest, ATimedOutSaleReplayedFromTheQueueIsRecordedOnce)
{
    VirtualClock clock(QDateTime::currentDateTimeUtc());
    ScopedClock scoped(clock);
    auto host = std::make_shared<RegHost>();
    host->holdFirst = true;
    server.on("registerOperation", [host](const auto& r) { return host->handle(r); });
    // Frees the held handler on every way out, including a failed ASSERT; otherwise its thread
    // would wait for ever and the server could not finish.
    struct Release {
        std::shared_ptr<RegHost> host;
        ~Release()
        {
            try {
                // A promise can be set only once. When the test has already released the host this
                // throws future_error, which is caught because an exception must not leave a
                // destructor.
                host->release.set_value();
            } catch (const std::future_error&) {
            }
        }
    } releaseAtEnd{host};

    // Declared before the database, so the folder is removed only after this function's hold on
    // the file in it has gone.
    QTemporaryDir dir;
    auto database = db::AppDatabase::open(dir.filePath(QStringLiteral("zerya.sqlite")));
    await(database->ready());
    sync::SyncCoordinator coordinator(database, cloud.documents());
    // The outbox is configured before the start, so that its first pass already knows the tenant
    // and the repository.
    coordinator.configureOutbox("t1", std::make_shared<data::FirestoreChatRepository>("t1", "Awa"));
    coordinator.start("t1", "u1");
    const data::MiseEnFileArgent toOutbox = [&coordinator](QString kind, QVariantMap request) {
        return coordinator.enqueueArgent(std::move(kind), std::move(request));
    };

    RegisterOptions options;
    options.attenteMs = 6000;
    const OperationRepository repo = repository(toOutbox);
    QCoro::Task<QString> sale = sell(repo, options);
    // The clock may move only once the server has recorded the sale; earlier, the wait could run
    // out before the call was in flight.
    ASSERT_TRUE(test::waitUntil([&] { return host->operations() == 1; }));
    // Reaches the 6000 ms of attenteMs without any real waiting, so the sale gives up on the
    // answer and queues its request.
    clock.advance(6000);
    EXPECT_EQ(await(std::move(sale)), "") << "queued after 6 s";

    // The server answers the first attempt late; the replay follows.
    host->release.set_value();
    // Two calls: the held first attempt and the replay from the outbox. Both carry one iu, so the
    // host still counts a single operation.
    ASSERT_TRUE(test::waitUntil([&] { return server.callCount("registerOperation") == 2; }));
    test::drainEvents();
    EXPECT_EQ(host->operations(), 1);
    const QList<FakeFunctionsServer::Request> calls = server.requests();
    EXPECT_EQ(regJson(calls[0].data), regJson(calls[1].data)) << "same key, same invoice number";
    coordinator.stop();
}

TEST_F(OperationRegistrationTest, AnOfflineSaleSurvivesARestartAndIsSentOnce)
{
    auto host = std::make_shared<RegHost>();
    server.on("registerOperation", [host](const auto& r) { return host->handle(r); });
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("zerya.sqlite"));
    // Keeps what the sale handed over, to compare it after the restart with what the second
    // coordinator sends.
    auto handed = std::make_shared<QList<RegQueued>>();

    // Without network, the sale waits in the outbox; the cloud cannot be
    // reached meanwhile.
    goOffline();
    useHost(deadHost);
    {
        // This block is the first run: at its end the coordinator and this hold on the database
        // are gone, and the SQLite file is all that links it to the second run.
        auto database = db::AppDatabase::open(file);
        await(database->ready());
        sync::SyncCoordinator coordinator(database, cloud.documents());
        coordinator.configureOutbox("t1", std::make_shared<data::FirestoreChatRepository>("t1", "Awa"));
        coordinator.start("t1", "u1");
        const data::MiseEnFileArgent toOutbox = [&coordinator, handed](QString kind, QVariantMap request) {
            handed->append({kind, request});
            return coordinator.enqueueArgent(std::move(kind), std::move(request));
        };
        EXPECT_EQ(await(sell(repository(toOutbox))), "");
        test::drainEvents();
        coordinator.stop();
    }
    // Lets what the closed run left pending be handled before the same file is opened again.
    test::drainEvents();
    ASSERT_EQ(handed->size(), 1);
    EXPECT_EQ(server.callCount("registerOperation"), 0);

    // The application starts again with the network back.
    goOnline();
    // The link and the host are restored before the new coordinator starts, so its first pass can
    // already reach the server.
    useHost(server.url());
    auto database = db::AppDatabase::open(file);
    await(database->ready());
    sync::SyncCoordinator coordinator(database, cloud.documents());
    coordinator.configureOutbox("t1", std::make_shared<data::FirestoreChatRepository>("t1", "Awa"));
    coordinator.start("t1", "u1");
    ASSERT_TRUE(test::waitUntil([&] { return server.callCount("registerOperation") == 1; }));
    const QVariantMap sent = server.requests().last().data.toMap();
    EXPECT_EQ(sent.value("iu"), handed->at(0).request.value("iu"));
    EXPECT_EQ(sent.value("invoiceNumber"), handed->at(0).request.value("invoiceNumber"));
    EXPECT_EQ(regJson(sent), regJson(handed->at(0).request));
    // Once answered the row is struck: from then on no pass can send it again.
    ASSERT_TRUE(test::waitUntil([&] { return test::queuedRequests(*database).isEmpty(); }));
    // Gives a second send the chance to show itself before the call count is checked.
    test::drainEvents();
    EXPECT_EQ(server.callCount("registerOperation"), 1);
    EXPECT_EQ(host->operations(), 1);
    coordinator.stop();
}

// Killed while the call is in flight, the sale is already in the device's
// queue with its key: the next start sends it again and the server, which
// recorded the first attempt, answers with the same operation. An answered
// call strikes its row.
TEST_F(OperationRegistrationTest, ASaleKilledInFlightIsSentAgainWithItsKeyAfterARestart)
{
    auto host = std::make_shared<RegHost>();
    host->holdFirst = true;
    server.on("registerOperation", [host](const auto& r) { return host->handle(r); });
    struct Release {
        std::shared_ptr<RegHost> host;
        ~Release()
        {
            try {
                host->release.set_value();
            } catch (const std::future_error&) {
            }
        }
    } releaseAtEnd{host};
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("zerya.sqlite"));

    // Shared with the callbacks, so it outlives the block below and they can still read alive when
    // the late answer arrives.
    auto killed = std::make_shared<RegAvantAppel>();
    // Outlive the killed run: its call is answered only at the end.
    std::optional<OperationRepository> first;
    std::optional<QCoro::Task<QString>> sale;
    {
        auto database = db::AppDatabase::open(file);
        await(database->ready());
        sync::SyncCoordinator coordinator(database, cloud.documents());
        coordinator.configureOutbox("t1", std::make_shared<data::FirestoreChatRepository>("t1", "Awa"));
        coordinator.start("t1", "u1");
        killed->coordinator = &coordinator;
        // The recording queue is the fallback for a lost call. With the write-ahead hooks in use
        // nothing may reach it, which the check for an empty queue confirms later.
        first.emplace(repository(regRecordingQueue(queued, true)));
        first->setFileAvantAppel(regAvantAppel(killed));
        sale.emplace(sell(*first));
        // Once the host has the sale its row must already be on the device, because the hooks
        // write it before the call.
        ASSERT_TRUE(test::waitUntil([&] { return host->operations() == 1; }));

        const QList<models::ArgentEnFile> rows = test::queuedRequests(*database);
        ASSERT_EQ(rows.size(), 1) << "in the queue while the call is in flight";
        // The row is filed under the sale's iu, the same key the server received.
        EXPECT_EQ(rows[0].uniqueKey, host->recorded[0].value("iu").toString());

        // Killed: nothing of this run touches the store any more, and its
        // memory (the hold on the row) is gone; the server recorded the
        // sale, its answer finds no one.
        killed->alive = false;
        coordinator.stop();
        // The hold is lifted through a static function, not by the coordinator's end, so the
        // second run in this same process would otherwise still find the row held.
        sync::OutboxDrain::relacher(rows[0].localId);
    }
    test::drainEvents();
    host->release.set_value();
    // The first attempt now gets its answer, but its strike finds alive false and does nothing, so
    // the row stays in the file for the second run.
    EXPECT_EQ(await(std::move(*sale)), "op-1");

    auto database = db::AppDatabase::open(file);
    await(database->ready());
    sync::SyncCoordinator coordinator(database, cloud.documents());
    coordinator.configureOutbox("t1", std::make_shared<data::FirestoreChatRepository>("t1", "Awa"));
    coordinator.start("t1", "u1");
    ASSERT_TRUE(test::waitUntil([&] { return server.callCount("registerOperation") == 2; }));
    const QList<FakeFunctionsServer::Request> calls = server.requests();
    EXPECT_EQ(regJson(calls[0].data), regJson(calls[1].data)) << "same key, same invoice number";
    ASSERT_TRUE(test::waitUntil([&] { return test::queuedRequests(*database).isEmpty(); })) << "answered: struck";
    EXPECT_EQ(host->operations(), 1);
    EXPECT_TRUE(queued->isEmpty());

    // A sale answered in time leaves nothing in the queue.
    auto live = std::make_shared<RegAvantAppel>();
    // The coordinator of the second run, still working, so this time the strike really reaches the
    // store.
    live->coordinator = &coordinator;
    OperationRepository repo = repository(regRecordingQueue(queued, true));
    repo.setFileAvantAppel(regAvantAppel(live));
    EXPECT_EQ(await(sell(repo)), "op-2");
    // Checked without waiting: the row must already be struck when the sale hands back its id.
    EXPECT_TRUE(test::queuedRequests(*database).isEmpty());
    // The killed attempt, its replay and this sale; a further call would mean that a struck row
    // had been sent again.
    EXPECT_EQ(server.callCount("registerOperation"), 3);
    coordinator.stop();
}

// The outbox sends the sale and the payment through what operations
// declared: the request as queued, to the function of the direct call.
TEST_F(OperationRegistrationTest, QueuedRequestsAreSentAgainUnchangedToTheirFunction)
{
    // Built straight from what the repository declares, so the test does not depend on the
    // registration done in SetUp.
    const sync::OutboxKinds kinds(OperationRepository::outboxKinds());
    EXPECT_EQ(kinds.names(), (QStringList{"register_operation", "register_payment"}));
    server.on("registerOperation", [](const auto&) { return Reply::ok(QVariantMap{{"id", "op-1"}}); });
    server.on("registerPayment", [](const auto&) { return Reply::error("PERMISSION_DENIED", "Facture soldée.", 403); });
    // Not a complete sale or payment on purpose: the replay must pass the map on as it is, without
    // adding, dropping or checking fields.
    const QVariantMap request{{"iu", "IU-1"}, {"payId", "P1"}, {"paid", 12.5}};

    const sync::OutboxKind* sale = kinds.find("register_operation");
    ASSERT_TRUE(sale);
    await(sale->replay(sync::OutboxRequest{request, {}, {}}));
    EXPECT_EQ(server.callCount("registerOperation"), 1);
    EXPECT_EQ(server.requests().last().data.toMap(), request);

    const sync::OutboxKind* payment = kinds.find("register_payment");
    ASSERT_TRUE(payment);
    try {
        await(payment->replay(sync::OutboxRequest{request, {}, {}}));
        // ADD_FAILURE lets the test go on, so the request sent is still compared at the end even
        // if the replay did not throw.
        ADD_FAILURE() << "a refusal fails the replay";
    } catch (const data::CallableException&) {
        // The refusal is judged from the text of the failure, not its type. It must count as final
        // here, since a forbidden payment would be refused at every new attempt.
        EXPECT_TRUE(payment->refusDefinitifPar(sync::OutboxDrain::texteEchec(std::current_exception())));
    }
    EXPECT_EQ(server.requests().last().data.toMap(), request);
}

TEST_F(OperationRegistrationTest, OtherCallsSendTheirArgumentsAndReadTheirReplies)
{
    // The empty reply checks the defaults, while the e-mail one gives viaTemplate as the text
    // "true", which must not be taken for a true boolean.
    server.on("sendOperationReceipt", [](const auto& r) {
        if (r.data.toMap().value("channel") == "email")
            return Reply::ok(QVariantMap{{"channel", "email"}, {"viaTemplate", "true"}, {"withInvoice", true}});
        return Reply::ok(QVariantMap{});
    });
    server.on("attachOperationInvoice", [](const auto&) { return Reply::ok(QVariantMap{{"sent", "whatsapp"}}); });
    server.on("registerPayment", [](const auto&) { return Reply::ok(QVariantMap{{"settled", true}}); });
    server.on("syncOperationToCrm", [](const auto&) { return Reply::ok(QVariantMap{{"crm", false}}); });
    for (const char* name : {"deleteOperation", "markOperationDelivered", "unsyncOperationFromCrm"})
        server.on(name, [](const auto&) { return Reply::ok(QVariantMap{}); });
    OperationRepository repo = repository(regRecordingQueue(queued, true));
    // Set before the deletion below, which is for administrators: the controller's tests expect an
    // agent's to be refused without a call to the server.
    repo.setAdministrateur(true);

    EXPECT_EQ(await(repo.sendReceipt("op-1")), (data::ReceiptDelivery{"whatsapp", false, false}));
    EXPECT_EQ(server.requests().last().data.toMap(),
              (QVariantMap{{"tenantId", "t1"}, {"operationId", "op-1"}, {"channel", "auto"}}));
    EXPECT_EQ(await(repo.sendReceipt("op-1", "email")), (data::ReceiptDelivery{"email", false, true}))
        << "only a true boolean counts";

    // The reply map comes back as it is, and the request carries send as true although the caller
    // did not pass it.
    EXPECT_EQ(await(repo.attachInvoice("op-1", "https://x/f.pdf")), (QVariantMap{{"sent", "whatsapp"}}));
    EXPECT_EQ(server.requests().last().data.toMap(), (QVariantMap{{"tenantId", "t1"},
                                                                  {"operationId", "op-1"},
                                                                  {"invoiceUrl", "https://x/f.pdf"},
                                                                  {"send", true}}));

    EXPECT_TRUE(await(repo.addPayment("CDF", "op-1", models::PaymentMode{2, "Banque", std::nullopt}, 5000)));
    QVariantMap payment = server.requests().last().data.toMap();
    // The key is drawn for each payment, so only its length can be checked; taking it out lets the
    // rest be compared exactly.
    EXPECT_EQ(payment.take("payId").toString().size(), 36);
    EXPECT_EQ(payment, (QVariantMap{{"tenantId", "t1"},
                                    {"operationId", "op-1"},
                                    {"amount", 5000},
                                    {"devise", "CDF"},
                                    {"mode", 2},
                                    {"modeLabel", "Banque"},
                                    {"note", ""}}));
    // A mobile-money payment names the gateway's transaction for the server to verify.
    EXPECT_TRUE(await(repo.addPayment("USD", "op-1", models::PaymentMode{4, "M-Pesa", std::nullopt}, 10, "TX-77")));
    EXPECT_EQ(server.requests().last().data.toMap().value("gatewayTransactionId"), "TX-77");

    // A reply silent on "cash" did not enter the cash book.
    EXPECT_EQ(await(repo.pushToCrm("op-1", true, "Goma", 1)), std::make_pair(false, false));
    await(repo.deleteOperation("op-1"));
    EXPECT_EQ(server.requests().last().function, "deleteOperation");
    await(repo.markDelivered("op-1"));
    await(repo.unsyncFromCrm("op-1"));
    EXPECT_EQ(server.requests().last().data.toMap(), (QVariantMap{{"tenantId", "t1"}, {"operationId", "op-1"}}));
    EXPECT_TRUE(queued->isEmpty());

    // A payment that cannot reach the cloud waits with its key; a refused one does not.
    useHost(deadHost);
    // False because nothing says that the operation is settled: the payment only waits in the
    // queue, with the payId a later attempt will carry.
    EXPECT_FALSE(await(repo.addPayment("USD", "op-1", models::PaymentMode{}, 5)));
    ASSERT_EQ(queued->size(), 1);
    EXPECT_EQ(queued->at(0).kind, "register_payment");
    EXPECT_EQ(queued->at(0).request.value("payId").toString().size(), 36);
    useHost(server.url());
    server.on("registerPayment", [](const auto&) { return Reply::error("FAILED_PRECONDITION", "Facture soldée.", 400); });
    EXPECT_THROW(await(repo.addPayment("USD", "op-1", models::PaymentMode{}, 5)), data::CallableException);
    // Still the one payment queued above: the refused one was thrown to the caller and added
    // nothing.
    EXPECT_EQ(queued->size(), 1);
}
