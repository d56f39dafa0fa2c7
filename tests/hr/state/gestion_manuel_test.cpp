/*
 * Runs the actions of GestionManuel on a manual: import from a file or a pasted text, sending,
 * moves in the queue, preview, Word and PDF export, opening of the original. Functions are
 * answered by a fake server, data lives in a local cloud, and the user's part is played by fixture
 * members that the callbacks read when asked. The signals, the preview and the PDF viewer append
 * to evenements, so the order of the steps can be checked and not just their presence. A test
 * prepares the answers, calls ouvrir(), awaits the action, then compares messages and events.
 */
#include "hr/state/gestion_manuel.h"

#include "base/completion.h"
#include "common/services/file_export.h"
#include "platform/cloud/cloud_app.h"
#include "platform/files/save_dialog.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/fixtures/recording_save_dialog.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

using namespace zerya;
using hr::GestionManuel;
using test::await;
using test::FakeFunctionsServer;

namespace {

using Reply = FakeFunctionsServer::Reply;

const QString kManuel = QStringLiteral("tenants/t1/rhManuel");
const QString kReglages = QStringLiteral("tenants/t1/automations/rh");

QCoro::Task<bool> manuelReponse(bool oui)
{
    co_return oui;
}

// An empty optional is the user giving up; a blank text is still an answer, which GestionManuel
// itself must turn down.
QCoro::Task<std::optional<QString>> manuelTexte(std::optional<QString> t)
{
    co_return t;
}

// The preview stays open until the test closes it.
QCoro::Task<void> manuelJusquA(std::shared_ptr<Completion> fermeture)
{
    co_await Completion::wait(std::move(fermeture));
}

class GestionManuelTest : public ::testing::Test {
protected:
    GestionManuelTest()
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(cloud.services(), settings::AppSettings{});
    }
    ~GestionManuelTest() override
    {
        // Comes first because the callbacks and connections write into members declared after
        // gestion, which would be destroyed before it. Draining then lets leftover events run
        // while the app is still installed.
        gestion.reset();
        test::drainEvents();
        services::setPdfViewer({});
        files::setSaveDialog(nullptr);
        cloud::resetCloudApp();
    }

    // The flows with the user's answers of the test; `suivre`: the manual followed.
    GestionManuel* ouvrir(bool suivre = true)
    {
        // The functions client is given the fake server's address here, since the installed
        // settings are left at their defaults.
        gestion = std::make_unique<GestionManuel>(
            data::RhRepository(QStringLiteral("t1"), cloud.documents(), data::CallableClient(server.url(), nullptr)),
            data::CatalogRepository(QStringLiteral("t1"), cloud.documents()), nullptr, &ecran);
        GestionManuel::Demandes demandes;
        // avant is the number of articles about to be replaced and fichier the bare file name:
        // over 2 articles the question reads "2 Manuel 2026.docx". remplacer is read at each
        // question, so a test can refuse and then accept with the same object.
        demandes.confirmerRemplacement = [this](qsizetype avant, QString fichier) {
            questions << QStringLiteral("%1 %2").arg(avant).arg(fichier);
            return manuelReponse(remplacer);
        };
        demandes.texteAColler = [this] { return manuelTexte(colle); };
        // The returned task ends only once the test calls fermeture->finish(), so the action stays
        // suspended on an open preview.
        demandes.montrerApercu = [this](models::ResultatEnvoi apercu) {
            apercus << apercu.titre;
            evenements << QStringLiteral("apercu");
            return manuelJusquA(fermeture);
        };
        demandes.ouvrirAuDehors = [this](const QUrl& lien) {
            ouverts << lien;
            return true;
        };
        gestion->setDemandes(std::move(demandes));
        QObject::connect(gestion.get(), &GestionManuel::message, gestion.get(),
                         [this](const QString& m) { messages << m; });
        QObject::connect(gestion.get(), &GestionManuel::occupeChange, gestion.get(),
                         [this](bool oui) { evenements << (oui ? "occupe" : "libre"); });
        QObject::connect(gestion.get(), &GestionManuel::compositionCommencee, gestion.get(),
                         [this] { evenements << QStringLiteral("voile"); });
        QObject::connect(gestion.get(), &GestionManuel::compositionFinie, gestion.get(),
                         [this] { evenements << QStringLiteral("sans voile"); });
        if (suivre)
            gestion->suivre();
        return gestion.get();
    }

