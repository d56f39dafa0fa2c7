/*
 * Drives EditionArticle, which edits one article of the manual, against a cloud fixture and a fake
 * functions server. The fixture installs the cloud app, ouvrir() creates the edition and gathers
 * its signals into counters and lists, and each test awaits an action and then compares the
 * signals, the stored documents or the requests received. The cloud app is global, so it has to be
 * installed before an edition opens and reset after the edition is gone.
 */
#include "hr/state/edition_article.h"

#include "base/guarded_await.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/hr/manuel_documents.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zerya;
using hr::EditionArticle;
using models::ArticleProcedure;
using test::await;
using test::FakeFunctionsServer;

namespace {

using Reply = FakeFunctionsServer::Reply;

// A document as the cloud stores it. "ordre" counts from 0 and "numero" from 1, so article 7 is
// stored with ordre 6.
QVariantMap editionStocke(int numero, const QString& titre, const QString& corps = QStringLiteral("Texte"),
                          const QString& texteEnvoi = {})
{
    return {{"titre", titre}, {"section", ""},           {"numero", numero},        {"suffixe", ""},
            {"corps", corps}, {"texteEnvoi", texteEnvoi}, {"reformuleParIA", false}, {"ordre", numero - 1}};
}

// Takes the answer by value, so the task holds its own copy and refers to nothing in the fixture.
QCoro::Task<bool> editionReponse(bool oui)
{
    co_return oui;
}

class EditionArticleTest : public ::testing::Test {
protected:
    // The host of the fake server has to be in the settings before installCloudApp() receives
    // them, so that function calls reach it.
    EditionArticleTest()
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        settings::AppSettings settings;
        settings.functionsHost = server.url();
        cloud::installCloudApp(cloud.services(), settings);
    }
    ~EditionArticleTest() override
    {
        // The order matters: the edition goes first, then the events still queued are run, and
        // only then is the cloud app they may use taken away.
        edition.reset();
        test::drainEvents();
        cloud::resetCloudApp();
    }

    // The edition of the stored article `id`, none: a new one.
    EditionArticle* ouvrir(std::optional<QString> id = std::nullopt)
    {
        // The article is read once, at opening. What a test stores afterwards is not in the
        // edition until the edition reads it again.
        std::optional<ArticleProcedure> article;
        if (id)
            article = test::manuelLu(cloud, *id);
        // Replaces the former edition and destroys it, so a pointer from an earlier call must not
        // be used any more. The counters and lists are not reset and go on adding up.
        edition = std::make_unique<EditionArticle>(data::RhRepository(QStringLiteral("t1"), cloud.documents()),
                                                   std::move(article));
        EditionArticle::Demandes demandes;
        // The answer is read when the question is put, so a test may change `retirer` after
        // opening the edition.
        demandes.confirmerRetrait = [this] {
            ++questions;
            return editionReponse(retirer);
        };
        edition->setDemandes(std::move(demandes));
        // The edition is also the context of the connections, which therefore end with it when
        // another one is opened.
        QObject::connect(edition.get(), &EditionArticle::message, edition.get(),
                         [this](const QString& m) { messages << m; });
        QObject::connect(edition.get(), &EditionArticle::ecrit, edition.get(), [this] { ++ecrits; });
        QObject::connect(edition.get(), &EditionArticle::texteEnvoiRecu, edition.get(),
                         [this](const QString& t) { textes << t; });
        return edition.get();
    }
    void repondre(const QString& fonction, const QVariantMap& result)
    {
        // The result is captured by value because the handler runs later, after this call has
        // returned.
        server.on(fonction, [result](const FakeFunctionsServer::Request&) { return Reply::ok(result); });
    }
    // Makes the function fail with this message, which the edition is expected to show after its
    // own opening words.
    void refuser(const QString& fonction, const QString& message)
    {
        server.on(fonction, [message](const FakeFunctionsServer::Request&) {
            return Reply::error(QStringLiteral("FAILED_PRECONDITION"), message, 400);
        });
    }
    static ArticleProcedure tape(const QString& titre, const QString& corps)
    {
        ArticleProcedure a;
        a.titre = titre;
        a.corps = corps;
        return a;
    }

    test::CloudFixture cloud;
    FakeFunctionsServer server;
    std::unique_ptr<EditionArticle> edition;

    bool retirer = false;
    int questions = 0;
    int ecrits = 0;
    QStringList messages;
    QStringList textes;
};

} // namespace

TEST_F(EditionArticleTest, ANewArticleNeedsATitleAndATextThenIsAdded)
{
    ouvrir();
    EXPECT_TRUE(edition->neuf());
    // One field is blank in each row and the other valid, so each message is tied to its own
    // field. The title's blank includes a no-break space, which must count as a space too.
    const struct {
        const char* titre;
        const char* corps;
        const char* message;
    } cas[] = {
        {"Congés", " \n\t ", "Un article sans texte ne partirait jamais : il serait écarté."},
        {" \u00a0 ", "Cinq semaines.", "Donnez un titre à l'article."},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.message);
        messages.clear();
        await(edition->enregistrer(tape(QString::fromUtf8(c.titre), QString::fromUtf8(c.corps))));
        EXPECT_EQ(messages, QStringList{QString::fromUtf8(c.message)});
    }
    EXPECT_TRUE(test::manuelStocke(cloud).isEmpty());
    EXPECT_EQ(ecrits, 0);

    messages.clear();
    // A second press while it writes adds nothing more.
    QCoro::Task<void> ecriture = edition->enregistrer(tape("Congés payés", "Cinq semaines par an."));
    // The task runs up to its first wait as soon as it is called, so the edition is already busy
    // although nothing has been awaited.
    EXPECT_TRUE(edition->occupe());
    await(edition->enregistrer(tape("Congés payés", "Cinq semaines par an.")));
    await(std::move(ecriture));
    EXPECT_FALSE(edition->occupe());
    EXPECT_EQ(ecrits, 1);
    EXPECT_TRUE(messages.isEmpty());
    const QMap<QString, QVariantMap> manuel = test::manuelStocke(cloud);
    ASSERT_EQ(manuel.size(), 1);
    // The manual was empty, so the title typed without a number is stored as article 1.
    EXPECT_EQ(manuel.first().value("titre").toString(), "Article 1 — Congés payés");
}

