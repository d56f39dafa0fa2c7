// The AI agent answering WhatsApp clients: the prompt and the reading of the
// model's reply, then the embedded server against a provider on the
// loopback (answers, the journal, hand-offs, silence, follow-ups, the sweep).

#include "tests/server/fake_chat_provider.h"
#include "tests/server/server_fixture.h"

#include "base/clock.h"
#include "base/log.h"
#include "server/ai/ai_agent_prompt.h"
#include "server/call_context.h"
#include "server/money/stock_ledger.h"
#include "server/outbound/whatsapp_out.h"

#include <httplib.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>

#include <thread>

namespace zerya::test {
namespace {

using server::AgentContext;
using server::AgentSettings;
using server::readAgentReply;

// Seeded as the provider's key and looked for again in the log of a failed call, where it must not
// appear.
const QString kAiAgentTestKey = QStringLiteral("sk-agent-0123456789");

// --- The prompt and the reply, without a provider ---

TEST(AiAgentPromptTest, TheReplyIsReadFromJsonFencesOrPlainText)
{
    // The pages the model may ask for. A reply naming another one has that name dropped, so each
    // page id expected below must be listed here.
    const QStringList known{"tarifs", "guide", "faq", "contact"};
    // A reply that isn't JSON is kept whole as the answer, trimmed and without its fences, so a
    // model that ignores the format still answers the client. An unknown hand-off type becomes
    // "attente" and keeps its motif. In the pages row, "inconnue" is dropped, the second "tarifs"
    // is skipped, and "contact" falls beyond the limit of three.
    const struct {
        const char* what;
        QString content;
        QString answer;
        QString handoffType; // "" for none
        QString motif;
        QStringList pages;
    } cases[] = {
        {"plain JSON", R"({"reponse": "Bonjour !", "transfert": null, "pages": []})", "Bonjour !", "", "", {}},
        {"fenced", "```json\n{\"reponse\": \"Oui\", \"transfert\": null}\n```", "Oui", "", "", {}},
        {"words around", "Voici : {\"reponse\": \"D'accord\"} merci", "D'accord", "", "", {}},
        {"not JSON", "  Nous ouvrons à 8 h.  ", "Nous ouvrons à 8 h.", "", "", {}},
        {"fenced text", "```\nNous ouvrons à 8 h.\n```", "Nous ouvrons à 8 h.", "", "", {}},
        {"an order", R"({"reponse": "C'est noté", "transfert": {"type": "commande", "motif": "Achat", "detail": "2 sacs"}})",
         "C'est noté", "commande", "Achat", {}},
        {"a wait", R"({"reponse": "", "transfert": {"type": "attente", "motif": "Veut un humain"}})", "", "attente",
         "Veut un humain", {}},
        {"an unknown kind waits", R"({"reponse": "", "transfert": {"type": "autre", "motif": "?"}})", "", "attente", "?",
         {}},
        {"pages: known ones, once, three at most",
         R"({"reponse": "", "pages": ["inconnue", "tarifs", "tarifs", "guide", "faq", "contact"]})", "", "", "",
         {"tarifs", "guide", "faq"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const server::AgentReply reply = readAgentReply(c.content, known);
        EXPECT_EQ(reply.answer, c.answer);
        // The hand-off is optional; mapping its absence to an empty string lets one column of the
        // table cover both outcomes.
        EXPECT_EQ(reply.handoff ? reply.handoff->type : QString(), c.handoffType);
        EXPECT_EQ(reply.handoff ? reply.handoff->motif : QString(), c.motif);
        EXPECT_EQ(reply.pages, c.pages);
    }
    // The fields that ask for an action are read independently of one another. The spaces around
    // the quick reply's id are trimmed, since the id must match a stored one exactly.
    const server::AgentReply actions =
        readAgentReply(R"({"reponse": "Merci", "etape": "Qualifié", "ville": "Goma", "entreprise": "Kivu SARL", "envoi": " qr1 "})");
    EXPECT_EQ(actions.quickReply, "qr1");
    // An id of the wrong JSON type counts as none and is not turned into the text "3".
    EXPECT_EQ(readAgentReply(R"({"reponse": "Merci", "envoi": 3})").quickReply, "");
    EXPECT_EQ(actions.stage, "Qualifié");
    EXPECT_EQ(actions.city, "Goma");
    EXPECT_EQ(actions.business, "Kivu SARL");
}

TEST(AiAgentPromptTest, TheSettingsAreReadAsTheApplicationStoresThem)
{
    // The delay is bounded to 0 to 120 seconds, so 500 gives 120 and -3 gives 0, and a fraction is
    // cut and not rounded: 2.9 gives 2. A switch that is on by default goes off for a real boolean
    // false; the text "false" leaves it on.
    const struct {
        const char* what;
        QVariantMap config;
        int delay;
        bool whatsapp;
        bool greetOnce;
    } cases[] = {
        {"nothing stored", {}, 8, true, true},
        {"a delay beyond two minutes", {{"replyDelaySeconds", 500}}, 120, true, true},
        {"a negative delay", {{"replyDelaySeconds", -3}}, 0, true, true},
        {"a fractional delay", {{"replyDelaySeconds", 2.9}}, 2, true, true},
        {"WhatsApp off only for false", {{"channels", QVariantMap{{"whatsapp", "false"}}}}, 8, true, true},
        {"WhatsApp off", {{"channels", QVariantMap{{"whatsapp", false}}}, {"greetOnce", false}}, 8, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const AgentSettings s = AgentSettings::fromMap(c.config);
        EXPECT_EQ(s.replyDelaySeconds, c.delay);
        EXPECT_EQ(s.whatsapp, c.whatsapp);
        EXPECT_EQ(s.greetOnce, c.greetOnce);
    }
}

TEST(AiAgentPromptTest, ThePromptSaysWhatTheSettingsAllow)
{
    // This context holds more than the default settings let through: a business record and a page
    // are filled in so that their absence from the first prompt proves the settings keep them out.
    AgentContext base;
    base.businessName = "Kivu Solaire";
    base.settings = AgentSettings::fromMap({{"tone", "direct"}, {"knowledgeText", "Nous vendons des panneaux."}});
    base.contactName = "Awa";
    base.stage = "Qualifié";
    base.business = {{"entreprise", "Awa SARL"}};
    base.pages = {{"tarifs", "Nos tarifs", "les prix"}};
    base.history = {{true, "Bonjour"}};

    // present and absent are pieces of text looked for in the system turn. They must match the
    // prompt's French wording exactly, so a reworded prompt needs this table changed with it.
    const struct {
        const char* what;
        QVariantMap config;
        bool wroteBefore;
        QStringList present;
        QStringList absent;
    } cases[] = {
        {"the defaults", {{"tone", "direct"}, {"knowledgeText", "Nous vendons des panneaux."}}, false,
         {"« Kivu Solaire »", "Ton : direct.", "Nous vendons des panneaux.", "salue le client", "aucun prix",
          "\"reponse\""},
         {"Awa SARL", "Nos tarifs", "ne salue pas"}},
        {"greeted already", {}, true, {"ne salue pas de nouveau"}, {"salue le client, une"}},
        {"no greeting rule, prices allowed", {{"greetOnce", false}, {"noPricePolicy", false}}, false, {},
         {"salue", "aucun prix"}},
        {"the client record", {{"clientContext", true}}, false,
         {"Nom : Awa", "Étape de vente : Qualifié", "Entreprise : Awa SARL"}, {}},
        {"the pages", {{"tools", QVariantMap{{"webPages", true}}}}, false, {"- tarifs : Nos tarifs — les prix"}, {}},
        {"hand-offs", {{"actions", QVariantMap{{"handover", true}, {"orders", true}}}}, false,
         {"type \"attente\"", "type \"commande\""}, {"toujours \"transfert\" à null"}},
        {"no emoji, short", {{"emojiLevel", "none"}, {"replyLength", "short"}}, false,
         {"aucun emoji", "une ou deux phrases"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AgentContext ctx = base;
        // Replaces the settings of the base context whole, so a row starts from the defaults plus
        // its own keys. The tone and the knowledge are repeated in the first row for that reason.
        ctx.settings = AgentSettings::fromMap(c.config);
        ctx.agentWroteBefore = c.wroteBefore;
        const QList<server::ChatTurn> turns = server::agentPrompt(ctx);
        // One system turn and the single message of the history. The assertion stops the test
        // before turns[0] could be read from an empty list.
        ASSERT_EQ(turns.size(), 2);
        EXPECT_EQ(turns[0].role, "system");
        for (const QString& p : c.present)
            EXPECT_TRUE(turns[0].content.contains(p)) << p.toStdString();
        for (const QString& a : c.absent)
            EXPECT_FALSE(turns[0].content.contains(a)) << a.toStdString();
    }

    // The latest twenty messages, as the client's and the agent's turns.
    AgentContext longer = base;
    longer.history.clear();
    for (int i = 0; i < 25; ++i)
        longer.history.append({i % 2 == 0, QStringLiteral("ligne %1").arg(i)});
    const QList<server::ChatTurn> turns = server::agentPrompt(longer);
    // The twenty messages kept, plus the system turn, which does not count towards the limit.
    ASSERT_EQ(turns.size(), 21);
    EXPECT_EQ(turns[1].content, "ligne 5");
    EXPECT_EQ(turns[1].role, "assistant");
    EXPECT_EQ(turns.last().content, "ligne 24");
    EXPECT_EQ(turns.last().role, "user");

    // With the pages read: their texts, cut, and no more pages asked.
    const QString page = QString(7000, QLatin1Char('x'));
    // The page must be longer than kAgentPageChars for the cut to be tested at all; raising that
    // limit to 7000 or more would make the second check below fail.
    const QString system = server::agentPromptWithPages(base, {{"tarifs", "Nos tarifs", page}}).first().content;
    // Together these two lines fix the cut exactly: a run of kAgentPageChars letters is there, and
    // a run one longer is not.
    EXPECT_TRUE(system.contains(QString(server::kAgentPageChars, QLatin1Char('x'))));
    EXPECT_FALSE(system.contains(QString(server::kAgentPageChars + 1, QLatin1Char('x'))));
    EXPECT_TRUE(system.contains("Ne demande plus de pages"));
}

TEST(AiAgentPromptTest, TheCatalogueTheClientsPurchasesAndTheQuickRepliesOnlyWhenAllowed)
{
    AgentContext base;
    base.businessName = "Kivu Solaire";
    // The panel has no stock left in Bukavu and twelve pieces in Goma; the second item is a
    // service, so it is listed with no quantity by branch.
    base.catalog = {{"Panneau 300 W", 150, "USD", false, {{"Bukavu", 0}, {"Goma", 12}}},
                    {"Pose", 20, "USD", true, {}}};
    base.stockKept = true;
    base.sales = {{QDateTime(QDate(2025, 3, 5), QTime(10, 0), Qt::UTC), {{"USD", 300}}, {"2 × Panneau 300 W"}}};
    // Two currencies are owed at once. They must be listed side by side and not added up, as the
    // prompt has no rate to convert them with.
    base.owed = {{"USD", 150}, {"CDF", 20000}};
    base.quickReplies = {{"qr1", "/tarifs", "document", "Notre grille"}};
    base.history = {{true, "Bonjour"}};

    // The exact lines the prompt should contain, shared by several rows below. A stock of 0 is
    // written "rupture" and not as a number, and the date goes day first.
    const QString catalogue = "- Panneau 300 W : 150 USD — Bukavu : rupture, Goma : 12";
    const QString sale = "- 05/03/2025 : 300 USD — 2 × Panneau 300 W";
    const QString owed = "Reste à payer : 150 USD + 20 000 CDF.";
    const QString replies = "- qr1 : /tarifs (document) — « Notre grille »";
    // stockKept is a column of its own because it belongs to the context and not to the settings:
    // the same configuration gives quantities in one row and none in another. In the row without
    // stock, the line break at the end of the expected text proves that nothing follows the price.
    const struct {
        const char* what;
        QVariantMap config;
        bool stockKept;
        QStringList present;
        QStringList absent;
    } cases[] = {
        {"all off", {}, true, {"Ne donne aucun prix : oriente"},
         {"CATALOGUE", "Panneau", "ACHATS", "Reste à payer", "RÉPONSES RAPIDES", "\"envoi\""}},
        {"the catalogue gives its prices", {{"tools", QVariantMap{{"catalogLookup", true}}}}, true,
         {catalogue, "- Pose : 20 USD (service)", "ses prix, tu peux les donner"},
         {"Ne donne aucun prix : oriente"}},
        {"the catalogue without stock kept", {{"tools", QVariantMap{{"catalogLookup", true}}}}, false,
         {"- Panneau 300 W : 150 USD\n"}, {"rupture", "quantités en stock"}},
        {"prices allowed anyway", {{"tools", QVariantMap{{"catalogLookup", true}}}, {"noPricePolicy", false}}, true,
         {catalogue}, {"aucun prix"}},
        {"purchases need the client record", {{"clientHistory", true}}, true, {}, {"ACHATS", "Reste à payer"}},
        {"the purchases", {{"clientHistory", true}, {"clientContext", true}}, true, {sale, owed}, {}},
        {"the quick replies", {{"actions", QVariantMap{{"sendFile", true}}}}, true, {replies, "\"envoi\""}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AgentContext ctx = base;
        // The base context keeps its catalogue, purchases and quick replies in every row, so what
        // is missing from a prompt was held back by the settings and not by a lack of data.
        ctx.settings = AgentSettings::fromMap(c.config);
        ctx.stockKept = c.stockKept;
        const QString system = server::agentPrompt(ctx).first().content;
        for (const QString& p : c.present)
            EXPECT_TRUE(system.contains(p)) << p.toStdString();
        for (const QString& a : c.absent)
            EXPECT_FALSE(system.contains(a)) << a.toStdString();
    }

    // Nothing bought, nothing owed; the quick replies still offered after the pages, never in a follow-up.
    AgentContext ctx = base;
    // Both client switches are needed here: with clientHistory alone the purchases section would
    // be left out, and the empty case could not be seen.
    ctx.settings = AgentSettings::fromMap(
        {{"clientHistory", true}, {"clientContext", true}, {"actions", QVariantMap{{"sendFile", true}}}});
    ctx.sales.clear();
    ctx.owed.clear();
    // An empty history is stated and not skipped, which tells the model that the client has bought
    // nothing rather than leaving it to guess.
    EXPECT_TRUE(server::agentPrompt(ctx).first().content.contains("ACHATS DU CLIENT : aucun.\nReste à payer : rien."));
    EXPECT_TRUE(server::agentPromptWithPages(ctx, {}).first().content.contains(replies));
    // A follow-up prompt must not offer "envoi", even though sendFile is allowed in these
    // settings.
    EXPECT_FALSE(server::agentFollowUpPrompt(ctx, "Relancez").first().content.contains("\"envoi\""));
}

// --- The agent on the embedded server ---

class AiAgentTest : public ServerTest {
protected:
    // Built with the fixture, before SetUp() runs, so its address exists when provide() stores it.
    // The reply given here is the one it returns until a test calls answer() or answersFirst().
    FakeChatProvider provider{
        QStringLiteral(R"({"reponse": "Bonjour, que puis-je pour vous ?", "transfert": null, "pages": []})")};

    // No provider is set up here: each test calls provide() itself, which lets one of them begin
    // without any. t2 is configured as well so that it can serve as a workspace where the agent
    // does speak.
    void SetUp() override
    {
        ServerTest::SetUp();
        makeTwoWorkspaces();
        configure("t1", {});
        configure("t2", {});
    }


    // The platform's conversation provider, as the operator activates it.
    void provide()
    {
        // The key lives in a document apart from the provider's settings, under the same id
        // "fake". Both go in with one seed() call, so the server doesn't find an active provider
        // before its key.
        seed({{"aiProviderKeys/fake", {{"apiKey", kAiAgentTestKey}}},
              {"aiProviders/fake",
               {{"name", "Fake"},
                {"family", "openai"},
                {"usage", "texte"},
                {"active", true},
                {"baseUrl", provider.baseUrl()},
                {"model", "fake-mini"}}}});
    }

    // The agent on, answering at once, with these settings on top.
    void configure(const QString& tenant, const QVariantMap& extra)
    {
        // A delay of 0 replaces the default of eight seconds, which would slow each test by that
        // much.
        QVariantMap config{{"enabled", true}, {"replyDelaySeconds", 0}, {"knowledgeText", "Nous vendons du solaire."}};
        // insert() replaces a value whole, so an extra "channels" or "actions" map takes the place
        // of a default of the same name and is not combined with it here.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            config.insert(it.key(), it.value());
        // The write is a merge: keys stored by an earlier call remain when a later one leaves them
        // out. Tests that loop over settings must therefore write both the on and the off value,
        // or set them back at the end. The 0 returned just gives the transaction a result.
        onServer([&](server::ServerTransaction& tx) {
            tx.merge("tenants/" + tenant, {{"aiConfig", config}, {"displayName", "Kivu Solaire"}});
            return 0;
        });
    }

    // Writes the message with the server's own code for incoming ones and returns the
    // conversation's id, which is the sender's number. It works with the embedded server stopped
    // too, as the sweep test needs.
    QString receive(const QString& from, const QString& text, const QString& tenant = "t1")
    {
        return onServer([&](server::ServerTransaction& tx) {
            return server::writeIncomingMessage(tx, {tenant, from, text, "Awa"});
        });
    }

    // The agent's notes to the team are stored in the same thread with the type "system". They are
    // left out, so that a count here means messages meant for the client.
    QList<QVariantMap> agentMessages(const QString& conversationId, const QString& tenant = "t1")
    {
        QList<QVariantMap> out;
        for (const QVariantMap& m : messagesOf(conversationId, tenant))
            if (m.value("aiGenerated").toBool() && m.value("type").toString() != "system")
                out << m;
        return out;
    }

    QList<QVariantMap> notesOf(const QString& conversationId)
    {
        QList<QVariantMap> out;
        for (const QVariantMap& m : messagesOf(conversationId))
            if (m.value("type").toString() == "system")
                out << m;
        return out;
    }

    // Returns the first incoming message found, or an empty map. It fits conversations with a
    // single client line; with several, look the message up by its text or id.
    QVariantMap incomingOf(const QString& conversationId, const QString& tenant = "t1")
    {
        for (const QVariantMap& m : messagesOf(conversationId, tenant))
            if (m.value("direction").toString() == "incoming")
                return m;
        return {};
    }

    // Queries the backend directly, without a device's access rules, because collections such as
    // the journal are checked whoever is signed in.
    QList<QVariantMap> documentsIn(const QString& collection)
    {
        return cloud.backend->runSync([&](cloud::local::LocalBackend& b) {
            cloud::QuerySpec spec;
            spec.collectionPath = collection;
            QList<QVariantMap> out;
            for (const cloud::local::StoredDoc& d : b.documents().query(spec))
                out << d.data;
            return out;
        });
    }

    // Waits for at least count messages, so a duplicate would pass unnoticed. Tests where a second
    // answer would be wrong compare the exact number afterwards.
    bool waitForAgentMessages(const QString& conversationId, int count, const QString& tenant = "t1")
    {
        return waitUntil([&] { return agentMessages(conversationId, tenant).size() >= count; });
    }
};

TEST_F(AiAgentTest, AClientMessageGetsOneAnswerThroughTheSandboxWithItsJournal)
{
    provide();
    // Without this setting the follow-up checks below would depend on a default; two hours leaves
    // a wide margin over the one hour they ask for.
    configure("t1", {{"followUpAfterHours", 2}});
    const QString c = receive("243810000001", "Bonjour, vous livrez à Goma ?");

    ASSERT_TRUE(waitForAgentMessages(c, 1));
    const QVariantMap answer = agentMessages(c).first();
    EXPECT_EQ(answer.value("text").toString(), "Bonjour, que puis-je pour vous ?");
    EXPECT_EQ(answer.value("agentName").toString(), "Agent IA");
    EXPECT_EQ(answer.value("direction").toString(), "outgoing");
    // Delivery comes after the message is written, so the thread is read again at each try; the
    // copy in answer would keep its first status.
    EXPECT_TRUE(waitUntil([&] { return agentMessages(c).first().value("status").toString() == "delivered"; }));
    EXPECT_EQ(incomingOf(c).value("aiSeen"), QVariant(true));

    // What the model was told: the business, its knowledge, the client's words.
    ASSERT_EQ(provider.bodies().size(), 1);
    const QJsonArray turns = provider.bodies().first().value("messages").toArray();
    ASSERT_EQ(turns.size(), 2);
    EXPECT_TRUE(turns[0].toObject().value("content").toString().contains("Kivu Solaire"));
    EXPECT_TRUE(turns[0].toObject().value("content").toString().contains("Nous vendons du solaire."));
    EXPECT_EQ(turns[1].toObject().value("content").toString(), "Bonjour, vous livrez à Goma ?");

    // The follow-up is armed by the answer.
    const QDateTime followUp = stored(conversationPath(c)).value().value("aiFollowUpAt").toDateTime();
    // Two hours were configured and more than one is required, which leaves room for the time the
    // test itself takes.
    EXPECT_GT(followUp, zerya::now().addSecs(3600));

    const QList<QVariantMap> usage = documentsIn("tenants/t1/aiUsage");
    ASSERT_EQ(usage.size(), 1);
    EXPECT_EQ(usage.first().value("channel").toString(), "whatsapp");
    // aiUsageReport is called as a signed-in user, whereas the reads above went directly to the
    // backend. The report must count the same single call as the journal.
    signInAs("tenant_admin", "t1");
    const QVariantMap report = call("aiUsageReport").value("usage").toMap();
    EXPECT_EQ(report.value("calls").toLongLong(), 1);
    EXPECT_EQ(report.value("byChannel").toMap().value("whatsapp").toMap().value("calls").toLongLong(), 1);

    // Muted now: the client's next line is taken in silence, and it ends the follow-up's wait.
    onServer([&](server::ServerTransaction& tx) {
        tx.update(conversationPath(c), {{"aiMuted", true}});
        return 0;
    });
    receive("243810000001", "Allô ?");
    // incomingOf() would return the first message, already seen, so the new line is found by its
    // text. Waiting for its mark also proves the agent has dealt with it; without that, the
    // silence checked below could just mean that it had not run yet.
    EXPECT_TRUE(waitUntil([&] {
        for (const QVariantMap& m : messagesOf(c))
            if (m.value("text") == "Allô ?")
                return m.value("aiSeen").toBool();
        return false;
    }));
    EXPECT_FALSE(stored(conversationPath(c)).value().contains("aiFollowUpAt"));
    EXPECT_EQ(agentMessages(c).size(), 1);
}

TEST_F(AiAgentTest, ThreeLinesInARowGetOneAnswerToTheLast)
{
    provide();
    const QString c = "243810000002";
    const QDateTime now = zerya::now().toUTC();
    // The conversation and its three lines go in with a single seed() call. Written one by one,
    // the first could be answered before the others were there.
    QList<QPair<QString, QVariantMap>> docs{
        {conversationPath(c),
         {{"contactName", "Awa"}, {"phone", c}, {"status", "open"}, {"lastFromMe", false}, {"lastMessageTime", now}}}};
    const QStringList lines{"Bonjour", "J'ai une question", "Quel est le délai de livraison ?"};
    // The timestamps fall 3, 2 and 1 seconds before now, so m2 is the newest line and the one to
    // be answered.
    for (int i = 0; i < lines.size(); ++i)
        docs.append({conversationPath(c) + "/messages/m" + QString::number(i),
                     {{"direction", "incoming"}, {"type", "text"}, {"text", lines[i]},
                      {"timestamp", now.addSecs(i - 3)}}});
    seed(docs);

    ASSERT_TRUE(waitForAgentMessages(c, 1));
    EXPECT_TRUE(waitUntil([&] { return stored(conversationPath(c) + "/messages/m2")->value("aiSeen").toBool(); }));
    EXPECT_EQ(agentMessages(c).size(), 1);
    ASSERT_EQ(provider.bodies().size(), 1);
    const QJsonArray turns = provider.bodies().first().value("messages").toArray();
    EXPECT_EQ(turns.last().toObject().value("content").toString(), lines.last());
    // The system turn and the three lines: the earlier ones are still given to the model as
    // history, though they get no answer of their own.
    EXPECT_EQ(turns.size(), 4);
}

TEST_F(AiAgentTest, TheAgentStaysSilentWhereItMayNotSpeak)
{
    provide();
    // taken separates two kinds of silence. For a conversation where the agent may not speak, the
    // message is marked as seen and so is finished with. When the agent or the channel is off, the
    // message is left unmarked.
    const struct {
        const char* what;
        QVariantMap config;
        QVariantMap conversation;
        bool taken; // marked as seen by the agent
    } cases[] = {
        {"muted", {}, {{"aiMuted", true}}, true},
        {"waiting for the team", {}, {{"status", "pending"}}, true},
        {"blocked number", {}, {{"blocked", true}}, true},
        {"a member of the team", {}, {{"worker", true}}, true},
        {"agent off", {{"enabled", false}}, {}, false},
        {"WhatsApp channel off", {{"channels", QVariantMap{{"whatsapp", false}}}}, {}, false},
    };
    // Counts the control messages answered so far. As the silent cases must not reach the
    // provider, its total number of calls has to equal this after each row.
    int controls = 0;
    int n = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        configure("t1", c.config);
        // The counter starts at 10 so that it has two digits, 11 to 16 here; each row gets a
        // number, and so a conversation, of its own.
        const QString id = QStringLiteral("2438100000%1").arg(++n);
        QVariantMap conversation{{"contactName", "Awa"}, {"phone", id}, {"status", "open"}};
        for (auto it = c.conversation.begin(); it != c.conversation.end(); ++it)
            conversation.insert(it.key(), it.value());
        // The conversation is put in place first, so the message arrives in one that is already
        // muted, pending or blocked.
        put(conversationPath(id), conversation);
        receive(id, "Bonjour");
        // A workspace where the agent speaks, answered after the case above was looked at.
        const QString control = receive(QStringLiteral("2438200000%1").arg(n), "Bonjour", "t2");
        ASSERT_TRUE(waitForAgentMessages(control, 1, "t2"));
        ++controls;
        if (c.taken)
            EXPECT_TRUE(waitUntil([&] { return incomingOf(id).value("aiSeen").toBool(); }));
        else
            EXPECT_FALSE(incomingOf(id).contains("aiSeen"));
        EXPECT_TRUE(agentMessages(id).isEmpty());
        EXPECT_EQ(provider.bodies().size(), controls);
        // Undoes the two switches the rows turn off. configure() restores "enabled" by itself, but
        // "channels" would remain stored and silence the rows that follow.
        configure("t1", {{"enabled", true}, {"channels", QVariantMap{{"whatsapp", true}}}});
    }
}

TEST_F(AiAgentTest, WithoutAProviderTheMessageWaitsForOne)
{
    const QString c = receive("243810000003", "Bonjour");
    // Nothing to call: the message stays as it came, then the provider set answers it.
    EXPECT_FALSE(incomingOf(c).contains("aiSeen"));
    // Setting the provider up is the only thing that happens after the message came: no new line
    // is needed to get it answered.
    provide();
    ASSERT_TRUE(waitForAgentMessages(c, 1));
    EXPECT_EQ(provider.bodies().size(), 1);
}

TEST_F(AiAgentTest, AHandOffWritesTheStatusTheRecordAndTheNoteWhenAllowed)
{
    provide();
    // Each row writes both rights, since a right left out would keep the value of the row before.
    // The last one has the model ask for an order without the orders right: the answer still goes
    // out, but the record, the note and the pending status must not follow, even with handover
    // allowed.
    const struct {
        const char* what;
        QVariantMap actions;
        QString reply;
        QString type; // "" for no hand-off
        QString note;
    } cases[] = {
        {"a person asked", {{"handover", true}, {"orders", false}},
         R"({"reponse": "Un conseiller vous rappelle.", "transfert": {"type": "attente", "motif": "Demande un humain", "detail": "Rappel"}})",
         "attente", "🤖 Agent IA : conversation confiée à l'équipe — Demande un humain"},
        {"an order", {{"handover", false}, {"orders", true}},
         R"({"reponse": "C'est noté !", "transfert": {"type": "commande", "motif": "Achat", "detail": "2 panneaux 300 W"}})",
         "commande", "🤖 Agent IA : commande notée pour rappel — 2 panneaux 300 W"},
        {"an order without the right", {{"handover", true}, {"orders", false}},
         R"({"reponse": "C'est noté !", "transfert": {"type": "commande", "motif": "Achat", "detail": "1 batterie"}})",
         "", ""},
    };
    int n = 30;
    // The records pile up in one collection across the rows, so the expected number is a running
    // total: 1, then 2, and still 2 after the refused order.
    int handoffs = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        configure("t1", {{"actions", c.actions}});
        // Set before the message is written, because the server may call the provider as soon as
        // it arrives.
        provider.answer(c.reply);
        const QString id = receive(QStringLiteral("2438100000%1").arg(++n), "Je veux 2 panneaux");
        ASSERT_TRUE(waitForAgentMessages(id, 1));
        EXPECT_TRUE(incomingOf(id).value("aiSeen").toBool());
        const QList<QVariantMap> records = documentsIn("tenants/t1/aiHandoffs");
        if (c.type.isEmpty()) {
            EXPECT_EQ(records.size(), handoffs);
            EXPECT_EQ(stored(conversationPath(id))->value("status").toString(), "open");
            EXPECT_TRUE(notesOf(id).isEmpty());
            continue;
        }
        ASSERT_EQ(records.size(), ++handoffs);
        QVariantMap record;
        // Picks this conversation's record among those of earlier rows. If none matches, record
        // stays empty and the checks below fail.
        for (const QVariantMap& r : records)
            if (r.value("conversationId") == id)
                record = r;
        EXPECT_EQ(record.value("type").toString(), c.type);
        EXPECT_EQ(record.value("status").toString(), "pending");
        EXPECT_EQ(record.value("contactName").toString(), "Awa");
        EXPECT_EQ(record.value("phone").toString(), id);
        EXPECT_EQ(record.value("rappels").toInt(), 0);
        EXPECT_TRUE(record.value("createdAt").toDateTime().isValid());
        EXPECT_EQ(stored(conversationPath(id))->value("status").toString(), "pending");
        const QList<QVariantMap> notes = notesOf(id);
        ASSERT_EQ(notes.size(), 1);
        EXPECT_EQ(notes.first().value("text").toString(), c.note);
        EXPECT_EQ(notes.first().value("status").toString(), "sent");
        EXPECT_EQ(notes.first().value("agentName").toString(), "Agent IA");
        // The note is no message of the conversation's preview.
        EXPECT_EQ(stored(conversationPath(id))->value("lastMessagePreview").toString(),
                  "Vous : " + readAgentReply(c.reply).answer);
    }
}

TEST_F(AiAgentTest, AnImageIsHandedOffWithoutACall)
{
    provide();
    configure("t1", {{"actions", QVariantMap{{"handover", true}}}});
    const QString id = "243810000040";
    const QDateTime now = zerya::now().toUTC();
    // Seeded as documents because receive() writes a text, and this case needs a message with a
    // type and a media address instead of words.
    seed({{conversationPath(id), {{"contactName", "Awa"}, {"phone", id}, {"status", "open"}, {"lastMessageTime", now}}},
          {conversationPath(id) + "/messages/img",
           {{"direction", "incoming"}, {"type", "image"}, {"mediaUrl", "https://x/y.jpg"}, {"timestamp", now}}}});

    // The hand-off record is what to wait for: no answer is sent to the client here, so waiting
    // for an agent message would run out of time.
    ASSERT_TRUE(waitUntil([&] { return !documentsIn("tenants/t1/aiHandoffs").isEmpty(); }));
    const QVariantMap record = documentsIn("tenants/t1/aiHandoffs").first();
    EXPECT_EQ(record.value("type").toString(), "attente");
    EXPECT_EQ(record.value("motif").toString(), "Message que l'agent ne lit pas");
    EXPECT_EQ(stored(conversationPath(id))->value("status").toString(), "pending");
    EXPECT_EQ(notesOf(id).size(), 1);
    EXPECT_TRUE(incomingOf(id).value("aiSeen").toBool());
    // The model isn't consulted about a message the agent can't read, so the hand-off costs no
    // call.
    EXPECT_TRUE(provider.bodies().isEmpty());
    EXPECT_TRUE(agentMessages(id).isEmpty());
}

TEST_F(AiAgentTest, AFailedCallSendsNothingAndIsNotRepeated)
{
    provide();
    QStringList lines;
    // The log lines come from the server's threads while the test reads the list from its own,
    // hence the lock on both sides.
    QMutex linesMutex;
    logging::setSink([&](const QString& line) {
        QMutexLocker lock(&linesMutex);
        lines << line;
    });
    // The failure is set before the message is received, so that its first and only call meets it.
    provider.answer({}, 503);
    const QString c = receive("243810000050", "Mon code secret est 4321");
    // A failed message is marked as seen all the same, which is what keeps it from being tried
    // again. The check doesn't stop the test, so the sink is put back even when it fails.
    EXPECT_TRUE(waitUntil([&] { return incomingOf(c).value("aiSeen").toBool(); }));
    // The sink holds references to the two locals above, so it must be gone before the test
    // returns; a line logged later would otherwise write to a destroyed list.
    logging::setSink({});
    EXPECT_TRUE(agentMessages(c).isEmpty());
    EXPECT_TRUE(documentsIn("tenants/t1/aiUsage").isEmpty());
    QMutexLocker lock(&linesMutex);
    const QStringList agentLines = lines.filter("[AGENT IA]");
    // One line for one call: a repeated attempt would log a second. The line must give the status
    // code, yet hold neither the client's words nor the provider's key.
    ASSERT_EQ(agentLines.size(), 1);
    EXPECT_TRUE(agentLines.first().contains("503"));
    EXPECT_FALSE(agentLines.first().contains("4321"));
    EXPECT_FALSE(agentLines.first().contains(kAiAgentTestKey));
}

TEST_F(AiAgentTest, AFollowUpFallsDueOncePerAnswer)
{
    provide();
    // The step carries both forms, because the state of the window decides which is used: free
    // text while it is open, the template once it has closed.
    seed({{"tenants/t1/automations/followUp",
           {{"steps", QVariantList{QVariantMap{{"text", "Avez-vous pu réfléchir à notre offre ?"},
                                               {"templateName", "relance_offre"},
                                               {"templateLang", "fr"}}}}}}});
    const struct {
        const char* what;
        QVariantMap config;
        bool windowOpen;
        QString type;
        QString text;
        const char* channel; // the journal's entry, "" for none
    } cases[] = {
        {"window open: the step's text", {}, true, "text", "Avez-vous pu réfléchir à notre offre ?", ""},
        {"window closed: the step's template", {}, false, "template", "📋 relance_offre", ""},
        {"written by the agent", {{"followUpCompose", true}}, true, "text", "Je reviens vers vous !", "followup"},
    };
    // The first two rows send the stored step and make no journal entry, so this reply serves the
    // last row, where the model writes the text.
    provider.answer(R"({"reponse": "Je reviens vers vous !", "transfert": null})");
    int n = 60;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        configure("t1", c.config);
        const QString id = QStringLiteral("2438100000%1").arg(++n);
        const QDateTime now = zerya::now().toUTC();
        // The state is seeded as though the agent had answered two hours ago and the follow-up had
        // fallen due a minute ago, which saves waiting for it. The earlier answer is part of it,
        // marked aiGenerated, and counts in the totals below.
        seed({{conversationPath(id),
               {{"contactName", "Awa"},
                {"phone", id},
                {"status", "open"},
                {"lastFromMe", true},
                {"lastMessageTime", now.addSecs(-7200)},
                {"windowExpiresAt", now.addSecs(c.windowOpen ? 3600 : -3600)},
                {"aiFollowUpAt", now.addSecs(-60)}}},
              {conversationPath(id) + "/messages/a",
               {{"direction", "outgoing"}, {"type", "text"}, {"text", "Bonjour !"}, {"status", "delivered"},
                {"aiGenerated", true}, {"agentName", "Agent IA"}, {"timestamp", now.addSecs(-7200)}}}});

        // Two messages: the seeded answer and the follow-up.
        ASSERT_TRUE(waitForAgentMessages(id, 2));
        // The due time must be removed once it has been used; left in place, it would make the
        // same follow-up due again.
        EXPECT_TRUE(waitUntil([&] { return !stored(conversationPath(id))->contains("aiFollowUpAt"); }));
        QVariantMap followUp;
        for (const QVariantMap& m : agentMessages(id))
            if (m.value("text") != "Bonjour !")
                followUp = m;
        EXPECT_EQ(followUp.value("type").toString(), c.type);
        EXPECT_EQ(followUp.value("text").toString(), c.text);
        if (c.type == "template") {
            EXPECT_EQ(followUp.value("templateName").toString(), "relance_offre");
        }
        // Adds one for each journal entry of the row's channel. A row that expects none searches
        // for an empty channel and must find 0. The third row finds 1 in the whole collection, so
        // the rows before it wrote no "followup" entry either.
        int journalled = 0;
        for (const QVariantMap& u : documentsIn("tenants/t1/aiUsage"))
            journalled += u.value("channel").toString() == QLatin1String(c.channel);
        EXPECT_EQ(journalled, QString::fromLatin1(c.channel).isEmpty() ? 0 : 1);
        // No second follow-up for the same answer.
        EXPECT_EQ(agentMessages(id).size(), 2);
        // Merged settings last, so the option is turned off again rather than left on for a row
        // added later.
        configure("t1", {{"followUpCompose", false}});
    }
}

TEST_F(AiAgentTest, ThePagesAskedAreReadThenAnsweredFrom)
{
    provide();
    configure("t1", {{"tools", QVariantMap{{"webPages", true}}}});
    const QDateTime now = zerya::now().toUTC();
    // The text of "tarifs" is stored apart from the page and marked as cached just now, so the
    // answer can be drawn from it without reaching the site. "guide" has no cached text and points
    // to a loopback address.
    seed({{"tenants/t1/webPages/tarifs",
           {{"label", "Nos tarifs"}, {"url", "https://kivu.example/tarifs"}, {"description", "les prix"},
            {"enabled", true}, {"cachedAt", now}}},
          {"tenants/t1/webPageTexts/tarifs", {{"url", "https://kivu.example/tarifs"}, {"text", "Panneau 300 W : 150 $"}}},
          // An internal address is never read.
          {"tenants/t1/webPages/guide", {{"label", "Guide"}, {"url", "http://127.0.0.1:9/guide"}, {"enabled", true}}}});
    // Two replies, handed out in order: the first asks for pages, the second answers from them.
    // The second asks for "tarifs" again, and that request must be ignored, or a third call would
    // follow.
    provider.answersFirst({R"({"reponse": "", "pages": ["tarifs", "guide", "inconnue"]})",
                           R"({"reponse": "Le panneau 300 W coûte 150 $.", "pages": ["tarifs"]})"});
    const QString c = receive("243810000080", "Combien coûte un panneau ?");

    ASSERT_TRUE(waitForAgentMessages(c, 1));
    EXPECT_EQ(agentMessages(c).first().value("text").toString(), "Le panneau 300 W coûte 150 $.");
    ASSERT_EQ(provider.bodies().size(), 2);
    EXPECT_TRUE(provider.systemOf(0).contains("- tarifs : Nos tarifs — les prix"));
    EXPECT_TRUE(provider.systemOf(1).contains("Panneau 300 W : 150 $"));
    // A page that can't be read is still named in the second prompt with a note saying so, and the
    // answer goes ahead with the page that could. "inconnue" matches no stored page.
    EXPECT_TRUE(provider.systemOf(1).contains("### Guide (guide)\n(page illisible"));
    // Each call to the model is journalled, so one answer that needed pages counts as two.
    EXPECT_EQ(documentsIn("tenants/t1/aiUsage").size(), 2);
    EXPECT_FALSE(stored("tenants/t1/webPages/guide")->value("fetchError").toString().isEmpty());
}

TEST_F(AiAgentTest, TheActionsAllowedMoveTheStageTheBranchAndTheRecord)
{
    provide();
    // The order field gives the stages their direction: moving from "Nouveau", 1, to "Qualifié",
    // 2, goes forward. The won and lost stages are there to see which of them the agent is told
    // about.
    seed({{"tenants/t1/stages/s1", {{"name", "Nouveau"}, {"order", 1}}},
          {"tenants/t1/stages/s2", {{"name", "Qualifié"}, {"order", 2}}},
          {"tenants/t1/stages/s3", {{"name", "Gagné"}, {"order", 3}, {"isWon", true}}},
          {"tenants/t1/stages/s4", {{"name", "Perdu"}, {"order", 4}, {"isLost", true}}},
          {"tenants/t1/cities/goma", {{"name", "Goma"}}}});
    // The stage is in lower case here, while the stored one has a capital. The match must ignore
    // case and save the workspace's own spelling.
    const QString reply =
        R"({"reponse": "Merci !", "etape": "qualifié", "ville": "Goma", "entreprise": "Kivu SARL"})";
    // The same reply is given in all rows, so only the rights and the starting state make the
    // difference. In the last row the stage would go from order 3 back to 2, the city is already
    // Goma and the business has a name, so nothing changes. Each change made leaves one note:
    // three in the first row, none in the others.
    const struct {
        const char* what;
        QVariantMap actions;
        QVariantMap conversation;
        QString stage;
        QString city;
        QString entreprise;
        int notes;
    } cases[] = {
        {"all allowed", {{"setStage", true}, {"setCity", true}, {"setBusiness", true}}, {{"stage", "Nouveau"}},
         "Qualifié", "Goma", "Kivu SARL", 3},
        {"none allowed", {{"setStage", false}, {"setCity", false}, {"setBusiness", false}}, {{"stage", "Nouveau"}},
         "Nouveau", "", "", 0},
        {"never backwards, never over a name", {{"setStage", true}, {"setCity", true}, {"setBusiness", true}},
         {{"stage", "Gagné"}, {"city", "Goma"}, {"business", QVariantMap{{"entreprise", "Awa SARL"}}}}, "Gagné", "Goma",
         "Awa SARL", 0},
    };
    provider.answer(reply);
    int n = 90;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        configure("t1", {{"actions", c.actions}});
        const QString id = QStringLiteral("2438100000%1").arg(++n);
        QVariantMap conversation{{"contactName", "Awa"}, {"phone", id}, {"status", "open"}};
        for (auto it = c.conversation.begin(); it != c.conversation.end(); ++it)
            conversation.insert(it.key(), it.value());
        put(conversationPath(id), conversation);
        receive(id, "Je suis à Goma, mon entreprise est Kivu SARL");
        ASSERT_TRUE(waitForAgentMessages(id, 1));
        // The local variable hides the fixture's method of the same name, hence the explicit
        // this->.
        const QVariantMap stored = this->stored(conversationPath(id)).value();
        EXPECT_EQ(stored.value("stage").toString(), c.stage);
        EXPECT_EQ(stored.value("city").toString(), c.city);
        EXPECT_EQ(stored.value("business").toMap().value("entreprise").toString(), c.entreprise);
        EXPECT_EQ(notesOf(id).size(), c.notes);
    }
    // The full stop directly after "Gagné" matters: it shows that the list ends there and that the
    // lost stage, "Perdu", is not offered to the model.
    EXPECT_TRUE(provider.systemOf(0).contains("Nouveau, Qualifié, Gagné."));
}

TEST_F(AiAgentTest, AMessageLeftWhileTheServerWasDownIsAnsweredByTheSweep)
{
    provide();
    // Stops the server but keeps the backend, so the provider, the settings and the messages
    // written meanwhile are still there for the one started below.
    server.reset();
    const QString c = receive("243810000070", "Vous êtes ouverts ?");
    // An old one, and one the agent already took, are left alone.
    const QString old = "243810000071";
    const QString taken = "243810000072";
    const QDateTime longAgo = zerya::now().toUTC().addSecs(-3600);
    const QDateTime now = zerya::now().toUTC();
    // Two conversations the sweep must pass over for different reasons: one message is an hour
    // old, the other is recent but already carries aiSeen.
    seed({{conversationPath(old), {{"contactName", "Ben"}, {"phone", old}, {"status", "open"}, {"lastMessageTime", longAgo}}},
          {conversationPath(old) + "/messages/m",
           {{"direction", "incoming"}, {"type", "text"}, {"text", "Bonjour"}, {"timestamp", longAgo}}},
          {conversationPath(taken), {{"contactName", "Eli"}, {"phone", taken}, {"status", "open"}, {"lastMessageTime", now}}},
          {conversationPath(taken) + "/messages/m",
           {{"direction", "incoming"}, {"type", "text"}, {"text", "Bonjour"}, {"timestamp", now}, {"aiSeen", true}}}});
    // Started on the same backend. Nothing new is written after this, so an answer can only come
    // from the server looking for messages left waiting.
    server = server::EmbeddedServer::start(cloud.backend, quickServerOptions(mailOutFolder()));

    ASSERT_TRUE(waitForAgentMessages(c, 1));
    EXPECT_TRUE(agentMessages(old).isEmpty());
    EXPECT_TRUE(agentMessages(taken).isEmpty());
    // One call in all: the skipped messages were not sent to the model either, which an empty
    // thread alone would not show.
    EXPECT_EQ(provider.bodies().size(), 1);
}

TEST_F(AiAgentTest, TheCatalogueAndTheClientsPurchasesAreReadFromTheWorkspace)
{
    provide();
    // Three switches: the catalogue has its own, while the purchases need clientContext as well as
    // clientHistory.
    configure("t1", {{"tools", QVariantMap{{"catalogLookup", true}}}, {"clientContext", true}, {"clientHistory", true}});
    const QString id = "243810000100";
    const QDateTime march = QDateTime(QDate(2025, 3, 5), QTime(10, 0), Qt::UTC);
    // One line of 2 × 150, so every operation below that uses it is worth 300 USD.
    const QVariantList panel{QVariantMap{{"name", "Panneau 300 W"}, {"pv", 150}, {"qte", 2}, {"devise", "USD"}}};
    // Each document proves one rule. p2 is inactive and must stay out; Bukavu has no stock level
    // for p1 and reads as "rupture"; the demo is no purchase; o4 belongs to another client. The
    // invoice o3 has 100 paid of its 300, which leaves 200 owed, while the sale o1 adds nothing to
    // the debt although it lists no payment.
    seed({{"tenants/t1/catalog/p1", {{"name", "Panneau 300 W"}, {"pv", 150}, {"pa", 90}, {"devise", "USD"}, {"active", true}}},
          {"tenants/t1/catalog/p2", {{"name", "Ancien onduleur"}, {"pv", 80}, {"devise", "USD"}, {"active", false}}},
          {"tenants/t1/automations/stock", {{"enabled", true}}},
          {"tenants/t1/cities/goma", {{"name", "Goma"}}},
          {"tenants/t1/cities/bukavu", {{"name", "Bukavu"}}},
          {"tenants/t1/stockLevels/" + server::stockLevelId("goma", "p1"), {{"cityId", "goma"}, {"productId", "p1"}, {"qte", 12}}},
          {"tenants/t1/operations/o1",
           {{"kind", "sale"}, {"conversationId", id}, {"devise", "USD"}, {"lines", panel}, {"createdAt", march}}},
          {"tenants/t1/operations/o2",
           {{"kind", "demo"}, {"conversationId", id}, {"devise", "USD"}, {"lines", panel}, {"createdAt", march.addDays(1)}}},
          {"tenants/t1/operations/o3",
           {{"kind", "invoice"}, {"conversationId", id}, {"devise", "USD"}, {"lines", panel}, {"createdAt", march.addDays(2)},
            {"payments", QVariantList{QVariantMap{{"amount", 100}, {"devise", "USD"}}}}}},
          // Another client's.
          {"tenants/t1/operations/o4",
           {{"kind", "invoice"}, {"conversationId", "243810000101"}, {"devise", "USD"}, {"lines", panel},
            {"createdAt", march}}}});
    receive(id, "Vous avez des panneaux ?");

    ASSERT_TRUE(waitForAgentMessages(id, 1));
    const QString system = provider.systemOf(0);
    EXPECT_TRUE(system.contains("- Panneau 300 W : 150 USD — Bukavu : rupture, Goma : 12")) << system.toStdString();
    EXPECT_FALSE(system.contains("Ancien onduleur"));
    // The product's pa of 90 is stored beside its pv of 150. Only the latter may reach the prompt,
    // as the model could repeat to the client whatever it is told.
    EXPECT_FALSE(system.contains("90 USD"));
    // The newest purchase comes first, and the demo dated between the two is absent. The amount
    // due is the 200 left on the invoice.
    EXPECT_TRUE(system.contains("DERNIERS ACHATS DU CLIENT :\n- 07/03/2025 : 300 USD — 2 × Panneau 300 W\n"
                                "- 05/03/2025 : 300 USD — 2 × Panneau 300 W\nReste à payer : 200 USD."));
}

TEST_F(AiAgentTest, TheQuickReplyNamedIsSentAfterTheAnswerWithItsNote)
{
    provide();
    // The shortcut is stored without a slash and the note shows it with one. The text becomes the
    // document's caption, while the file name takes the place of the message's text.
    seed({{"tenants/t1/quickReplies/qr1",
           {{"shortcut", "tarifs"}, {"text", "Notre grille"}, {"mediaType", "document"},
            {"mediaUrl", "https://files.example/tarifs.pdf"}, {"mimeType", "application/pdf"},
            {"fileName", "tarifs.pdf"}, {"kind", "simple"}}}});
    // An unknown id and a missing right end the same way: the answer goes out alone, with no file,
    // no note and no error shown to the client.
    const struct {
        const char* what;
        bool sendFile;
        QString envoi;
        bool sent;
    } cases[] = {
        {"a known one", true, "qr1", true},
        {"an unknown one", true, "inconnue", false},
        {"not allowed", false, "qr1", false},
    };
    int n = 110;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        configure("t1", {{"actions", QVariantMap{{"sendFile", c.sendFile}}}});
        // The id is put into the reply by arg(), so the JSON must contain no other percent sign
        // followed by a digit.
        provider.answer(QStringLiteral(R"({"reponse": "Voici nos tarifs.", "envoi": "%1"})").arg(c.envoi));
        const QString id = QStringLiteral("2438100001%1").arg(++n);
        receive(id, "Envoyez-moi vos tarifs");
        // Waiting for one message is enough even where two are expected, because the answer and
        // the file are written together.
        ASSERT_TRUE(waitForAgentMessages(id, 1));
        QVariantMap answer;
        QVariantMap file;
        const QList<QVariantMap> sent = agentMessages(id);
        // Both operands are variables, so the conditional picks which of the two receives the
        // message: the text goes to answer and anything else to file.
        for (const QVariantMap& m : sent)
            (m.value("type") == "text" ? answer : file) = m;
        ASSERT_EQ(sent.size(), c.sent ? 2 : 1);
        EXPECT_EQ(answer.value("text").toString(), "Voici nos tarifs.");
        if (!c.sent) {
            EXPECT_TRUE(notesOf(id).isEmpty());
            continue;
        }
        EXPECT_EQ(file.value("type").toString(), "document");
        EXPECT_EQ(file.value("mediaUrl").toString(), "https://files.example/tarifs.pdf");
        EXPECT_EQ(file.value("mimeType").toString(), "application/pdf");
        EXPECT_EQ(file.value("caption").toString(), "Notre grille");
        EXPECT_EQ(file.value("text").toString(), "tarifs.pdf");
        EXPECT_EQ(file.value("agentName").toString(), "Agent IA");
        const QList<QVariantMap> notes = notesOf(id);
        ASSERT_EQ(notes.size(), 1);
        EXPECT_EQ(notes.first().value("text").toString(), "🤖 Agent IA : réponse rapide envoyée — /tarifs");
        // One commit, yet the thread shows them in the order written.
        const auto at = [](const QVariantMap& m) { return m.value("timestamp").toDateTime(); };
        EXPECT_LT(at(answer), at(file));
        EXPECT_LT(at(file), at(notes.first()));
    }
}

} // namespace
} // namespace zerya::test
