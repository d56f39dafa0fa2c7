#include "attendance/data/presence_repository.h"

#include "attendance/data/presence_secrets.h"

#include "base/clock.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/common/services/services_fixture.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "common/models/code_pointage.h"
#include "store/tables/outbox_table.h"
#include "tests/support/stream_support.h"

#include "store/app_database.h"
#include "sync/data/firestore_chat_repository.h"
#include "sync/sync_coordinator.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QJsonObject>

#include "tests/support/local_zone.h"

#include <gtest/gtest.h>

#include <future>

using namespace zerya;
using data::PresenceRepository;
using data::ResultatPointage;
using network::LinkKind;
using test::await;
using test::FakeFunctionsServer;
using Reply = FakeFunctionsServer::Reply;

namespace {

struct PcQueued {
    QString kind;
    QVariantMap request;
};

QCoro::Task<bool> pcRecord(std::shared_ptr<QList<PcQueued>> into, bool accept, QString kind, QVariantMap request)
{
    into->append({kind, request});
    co_return accept;
}

data::MiseEnFileArgent pcQueue(const std::shared_ptr<QList<PcQueued>>& into, bool accept = true)
{
    return [into, accept](QString kind, QVariantMap request) {
        return pcRecord(into, accept, std::move(kind), std::move(request));
    };
}

QString pcDeadHost()
{
    FakeFunctionsServer gone;
    return gone.url();
}

const QString kPcNonEnregistre =
    "Le pointage n'a pas pu être enregistré sur cet appareil. Prévenez un responsable : il peut le poser à la main.";
const QString kPcJamaisRelie =
    "Le poste n'a jamais été relié : branchez-le une fois à internet, puis il fonctionnera seul.";

class PresenceCallsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        useHost(server.url());
        network.start();
    }
    void TearDown() override { cloud::resetCloudApp(); }

    void useHost(const QString& host)
    {
        settings::AppSettings settings;
        settings.functionsHost = host;
        cloud::installCloudApp(cloud.services(), settings);
    }
    void goOffline()
    {
        connectivity->report({LinkKind::None});
        ASSERT_TRUE(test::waitUntil([this] { return !network.online(); }));
    }

    PresenceRepository repo(data::MiseEnFileArgent file = {}) const
    {
        return PresenceRepository(QStringLiteral("t1"), cloud.documents(), data::CallableClient(), std::move(file),
                                  secrets);
    }

    QVariantMap lastSent() const { return server.requests().last().data.toMap(); }

    test::CloudFixture cloud;
    FakeFunctionsServer server;
    std::shared_ptr<test::FakeConnectivity> connectivity = std::make_shared<test::FakeConnectivity>();
    services::NetworkService network{connectivity, cloud.documents()};
    test::ScopedNetworkService networkScope{network};
    std::shared_ptr<secrets::MemorySecretStore> secrets = std::make_shared<secrets::MemorySecretStore>();
    VirtualClock clock{QDateTime(QDate(2026, 3, 2), QTime(8, 5, 0, 250), Qt::UTC)};
    ScopedClock scoped{clock};
};

} // namespace

TEST_F(PresenceCallsTest, AClockInSendsItsKeysAndAQrOneItsStationMinute)
{
    server.on("pointerPresence", [](const auto&) { return Reply::ok(QVariantMap{{"retardMin", 5}}); });
    const QDateTime moment = QDateTime(QDate(2026, 3, 2), QTime(8, 5, 0, 250), Qt::UTC);
    const ResultatPointage typed =
        await(repo().pointer("012345", std::nullopt, moment, "arrivee", "code"));
    EXPECT_FALSE(typed.enFile);
    EXPECT_EQ(typed.resultat, (QVariantMap{{"retardMin", 5}}));
    QVariantMap sent = lastSent();
    EXPECT_EQ(QStringList(sent.keys()), (QStringList{"atMs", "code", "decalageMin", "sens", "source"}));
    EXPECT_EQ(sent.value("code"), "012345");
    EXPECT_EQ(sent.value("atMs").toLongLong(), moment.toMSecsSinceEpoch());
    EXPECT_EQ(sent.value("decalageMin").toInt(), PresenceRepository::decalageMin());
    EXPECT_EQ(sent.value("source"), "code");

    await(repo().pointer("", QString("2026-03-02 09:05"), moment, "sortie", "qr"));
    sent = lastSent();
    EXPECT_EQ(QStringList(sent.keys()), (QStringList{"atMs", "code", "decalageMin", "quand", "sens", "source"}));
    EXPECT_EQ(sent.value("code"), "");
    EXPECT_EQ(sent.value("quand"), "2026-03-02 09:05");
    EXPECT_EQ(sent.value("sens"), "sortie");
}