TEST_F(EditionArticleTest, RemovingAsksFirst)
{
    test::manuelPoser(cloud, "a1", editionStocke(1, "Article 1 — Horaires"));
    ouvrir(QStringLiteral("a1"));
    // `retirer` is still false: the question is put, the answer is no, and the article stays.
    await(edition->supprimer());
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(test::manuelStocke(cloud).size(), 1);
    EXPECT_EQ(ecrits, 0);

    retirer = true;
    await(edition->supprimer());
    EXPECT_EQ(questions, 2);
    EXPECT_TRUE(test::manuelStocke(cloud).isEmpty());
    EXPECT_EQ(ecrits, 1);

    // A new article has nothing to remove: nothing is asked.
    ouvrir();
    await(edition->supprimer());
    EXPECT_EQ(questions, 2);
}

TEST_F(EditionArticleTest, AFailedWriteIsToldAndClosesNothing)
{
    test::manuelPoser(cloud, "a1", editionStocke(1, "Article 1 — Horaires"));
    ouvrir(QStringLiteral("a1"));
    // Set after ouvrir(), which has to read the article first.
    cloud.faults()->refuse("permission-denied", test::manuelDocuments());
    ArticleProcedure a = *edition->article();
    a.corps = QStringLiteral("Nouveau texte");
    await(edition->enregistrer(a));
    EXPECT_EQ(ecrits, 0);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_FALSE(messages.first().isEmpty());
    EXPECT_FALSE(edition->occupe());
    // The refusal is lifted before the stored article is read back to show that its text has not
    // changed.
    cloud.faults()->clear();
    EXPECT_EQ(test::manuelLu(cloud, "a1").corps, "Texte");
}

TEST_F(EditionArticleTest, TheSendingRestartsAtTheArticle)
{
    test::manuelPoser(cloud, "a7", editionStocke(7, "Article 7 — Retards"));
    ouvrir(QStringLiteral("a7"));
    // The position and the title in the message come from this reply, not from the article that is
    // open.
    repondre("rhPositionEnvoi", {{"position", "7/40"}, {"prochainTitre", "Article 7 — Retards"}});
    await(edition->reprendreIci());
    // The whole request is compared, so an extra or missing field fails the test.
    EXPECT_EQ(server.requests().last().data.toMap(), (QVariantMap{{"action", "article"}, {"articleId", "a7"}}));
    refuser("rhPositionEnvoi", QStringLiteral("Aucun manuel importé."));
    await(edition->reprendreIci());
    EXPECT_EQ(messages,
              (QStringList{"Prochain envoi : « Article 7 — Retards » (7/40).", "Impossible : Aucun manuel importé."}));
    EXPECT_FALSE(edition->occupe());
}

TEST_F(EditionArticleTest, TheAiRewordingGivesTheStoredTextOrSaysWhy)
{
    // A blank result is still handed on as the text to send, together with a message that explains
    // it. A refusal hands on nothing: "Pas lu" is in the cloud but must not be fetched.
    const struct {
        const char* cas;
        bool refus;
        QString stocke; // "texteEnvoi" as the cloud leaves it
        QStringList textes;
        QStringList messages;
    } cas[] = {
        {"rendu", false, "On arrive à 8 h.", {"On arrive à 8 h."}, {}},
        {"rien rendu", false, "  ", {"  "}, {"L'IA n'a rien rendu. Le texte du manuel partira tel quel."}},
        {"refus", true, "Pas lu", {}, {"Reformulation impossible : Crédit IA épuisé."}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.cas);
        textes.clear();
        messages.clear();
        test::manuelPoser(cloud, "a1", editionStocke(1, "Article 1 — Horaires", "De 8 h à 17 h.", "Ancien"));
        ouvrir(QStringLiteral("a1"));
        if (c.refus)
            refuser("rhReformulerArticle", QStringLiteral("Crédit IA épuisé."));
        else
            repondre("rhReformulerArticle", {{"examines", 1}, {"faits", 1}});
        // The fake server only replies and does not touch the documents, so the reworded text is
        // stored by hand beforehand. The edition was opened on "Ancien"; getting the new text
        // proves that it reads the article again after the call.
        test::manuelPoser(cloud, "a1", editionStocke(1, "Article 1 — Horaires", "De 8 h à 17 h.", c.stocke));
        await(edition->reformuler());
        EXPECT_EQ(textes, c.textes);
        EXPECT_EQ(messages, c.messages);
        EXPECT_FALSE(edition->occupe());
    }
    // A new article is not sent to the AI.
    server.clear();
    messages.clear();
    ouvrir();
    await(edition->reformuler());
    EXPECT_EQ(server.callCount("rhReformulerArticle"), 0);
    EXPECT_EQ(messages, QStringList{"Enregistrez d'abord l'article : l'IA lit le texte du manuel."});
}
