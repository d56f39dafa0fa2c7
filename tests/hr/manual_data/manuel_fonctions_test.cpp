/*
 * Drives RhRepository's cloud calls against a fake functions server and checks both directions:
 * the arguments sent and the result read from the reply. The fixture sets an answer for a
 * function, a test calls the repository, and the server's record of requests gives back what was
 * sent. One test walks a table of calls and replies, one has the server refuse, and one gives
 * export replies that hold no usable document. The last two tell the cloud's own failure, a
 * CallableException, from the one raised on the device.
 */
#include "hr/data/rh_repository.h"

#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zerya;
using data::CallableException;
using data::RhRepository;
using test::await;
using test::FakeFunctionsServer;

namespace {

class ManuelFonctionsTest : public ::testing::Test {
protected:
    // Every call answers `result`.
    void repondre(const QString& fonction, const QVariantMap& result)
    {
        // The handler runs later, when the request comes in, so it keeps its own copy of the map;
        // a captured reference could dangle by then.
        server.on(fonction, [result](const FakeFunctionsServer::Request&) { return FakeFunctionsServer::Reply::ok(result); });
    }
    QVariantMap arguments() const
    {
        // No request gives an empty map, which equals the expected arguments of a call that takes
        // none. That is why the table test asserts the call count before it compares.
        const QList<FakeFunctionsServer::Request> requests = server.requests();
        return requests.isEmpty() ? QVariantMap() : requests.last().data.toMap();
    }

    // Members are built in this order: the repository's initialiser asks the server for its
    // address and the cloud for its store, so both must stand above it.
    FakeFunctionsServer server;
    test::CloudFixture cloud; // the functions never reach the store
    RhRepository repository{QStringLiteral("t1"), cloud.documents(), data::CallableClient(server.url(), nullptr)};
};

// The length 12 takes in the literal's closing zero after its eleven bytes, so the sample holds a
// zero byte that must survive Base64 both ways.
const QByteArray kDocx("PK\x03\x04 manuel", 12);

} // namespace

TEST_F(ManuelFonctionsTest, EachFunctionGetsItsArgumentsAndIsRead)
{
    const struct {
        const char* cas;
        QString fonction;
        QVariantMap reponse;
        QVariantMap arguments;
        std::function<void(const RhRepository&)> verifier;
    } cas[] = {
        {"texte collé", "importerManuelRH", {{"articles", 3}, {"envois", 7.9}}, {{"texte", "Art. 1 — Objet"}},
         [](const RhRepository& r) {
             // A fraction is cut, 7.9 to 7, and the count that the reply lacks reads as 0.
             EXPECT_EQ(await(r.importerTexte("Art. 1 — Objet")), (models::ResultatImport{3, 7, 0}));
         }},
        {"fichier", "importerManuelRH", {{"articles", 40}, {"envois", 52}, {"sections", 9}},
         {{"base64", QString::fromLatin1(kDocx.toBase64())}, {"nomFichier", "Manuel.docx"}},
         [](const RhRepository& r) {
             EXPECT_EQ(await(r.importerWord(kDocx, "Manuel.docx")), (models::ResultatImport{40, 52, 9}));
         }},
        {"export sans nom", "rhExporterManuelWord", {{"base64", QString::fromLatin1(kDocx.toBase64())}}, {},
         [](const RhRepository& r) {
             // Without a name in the reply the export is called manuel.docx. The next row shows
             // that folders are dropped from a given name, `../../Manuel RH.docx` keeping its last
             // part.
             EXPECT_EQ(await(r.exporterWord()), (models::ExportWord{"manuel.docx", kDocx}));
         }},
        {"export nommé", "rhExporterManuelWord",
         {{"base64", QString::fromLatin1(kDocx.toBase64())}, {"nomFichier", "../../Manuel RH.docx"}}, {},
         [](const RhRepository& r) { EXPECT_EQ(await(r.exporterWord()).nom, "Manuel RH.docx"); }},
        {"reformulation", "rhReformulerArticle", {{"examines", 1}, {"faits", 1}}, {{"id", "a7"}},
         [](const RhRepository& r) {
             EXPECT_EQ(await(r.reformuler("a7")), (models::ResultatReformulation{1, 1}));
         }},
        {"aperçu", "rhEnvoyerExtrait",
         {{"ok", true}, {"titre", "Article 2 — Horaires"}, {"destinataires", 4}, {"position", "2/40"},
          {"apercu", "Bonjour Awa"}},
         {{"dry", true}},
         [](const RhRepository& r) {
             EXPECT_EQ(await(r.envoyerMaintenant(true)),
                       (models::ResultatEnvoi{true, "", "Article 2 — Horaires", 0, 4, "2/40", "Bonjour Awa"}));
         }},
        {"envoi refusé", "rhEnvoyerExtrait", {{"ok", "true"}, {"raison", "aucun modèle"}}, {{"dry", false}},
         [](const RhRepository& r) {
             // The text "true" is not the boolean true, so a reply with an ill-typed `ok` counts
             // as a refusal.
             const models::ResultatEnvoi e = await(r.envoyerMaintenant(false));
             EXPECT_FALSE(e.ok);
             EXPECT_EQ(e.raison, "aucun modèle");
         }},
        {"file", "rhFileEnvoi",
         {{"envois", QVariantList{QVariantMap{{"cle", "k1"}, {"titre", "T1"}, {"passe", true}, {"part", 1},
                                              {"total", 2.0}},
                                  "pas une carte", QVariantMap{{"cle", "k3"}, {"passe", 1}}}},
          {"prochain", 2},
          {"tours", 1}},
         {},
         [](const RhRepository& r) {
             const models::FileDEnvoi f = await(r.fileEnvoi());
             ASSERT_EQ(f.envois.size(), 3);
             EXPECT_EQ(f.envois[0], (models::EnvoiManuel{"k1", "T1", "", "", 1, 2, true}));
             // An entry that is not a map becomes a default record instead of being skipped, so
             // the entries after it keep their positions.
             EXPECT_EQ(f.envois[1], models::EnvoiManuel{});
             // The number 1 is no boolean, so `passe` stays false; an absent part or total stays
             // empty rather than 0.
             EXPECT_EQ(f.envois[2], (models::EnvoiManuel{"k3", "", "", "", std::nullopt, std::nullopt, false}));
             EXPECT_EQ(f.prochain, 2);
             EXPECT_EQ(f.tours, 1);
         }},
        {"file vide", "rhFileEnvoi", {}, {},
         [](const RhRepository& r) { EXPECT_EQ(await(r.fileEnvoi()), (models::FileDEnvoi{{}, -1, 0})); }},
        {"reprendre à un envoi", "rhPositionEnvoi", {{"position", "3/40"}, {"prochainTitre", "Article 3 — X"}},
         {{"action", "morceau"}, {"cle", "k3"}},
         [](const RhRepository& r) {
             // The empty article id is left out rather than sent blank: the expected map holds
             // just `action` and `cle`.
             EXPECT_EQ(await(r.replacer(models::ActionEnvoi::Morceau, {}, "k3")),
                       (models::PositionEnvoi{"3/40", "Article 3 — X"}));
         }},
        {"reprendre à un article", "rhPositionEnvoi", {}, {{"action", "article"}, {"articleId", "a7"}},
         [](const RhRepository& r) { await(r.replacer(models::ActionEnvoi::Article, "a7")); }},
        {"au début", "rhPositionEnvoi", {{"position", "1/40"}}, {{"action", "debut"}},
         [](const RhRepository& r) {
             EXPECT_EQ(await(r.replacer(models::ActionEnvoi::Debut)), (models::PositionEnvoi{"1/40", ""}));
         }},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.cas);
        // Rows share functions, so the calls of the row before must be gone for the count of 1
        // below to hold.
        server.clear();
        repondre(c.fonction, c.reponse);

        c.verifier(repository);

        ASSERT_EQ(server.callCount(c.fonction), 1);
        EXPECT_EQ(arguments(), c.arguments);
    }
}

