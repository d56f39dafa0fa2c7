/*
 * Drives LettreComposition against a local cloud backend and a fake functions server that hands
 * out letter numbers and accepts sends. Tests first seed worker documents, then load the
 * composition, choose recipients and save or send. Outcomes are read from three places: the
 * object's own state, the signals caught by spies, and the letters stored under tenant t1. The
 * fixture's default replies let a number and a send succeed, and a test replaces one of them to
 * provoke a failure or a delay.
 */
#include "hr/state/lettre_composition.h"

#include "base/guarded_await.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"
#include "platform/cloud/local/document_server.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"

#include <gtest/gtest.h>

#include <QSemaphore>
#include <QSignalSpy>

#include <atomic>
#include <memory>

using namespace zerya;
using hr::LettreComposition;
using models::FormeLettre;
using models::Lettre;
using test::await;
using test::FakeFunctionsServer;

namespace {

using Reply = FakeFunctionsServer::Reply;

class LettreCompositionTest : public ::testing::Test {
protected:
    // The host goes into the settings before the app is installed: composition() passes a
    // CallableClient built without an address, so this is what leads its calls to the fake server.
    LettreCompositionTest()
    {
        settings::AppSettings settings;
        settings.functionsHost = server.url();
        cloud::installCloudApp(cloud.services(), settings);
        server.on("rhNumeroLettre", [](const auto&) { return Reply::ok(QVariantMap{{"numero", "LT-2026-0007"}}); });
        server.on("rhEnvoyerLettre", [](const auto&) { return Reply::ok(QVariantMap{{"whatsapp", 1}}); });
        moi = cloud.signInAs("tenant_admin", QStringLiteral("t1"), {});
    }
    // The body of a destructor runs before members are destroyed, so the app is reset while the
    // backend and the server still exist.
    ~LettreCompositionTest() override { cloud::resetCloudApp(); }

    std::unique_ptr<LettreComposition> composition(std::optional<Lettre> reprise = std::nullopt)
    {
        const models::AppUser user(moi.uid, QStringLiteral("Chef"), moi.email, QStringLiteral("t1"),
                                   QStringLiteral("tenant_admin"));
        return std::make_unique<LettreComposition>(
            data::RhRepository(QStringLiteral("t1"), cloud.documents()),
            data::LettreRepository(QStringLiteral("t1"), user.uid, true, cloud.documents(), data::CallableClient()),
            data::CatalogRepository(QStringLiteral("t1"), cloud.documents()), user, std::move(reprise), nullptr);
    }
    std::unique_ptr<LettreComposition> chargee(std::optional<Lettre> reprise = std::nullopt)
    {
        auto c = composition(std::move(reprise));
        await(c->charger());
        EXPECT_FALSE(c->chargement());
        return c;
    }
    // Commits straight on the backend, past the repositories under test. The path must be the full
    // document path, and Set writes the map as the document's content.
    void deposer(const QString& chemin, const QVariantMap& data)
    {
        const QList<cloud::Write> writes{{cloud::WriteKind::Set, chemin, data}};
        cloud.backend->runSync([writes](cloud::local::LocalBackend& b) { b.documents().commit(writes); });
    }
    void travailleur(const QString& id, const QVariantMap& data) { deposer("tenants/t1/rhTravailleurs/" + id, data); }
    // Asks for the server's copy, so the count reflects what was really stored.
    int stockees()
    {
        return int(await(cloud.documents()->collection("tenants/t1/rhLettres").get(cloud::Source::Server)).docs.size());
    }
    static Lettre brouillon(FormeLettre forme = FormeLettre::message)
    {
        Lettre l;
        l.forme = forme;
        l.objet = QStringLiteral("Horaires");
        l.corps = QStringLiteral("Le service commence à 8 h.");
        l.auteurNom = QStringLiteral("Chef");
        return l;
    }

    test::CloudFixture cloud;
    FakeFunctionsServer server;
    test::TestUser moi;
};

} // namespace

