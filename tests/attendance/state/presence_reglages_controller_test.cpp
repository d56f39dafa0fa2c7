/*
 * Tests the controller behind the attendance rules: reading the document, editing a draft, saving
 * it whole, and renewing the secret through a cloud function. The rules live in a local document
 * store, which the fixture reads and writes directly to check the controller from outside. The
 * renewal goes to a fake functions server that each test programs. A save needs a successful read
 * first, and destroying the controller during a call ends the waiting task with OwnerGone.
 */
#include "attendance/state/presence_reglages_controller.h"

#include "base/guarded_await.h"
#include "platform/cloud/local/document_server.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <future>

using namespace zerya;
using models::JourHoraire;
using models::ReglagesPresence;
using state::PresenceReglagesController;
using test::await;
using Reply = test::FakeFunctionsServer::Reply;

namespace {

class PresenceReglagesControllerTest : public ::testing::Test {
protected:
    PresenceReglagesControllerTest() { admin = cloud.signInAs(QStringLiteral("tenant_admin")); }

    // Tests may pass another device's store to make reads fail for this controller alone, or an
    // empty tenant id to have no workspace.
    std::unique_ptr<PresenceReglagesController> creer(std::shared_ptr<cloud::DocumentStore> documents = nullptr,
                                                      const QString& tenantId = QStringLiteral("t1"))
    {
        return std::make_unique<PresenceReglagesController>(tenantId, documents ? documents : cloud.documents(),
                                                            data::CallableClient(serveur.url(), nullptr));
    }
    // Writes straight to the backend, around the controller, as a merge: fields not named in data
    // keep their stored values.
    void poser(const QVariantMap& data)
    {
        const QList<cloud::Write> writes{
            cloud::Write{cloud::WriteKind::Merge, QStringLiteral("tenants/t1/automations/presence"), data}};
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commit(writes); });
    }
    // Reads what is really stored, not the controller's draft. A missing document comes back as an
    // empty map.
    QVariantMap stocke()
    {
        std::optional<QVariantMap> data;
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) {
            data = b.documents().get(QStringLiteral("tenants/t1/automations/presence"));
        });
        return data.value_or(QVariantMap());
    }

    test::CloudFixture cloud;
    test::TestUser admin;
    test::FakeFunctionsServer serveur;
};

TEST_F(PresenceReglagesControllerTest, TheRulesReadAreEditedAndWrittenWholeAndABackwardsDayIsRefused)
{
    poser({{"graceMin", 12}, {"horaire", QVariantMap{{"lun", QVariantMap{{"ouvre", true}}}}}});
    const auto c = creer();
    // Loading is already reported after construction, before charger is called, so a screen does
    // not show default rules as if they had been read.
    EXPECT_TRUE(c->chargement());
    EXPECT_TRUE(await(c->charger()));
    EXPECT_FALSE(c->chargement());
    ASSERT_TRUE(c->lu());
    EXPECT_EQ(c->reglages().graceMin, 12);

    c->ajouterFerie(QDate(2025, 12, 25), QStringLiteral("  Noël  "));
    c->ajouterFerie(QDate(2026, 1, 1), QString());
    c->ajouterFerie(QDate(2026, 12, 25), QStringLiteral("Noël chrétien")); // same date: takes the place
    ASSERT_EQ(c->reglages().feries.size(), 2);
    // Holidays are kept by month and day without the year and sorted by it: 1 January comes first
    // although it was added second, and 25 December of 2025 and 2026 share the key "12-25".
    EXPECT_EQ(c->reglages().feries.at(0).date, "01-01");
    EXPECT_EQ(c->reglages().feries.at(1).nom, "Noël chrétien");
    EXPECT_TRUE(c->reglages().feries.at(1).paye);
    c->retirerFerie(QStringLiteral("01-01"));
    c->brouillon().graceMin = 7;

    // A day ending before it starts: said, nothing written.
    c->majJour(QStringLiteral("mar"), JourHoraire{true, QStringLiteral("17:00"), QStringLiteral("08:00")});
    PresenceReglagesController::Issue issue = await(c->enregistrer());
    EXPECT_FALSE(issue.fait);
    EXPECT_TRUE(issue.texte.endsWith(" Corrigez l'horaire : rien n'a été enregistré.")) << issue.texte.toStdString();
    // The draft already holds 7, yet 12 is still stored: one wrong day holds back the whole save,
    // not only the schedule.
    EXPECT_EQ(stocke().value("graceMin").toInt(), 12);

    c->majJour(QStringLiteral("mar"), JourHoraire{true, QStringLiteral("08:00"), QStringLiteral("17:00")});
    issue = await(c->enregistrer());
    EXPECT_TRUE(issue.fait);
    EXPECT_EQ(issue.texte, "Réglages enregistrés.");
    EXPECT_FALSE(c->occupe());
    const ReglagesPresence ecrit = ReglagesPresence::fromMap(stocke());
    // The value 7 was set before the refused save. A refusal keeps the draft, so correcting the
    // day is enough to save the earlier edits too.
    EXPECT_EQ(ecrit.graceMin, 7);
    ASSERT_EQ(ecrit.feries.size(), 1);
    EXPECT_EQ(ecrit.feries.first().date, "12-25");
    EXPECT_EQ(ecrit.horaire.value("mar").fin, "17:00");
}