TEST_F(ManuelFonctionsTest, ACloudRefusalReachesTheCallerWithItsMessage)
{
    const std::function<void()> appels[] = {
        [&] { await(repository.importerTexte("x")); },
        [&] { await(repository.importerWord(kDocx, "m.pdf")); },
        [&] { await(repository.exporterWord()); },
        [&] { await(repository.reformuler("a1")); },
        [&] { await(repository.envoyerMaintenant(true)); },
        [&] { await(repository.fileEnvoi()); },
        [&] { await(repository.replacer(models::ActionEnvoi::Reculer)); },
    };
    for (const char* fonction : {"importerManuelRH", "rhExporterManuelWord", "rhReformulerArticle",
                                 "rhEnvoyerExtrait", "rhFileEnvoi", "rhPositionEnvoi"}) {
        // Six names serve the seven calls, since the pasted text and the Word file go to the same
        // function.
        server.on(fonction, [](const FakeFunctionsServer::Request&) {
            return FakeFunctionsServer::Reply::error("FAILED_PRECONDITION", "Aucun manuel importé.", 400);
        });
    }
    for (std::size_t i = 0; i < std::size(appels); ++i) {
        SCOPED_TRACE(i);
        try {
            appels[i]();
            ADD_FAILURE() << "no failure";
        } catch (const CallableException& e) {
            EXPECT_EQ(e.message(), "Aucun manuel importé.");
        }
    }
}

TEST_F(ManuelFonctionsTest, AnExportWithoutADocumentFails)
{
    // Four ways to bring no document: no key, an empty text, a text that is not Base64, and
    // padding alone.
    const QVariantMap reponses[] = {
        {{"nomFichier", "m.docx"}},
        {{"base64", ""}},
        {{"base64", "@@ pas du base64 @@"}},
        {{"base64", "===="}},
    };
    for (const QVariantMap& reponse : reponses) {
        SCOPED_TRACE(reponse.value("base64").toString().toStdString());
        repondre("rhExporterManuelWord", reponse);
        // The cloud's exception is caught first, so that a refusal cannot pass for the device's
        // own error, even if one type derives from the other.
        try {
            await(repository.exporterWord());
            ADD_FAILURE() << "no failure";
        } catch (const CallableException&) {
            ADD_FAILURE() << "not the cloud's failure";
        } catch (const UserFacingError& e) {
            EXPECT_EQ(e.message(), "Le serveur n'a rien rendu.");
        }
    }
}
