// The AI's proposals to the team (WhatsApp, Messenger, comments) and the ad
// studio's texts, through the embedded server against a provider on the
// loopback: what the model is told, what comes back, the journal, and who
// may ask.

#include "tests/server/fake_chat_provider.h"
#include "tests/server/server_fixture.h"

#include "base/clock.h"

#include <QJsonArray>
#include <QJsonObject>

namespace zerya::test {
namespace {

// The tests share one small workspace whose texts are all recognisable. Each test turns the
// provider on if it needs it, asks for a proposal, then looks at the request the fake provider
// received to learn what the model was told.
class AiSuggestionsTest : public ServerTest {
protected:
    // The reply given until a test sets another with answer().
    FakeChatProvider provider{QStringLiteral("Bonjour Awa, oui nous livrons à Goma demain. Cela vous convient ?")};

    void SetUp() override
    {
        ServerTest::SetUp();
        makeTwoWorkspaces();
        const QDateTime t0 = zerya::now().toUTC().addSecs(-600);
        // Several documents are there to be left out or followed. The note n1 falls between m2 and
        // m3; "entrepriseKnowledge" and the cost "pa" must stay inside; comment k2 points to its
        // parent by commentId "c-10", not by the document id k1; c1 is assigned to someone who is
        // none of the test users.
        seed({
            // The agent itself is off: only the proposals call the provider.
            {"tenants/t1",
             {{"displayName", "Kivu Solaire"},
              {"aiConfig",
               QVariantMap{{"enabled", false},
                           {"tone", "direct et souriant"},
                           {"knowledgeText", "Livraison à Goma le mardi."},
                           {"entrepriseKnowledge", "Marge interne : 40 %."}}}}},
            {conversationPath("c1"), {{"contactName", "Awa"}, {"phone", "243810000001"}, {"assignedTo", "quelquun"}}},
            {conversationPath("c1") + "/messages/m1",
             {{"direction", "incoming"}, {"type", "text"}, {"text", "Bonjour"}, {"timestamp", t0}}},
            {conversationPath("c1") + "/messages/m2",
             {{"direction", "outgoing"}, {"type", "text"}, {"text", "Bonjour, que puis-je ?"},
              {"timestamp", t0.addSecs(60)}}},
            {conversationPath("c1") + "/messages/n1",
             {{"direction", "outgoing"}, {"type", "system"}, {"text", "Note : client difficile"},
              {"timestamp", t0.addSecs(90)}}},
            {conversationPath("c1") + "/messages/m3",
             {{"direction", "incoming"}, {"type", "text"}, {"text", "Vous livrez à Goma ?"},
              {"timestamp", t0.addSecs(120)}}},
            {conversationPath("vide"), {{"contactName", "Jean"}}},
            {"tenants/t1/socialThreads/f1", {{"reseau", "instagram"}, {"nom", "Bintou"}}},
            {"tenants/t1/socialThreads/f1/messages/a",
             {{"direction", "incoming"}, {"texte", "Le prix du kit ?"}, {"at", t0}}},
            {"tenants/t1/socialPosts/p1", {{"message", "Nouveau kit solaire 300 W"}}},
            {"tenants/t1/socialComments/k1",
             {{"commentId", "c-10"}, {"reseau", "facebook"}, {"postCle", "p1"}, {"message", "Disponible à Bukavu ?"},
              {"auteurNom", "Moïse"}}},
            {"tenants/t1/socialComments/k2",
             {{"commentId", "c-11"}, {"reseau", "facebook"}, {"postCle", "p1"}, {"parentId", "c-10"},
              {"message", "Moi aussi je veux savoir"}}},
            {"tenants/t1/catalog/kit",
             {{"name", "Kit solaire 300 W"}, {"nature", "produit"}, {"pv", 450.0}, {"pa", 287.0}, {"devise", "USD"},
              {"active", true}}},
            {conversationPath("autre", "t2"), {{"contactName", "Ailleurs"}}},
        });
    }

    // Kept out of SetUp so that a test can see the workspace with no provider at all. The key and
    // the provider are two documents with the same id, written here directly as active instead of
    // through the operator's functions.
    void provide()
    {
        seed({{"aiProviderKeys/fake", {{"apiKey", "sk-proposal-0123"}}},
              {"aiProviders/fake",
               {{"name", "Fake"},
                {"family", "openai"},
                {"usage", "texte"},
                {"active", true},
                {"baseUrl", provider.baseUrl()},
                {"model", "fake-mini"}}}});
    }