TEST_F(PresenceReglagesControllerTest, AFailedReadBlocksSavingAndWithoutAWorkspaceNothingIsCalled)
{
    poser({{"graceMin", 12}});
    // A second device for the same user. The refusal is set on its connection only, so stocke can
    // still read the document through the backend.
    auto poste = cloud.addDevice();
    poste->signIn(admin);
    poste->faults->refuse("permission-denied", "tenants/t1/automations/presence");
    const auto c = creer(poste->documents);
    // True although the read was refused: the result says the load ran to its end, while lu and
    // echec tell how it went. Without a workspace it is false, as seen below.
    EXPECT_TRUE(await(c->charger()));
    EXPECT_FALSE(c->lu());
    EXPECT_TRUE(c->echec().startsWith("Les règles de présence n'ont pas pu être lues : "));
    c->brouillon().graceMin = 0;
    // After a failed read the draft holds defaults, not the stored rules. Saving it would
    // overwrite them, so nothing is written and no message is given.
    const PresenceReglagesController::Issue rien = await(c->enregistrer());
    EXPECT_FALSE(rien.fait);
    EXPECT_TRUE(rien.texte.isEmpty());
    EXPECT_EQ(stocke().value("graceMin").toInt(), 12);

    serveur.on("presenceRenouvelerSecret",
               [](const auto&) { return Reply::error("PERMISSION_DENIED", "Réservé aux responsables.", 403); });
    const PresenceReglagesController::Issue refus = await(c->renouveler());
    // fait is true even for a refused renewal: it marks that there is an answer to show, and the
    // text carries the server's reason. It must not be read as success.
    EXPECT_TRUE(refus.fait);
    EXPECT_EQ(refus.texte, "Réservé aux responsables.");
    EXPECT_FALSE(c->occupe());

    const auto sans = creer(nullptr, QString());
    EXPECT_FALSE(sans->chargement());
    EXPECT_FALSE(await(sans->charger()));
    EXPECT_TRUE(await(sans->enregistrer()).sansEntreprise);
    EXPECT_TRUE(await(sans->renouveler()).sansEntreprise);
    // The one call is the refused renewal above; the controller without a workspace added none.
    EXPECT_EQ(serveur.callCount("presenceRenouvelerSecret"), 1);
}

TEST_F(PresenceReglagesControllerTest, DestroyedWhileTheRenewalIsOutItEndsThere)
{
    std::promise<void> relache;
    std::shared_future<void> attente = relache.get_future().share();
    std::atomic<bool> recu{false};
    // The handler copies the shared future and blocks until the test releases it, which holds the
    // answer back while the controller is destroyed.
    serveur.on("presenceRenouvelerSecret", [attente, &recu](const auto&) {
        recu = true;
        attente.wait();
        return Reply::ok(QVariantMap{{"ok", true}});
    });
    auto c = creer();
    QCoro::Task<PresenceReglagesController::Issue> renouvellement = c->renouveler();
    // Busy before the task is awaited: the coroutine runs at once up to its first suspension, so a
    // second press would already find the flag set.
    EXPECT_TRUE(c->occupe());
    // The controller may go only once the request has reached the server; earlier, the test would
    // not cover a call under way.
    ASSERT_TRUE(test::waitUntil([&] { return recu.load(); }));
    // Destroy first, release second. The answer then arrives for an owner that no longer exists,
    // and the task must end with OwnerGone instead of resuming in it.
    c.reset();
    relache.set_value();
    EXPECT_THROW(await(std::move(renouvellement)), OwnerGone);
}

} // namespace