    void put(const QString& chemin, const QVariantMap& data) { await(cloud.documents()->doc(chemin).set(data)); }
    void articles(int n)
    {
        // Ids and ordre run from 0, titles and numero from 1: articles(2) stores a0 as "Article 1
        // — Règle" and a1 as "Article 2 — Règle". Each put is awaited, so the articles are stored
        // on return, though a follower may still have to receive them.
        for (int i = 0; i < n; ++i)
            put(kManuel + QStringLiteral("/a%1").arg(i),
                {{"titre", QStringLiteral("Article %1 — Règle").arg(i + 1)}, {"section", ""}, {"numero", i + 1},
                 {"suffixe", ""}, {"corps", "Texte de la règle."}, {"texteEnvoi", ""}, {"reformuleParIA", false},
                 {"ordre", i}});
    }
    void repondre(const QString& fonction, const QVariantMap& result)
    {
        server.on(fonction, [result](const FakeFunctionsServer::Request&) { return Reply::ok(result); });
    }
    void refuser(const QString& fonction, const QString& t)
    {
        // The text goes out whole, bracketed prefix included; removing it is left to the code
        // under test.
        server.on(fonction, [t](const FakeFunctionsServer::Request&) {
            return Reply::error(QStringLiteral("INTERNAL"), t, 500);
        });
    }
    QVariantMap arguments(const QString& fonction) const
    {
        // Gives the first matching request, not the latest, so after several calls to one function
        // the oldest arguments come back. An empty map is also what a function never called gives.
        for (const FakeFunctionsServer::Request& r : server.requests())
            if (r.function == fonction)
                return r.data.toMap();
        return {};
    }
    QString fichier(const QString& nom, const QByteArray& octets)
    {
        const QString chemin = dossier.filePath(nom);
        QFile f(chemin);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(octets);
        return chemin;
    }

    test::CloudFixture cloud;
    mutable FakeFunctionsServer server;
    QTemporaryDir dossier;
    QObject ecran; // the screen the PDF is shown from
    std::unique_ptr<GestionManuel> gestion;

    bool remplacer = false;
    std::optional<QString> colle;
    std::shared_ptr<Completion> fermeture = std::make_shared<Completion>();
    QStringList questions;
    QStringList apercus;
    QList<QUrl> ouverts;
    QStringList messages;
    QStringList evenements;
};

} // namespace

TEST_F(GestionManuelTest, AFileReplacesTheManualOnlyOnceTheUserSaysSo)
{
    // The length 12 takes in the literal's closing zero after its 11 characters, so the payload
    // holds a zero byte that the base64 sent to the server has to carry.
    const QByteArray octets("PK\x03\x04 manuel", 12);
    const QString chemin = fichier("Manuel 2026.docx", octets);
    repondre("importerManuelRH", {{"articles", 40}, {"envois", 52}, {"sections", 9}});
    articles(2);
    ouvrir();
    // The question counts the articles already received, so both must be in before the import
    // starts.
    ASSERT_TRUE(test::waitUntil([&] { return gestion->articles().size() == 2; }));

    // No file chosen, or one that cannot be read: nothing is asked nor sent.
    await(gestion->importer(QString()));
    await(gestion->importer(dossier.filePath("absent.docx")));
    EXPECT_TRUE(questions.isEmpty());

    await(gestion->importer(chemin));
    EXPECT_EQ(questions, QStringList{"2 Manuel 2026.docx"});
    EXPECT_EQ(server.callCount("importerManuelRH"), 0);
    EXPECT_TRUE(messages.isEmpty());
    // A refusal leaves no trace: the question comes before the object turns busy, so not even
    // "occupe" is noted.
    EXPECT_TRUE(evenements.isEmpty());

    remplacer = true;
    await(gestion->importer(chemin));
    EXPECT_EQ(arguments("importerManuelRH"),
              (QVariantMap{{"base64", QString::fromLatin1(octets.toBase64())}, {"nomFichier", "Manuel 2026.docx"}}));
    EXPECT_EQ(messages, QStringList{"40 articles, 9 parties — 52 jours d'envoi."});
    EXPECT_EQ(evenements, (QStringList{"occupe", "libre"}));

    refuser("importerManuelRH", "[functions/internal] Le fichier est vide.");
    await(gestion->importer(chemin));
    EXPECT_EQ(messages.value(1), "Le fichier est vide.");
    EXPECT_FALSE(gestion->occupe());
}