TEST_F(LettreCompositionTest, TheLoadFindsTheSenderTheActiveTeamAndTheRecipientsTakenUp)
{
    travailleur("w1", {{"nom", "Ben"}, {"telephone", "243810000002"}});
    travailleur("w2", {{"nom", "Parti"}, {"actif", false}});
    // The uid field ties this worker to the signed-in user and makes it the sender. Neither it nor
    // w1 has an "actif" field, yet both count as active, hence two of the three below.
    travailleur("moi", {{"nom", "C. Chef"}, {"posteNom", "Comptable"}, {"uid", moi.uid}});
    Lettre reprise = brouillon();
    reprise.redigeeParIA = true;
    // An inactive worker and one no longer on file are not chosen again.
    reprise.destinataires << models::DestinataireLettre{"w1", "Ben", "", "", ""}
                          << models::DestinataireLettre{"w2", "Parti", "", "", ""}
                          << models::DestinataireLettre{"parti", "Inconnu", "", "", ""};
    // Not chargee(): the state before loading is checked too, and the spy must exist before
    // charger() runs.
    auto c = composition(reprise);
    EXPECT_TRUE(c->chargement());
    EXPECT_TRUE(c->redigeeParIA());
    QSignalSpy charge(c.get(), &LettreComposition::charge);
    await(c->charger());
    EXPECT_EQ(charge.count(), 1);
    ASSERT_TRUE(c->expediteur());
    EXPECT_EQ(c->expediteur()->id, "moi");
    EXPECT_EQ(c->actifs().size(), 2);
    ASSERT_EQ(c->selection().size(), 1);
    EXPECT_EQ(c->selection().first().id, "w1");
    EXPECT_EQ(c->piedParDefaut(), "Message du Comptable");

    // Everybody, then nobody.
    c->toutOuRien();
    // With one of two chosen the first call completes the selection instead of clearing it; only a
    // full selection is emptied by the next call.
    EXPECT_EQ(c->selection().size(), 2);
    c->toutOuRien();
    EXPECT_TRUE(c->selection().isEmpty());
}

TEST_F(LettreCompositionTest, AFailedSendKeepsTheStoredLetterUntilItGoes)
{
    travailleur("w1", {{"nom", "Ben"}, {"telephone", "243810000002"}});
    // Starts at 1: the first call takes 1 and fails, the second takes 0 and succeeds. The
    // handler's copy of the pointer keeps the counter alive.
    auto echecs = std::make_shared<std::atomic<int>>(1);
    server.on("rhEnvoyerLettre", [echecs](const auto&) {
        if (echecs->fetch_sub(1) > 0)
            return Reply::error("UNAVAILABLE", "WhatsApp injoignable.", 503);
        return Reply::ok(QVariantMap{{"whatsapp", 1}});
    });
    auto c = chargee();
    c->toutOuRien();
    QSignalSpy echec(c.get(), &LettreComposition::echec);
    QSignalSpy termine(c.get(), &LettreComposition::termine);
    await(c->envoyer(brouillon(), false, true));
    ASSERT_EQ(echec.count(), 1);
    EXPECT_EQ(echec.first().first().toString(), "WhatsApp injoignable.");
    EXPECT_FALSE(c->occupe());
    ASSERT_TRUE(c->enregistree());
    // The letter was numbered and stored before the send failed. The second envoyer() takes it up
    // again, so there is still one document and one number drawn.
    EXPECT_EQ(stockees(), 1);

    await(c->envoyer(brouillon(), false, true));
    ASSERT_EQ(termine.count(), 1);
    EXPECT_EQ(termine.first().first().toString(), "Envoyé à 1 sur WhatsApp.");
    EXPECT_FALSE(c->enregistree());
    EXPECT_EQ(stockees(), 1);
    EXPECT_EQ(server.callCount("rhNumeroLettre"), 1) << "no second number";
}

TEST_F(LettreCompositionTest, GoneWhileTheNumberIsDrawnItTellsNothing)
{
    // The handler signals its arrival through one semaphore and holds back its reply on the other,
    // which pins the save in the middle of its call.
    QSemaphore arrive;
    QSemaphore libere;
    server.on("rhNumeroLettre", [&](const auto&) {
        arrive.release();
        libere.acquire();
        return Reply::ok(QVariantMap{{"numero", "LT-2026-0009"}});
    });
    auto c = chargee();
    QSignalSpy termine(c.get(), &LettreComposition::termine);
    QSignalSpy echec(c.get(), &LettreComposition::echec);
    QCoro::Task<void> enregistrement = c->enregistrer(brouillon());
    ASSERT_TRUE(test::waitUntil([&] { return arrive.tryAcquire(); }));
    // Destroyed before the reply is let go; the other way round the save could finish first and
    // emit its signal. The pending task then ends by throwing OwnerGone.
    c.reset();
    libere.release();
    EXPECT_THROW(await(std::move(enregistrement)), OwnerGone);
    EXPECT_EQ(termine.count(), 0);
    EXPECT_EQ(echec.count(), 0);
}