TEST_F(PresenceCallsTest, ANetworkFailureTheTimeOutOrNoNetworkQueueOnceARefusalNever)
{
    struct Case {
        const char* name;
        enum { Reply, Refusal, DeadHost, TimeOut, Offline } road;
        bool queued;
    };
    const Case cases[] = {
        {"reply", Case::Reply, false},     {"refusal", Case::Refusal, false}, {"network failure", Case::DeadHost, true},
        {"time-out", Case::TimeOut, true}, {"offline", Case::Offline, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clear();
        auto release = std::make_shared<std::promise<void>>();
        std::shared_future<void> released = release->get_future().share();
        struct Release {
            std::shared_ptr<std::promise<void>> p;
            ~Release()
            {
                try {
                    p->set_value();
                } catch (const std::future_error&) {
                }
            }
        } releaseAtEnd{release};
        if (c.road == Case::Refusal)
            server.on("pointerPresence",
                      [](const auto&) { return Reply::error("FAILED_PRECONDITION", "Code expiré.", 400); });
        else if (c.road == Case::TimeOut)
            server.on("pointerPresence", [released](const auto&) {
                released.wait();
                return Reply::ok(QVariantMap{{"late", true}});
            });
        else
            server.on("pointerPresence", [](const auto&) { return Reply::ok(QVariantMap{{"ok", true}}); });
        useHost(c.road == Case::DeadHost ? pcDeadHost() : server.url());
        if (c.road == Case::Offline)
            goOffline();

        auto queue = std::make_shared<QList<PcQueued>>();
        const PresenceRepository r = repo(pcQueue(queue));
        QCoro::Task<ResultatPointage> sent = r.pointer("123456", std::nullopt, zerya::now(), "arrivee", "code");
        if (c.road == Case::TimeOut) {
            ASSERT_TRUE(test::waitUntil([this] { return server.callCount("pointerPresence") == 1; }));
            clock.advance(5999);
            test::drainEvents();
            EXPECT_TRUE(queue->isEmpty()) << "still waiting just before 6 s";
            clock.advance(1);
        }
        if (c.road == Case::Refusal) {
            try {
                await(std::move(sent));
                ADD_FAILURE() << "a refusal must reach the caller";
            } catch (const data::CallableException& e) {
                EXPECT_EQ(e.message(), "Code expiré.");
            }
        } else {
            const ResultatPointage outcome = await(std::move(sent));
            EXPECT_EQ(outcome.enFile, c.queued);
            EXPECT_EQ(outcome.resultat.isEmpty(), c.queued);
        }
        ASSERT_EQ(queue->size(), c.queued ? 1 : 0);
        if (c.queued) {
            EXPECT_EQ(queue->at(0).kind, "pointer_presence");
            EXPECT_EQ(queue->at(0).request.value("code"), "123456");
            EXPECT_TRUE(queue->at(0).request.contains("atMs"));
            EXPECT_EQ(queue->at(0).request.value("enFile"), true) << "the server tells a replay by it";
        }
        EXPECT_EQ(server.callCount("pointerPresence"), c.road == Case::Offline || c.road == Case::DeadHost ? 0 : 1)
            << "no call is tried offline";
        if (c.road == Case::Offline) {
            connectivity->report({LinkKind::Wifi});
            ASSERT_TRUE(test::waitUntil([this] { return network.online(); }));
        }
    }
}

TEST_F(PresenceCallsTest, AQueueThatRefusesGivesTheFrenchMessage)
{
    goOffline();
    auto queue = std::make_shared<QList<PcQueued>>();
    try {
        await(repo(pcQueue(queue, false)).pointer("123456", std::nullopt, zerya::now(), "arrivee", "code"));
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), kPcNonEnregistre);
    }
    EXPECT_EQ(queue->size(), 1);
}

