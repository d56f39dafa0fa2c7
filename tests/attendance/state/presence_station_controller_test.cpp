/*
 * Tests the controller of a clocking station: the start fetches the station's secret, then the
 * day's list, and clock-ins by hand go through a third function. A fake functions server gives the
 * answers and counts the calls, which proves that a refused start or a missing workspace asks for
 * nothing more. The fixture owns the controller and hands out plain pointers. A day that cannot be
 * read leaves the last list in place but marks the station offline.
 */
#include "attendance/state/presence_station_controller.h"

#include "base/guarded_await.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "platform/secrets/secret_store.h"
#include "tests/common/services/services_fixture.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <future>

using namespace zerya;
using state::PresenceStationController;
using test::await;
using Reply = test::FakeFunctionsServer::Reply;

namespace {

class PresenceStationControllerTest : public ::testing::Test {
protected:
    // The controller's dependencies carry no function address, so the fake server's URL goes in
    // through the installed cloud app, before a controller exists. The default answers let a start
    // succeed; tests replace them by name.
    void SetUp() override
    {
        cloud.signInAs(QStringLiteral("presence"));
        settings::AppSettings settings;
        settings.functionsHost = server.url();
        cloud::installCloudApp(cloud.services(), settings);
        network.start();
        server.on("presenceSecret", [](const auto&) { return Reply::ok(QVariantMap{{"secret", "secret-du-poste"}}); });
        server.on("presenceJournee", [](const auto&) {
            // The second person has no arriveeMin, so the list also covers someone who has not
            // arrived.
            const QVariantList lignes{QVariantMap{{"travailleurId", "w1"}, {"nom", "Awa Diallo"}, {"arriveeMin", 492}},
                                      QVariantMap{{"travailleurId", "w2"}, {"nom", "David Ilunga"}}};
            return Reply::ok(QVariantMap{{"jour", "2026-03-02"}, {"ouvre", true}, {"lignes", lignes}});
        });
    }
    // The controller goes first, then the events it left behind are run while the cloud app is
    // still installed, and only then is the app reset.
    void TearDown() override
    {
        controleur.reset();
        test::drainEvents();
        cloud::resetCloudApp();
    }

    // The fixture keeps ownership. A second call destroys the previous controller, so a pointer
    // from an earlier call must not be used after it.
    PresenceStationController* creer(const QString& tenantId = QStringLiteral("t1"))
    {
        PresenceStationController::Deps deps;
        deps.tenantId = tenantId;
        deps.documents = cloud.documents();
        deps.secrets = std::make_shared<secrets::MemorySecretStore>();
        deps.auth = cloud.auth();
        // Stands in for the offline queue: it accepts whatever it is given and stores nothing.
        deps.file = [](QString, QVariantMap) -> QCoro::Task<bool> { co_return true; };
        controleur = std::make_unique<PresenceStationController>(std::move(deps));
        return controleur.get();
    }

