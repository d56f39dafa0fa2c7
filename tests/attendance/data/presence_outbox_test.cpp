/*
 * Checks how clock-ins wait in the device's outbox while the server can't be reached, and what
 * becomes of them afterwards. The fixture joins an embedded server, a local database, a fake
 * connectivity source and a sync coordinator in one process. A test signs in with as(), cuts the
 * server, starts the device and queues through PresenceRepository; restoring the server lets the
 * coordinator drain the queue. Results are then read on both sides: the remaining rows with
 * queuedClockIns(), the recorded documents with days().
 */
#include "attendance/data/presence_repository.h"

#include "attendance/register.h"
#include "common/models/code_pointage.h"
#include "platform/secrets/secret_store.h"
#include "store/app_database.h"
#include "store/daos/outbox_dao.h"
#include "store/tables/outbox_table.h"
#include "sync/data/firestore_chat_repository.h"
#include "sync/file_argent.h"
#include "sync/sync_coordinator.h"
#include "tests/common/services/services_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/server/server_fixture.h"
#include "tests/support/stream_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zerya;
using data::PresenceRepository;
using network::LinkKind;
using test::await;

namespace {

// Gives the address of a server that no longer exists: the URL is copied into the return value
// before the fake server is destroyed at the end of the scope.
QString poDeadHost()
{
    test::FakeFunctionsServer gone;
    return gone.url();
}

// A device of the workspace over the embedded server, its outbox sent by the
// real drain with the kinds the installed modules declare.
class PresenceOutboxTest : public test::ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        registerAttendance();
        network.start();
        station = cloud.createUser(QStringLiteral("presence"));
        awa = cloud.createUser(QStringLiteral("agent"));
        // w-awa carries the uid of a real account, so a clock-in made under that account can be
        // matched to the worker. w-zoe has no uid and is reached only by the worker id the station
        // passes.
        seed({{"tenants/t1/rhTravailleurs/w-awa", {{"nom", "Awa"}, {"uid", awa.uid}, {"suiviPresence", true}}},
              {"tenants/t1/rhTravailleurs/w-zoe", {{"nom", "Zoé"}, {"suiviPresence", true}}}});
        database = db::AppDatabase::open(dir.filePath(QStringLiteral("zerya.sqlite")));
        await(database->ready());
    }

    void TearDown() override
    {
        // Reset here, the coordinator goes before the server fixture is torn down. Left to the
        // member destructors, it would still be alive during ServerTest::TearDown().
        coordinator.reset();
        ServerTest::TearDown();
    }

    void as(const test::TestUser& user)
    {
        cloud.device.signIn(user);
        installApp();
    }

    // The server out of reach: the network is down and the functions host gone.
    void cutServer()
    {
        useHost(poDeadHost());
        connectivity->report({LinkKind::None});
        // The test goes on only once the service itself reports offline; a clock-in made earlier
        // could still be treated as online. ASSERT_TRUE returns from its function without a value,
        // so these helpers have to be void.
        ASSERT_TRUE(test::waitUntil([this] { return !network.online(); }));
    }
    void restoreServer()
    {
        // The good address goes back before the link comes up: a drain started by the network's
        // return would otherwise call the dead host.
        useHost(server->url());
        connectivity->report({LinkKind::Wifi});
        ASSERT_TRUE(test::waitUntil([this] { return network.online(); }));
    }
    void useHost(const QString& host)
    {
        settings::AppSettings settings;
        settings.functionsHost = host;
        cloud::installCloudApp(cloud.services(), settings);
    }

    // The device's sync for the signed-in user, and the attendance repository over its queue.
    PresenceRepository startDevice(const test::TestUser& user)
    {
        coordinator = std::make_unique<sync::SyncCoordinator>(database, cloud.documents());
        // The outbox gets its tenant and chat repository before start(), so the coordinator never
        // runs with its queue unconfigured.
        coordinator->configureOutbox(QStringLiteral("t1"),
                                     std::make_shared<data::FirestoreChatRepository>(QStringLiteral("t1"), user.uid));
        coordinator->start(QStringLiteral("t1"), user.uid);
        // The repository reaches the queue through a raw pointer while the fixture keeps
        // ownership, so it must not queue anything once the coordinator is reset.
        return PresenceRepository(QStringLiteral("t1"), cloud.documents(), data::CallableClient(),
                                  sync::fileArgentDe(coordinator.get()), secrets, database);
    }

    QList<db::OutboxRow> queuedClockIns()
    {
        // Takes the stream's first value only, a snapshot of the rows. Code that waits for a
        // change has to call this again.
        return test::firstValue(database->outboxDao().watchPointages(QStringLiteral("t1")));
    }

    QList<cloud::local::StoredDoc> days()
    {
        // Queries the embedded backend itself, so the result shows what the server side holds and
        // not what the device believes it sent.
        return cloud.backend->runSync([](cloud::local::LocalBackend& b) {
            cloud::QuerySpec spec;
            spec.collectionPath = QStringLiteral("tenants/t1/rhPresence");
            return b.documents().query(spec);
        });
    }

    test::TestUser station;
    test::TestUser awa;
    // Declared before the database so that it is destroyed after it: the sqlite file lies in this
    // directory.
    QTemporaryDir dir;
    std::shared_ptr<db::AppDatabase> database;
    std::shared_ptr<test::FakeConnectivity> connectivity = std::make_shared<test::FakeConnectivity>();
    // Built from the member above and used by the one below, so these three declarations have to
    // keep their order.
    services::NetworkService network{connectivity, cloud.documents()};
    test::ScopedNetworkService networkScope{network};
    std::shared_ptr<secrets::MemorySecretStore> secrets = std::make_shared<secrets::MemorySecretStore>();
    std::unique_ptr<sync::SyncCoordinator> coordinator;
};

} // namespace

