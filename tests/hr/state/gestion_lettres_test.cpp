/*
 * Drives GestionLettres against a local cloud and a fake functions server, and checks who sees
 * which letters, how a letter is sent again, how the templates are chosen and how a PDF is shown.
 * The user's answers are members of the fixture: a test sets canal or choixModeles, and the
 * callbacks given to setDemandes note the question and hand that answer back. An empty answer
 * stands for a user who lets go. A test signs in with connecter() before ouvrir(), awaits the
 * action, then reads the messages, the questions and the server's requests.
 */
#include "hr/state/gestion_lettres.h"

#include "base/guarded_await.h"
#include "common/services/file_export.h"
#include "hr/services/lettre_pdf.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"
#include "platform/cloud/local/document_server.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"

#include <gtest/gtest.h>

#include <QSemaphore>

#include <memory>

using namespace zerya;
using hr::GestionLettres;
using models::Lettre;
using test::await;
using test::FakeFunctionsServer;

namespace {

using Reply = FakeFunctionsServer::Reply;

// The answer travels by value into the coroutine's frame, so the callback can stay a plain lambda
// and a later change of the fixture's member cannot alter an answer already given.
QCoro::Task<std::optional<GestionLettres::Canaux>> lettresCanaux(std::optional<GestionLettres::Canaux> choix)
{
    co_return choix;
}

QCoro::Task<std::optional<models::ModelesLettre>> lettresModeles(std::optional<models::ModelesLettre> choix)
{
    co_return choix;
}

class GestionLettresTest : public ::testing::Test {
protected:
    GestionLettresTest()
    {
        settings::AppSettings settings;
        // Points the callable functions at the fake server. It has to be set before the app is
        // installed, since the client made in ouvrir() is given no host of its own.
        settings.functionsHost = server.url();
        cloud::installCloudApp(cloud.services(), settings);
        services::setPdfViewer([this](QObject* depuis, QString, QString titre, QString) -> QCoro::Task<void> {
            EXPECT_EQ(depuis, &ecran);
            pdfs << titre;
            co_return;
        });
    }
    ~GestionLettresTest() override
    {
        // The order matters: messages, questions and the answers are declared after gestion and
        // would be destroyed before it, while its callbacks still refer to them. Ending it here,
        // then draining what it left queued, comes before the viewer and the app are taken away.
        gestion.reset();
        test::drainEvents();
        services::setPdfViewer({});
        cloud::resetCloudApp();
    }

    models::AppUser connecter(const QString& role, const QStringList& droits = {})
    {
        moi = cloud.signInAs(role, QStringLiteral("t1"), droits);
        models::AppUser user(moi.uid, QStringLiteral("Chef"), moi.email, QStringLiteral("t1"), role);
        user.canHr = droits.contains(QStringLiteral("canHr"));
        return user;
    }
    GestionLettres* ouvrir(const models::AppUser& user)
    {
        // Opening again replaces the previous object, as the tests with several users do. The
        // pointer returned is borrowed: the fixture keeps ownership.
        gestion = std::make_unique<GestionLettres>(user, cloud.documents(), data::CallableClient(), nullptr, &ecran);
        GestionLettres::Demandes demandes;
        demandes.choisirLeCanal = [this](models::FormeLettre, int avecNumero, int avecAdresse, QString libelle) {
            questions
                << QStringLiteral("%1 numéro(s), %2 adresse(s), %3").arg(avecNumero).arg(avecAdresse).arg(libelle);
            return lettresCanaux(canal);
        };
        demandes.choisirLesModeles = [this](models::ModelesLettre actuels) {
            enVigueur << actuels;
            return lettresModeles(choixModeles);
        };
        gestion->setDemandes(std::move(demandes));
        QObject::connect(gestion.get(), &GestionLettres::message, gestion.get(),
                         [this](const QString& m) { messages << m; });
        gestion->suivre();
        return gestion.get();
    }
    void deposer(const QString& chemin, const QVariantMap& data)
    {
        // Commits on the backend itself and not through the signed-in user's documents, so a test
        // can store letters by other authors, or before anyone has signed in.
        const QList<cloud::Write> writes{{cloud::WriteKind::Set, chemin, data}};
        cloud.backend->runSync([writes](cloud::local::LocalBackend& b) { b.documents().commit(writes); });
    }
    void lettre(const QString& id, QVariantMap data)
    {
        data.insert("creeeLe", QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC));
        deposer("tenants/t1/rhLettres/" + id, data);
    }
    // One message to two people, one reachable by each channel.
    Lettre unMessage(const models::AppUser& auteur, bool envoye = false)
    {
        // Ben has a number, Céline an address, and Dan's address has no @ sign, so the question
        // must read 1 number and 1 address, not 2. envoisWhatsApp decides between the labels
        // Envoyer (0) and Renvoyer (1).
        lettre("m1", {{"numero", "LT-2026-0002"},
                      {"objet", "Horaires"},
                      {"auteurUid", auteur.uid},
                      {"forme", "message"},
                      {"envoisWhatsApp", envoye ? 1 : 0},
                      {"destinataires", QVariantList{QVariantMap{{"nom", "Ben"}, {"telephone", "243810000002"}},
                                                     QVariantMap{{"nom", "Céline"}, {"email", "c@x.cd"}},
                                                     QVariantMap{{"nom", "Dan"}, {"email", "sans arobase"}}}}});
        // Waits on the followed list, so ouvrir() must come first and no other visible letter may
        // be stored. If the list never arrives, an empty Lettre is returned and the null list is
        // not dereferenced.
        EXPECT_TRUE(test::waitUntil([&] { return gestion->lettres() && gestion->lettres()->size() == 1; }));
        return gestion->lettres() ? gestion->lettres()->first() : Lettre();
    }