TEST_F(PresenceCallsTest, AHandMadeClockInIsTriedOfflineAndQueuedOnlyOnANetworkFailure)
{
    goOffline();
    server.on("presenceManuelle", [](const auto&) { return Reply::ok(QVariantMap{{"ok", true}}); });
    auto queue = std::make_shared<QList<PcQueued>>();
    const ResultatPointage done = await(repo(pcQueue(queue)).pointerAlaMain("sortie", "w1"));
    EXPECT_FALSE(done.enFile);
    EXPECT_EQ(QStringList(lastSent().keys()), (QStringList{"atMs", "decalageMin", "sens", "travailleurId"}));
    EXPECT_EQ(lastSent().value("atMs").toLongLong(), zerya::now().toMSecsSinceEpoch());

    useHost(pcDeadHost());
    const ResultatPointage queued = await(repo(pcQueue(queue)).pointerAlaMain("arrivee", "w1"));
    EXPECT_TRUE(queued.enFile);
    ASSERT_EQ(queue->size(), 1);
    EXPECT_EQ(queue->at(0).kind, "presence_manuelle");
}

TEST_F(PresenceCallsTest, TheCallsCarryTheirExactKeys)
{
    const QStringList names{"presenceDeplacement", "presenceJournee", "presenceMois", "presenceEffacer",
                            "presenceValiderDeplacement", "presenceValiderHeuresSup", "rhBulletinDePaie",
                            "rhEtatDePaie", "rhAvanceSurSalaire", "presenceRenouvelerSecret"};
    for (const QString& name : names)
        server.on(name, [](const auto&) { return Reply::ok(QVariantMap{{"jour", "2026-03-02"}, {"ouvre", true}}); });
    const PresenceRepository r = repo();
    const qint64 nowMs = zerya::now().toMSecsSinceEpoch();
    const int decalage = PresenceRepository::decalageMin();

    await(r.sortir("Banque"));
    EXPECT_EQ(lastSent(), (QVariantMap{{"motif", "Banque"}, {"atMs", nowMs}, {"decalageMin", decalage}}));
    await(r.rentrer());
    EXPECT_EQ(lastSent(),
              (QVariantMap{{"fin", true}, {"motif", "retour"}, {"atMs", nowMs}, {"decalageMin", decalage}}));
    const data::JourneeEquipe jour = await(r.journee(QDate(2026, 3, 2)));
    EXPECT_EQ(lastSent(), (QVariantMap{{"jour", "2026-03-02"}, {"decalageMin", decalage}}));
    EXPECT_TRUE(jour.ouvre);
    EXPECT_FALSE(jour.ferie);
    EXPECT_EQ(jour.jour, "2026-03-02");
    await(r.journee());
    EXPECT_EQ(lastSent(), (QVariantMap{{"decalageMin", decalage}}));
    await(r.mois(2026, 3, "w1"));
    EXPECT_EQ(lastSent(), (QVariantMap{{"travailleurId", "w1"}, {"annee", 2026}, {"mois", 3}}));
    await(r.effacerPointage("2026-03-02", "tout", "w1"));
    EXPECT_EQ(lastSent(), (QVariantMap{{"jour", "2026-03-02"}, {"travailleurId", "w1"}, {"quoi", "tout"}}));
    await(r.validerDeplacement("d1", "2026-03-02", true, "w1"));
    EXPECT_EQ(lastSent(), (QVariantMap{{"jour", "2026-03-02"},
                                       {"travailleurId", "w1"},
                                       {"deplacementId", "d1"},
                                       {"paye", true}}));
    await(r.validerHeuresSup("2026-03-02", 45, "w1"));
    EXPECT_EQ(lastSent(), (QVariantMap{{"jour", "2026-03-02"}, {"travailleurId", "w1"}, {"minutes", 45}}));
    await(r.bulletin(2026, 2, "w1"));
    EXPECT_EQ(lastSent(), (QVariantMap{{"travailleurId", "w1"}, {"annee", 2026}, {"mois", 2}}));
    await(r.etatDePaie(2026, 2));
    EXPECT_EQ(lastSent(), (QVariantMap{{"annee", 2026}, {"mois", 2}}));
    await(r.avanceSurSalaire("", "USD", "", "w1", 50));
    EXPECT_EQ(lastSent(), (QVariantMap{{"travailleurId", "w1"}, {"montant", 50}, {"devise", "USD"}}));
    await(r.avanceSurSalaire("Goma", "USD", "2026-04", "w1", 50.5));
    EXPECT_EQ(lastSent(), (QVariantMap{{"travailleurId", "w1"},
                                       {"montant", 50.5},
                                       {"devise", "USD"},
                                       {"city", "Goma"},
                                       {"moisPaie", "2026-04"}}));
    await(r.renouvelerSecret());
    EXPECT_EQ(lastSent(), QVariantMap());
}