    // The calls journalled for workspace t1, in the order the query gives them; the tests rely on
    // their number and on fields that hold for each entry.
    QList<QVariantMap> usage()
    {
        return cloud.backend->runSync([&](cloud::local::LocalBackend& b) {
            cloud::QuerySpec spec;
            spec.collectionPath = "tenants/t1/aiUsage";
            QList<QVariantMap> out;
            // The data is copied out, so the result does not depend on the backend once the job is
            // over.
            for (const cloud::local::StoredDoc& d : b.documents().query(spec))
                out << d.data;
            return out;
        });
    }

    // The refusal's status and message ("" and "" when the call succeeded).
    QPair<QString, QString> refused(const QString& name, const QVariantMap& data)
    {
        // Only a refusal by the server is turned into a pair. Another kind of exception leaves the
        // function and fails the test.
        data::CallableClient client(server->url(), cloud.auth());
        try {
            await(client.call(name, data));
        } catch (const data::CallableException& e) {
            return {e.status(), e.message()};
        }
        return {};
    }

    // Calls are numbered from 0 in the order the provider received them. A number past the end
    // gives an empty array, so a request that was never sent shows as a failed check and not as a
    // crash.
    QJsonArray turnsOf(int call) { return provider.bodies().value(call).value("messages").toArray(); }
};

TEST_F(AiSuggestionsTest, WithoutAnActiveProviderEachFunctionSaysWhatIsMissing)
{
    const QString replies =
        "Les suggestions de réponse viennent d'un fournisseur d'IA, qui n'est pas relié à ce poste.";
    const struct {
        const char* name;
        QVariantMap data;
        QString message;
    } cases[] = {
        {"suggererReponseWhatsApp", {{"convId", "c1"}}, replies},
        {"suggererReponseMessage", {{"filId", "f1"}}, replies},
        {"suggererReponseCommentaire", {{"reseau", "facebook"}, {"commentId", "c-10"}, {"prive", false}}, replies},
        {"generateAdCopy", {{"articleId", "kit"}, {"objectif", "vendre"}, {"langue", "français"}},
         "Les textes publicitaires sont écrits par un fournisseur d'IA, qui n'est pas relié à ce poste."},
    };
    // An administrator may use all four functions, so what refuses them here can only be the
    // absence of a provider and not a right.
    signInAs("tenant_admin");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [status, message] = refused(c.name, c.data);
        EXPECT_EQ(status, "UNAVAILABLE");
        EXPECT_EQ(message, c.message);
    }
    // The refusal comes before any request goes out.
    EXPECT_TRUE(provider.bodies().isEmpty());
}

TEST_F(AiSuggestionsTest, AWhatsAppProposalReadsTheConversationAndIsJournalledWithoutSendingAnything)
{
    provide();
    // The reply is wrapped in French quotation marks, as models often do. The proposal must come
    // back without them, ready to be put in the message box.
    provider.answer("« Bonjour Awa, oui : livraison mardi à Goma. Je vous réserve un kit ? »");
    signInAs("agent");
    // Counted before the call, to be compared at the end: asking for a proposal must leave the
    // conversation as it was.
    const int before = messagesOf("c1").size();

    const QVariantMap result =
        call("suggererReponseWhatsApp", {{"convId", "c1"}, {"consigne", "propose la livraison"}});
    EXPECT_EQ(result.value("ok"), QVariant(true));
    EXPECT_EQ(result.value("texte").toString(), "Bonjour Awa, oui : livraison mardi à Goma. Je vous réserve un kit ?");

    // The exchange in order, the team's note left out, the request last.
    const QJsonArray turns = turnsOf(0);
    // One system turn, the three messages exchanged, and the request. The note would make it six.
    ASSERT_EQ(turns.size(), 5);
    const QString system = turns[0].toObject().value("content").toString();
    for (const char* said : {"Kivu Solaire", "direct et souriant", "Livraison à Goma le mardi.", "Awa",
                             "propose la livraison"})
        EXPECT_TRUE(system.contains(QString::fromUtf8(said))) << said;
    EXPECT_FALSE(system.contains("Marge interne")); // the staff's instructions never reach a client's reply
    // The client's messages become "user" turns and the team's "assistant" turns. If the note were
    // not left out it would stand between the last two.
    const QStringList expected{"user:Bonjour", "assistant:Bonjour, que puis-je ?", "user:Vous livrez à Goma ?"};
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(turns[i + 1].toObject().value("role").toString() + ":" +
                      turns[i + 1].toObject().value("content").toString(),
                  expected[i]);
    EXPECT_TRUE(turns[4].toObject().value("content").toString().contains("prochain message"));

    const QList<QVariantMap> journal = usage();
    ASSERT_EQ(journal.size(), 1);
    // Filed under "proposition", apart from what the agent itself consumes; the agent is switched
    // off in this workspace.
    EXPECT_EQ(journal.first().value("channel").toString(), "proposition");
    EXPECT_EQ(journal.first().value("inputTokens").toLongLong(), 40);
    EXPECT_EQ(journal.first().value("outputTokens").toLongLong(), 9);
    EXPECT_EQ(messagesOf("c1").size(), before); // a proposal, never a message sent
}

// Three ways of getting no text: nothing to answer, a provider in error, a blank reply. All give
// "ok" false without refusing the call, but they differ in the reason given and in what is
// journalled.
TEST_F(AiSuggestionsTest, NothingToAnswerAndAFailedCallGiveAReasonAndNoJournal)
{
    provide();
    // The right is needed for suggererReponseMessage, which an agent without it is refused.
    signInAs("agent", "t1", {"canComments"});
    // This conversation has no message and the call carries no instruction, so there is nothing to
    // ask the model and the provider is not called.
    const QVariantMap empty = call("suggererReponseWhatsApp", {{"convId", "vide"}});
    EXPECT_EQ(empty.value("ok"), QVariant(false));
    EXPECT_EQ(empty.value("raison").toString(),
              "Rien à quoi répondre : dites à l'IA ce que le message doit dire.");
    EXPECT_TRUE(provider.bodies().isEmpty());

    // The reason names the HTTP status, to help the team, but must not let the key through.
    provider.answer("", 500);
    const QVariantMap failed = call("suggererReponseMessage", {{"filId", "f1"}});
    EXPECT_EQ(failed.value("ok"), QVariant(false));
    EXPECT_TRUE(failed.value("raison").toString().contains("HTTP 500"));
    EXPECT_FALSE(failed.value("raison").toString().contains("sk-proposal"));

    provider.answer("   ");
    // Compares the whole map: a blank reply gives "ok" false and nothing else, so a reason added
    // here would fail the test.
    EXPECT_EQ(call("suggererReponseMessage", {{"filId", "f1"}}), (QVariantMap{{"ok", false}}));
    // Of the three calls, the first never left the server and the second ended in an error. The
    // blank reply was still an answer from the provider, so it counts.
    EXPECT_EQ(usage().size(), 1); // only the call answered
}

// Goes through the rights with a provider active, so that a refusal can come only from the role,
// the rights or the arguments of the case.
TEST_F(AiSuggestionsTest, OnlyThoseWhoSeeTheConversationOrTheCommentsMayAsk)
{
    provide();
    const QVariantMap comment{{"reseau", "facebook"}, {"commentId", "c-10"}, {"prive", true}};
    const QVariantMap ad{{"article", "Formation comptable, 200 $"}, {"objectif", "vendre"}, {"langue", "français"}};
    const struct {
        const char* what;
        QString role;
        QStringList rights;
        QString name;
        QVariantMap data;
        QString status; // "" when answered
    } cases[] = {
        {"a sales agent, another's client", "commercial", {}, "suggererReponseWhatsApp", {{"convId", "c1"}},
         "PERMISSION_DENIED"},
        {"the clock-in station", "presence", {}, "suggererReponseWhatsApp", {{"convId", "c1"}}, "PERMISSION_DENIED"},
        {"another workspace's conversation", "agent", {}, "suggererReponseWhatsApp", {{"convId", "autre"}},
         "NOT_FOUND"},
        {"a path for a conversation", "agent", {}, "suggererReponseWhatsApp", {{"convId", "c1/messages"}},
         "INVALID_ARGUMENT"},
        {"the comments without their right", "agent", {}, "suggererReponseCommentaire", comment, "PERMISSION_DENIED"},
        {"the comments with it", "agent", {"canComments"}, "suggererReponseCommentaire", comment, ""},
        {"a thread without the right", "agent", {}, "suggererReponseMessage", {{"filId", "f1"}}, "PERMISSION_DENIED"},
        {"a comment gone", "agent", {"canComments"}, "suggererReponseCommentaire",
         {{"reseau", "instagram"}, {"commentId", "c-10"}}, "NOT_FOUND"},
        {"the ad studio, an agent", "agent", {"canAiStudio"}, "generateAdCopy", ad, "PERMISSION_DENIED"},
        {"the ad studio, an administrator", "tenant_admin", {}, "generateAdCopy", ad, ""},
    };
    // The reply has to be the four texts in JSON, because generateAdCopy refuses a reply that does
    // not hold them. The comment case receives the same reply and takes it as plain text.
    provider.answer(R"({"accroche": "Comptable en 3 mois", "whatsapp": "On démarre ?", "objet": "Inscriptions",
                        "courriel": "Bonjour"})");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The rights belong to the signed-in user, so each case needs a user of its own.
        signInAs(c.role, "t1", c.rights);
        EXPECT_EQ(refused(c.name, c.data).first, c.status);
    }
    // His own client: the sales agent may.
    const TestUser agent = signInAs("commercial");
    put(conversationPath("c2"), {{"contactName", "Awa"}, {"assignedTo", agent.uid}});
    // An incoming message is needed, or the proposal would come back with "ok" false for want of
    // something to answer.
    put(conversationPath("c2") + "/messages/x",
        {{"direction", "incoming"}, {"type", "text"}, {"text", "Bonjour"}, {"timestamp", zerya::now().toUTC()}});
    EXPECT_EQ(call("suggererReponseWhatsApp", {{"convId", "c2"}}).value("ok"), QVariant(true));
}

