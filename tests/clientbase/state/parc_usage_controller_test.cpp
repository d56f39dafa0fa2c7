/*
 * Drives the usage controller against an embedded cloud backend and a fake functions server.
 * Readings come from the document store and arrive through the releve signal, while marks and
 * refreshes go out as calls to the server and come back through a pair of message callbacks. The
 * controller gets its repository from a factory once listening starts, so ecouter has to come
 * before a mark or a refresh can reach the server. The last test destroys the controller while a
 * call is still out.
 */
#include "clientbase/state/parc_usage_controller.h"

#include "base/guarded_await.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/local/document_server.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <future>

using namespace zerya;
using state::ParcUsageController;
using test::FakeFunctionsServer;
using Reply = FakeFunctionsServer::Reply;

namespace {

class ParcUsageControllerTest : public ::testing::Test {
protected:
    ParcUsageControllerTest()
    {
        cloud::installCloudApp(fixture.services(), settings::AppSettings{});
        fixture.signInAs(QStringLiteral("tenant_admin"), QStringLiteral("op"));
    }
    ~ParcUsageControllerTest() override
    {
        // The controller goes first, then the events it left queued are run while the cloud app
        // still exists, and the app is removed last.
        controleur.reset();
        test::drainEvents();
        cloud::resetCloudApp();
    }

    // The fixture keeps ownership. The returned pointer is valid until controleur is reset or
    // creer is called again.
    ParcUsageController* creer()
    {
        models::AppUser user(QStringLiteral("u1"), QStringLiteral("Awa"), QStringLiteral("awa@kin.cd"),
                             QStringLiteral("op"), QStringLiteral("tenant_admin"));
        user.canParcUsage = true;
        controleur = std::make_unique<ParcUsageController>(
            user, QStringLiteral("op"), [this](const models::AppUser& u, const QString& op) {
                // Counts how often the controller asks for a repository. The one it gets reads the
                // fixture's store and sends its calls to the fake server.
                ++depots;
                return std::make_shared<data::MrrRepository>(u.tenantId, u, op, fixture.documents(),
                                                             data::CallableClient(server.url(), nullptr));
            });
        return controleur.get();
    }
    ParcUsageController::Messages noter()
    {
        // The first callback takes successes, the second failures. Both write into lists of the
        // fixture, not of the controller, so they can still be called once the controller is gone.
        return {[this](QString t) { succes << t; }, [this](QString t) { echecs << t; }};
    }

    test::CloudFixture fixture;
    FakeFunctionsServer server;
    std::unique_ptr<ParcUsageController> controleur;
    int depots = 0;
    QStringList succes;
    QStringList echecs;
};

TEST_F(ParcUsageControllerTest, TheReadingIsHandedOnAndTheRepositoryMadeOnceAtTheFirstListening)
{
    const QList<cloud::Write> writes{cloud::Write{cloud::WriteKind::Set, QStringLiteral("tenants/op/analytics/parc"),
                                                  {{"morceaux", 0}, {"erreurDosra", 503}}}};
    // The document is in the store before anyone listens, so the first reading can already carry
    // it.
    fixture.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commitUnbounded(writes); });
    ParcUsageController* c = creer();
    // Building the controller makes no repository. Until ecouter is called it is loading and
    // cannot write.
    EXPECT_EQ(depots, 0);
    EXPECT_TRUE(c->chargement());
    EXPECT_FALSE(c->peutEcrire());
    std::optional<models::ParcSnapshot> recu;
    QObject::connect(c, &ParcUsageController::releve, [&](const models::ParcSnapshot& s) { recu = s; });
    c->ecouter();
    EXPECT_TRUE(c->ecoute());
    ASSERT_TRUE(test::waitUntil([&] { return recu.has_value(); }));
    // Stored as the number 503 and read as text.
    EXPECT_EQ(recu->erreurDosra, "503");
    EXPECT_TRUE(c->chargement()); // until the screen shows it
    c->releveMontre();
    EXPECT_FALSE(c->chargement());
    // Listening again keeps the same repository, so the count stays at 1.
    c->ecouter();
    EXPECT_EQ(depots, 1);
}