    test::CloudFixture cloud;
    FakeFunctionsServer server;
    test::TestUser moi;
    QObject ecran; // the screen the PDF is shown from
    std::unique_ptr<GestionLettres> gestion;

    std::optional<GestionLettres::Canaux> canal;
    std::optional<models::ModelesLettre> choixModeles;
    QStringList questions;
    QList<models::ModelesLettre> enVigueur;
    QStringList messages;
    QStringList pdfs;
};

} // namespace

TEST_F(GestionLettresTest, HrAndTheAdministratorsSeeEveryLetter)
{
    const struct {
        const char* role;
        QStringList droits;
        bool voitTout;
    } cas[] = {
        {"tenant_admin", {}, true},
        {"agent", {"canHr"}, true},
        {"agent", {}, false},
    };
    lettre("autre", {{"objet", "Autre"}, {"auteurUid", "u-x"}, {"destinatairesUid", QVariantList{"u-y"}}});
    for (const auto& c : cas) {
        SCOPED_TRACE(std::string(c.role) + (c.droits.isEmpty() ? "" : " canHr"));
        const models::AppUser user = connecter(QString::fromLatin1(c.role), c.droits);
        // The same id on each turn, so the letter changes author instead of adding up. With
        // "autre" that makes 2 letters for those who see everything, and 1 for the plain agent,
        // who neither wrote nor received "autre".
        lettre("mienne", {{"objet", "Écrite"}, {"auteurUid", user.uid}});
        ouvrir(user);
        EXPECT_EQ(gestion->voitTout(), c.voitTout);
        const int attendues = c.voitTout ? 2 : 1;
        EXPECT_TRUE(test::waitUntil([&] { return gestion->lettres() && gestion->lettres()->size() == attendues; }));
    }
}

TEST_F(GestionLettresTest, AResendAsksTheChannelsThenSendsTheStoredLetter)
{
    const models::AppUser chef = connecter("tenant_admin");
    server.on("rhEnvoyerLettre", [](const auto&) { return Reply::ok(QVariantMap{{"whatsapp", 1}, {"email", 1}}); });
    ouvrir(chef);
    const Lettre m = unMessage(chef);

    // Let go: nothing leaves.
    await(gestion->renvoyer(m));
    EXPECT_EQ(questions, QStringList{"1 numéro(s), 1 adresse(s), Envoyer"});
    EXPECT_EQ(server.callCount("rhEnvoyerLettre"), 0);
    EXPECT_TRUE(messages.isEmpty());

    canal = GestionLettres::Canaux{true, true};
    await(gestion->renvoyer(m));
    ASSERT_EQ(server.callCount("rhEnvoyerLettre"), 1);
    const QVariantMap args = server.requests().last().data.toMap();
    EXPECT_EQ(args.value("id").toString(), "m1");
    EXPECT_TRUE(args.value("whatsapp").toBool());
    EXPECT_TRUE(args.value("email").toBool());
    EXPECT_EQ(messages, QStringList{"Envoyé à 1 sur WhatsApp et 1 par e-mail."});
    EXPECT_FALSE(gestion->envoiEnCours());

    // Takes the place of the first answer. The bracketed prefix must be gone from what the user
    // reads.
    server.on("rhEnvoyerLettre", [](const auto&) {
        return Reply::error("UNAVAILABLE", "[functions/unavailable] WhatsApp injoignable.", 503);
    });
    await(gestion->renvoyer(m));
    EXPECT_EQ(messages.value(1), "WhatsApp injoignable.");
    EXPECT_FALSE(gestion->envoiEnCours());
}