    test::CloudFixture cloud;
    test::FakeFunctionsServer server;
    std::shared_ptr<test::FakeConnectivity> connectivity = std::make_shared<test::FakeConnectivity>();
    // Declaration order counts here: the service uses the cloud and the connectivity above it, and
    // the scope below refers to the service, so they are destroyed the other way round.
    services::NetworkService network{connectivity, cloud.documents()};
    test::ScopedNetworkService networkScope{network};
    std::unique_ptr<PresenceStationController> controleur;
};

TEST_F(PresenceStationControllerTest, TheStartReadsTheSecretThenTheDayAndTheFollowedAreItsPeople)
{
    PresenceStationController* c = creer();
    EXPECT_TRUE(c->chargement());
    int changements = 0;
    // Connected before the start so that the first change is counted too.
    QObject::connect(c, &PresenceStationController::changed, [&] { ++changements; });
    await(c->demarrer());
    EXPECT_FALSE(c->chargement());
    EXPECT_TRUE(c->panne().isEmpty());
    EXPECT_EQ(c->secret(), "secret-du-poste");
    EXPECT_TRUE(c->enLigne());
    ASSERT_EQ(c->lignes().size(), 2);
    EXPECT_EQ(c->lignes().first().nom, "Awa Diallo");
    EXPECT_GE(changements, 2); // loading, then the secret

    // The followed people are built from the day's lines, not from a separate read of the workers:
    // w2 appears with suiviPresence set because the day lists him.
    const std::optional<QList<models::Travailleur>> suivis = await(c->suivis());
    ASSERT_TRUE(suivis);
    ASSERT_EQ(suivis->size(), 2);
    EXPECT_EQ(suivis->at(1).id, "w2");
    EXPECT_TRUE(suivis->at(1).suiviPresence);

    // The day unreadable: the list goes offline and keeps its lines.
    server.on("presenceJournee", [](const auto&) { return Reply::error("UNAVAILABLE", "Indisponible.", 503); });
    await(c->relire());
    EXPECT_FALSE(c->enLigne());
    EXPECT_EQ(c->lignes().size(), 2);
    // Empty optional, not an empty list: although two lines are still shown, a list that could not
    // be refreshed does not tell who is followed now.
    EXPECT_FALSE(await(c->suivis()));
}

TEST_F(PresenceStationControllerTest, AStartRefusedIsThePanneAndNoWorkspaceIsOneWithoutACall)
{
    server.on("presenceSecret",
              [](const auto&) { return Reply::error("PERMISSION_DENIED", "Ce compte n'ouvre pas de poste.", 403); });
    PresenceStationController* c = creer();
    await(c->demarrer());
    EXPECT_FALSE(c->chargement());
    EXPECT_EQ(c->panne(), "Ce compte n'ouvre pas de poste.");
    EXPECT_TRUE(c->secret().isEmpty());
    // Without a secret, rereading asks for nothing. The count of 0 covers both this call and the
    // start, which stopped before the day.
    await(c->relire());
    EXPECT_EQ(server.callCount("presenceJournee"), 0);

    // This replaces the first controller. The missing workspace is known at construction, so the
    // reason is there before the start, and starting neither clears it nor calls the server.
    c = creer(QString());
    EXPECT_FALSE(c->chargement());
    EXPECT_EQ(c->panne(), "Entreprise inconnue.");
    await(c->demarrer());
    EXPECT_EQ(c->panne(), "Entreprise inconnue.");
    EXPECT_FALSE(await(c->pointerAlaMain(QStringLiteral("arrivee"), QStringLiteral("w1"))).resultat);
    // The single call belongs to the refused start of the first controller.
    EXPECT_EQ(server.callCount("presenceSecret"), 1);
}

TEST_F(PresenceStationControllerTest, AClockInByHandRefusedSaysWhy)
{
    server.on("presenceManuelle",
              [](const auto&) { return Reply::error("FAILED_PRECONDITION", "Awa Diallo est déjà arrivée.", 400); });
    PresenceStationController* c = creer();
    const PresenceStationController::Pointage refuse =
        await(c->pointerAlaMain(QStringLiteral("arrivee"), QStringLiteral("w1")));
    // A refusal leaves resultat empty and puts the server's sentence, unchanged, in echec.
    EXPECT_FALSE(refuse.resultat);
    EXPECT_EQ(refuse.echec, "Awa Diallo est déjà arrivée.");

    // The answer echoes the direction sent, so the request's data must reach the server as a map.
    server.on("presenceManuelle", [](const auto& r) {
        return Reply::ok(QVariantMap{{"sens", r.data.toMap().value("sens")}, {"arriveeMin", 492}});
    });
    const PresenceStationController::Pointage pris =
        await(c->pointerAlaMain(QStringLiteral("arrivee"), QStringLiteral("w1")));
    ASSERT_TRUE(pris.resultat);
    // Not queued: the server answered directly, and its fields are passed on in resultat.
    EXPECT_FALSE(pris.resultat->enFile);
    EXPECT_EQ(pris.resultat->resultat.value("arriveeMin"), 492);
    EXPECT_EQ(server.requests().last().data.toMap().value("travailleurId"), "w1");
}

TEST_F(PresenceStationControllerTest, DestroyedWhileTheSecretIsReadItEndsWithoutTouchingItself)
{
    std::promise<void> relache;
    std::shared_future<void> attente = relache.get_future().share();
    std::atomic<bool> recu{false};
    // Holds the secret back until the test lets it go, so that the controller can be destroyed
    // between request and answer.
    server.on("presenceSecret", [attente, &recu](const auto&) {
        recu = true;
        attente.wait();
        return Reply::ok(QVariantMap{{"secret", "secret-du-poste"}});
    });
    PresenceStationController* c = creer();
    QCoro::Task<void> demarrage = c->demarrer();
    ASSERT_TRUE(test::waitUntil([&] { return recu.load(); }));
    // From here on c points to a destroyed object. The task is held separately and can still be
    // awaited.
    controleur.reset();
    relache.set_value();
    EXPECT_THROW(await(std::move(demarrage)), OwnerGone);
    // The day is asked for only after the secret has come, so an owner gone in between means no
    // second request.
    EXPECT_EQ(server.callCount("presenceJournee"), 0);
}

} // namespace