TEST_F(ParcUsageControllerTest, AMarkAndANewReadingSayTheirOutcomeOrTheServersRefusal)
{
    server.on("markParcOutreach", [](const auto&) { return Reply::ok(QVariantMap{}); });
    server.on("refreshParcSnapshot", [](const auto&) { return Reply::ok(QVariantMap{{"fiches", 4}, {"paiements", 2}}); });
    ParcUsageController* c = creer();
    test::await(c->marquer(QStringLiteral("c2"), QStringLiteral("-"), QStringLiteral("ignorée"), noter()));
    EXPECT_TRUE(succes.isEmpty()); // not listening yet: no repository, nothing written
    c->ecouter();
    test::await(c->marquer(QStringLiteral("c2"), QStringLiteral("appel"), QStringLiteral("Rappelle lundi"), noter()));
    // The type "-" takes the mark away. It is sent as an empty type, and the note typed with it is
    // dropped, as the second request below shows.
    test::await(c->marquer(QStringLiteral("c2"), QStringLiteral("-"), QStringLiteral("tapé puis retiré"), noter()));
    EXPECT_EQ(succes, (QStringList{"C'est noté — vos collègues le verront sur cette fiche.", "Trace retirée."}));
    const QList<FakeFunctionsServer::Request> appels = server.requests();
    // Three marks were asked for but two requests arrived: the one made before listening did not
    // reach the server.
    ASSERT_EQ(appels.size(), 2);
    EXPECT_EQ(appels[1].data.toMap(), (QVariantMap{{"conversationId", "c2"}, {"type", ""}, {"note", ""}}));

    EXPECT_TRUE(test::await(c->rafraichir(noter())));
    EXPECT_EQ(succes.last(), "Relevé à jour : 2 paiement(s), 4 fiche(s).");
    EXPECT_FALSE(c->rafraichissement());

    // From here on the same two functions answer with errors. What is passed on is the server's
    // message, not its status name.
    server.on("markParcOutreach",
              [](const auto&) { return Reply::error(QStringLiteral("PERMISSION_DENIED"), QStringLiteral("Droit manquant."), 403); });
    server.on("refreshParcSnapshot",
              [](const auto&) { return Reply::error(QStringLiteral("INTERNAL"), QStringLiteral("Dosra muet."), 500); });
    test::await(c->marquer(QStringLiteral("c2"), QStringLiteral("visite"), QString(), noter()));
    EXPECT_FALSE(test::await(c->rafraichir(noter())));
    EXPECT_EQ(echecs, (QStringList{"Droit manquant.", "Dosra muet."}));
}

TEST_F(ParcUsageControllerTest, ClosedWhileANewReadingIsOutItsOutcomeIsStillTold)
{
    std::promise<void> relache;
    // A shared future can be copied into the handler, which then holds its reply back until
    // relache is set.
    std::shared_future<void> attente = relache.get_future().share();
    std::atomic<bool> recu{false};
    server.on("refreshParcSnapshot", [attente, &recu](const auto&) {
        recu = true;
        attente.wait();
        return Reply::ok(QVariantMap{{"fiches", 4}, {"paiements", 2}});
    });
    ParcUsageController* c = creer();
    c->ecouter();
    QCoro::Task<bool> releve = c->rafraichir(noter());
    // The refresh has begun before it is awaited, so the flag is already up and the second request
    // is turned away with false.
    EXPECT_TRUE(c->rafraichissement());
    EXPECT_FALSE(test::await(c->rafraichir(noter()))); // one at a time
    // The server must be holding the request before the controller is destroyed, otherwise the
    // test would not show a close during a call.
    ASSERT_TRUE(test::waitUntil([&] { return recu.load(); }));
    controleur.reset();
    relache.set_value();
    // The caller's task ends with OwnerGone because the controller no longer exists, yet the
    // success message was handed over. A single message also shows that the refused second refresh
    // said nothing.
    EXPECT_THROW(test::await(std::move(releve)), OwnerGone);
    EXPECT_EQ(succes, QStringList{"Relevé à jour : 2 paiement(s), 4 fiche(s)."});
}

} // namespace