// Refused for good on any of the server's refusals, "already-exists" among
// them: a clock-in has no key whose repeat would mean it was booked.
TEST(PresenceOutboxKinds, AClockInLeavesOnlyOnAReplyAndStaysOnARefusal)
{
    const QList<sync::OutboxKind> kinds = PresenceRepository::outboxKinds();
    QStringList names;
    for (const sync::OutboxKind& k : kinds)
        names << k.kind;
    EXPECT_EQ(names, (QStringList{"pointer_presence", "presence_manuelle"}));

    // Each text is matched on the status it contains, whether bare, in brackets after a message,
    // or in capitals. The last four are no refusal, so an entry that meets them is not given up:
    // too many wrong codes, for example, is a state that can pass.
    const struct {
        const char* failure;
        bool refusal;
    } cases[] = {
        {"Code invalide ou expiré. (invalid-argument)", true},
        {"permission-denied", true},
        {"UNAUTHENTICATED", true},
        {"Ce pointage est daté de plus de deux minutes (failed-precondition)", true},
        {"not-found", true},
        {"already-exists", true},
        {"deja_applique : P1", false},
        {"Trop de codes erronés (resource-exhausted)", false},
        {"deadline exceeded", false},
        {"internal", false},
    };
    for (const sync::OutboxKind& kind : kinds) {
        for (const auto& c : cases) {
            const QString failure = QString::fromUtf8(c.failure);
            EXPECT_EQ(kind.refusDefinitifPar(failure), c.refusal) << kind.kind.toStdString() << " " << c.failure;
            // No failure text counts as proof that the clock-in was booked, not even
            // "deja_applique" or "already-exists".
            EXPECT_FALSE(kind.dejaAppliquePar(failure)) << kind.kind.toStdString() << " " << c.failure;
        }
    }
}