TEST_F(PresenceCallsTest, TheStationSecretIsKeptAndServesOfflineButNotAfterARefusal)
{
    const QString key = "presence_secret_t1";
    // Never linked, no network: the message.
    useHost(pcDeadHost());
    try {
        await(repo().secretDuPoste());
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), kPcJamaisRelie);
    }

    useHost(server.url());
    server.on("presenceSecret", [](const auto&) { return Reply::ok(QVariantMap{{"secret", "K3y"}, {"graceMin", 7.9}}); });
    data::SecretPoste poste = await(repo().secretDuPoste());
    EXPECT_EQ(poste.secret, "K3y");
    EXPECT_EQ(poste.graceMin, 7);
    const std::optional<QString> stored = await(secrets->read(key));
    ASSERT_TRUE(stored);
    EXPECT_EQ(QJsonDocument::fromJson(stored->toUtf8()).object(), (QJsonObject{{"s", "K3y"}, {"g", 7}}));
    EXPECT_EQ(lastSent(), QVariantMap());

    // Offline the next day, or an empty secret: the stored one.
    useHost(pcDeadHost());
    poste = await(repo().secretDuPoste());
    EXPECT_EQ(poste.secret, "K3y");
    EXPECT_EQ(poste.graceMin, 7);
    useHost(server.url());
    server.on("presenceSecret", [](const auto&) { return Reply::ok(QVariantMap{}); });
    EXPECT_EQ(await(repo().secretDuPoste()).secret, "K3y");

    // A refusal reaches the caller.
    server.on("presenceSecret", [](const auto&) { return Reply::error("PERMISSION_DENIED", "Accès refusé.", 403); });
    try {
        await(repo().secretDuPoste());
        ADD_FAILURE();
    } catch (const data::CallableException& e) {
        EXPECT_EQ(e.message(), "Accès refusé.");
    }
}

TEST(PointageEnAttenteTest, AQueueRowIsListedAtItsStationMinuteOrItsMoment)
{
    const QDateTime at = QDateTime(QDate(2026, 3, 2), QTime(8, 7), Qt::LocalTime);
    const QString atMs = QString::number(at.toMSecsSinceEpoch());
    struct Case {
        const char* name;
        QString json;
        QString status;
        std::optional<QString> lastError;
        std::optional<data::PointageEnAttente> expected;
    };
    const QDateTime qr = *models::instantDuQr("2026-03-02 09:05");
    const Case cases[] = {
        {"qr at the station minute", R"({"quand":"2026-03-02 09:05","atMs":)" + atMs + R"(,"sens":"sortie"})",
         "pending", std::nullopt, data::PointageEnAttente{"", qr, "sortie"}},
        {"typed at the moment", R"({"atMs":)" + atMs + R"(,"sens":"ARRIVEE"})", "in_flight", std::nullopt,
         data::PointageEnAttente{"", at, "arrivee"}},
        {"failed without text", R"({"atMs":)" + atMs + "}", "failed", std::nullopt,
         data::PointageEnAttente{"refusé", at, "arrivee"}},
        {"failed with text", R"({"atMs":)" + atMs + "}", "failed", QString("Code expiré."),
         data::PointageEnAttente{"Code expiré.", at, "arrivee"}},
        {"bad minute, no atMs", R"({"quand":"2026-02-30 09:05"})", "pending", std::nullopt, std::nullopt},
        {"atMs not an integer", R"({"atMs":"12"})", "pending", std::nullopt, std::nullopt},
        {"not json", "{", "pending", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db::OutboxRow row;
        row.payloadJson = c.json;
        row.status = c.status;
        row.lastError = c.lastError;
        EXPECT_EQ(PresenceRepository::pointageEnAttente(row), c.expected);
    }
}

TEST_F(PresenceCallsTest, WithoutAWorkspaceTheWaitingListIsEmpty)
{
    const PresenceRepository none(QString(), cloud.documents());
    EXPECT_TRUE(test::firstValue(none.watchPointagesEnAttente()).isEmpty());
}

TEST_F(PresenceCallsTest, MyRecordAndMyDayComeFromTheWorkspace)
{
    await(cloud.documents()->doc("tenants/t1/rhTravailleurs/w7").set({{"uid", "u7"}, {"nom", "Awa"}}));
    const std::optional<models::Travailleur> mine = await(repo().maFiche("u7"));
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->id, "w7");
    EXPECT_FALSE(await(repo().maFiche("u8")));
    EXPECT_FALSE(await(repo().maFiche("")));

    // Today is the clock's local day.
    const QString key = zerya::now().toLocalTime().date().toString("yyyy-MM-dd") + "_w7";
    await(cloud.documents()->doc("tenants/t1/rhPresence/" + key).set({{"arriveeMin", 485}}));
    const std::optional<QVariantMap> day = test::firstValue(repo().watchMaJournee("w7"));
    ASSERT_TRUE(day);
    EXPECT_EQ(day->value("arriveeMin").toInt(), 485);
    EXPECT_FALSE(test::firstValue(repo().watchMaJournee("w8")));
}