TEST_F(GestionManuelTest, APastedTextIsImportedUnlessBlank)
{
    repondre("importerManuelRH", {{"articles", 1}, {"envois", 1}});
    ouvrir();
    for (const std::optional<QString>& rien : {std::optional<QString>(), std::optional<QString>("  \n")}) {
        colle = rien;
        await(gestion->collerTexte());
    }
    EXPECT_EQ(server.callCount("importerManuelRH"), 0);
    // Over an empty manual, nothing is asked.
    colle = QStringLiteral("Article 1 — Objet\nLe présent manuel…  ");
    await(gestion->collerTexte());
    // remplacer is still false: had the question been asked, the import would have been dropped.
    // The text goes out as pasted, its two trailing spaces kept. A reply without sections leaves
    // the parts out of the message, and counts of 1 take the singular.
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(arguments("importerManuelRH"), (QVariantMap{{"texte", *colle}}));
    EXPECT_EQ(messages, QStringList{"1 article — 1 jour d'envoi."});
}

TEST_F(GestionManuelTest, SendingAndTheQueueMovesTellWhereThingsStand)
{
    ouvrir();
    // The sentence depends on the reply: ok false gives the reason, a prochainTitre is quoted with
    // its position, and going back to the start has a fixed sentence that leaves the position out.
    const struct {
        const char* cas;
        const char* fonction;
        std::function<QCoro::Task<void>(GestionManuel&)> action;
        std::optional<QVariantMap> reponse; // none: the function fails with "[functions/internal] Hors service."
        QString attendu;
    } cas[] = {
        {"envoyé", "rhEnvoyerExtrait", [](GestionManuel& g) { return g.envoyer(false); },
         QVariantMap{{"ok", true}, {"titre", "Article 2 — Horaires"}, {"envoyes", 3}, {"position", "2/40"}},
         "« Article 2 — Horaires » envoyé à 3 personne(s) — 2/40."},
        {"rien n'est parti", "rhEnvoyerExtrait", [](GestionManuel& g) { return g.envoyer(false); },
         QVariantMap{{"ok", false}, {"raison", "aucun modèle"}}, "Rien n'est parti : aucun modèle."},
        {"envoi en échec", "rhEnvoyerExtrait", [](GestionManuel& g) { return g.envoyer(true); }, std::nullopt,
         "Hors service."},
        {"reculer", "rhPositionEnvoi",
         [](GestionManuel& g) { return g.replacer(models::ActionEnvoi::Reculer); },
         QVariantMap{{"position", "2/40"}, {"prochainTitre", "Article 2 — Horaires"}},
         "Prochain envoi : « Article 2 — Horaires » (2/40)."},
        {"au début", "rhPositionEnvoi", [](GestionManuel& g) { return g.replacer(models::ActionEnvoi::Debut); },
         QVariantMap{{"position", "1/40"}}, "File remise au début."},
        {"file en échec", "rhPositionEnvoi",
         [](GestionManuel& g) { return g.replacer(models::ActionEnvoi::Oublier); }, std::nullopt, "Hors service."},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.cas);
        // Two functions serve all six rows, so the calls are wiped on each turn for the count of 1
        // to hold.
        server.clear();
        messages.clear();
        evenements.clear();
        if (c.reponse)
            repondre(QString::fromLatin1(c.fonction), *c.reponse);
        else
            refuser(QString::fromLatin1(c.fonction), QStringLiteral("[functions/internal] Hors service."));
        await(c.action(*gestion));
        EXPECT_EQ(server.callCount(QString::fromLatin1(c.fonction)), 1);
        EXPECT_EQ(messages, QStringList{c.attendu});
        EXPECT_EQ(evenements, (QStringList{"occupe", "libre"}));
    }
    // envoyer(true) failed in its row, and a failed preview shows its error only.
    EXPECT_TRUE(apercus.isEmpty());
}