// Queued while the server is out of reach, a clock-in is recorded once it is
// back and leaves the queue; a wrong code stays, refused, with its reason.
TEST_F(PresenceOutboxTest, AQueuedClockInIsRecordedOnceAndAWrongCodeStaysRefused)
{
    as(station);
    // The secret is fetched as the station while the server still answers; the test needs it to
    // compute codes on its own.
    const QString secret = call(QStringLiteral("presenceSecret")).value(QStringLiteral("secret")).toString();
    ASSERT_FALSE(secret.isEmpty());
    as(awa);
    cutServer();
    const PresenceRepository repository = startDevice(awa);

    const QDateTime moment = zerya::now();
    const QString right = models::codePointage(secret, moment);
    // The wrong code must differ from the codes of the moment and of 30 seconds either side, so
    // that tolerance for a neighbouring code can't accept it. If "000000" is one of the three,
    // "000001" is tried next. Three codes can rule out at most three candidates, so the loop ends
    // by "000003".
    QString wrong = QStringLiteral("000000");
    for (int n = 1; models::codePointage(secret, moment.addSecs(-30)) == wrong ||
                    models::codePointage(secret, moment) == wrong ||
                    models::codePointage(secret, moment.addSecs(30)) == wrong;
         ++n)
        wrong = QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'));
    const QString code = QStringLiteral("code");
    EXPECT_TRUE(await(repository.pointer(right, std::nullopt, moment, QStringLiteral("arrivee"), code)).enFile);
    EXPECT_TRUE(await(repository.pointer(wrong, std::nullopt, moment, QStringLiteral("sortie"), code)).enFile);
    const QList<db::OutboxRow> waiting = queuedClockIns();
    ASSERT_EQ(waiting.size(), 2);
    for (const db::OutboxRow& row : waiting) {
        EXPECT_NE(row.status, db::outbox_status::failed);
        EXPECT_EQ(row.attempts, 0) << "an unreachable server counts no failure";
    }
    EXPECT_TRUE(days().isEmpty());

    restoreServer();
    // Both conditions are needed: one row left means the right code was sent and removed, and the
    // failed status means the wrong one has had its answer.
    ASSERT_TRUE(test::waitUntil([&] {
        const QList<db::OutboxRow> rows = queuedClockIns();
        return rows.size() == 1 && rows.first().status == db::outbox_status::failed;
    }));
    const QList<cloud::local::StoredDoc> recorded = days();
    ASSERT_EQ(recorded.size(), 1);
    EXPECT_EQ(recorded.first().data.value(QStringLiteral("travailleurId")).toString(), "w-awa");
    // The day keeps the moment of the clock-in, to the millisecond, and not the later time at
    // which the queue was sent.
    EXPECT_EQ(recorded.first().data.value(QStringLiteral("arriveeAtMs")).toLongLong(), moment.toMSecsSinceEpoch());
    // The refused exit left no trace in the day document.
    EXPECT_FALSE(recorded.first().data.contains(QStringLiteral("sortieMin")));

    const db::OutboxRow refused = queuedClockIns().first();
    EXPECT_TRUE(refused.payloadJson.contains(wrong));
    EXPECT_EQ(refused.lastError.value_or(QString()),
              QStringLiteral("Code invalide ou expiré. Regardez le code affiché sur le poste. (invalid-argument)"));
    const QList<data::PointageEnAttente> shown = test::firstValue(repository.watchPointagesEnAttente());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first().sens, "sortie");
    EXPECT_EQ(shown.first().erreur, refused.lastError.value_or(QString())) << "the worker sees the reason";
}

// The station's clock-in by hand that could not reach the server waits in the
// queue and is recorded for its worker once the server answers.
TEST_F(PresenceOutboxTest, AClockInByHandThatMetNoServerIsRecordedWhenItIsBack)
{
    as(station);
    cutServer();
    const PresenceRepository repository = startDevice(station);
    EXPECT_TRUE(await(repository.pointerAlaMain(QStringLiteral("arrivee"), QStringLiteral("w-zoe"))).enFile);
    const QList<db::OutboxRow> waiting = queuedClockIns();
    ASSERT_EQ(waiting.size(), 1);
    EXPECT_EQ(waiting.first().kind, "presence_manuelle");

    restoreServer();
    // An empty queue is enough to wait for, since a row leaves only once the server has replied;
    // the day can be read straight after.
    ASSERT_TRUE(test::waitUntil([&] { return queuedClockIns().isEmpty(); }));
    const QList<cloud::local::StoredDoc> recorded = days();
    ASSERT_EQ(recorded.size(), 1);
    EXPECT_EQ(recorded.first().data.value(QStringLiteral("travailleurId")).toString(), "w-zoe");
    EXPECT_TRUE(recorded.first().data.contains(QStringLiteral("arriveeMin")));
}