TEST_F(PresenceCallsTest, AnOfflineClockInWaitsInTheDevicesQueue)
{
    QTemporaryDir dir;
    auto database = db::AppDatabase::open(dir.filePath(QStringLiteral("zerya.sqlite")));
    await(database->ready());
    sync::SyncCoordinator coordinator(database, cloud.documents());
    coordinator.configureOutbox("t1", std::make_shared<data::FirestoreChatRepository>("t1", "Awa"));
    coordinator.start("t1", "u1");
    goOffline();

    const PresenceRepository r(QStringLiteral("t1"), cloud.documents(), data::CallableClient(),
                               sync::fileArgentDe(&coordinator), secrets, database);
    const QDateTime moment = zerya::now();
    EXPECT_TRUE(await(r.pointer("123456", std::nullopt, moment, "arrivee", "code")).enFile);
    EXPECT_EQ(server.callCount("pointerPresence"), 0);

    QList<data::PointageEnAttente> seen;
    const Subscription sub =
        r.watchPointagesEnAttente().listen([&seen](const QList<data::PointageEnAttente>& l) { seen = l; });
    ASSERT_TRUE(test::waitUntil([&seen] { return !seen.isEmpty(); }));
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen.at(0).sens, "arrivee");
    EXPECT_EQ(seen.at(0).quand, moment.toLocalTime());
    coordinator.stop();
}

TEST(PresenceDecalageTest, TheOffsetIsInMinutesPositiveEast)
{
    const test::LocalZone guard("UTC");
    for (const auto& [zone, minutes] : {std::pair{"Asia/Kathmandu", 345}, std::pair{"America/St_Johns", -210}}) {
        test::LocalZone::set(zone);
        VirtualClock clock(QDateTime(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC)); // St John's in winter time
        ScopedClock scoped(clock);
        EXPECT_EQ(PresenceRepository::decalageMin(), minutes) << zone;
    }
}

TEST_F(PresenceCallsTest, TheRulesAreReadWithTheirDefaultsAndWrittenMerged)
{
    EXPECT_EQ(await(repo().fetchReglages()), models::ReglagesPresence::fromMap({}));
    await(cloud.documents()->doc("tenants/t1/automations/presence").set({{"autre", "garde"}}));
    models::ReglagesPresence regles = models::ReglagesPresence::fromMap({});
    regles.graceMin = 12;
    await(repo().enregistrerReglages(regles));
    EXPECT_EQ(await(repo().fetchReglages()), regles);
    const cloud::DocumentSnapshot doc = await(cloud.documents()->doc("tenants/t1/automations/presence").get());
    EXPECT_EQ(doc.data.value("autre"), "garde") << "merged";
}