TEST_F(GestionManuelTest, APreviewHoldsTheTabBusyAndNothingElseStarts)
{
    repondre("rhEnvoyerExtrait", {{"ok", true}, {"titre", "Article 1"}, {"destinataires", 4}, {"position", "1/12"}});
    repondre("rhPositionEnvoi", {{"position", "1/40"}});
    ouvrir();
    std::optional<QCoro::Task<void>> envoi;
    envoi.emplace(gestion->envoyer(true));
    // From here on the action is known to be past the server's reply and suspended in the preview.
    ASSERT_TRUE(test::waitUntil([&] { return !apercus.isEmpty(); }));
    EXPECT_EQ(apercus, QStringList{"Article 1"});
    EXPECT_EQ(arguments("rhEnvoyerExtrait"), (QVariantMap{{"dry", true}}));
    EXPECT_TRUE(gestion->occupe());

    // One long action at a time.
    await(gestion->replacer(models::ActionEnvoi::Debut));
    await(gestion->exporterWord());
    await(gestion->envoyer(false));
    // A real text, so that the absence of an import comes from the busy state and not from a blank
    // paste.
    colle = QStringLiteral("Article 1 — Objet");
    await(gestion->collerTexte());
    EXPECT_EQ(server.callCount("rhPositionEnvoi"), 0);
    EXPECT_EQ(server.callCount("rhExporterManuelWord"), 0);
    EXPECT_EQ(server.callCount("rhEnvoyerExtrait"), 1);
    EXPECT_EQ(server.callCount("importerManuelRH"), 0);

    fermeture->finish();
    await(std::move(*envoi));
    EXPECT_FALSE(gestion->occupe());
    // One "occupe" and one "libre": the four actions turned away in between changed no state and
    // said nothing.
    EXPECT_EQ(evenements, (QStringList{"occupe", "apercu", "libre"}));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(GestionManuelTest, TheWordExportIsSavedWhereTheUserSays)
{
    test::RecordingSaveDialog dialogue;
    files::setSaveDialog(&dialogue);
    const QByteArray octets("PK\x03\x04 export", 12);
    repondre("rhExporterManuelWord",
             {{"base64", QString::fromLatin1(octets.toBase64())}, {"nomFichier", "Manuel.docx"}});
    ouvrir();
    // Cancelled: nothing said.
    await(gestion->exporterWord());
    // The export is fetched before the user is asked where to put it, since the name suggested is
    // the one the server sent.
    EXPECT_EQ(dialogue.suggested, QStringList{"Manuel.docx"});
    EXPECT_TRUE(messages.isEmpty());

    dialogue.answer = dossier.filePath("manuel.docx");
    await(gestion->exporterWord());
    EXPECT_EQ(messages, QStringList{"Manuel Word enregistré."});
    QFile f(*dialogue.answer);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), octets);

    // A reply that succeeds but carries no file is told to the user as a failure, and the object
    // is freed all the same.
    repondre("rhExporterManuelWord", {});
    await(gestion->exporterWord());
    EXPECT_EQ(messages.value(1), "Le serveur n'a rien rendu.");
    EXPECT_FALSE(gestion->occupe());
}

TEST_F(GestionManuelTest, ThePdfIsComposedUnderTheVeilAndShownOnceItIsGone)
{
    QStringList vus;
    // Set in the test because the titles go to a local list; the fixture's destructor removes the
    // viewer after ending gestion.
    services::setPdfViewer([this, &vus](QObject* depuis, QString, QString titre, QString) -> QCoro::Task<void> {
        EXPECT_EQ(depuis, &ecran);
        vus << titre;
        evenements << QStringLiteral("vu");
        co_return;
    });
    ouvrir();
    await(gestion->exporterPdf());
    EXPECT_EQ(messages, QStringList{"Le manuel est vide."});
    // The empty manual is found out under the veil, which still has to come down before the object
    // is free again.
    EXPECT_EQ(evenements, (QStringList{"occupe", "voile", "sans voile", "libre"}));
    EXPECT_TRUE(vus.isEmpty());

    articles(2);
    messages.clear();
    evenements.clear();
    await(gestion->exporterPdf());
    EXPECT_EQ(vus, QStringList{"Manuel-des-procedures.pdf"});
    // "vu" comes after "sans voile", so the viewer does not open beneath the veil, and before
    // "libre", so the object stays busy until the viewer's task is done.
    EXPECT_EQ(evenements, (QStringList{"occupe", "voile", "sans voile", "vu", "libre"}));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(GestionManuelTest, TheOriginalLeavesOnlyForTheWebOrTheStorage)
{
    // Not followed yet: the settings are read for the occasion.
    ouvrir(false);
    const struct {
        const char* cas;
        QString url;
        bool ouvert;
        bool message;
    } cas[] = {
        {"rien de conservé", QString(), false, true},
        // A link that is no web address is not handed to the system.
        {"un fichier de la machine", "file:///etc/passwd", false, true},
        {"le web", "https://stockage.example/manuel.docx", true, false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.cas);
        ouverts.clear();
        messages.clear();
        // Rewritten on each turn while the same object stays open, so each call has to read the
        // settings afresh instead of keeping the first answer.
        put(kReglages, {{"manuelOrigineUrl", c.url}});
        await(gestion->ouvrirLOriginal());
        EXPECT_EQ(ouverts, c.ouvert ? QList<QUrl>{QUrl(c.url)} : QList<QUrl>{});
        // The file link gets the same sentence as no link at all, and ouverts stays empty in both
        // cases.
        EXPECT_EQ(messages, c.message ? QStringList{"Le document d'origine n'a pas été conservé pour cet import. "
                                                    "Réimportez le fichier : il sera gardé cette fois."}
                                      : QStringList{});
    }
}