TEST_F(GestionLettresTest, OneSendingAtATime)
{
    const models::AppUser chef = connecter("tenant_admin");
    // arrive tells that the request has reached the server, libere holds the reply back; between
    // the two the sending is certainly in progress.
    QSemaphore arrive;
    QSemaphore libere;
    server.on("rhEnvoyerLettre", [&](const auto&) {
        arrive.release();
        libere.acquire();
        return Reply::ok(QVariantMap{{"whatsapp", 1}});
    });
    ouvrir(chef);
    const Lettre m = unMessage(chef, true);
    canal = GestionLettres::Canaux{false, true};
    QCoro::Task<void> premier = gestion->renvoyer(m);
    // Polled and not blocked on, because the sending still needs this thread's events.
    ASSERT_TRUE(test::waitUntil([&] { return arrive.tryAcquire(); }));
    EXPECT_TRUE(gestion->envoiEnCours());
    // A sent letter goes again under "Renvoyer"; the second is not even asked.
    await(gestion->renvoyer(m));
    EXPECT_EQ(questions, QStringList{"1 numéro(s), 1 adresse(s), Renvoyer"});
    libere.release();
    await(std::move(premier));
    EXPECT_EQ(server.callCount("rhEnvoyerLettre"), 1);
    EXPECT_FALSE(gestion->envoiEnCours());
}

TEST_F(GestionLettresTest, GoneWhileSendingItTellsNothing)
{
    const models::AppUser chef = connecter("tenant_admin");
    QSemaphore arrive;
    QSemaphore libere;
    server.on("rhEnvoyerLettre", [&](const auto&) {
        arrive.release();
        libere.acquire();
        return Reply::ok(QVariantMap{{"whatsapp", 1}});
    });
    ouvrir(chef);
    const Lettre m = unMessage(chef);
    canal = GestionLettres::Canaux{false, true};
    QCoro::Task<void> envoi = gestion->renvoyer(m);
    ASSERT_TRUE(test::waitUntil([&] { return arrive.tryAcquire(); }));
    // Gone between the request and the reply: the function has been called, but its outcome has no
    // owner left to report it, and the awaited task ends in OwnerGone.
    gestion.reset();
    libere.release();
    EXPECT_THROW(await(std::move(envoi)), OwnerGone);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(GestionLettresTest, TheAdministratorsChooseTheTemplatesFromThoseInForce)
{
    deposer("tenants/t1/automations/lettres", {{"messageTemplate", "note_equipe"}, {"messageTemplateLang", "en"}});
    // Anybody else is not asked.
    ouvrir(connecter("agent", {"canHr"}));
    await(gestion->reglerLesModeles());
    EXPECT_TRUE(enVigueur.isEmpty());

    ouvrir(connecter("tenant_admin"));
    await(gestion->reglerLesModeles());
    // choixModeles is still empty, so this round only shows which templates are put before the
    // user; no message follows.
    ASSERT_EQ(enVigueur.size(), 1);
    EXPECT_EQ(enVigueur.first().message, "note_equipe");
    EXPECT_TRUE(messages.isEmpty());

    // Only the letter's template and its language change. The stored document must then hold four
    // fields: these two, and the message's two carried over from those in force.
    choixModeles = enVigueur.first().copyWith(QStringLiteral("Lettre_doc"), QStringLiteral("fr"));
    await(gestion->reglerLesModeles());
    EXPECT_EQ(messages, QStringList{"Modèles enregistrés."});
    const QVariantMap stocke =
        await(cloud.documents()->doc("tenants/t1/automations/lettres").get(cloud::Source::Server)).data;
    EXPECT_EQ(stocke, (QVariantMap{{"lettreTemplate", "Lettre_doc"},
                                   {"lettreTemplateLang", "fr"},
                                   {"messageTemplate", "note_equipe"},
                                   {"messageTemplateLang", "en"}}));
}

TEST_F(GestionLettresTest, TheLettersPdfIsShownFromTheScreen)
{
    const models::AppUser chef = connecter("tenant_admin");
    ouvrir(chef);
    // A number with dots and slashes, to go through fileName(); the title shown has to match what
    // that gives for the same letter.
    lettre("l1", {{"numero", "../../LT/2026-0009"}, {"objet", "Horaires"}, {"auteurUid", chef.uid}});
    ASSERT_TRUE(test::waitUntil([&] { return gestion->lettres() && gestion->lettres()->size() == 1; }));
    const Lettre l = gestion->lettres()->first();
    await(gestion->ouvrirLePdf(l));
    EXPECT_EQ(pdfs, QStringList{hr::LettrePdf::fileName(l)});
    EXPECT_TRUE(messages.isEmpty());
}