TEST_F(AiSuggestionsTest, ACommentsAnswerKnowsThePostTheCommentAnsweredAndWhereItGoes)
{
    provide();
    signInAs("agent", "t1", {"canComments"});
    // The same comment is asked about twice, since the place where the answer will appear changes
    // what the model is told.
    for (const bool prive : {false, true}) {
        SCOPED_TRACE(prive);
        // The number of requests so far is the index of the next one: 0 for the public answer, 1
        // for the private one.
        const int n = provider.bodies().size();
        const QVariantMap result =
            call("suggererReponseCommentaire", {{"reseau", "facebook"}, {"commentId", "c-11"}, {"prive", prive}});
        EXPECT_EQ(result.value("ok"), QVariant(true));
        const QString system = provider.systemOf(n);
        EXPECT_TRUE(system.contains("Nouveau kit solaire 300 W"));
        // The request names only c-11. This text belongs to c-10, so it can be in the prompt only
        // if the server followed parentId.
        EXPECT_TRUE(system.contains("Disponible à Bukavu ?"));      // the comment it answers
        EXPECT_TRUE(system.contains("Moi aussi je veux savoir"));
        // Each wording must be there in its own mode and absent in the other, so a prompt that
        // mentioned both would fail.
        EXPECT_EQ(system.contains("message privé"), prive);
        EXPECT_EQ(system.contains("publique"), !prive);
    }
    const QVariantMap thread = call("suggererReponseMessage", {{"filId", "f1"}, {"consigne", "donne le prix"}});
    EXPECT_EQ(thread.value("ok"), QVariant(true));
    // The two comment proposals were requests 0 and 1, so the thread's is number 2.
    const QString system = provider.systemOf(2);
    EXPECT_TRUE(system.contains("Instagram"));
    EXPECT_TRUE(system.contains("Bintou"));
    EXPECT_TRUE(system.contains("donne le prix"));
    // Turn 0 is the system text; the exchange begins at turn 1, with the client's only message.
    EXPECT_EQ(turnsOf(2)[1].toObject().value("content").toString(), "Le prix du kit ?");
}

TEST_F(AiSuggestionsTest, TheAdCopyIsWrittenFromTheArticleWithoutItsCostThenRewrittenFromTheUsersVersion)
{
    provide();
    // The JSON comes inside a Markdown code fence, as models often send it. The four texts must be
    // read all the same.
    provider.answer("```json\n{\"accroche\": \"Le soleil paie\", \"whatsapp\": \"Bonjour ! Un kit pour vous ?\", "
                    "\"objet\": \"Kit 300 W\", \"courriel\": \"Madame, Monsieur…\"}\n```");
    signInAs("tenant_admin");
    const QVariantMap copy = call("generateAdCopy", {{"articleId", "kit"},
                                                     {"description", "garantie 12 mois"},
                                                     {"ville", "Lubumbashi"},
                                                     {"objectif", "promotion"},
                                                     {"langue", "français et lingala"},
                                                     {"mediaUrl", "https://x/kit.mp4"},
                                                     {"mediaType", "video/mp4"},
                                                     {"mediaSize", 1200}});
    EXPECT_EQ(copy.value("accroche").toString(), "Le soleil paie");
    EXPECT_EQ(copy.value("whatsapp").toString(), "Bonjour ! Un kit pour vous ?");
    EXPECT_EQ(copy.value("objet").toString(), "Kit 300 W");
    EXPECT_EQ(copy.value("courriel").toString(), "Madame, Monsieur…");
    const QString id = copy.value("id").toString();
    ASSERT_FALSE(id.isEmpty());
    // The texts are returned and also stored in the workspace, under the id given to the caller.
    EXPECT_EQ(stored("tenants/t1/adCopies/" + id).value_or(QVariantMap()).value("accroche").toString(),
              "Le soleil paie");

    // The system and user turns are joined, because what matters is that the model is told these
    // things and not in which turn.
    const QString asked = turnsOf(0)[0].toObject().value("content").toString() +
                          turnsOf(0)[1].toObject().value("content").toString();
    // Two of these appear nowhere as such in the call: "450 USD" is put together from the
    // article's price and currency, and "vidéo" comes from the media type video/mp4.
    for (const char* said : {"Kit solaire 300 W", "450 USD", "garantie 12 mois", "Lubumbashi", "promotion", "lingala",
                             "vidéo"})
        EXPECT_TRUE(asked.contains(QString::fromUtf8(said))) << said;
    EXPECT_FALSE(asked.contains("287")); // the cost price never leaves

    // The user's version to start from. One of its texts is empty, which does not prevent the
    // rewrite.
    const QVariantMap precedent{
        {"accroche", "Mon accroche à moi"}, {"whatsapp", ""}, {"objet", "O"}, {"courriel", "C"}};
    // A rewrite needs a real instruction: one made only of spaces counts as none.
    EXPECT_EQ(refused("generateAdCopy", {{"consigne", "  "}, {"langue", "français"}, {"precedent", precedent}}).first,
              "INVALID_ARGUMENT");
    // A first version needs something to describe, and neither an article of the catalogue nor a
    // free text is given here.
    EXPECT_EQ(refused("generateAdCopy", {{"objectif", "vendre"}, {"langue", "français"}}).first, "INVALID_ARGUMENT");
    // The rewrite is kept under a new id, so the first version is not overwritten.
    EXPECT_NE(call("generateAdCopy", {{"consigne", "Plus court"}, {"langue", "français"}, {"precedent", precedent}})
                  .value("id"),
              QVariant(id));
    // The rewrite is request number 1: the two invalid calls made in between did not reach the
    // provider.
    const QString rewrite = turnsOf(1)[1].toObject().value("content").toString();
    EXPECT_TRUE(rewrite.contains("Plus court"));
    EXPECT_TRUE(rewrite.contains("Mon accroche à moi"));

    // A reply without the texts is refused, but the call was billed.
    provider.answer("Désolé, je ne peux pas.");
    // The article is given here as free text, with no entry in the catalogue. The request is
    // valid, so the refusal below can come only from the model's reply.
    const QVariantMap formation{{"article", "Formation"}, {"objectif", "vendre"}, {"langue", "français"}};
    EXPECT_EQ(refused("generateAdCopy", formation).first, "UNAVAILABLE");
    const QList<QVariantMap> journal = usage();
    // The three are the first version, the rewrite and the reply without texts. The two calls
    // refused for their arguments cost nothing and left no entry.
    ASSERT_EQ(journal.size(), 3);
    for (const QVariantMap& entry : journal)
        EXPECT_EQ(entry.value("channel").toString(), "annonce");
}

} // namespace
} // namespace zerya::test
