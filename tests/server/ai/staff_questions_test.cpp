// Colleagues asking the agent about the business from their WhatsApp: who
// is recognised, which figures each account gets, and what never reaches a
// client's conversation.

#include "tests/server/fake_chat_provider.h"
#include "tests/server/server_fixture.h"

#include "base/clock.h"
#include "server/call_context.h"
#include "server/ai/staff_questions.h"
#include "server/outbound/whatsapp_out.h"

#include <QJsonArray>

namespace zerya::test {
namespace {

// Belongs to the worker record w1, whose uid points to u-admin. The admin's own profile holds no
// phone, so this number is recognised through the staff record and not through the profile.
const QString kAdminPhone = QStringLiteral("243810000100");
// The same digits as "+243 81 000 0200" in the profile of u-agent once the plus sign and the
// spaces are gone, so a match by raw text would miss it.
const QString kAgentPhone = QStringLiteral("243810000200");
// Guidance kept for colleagues: looked for in the administrator's system turn and expected to be
// absent from a client's.
const QString kSecret = QStringLiteral("Ne jamais donner la marge par produit.");

class StaffQuestionsTest : public ServerTest {
protected:
    // Gives this one sentence for each call, whatever the question, so the tests judge the figures
    // by the system turn that was sent and not by the reply.
    FakeChatProvider provider{QStringLiteral("Il y a 150 USD en caisse à Goma.")};

    // Leaves a workspace with no model provider: a test that needs one calls provide() first, and
    // the last test relies on its absence.
    void SetUp() override
    {
        ServerTest::SetUp();
        cloud.ensureWorkspace(QStringLiteral("t1"));
        configure({});
        // One instant for the cash entry and the sale, so both fall in the same day that the
        // "Aujourd'hui" figures are drawn from.
        const QDateTime now = zerya::now().toUTC();
        // The expected figures come from here: one entry of 150 USD makes the Goma balance 150.00,
        // and 2 panels at 120 make a sale of 240.00. The worker w2 still has an account, u-old, so
        // only his "actif" set to false tells him from a colleague in post, and the staff count
        // stays at 1.
        seed({
            {"tenants/t1/users/u-admin", {{"role", "tenant_admin"}, {"displayName", "Amani"}}},
            // Recognised by the phone of the profile, written as typed.
            {"tenants/t1/users/u-agent", {{"role", "agent"}, {"displayName", "Bora"}, {"phone", "+243 81 000 0200"}}},
            {"tenants/t1/users/u-old", {{"role", "agent"}, {"displayName", "Parti"}}},
            {"tenants/t1/rhTravailleurs/w1",
             {{"nom", "Amani K."}, {"telephone", kAdminPhone}, {"uid", "u-admin"}, {"salaire", 800},
              {"devise", "USD"}}},
            {"tenants/t1/rhTravailleurs/w2",
             {{"nom", "Parti"}, {"telephone", "243810000300"}, {"uid", "u-old"}, {"actif", false}}},
            {"tenants/t1/cities/c1", {{"name", "Goma"}}},
            {"tenants/t1/cashEntries/e1",
             {{"kind", "entree"}, {"city", "c1"}, {"amountIn", 150}, {"deviseIn", "USD"}, {"at", now}}},
            {"tenants/t1/catalog/p1",
             {{"name", "Panneau 300 W"}, {"pv", 120}, {"devise", "USD"}, {"nature", "produit"}}},
            {"tenants/t1/operations/o1",
             {{"kind", "sale"},
              {"city", "c1"},
              {"createdAt", now},
              {"devise", "USD"},
              {"lines", QVariantList{QVariantMap{
                            {"name", "Panneau 300 W"}, {"qte", 2}, {"pv", 120}, {"devise", "USD"}}}}}},
        });
    }

    void provide()
    {
        // The base URL holds the loopback port the fake got at start, so these documents can't be
        // fixed constants.
        seed({{"aiProviderKeys/fake", {{"apiKey", "sk-staff-0123456789"}}},
              {"aiProviders/fake",
               {{"name", "Fake"},
                {"family", "openai"},
                {"usage", "texte"},
                {"active", true},
                {"baseUrl", provider.baseUrl()},
                {"model", "fake-mini"}}}});
    }

    // The agent off for clients, the staff questions on, with these settings on top.
    void configure(const QVariantMap& extra, const QVariantMap& tools = {}, const QString& tenant = "t1")
    {
        // Inserting replaces a value of the same key: passing {"entrepriseLookup", false} turns
        // off the switch set here, while another key such as "entrepriseDomaines" is added beside
        // it.
        QVariantMap toolMap{{"entrepriseLookup", true}};
        for (auto it = tools.begin(); it != tools.end(); ++it)
            toolMap.insert(it.key(), it.value());
        QVariantMap config{{"enabled", false},
                           {"replyDelaySeconds", 0},
                           {"knowledgeText", "Nous vendons du solaire."},
                           {"entrepriseKnowledge", kSecret},
                           {"tools", toolMap}};
        // The keys of `extra` win over the defaults above in the same way. Each default is written
        // again at each call, so an "enabled" set to true earlier goes back to false unless it is
        // passed once more.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            config.insert(it.key(), it.value());
        onServer([&](server::ServerTransaction& tx) {
            tx.merge("tenants/" + tenant, {{"aiConfig", config}, {"displayName", "Kivu Solaire"}});
            return 0;
        });
    }

    QString receive(const QString& from, const QString& text, const QString& tenant = "t1")
    {
        // Gives back the conversation id, which callers use to look for the reply. The answer
        // comes later, from the agent, so they must wait for it before reading.
        return onServer([&](server::ServerTransaction& tx) {
            return server::writeIncomingMessage(tx, {tenant, from, text, "Awa"});
        });
    }

    QList<QVariantMap> agentMessages(const QString& conversationId, const QString& tenant = "t1")
    {
        // System notices are left out, so the size of this list is the number of replies the agent
        // wrote, which the tests wait on.
        QList<QVariantMap> out;
        for (const QVariantMap& m : messagesOf(conversationId, tenant))
            if (m.value("aiGenerated").toBool() && m.value("type").toString() != "system")
                out << m;
        return out;
    }

    static QString conversationIdOf(const QString& phone) { return server::conversationIdForPhone(phone); }

    bool seen(const QString& conversationId)
    {
        // Looks at the first incoming message only, so it suits a conversation that got a single
        // question. With no incoming message at all the answer is false.
        for (const QVariantMap& m : messagesOf(conversationId))
            if (m.value("direction").toString() == "incoming")
                return m.value("aiSeen").toBool();
        return false;
    }

    // The system turn the provider got for a colleague's question, once answered.
    QString askedAs(const QString& phone)
    {
        // Both counts are taken before the question is sent, since a test may ask several times
        // from one phone. The bodies are numbered from 0, so the count before the call is also the
        // index of the call to come.
        const int before = int(provider.bodies().size());
        const qsizetype answered = agentMessages(conversationIdOf(phone)).size();
        const QString c = receive(phone, "Combien en caisse ?");
        // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
        EXPECT_TRUE(waitUntil([&] { return agentMessages(c).size() == answered + 1; }));
        // Exactly one call per question: with more, the body read below might belong to another
        // one.
        EXPECT_EQ(provider.bodies().size(), before + 1);
        return provider.systemOf(before);
    }

    QStringList usageChannels()
    {
        // Reads the stored usage records on the backend itself, one channel for each recorded
        // call, so an empty list means that no use of a model was recorded.
        return cloud.backend->runSync([&](cloud::local::LocalBackend& b) {
            cloud::QuerySpec spec;
            spec.collectionPath = "tenants/t1/aiUsage";
            QStringList out;
            for (const cloud::local::StoredDoc& d : b.documents().query(spec))
                out << d.data.value("channel").toString();
            return out;
        });
    }
};

// Follows one question from the incoming message to the reply, then checks what the provider was
// sent. The agent is off for clients here, so the answer can only come from the road kept for
// colleagues.
TEST_F(StaffQuestionsTest, ARecognisedAdministratorGetsTheFiguresWithTheAgentOff)
{
    provide();
    const QString c = receive(kAdminPhone, "Combien en caisse à Goma ?");
    // Fatal on purpose: first() below must not run on an empty list.
    ASSERT_TRUE(waitUntil([&] { return agentMessages(c).size() == 1; }));
    const QVariantMap answer = agentMessages(c).first();
    EXPECT_EQ(answer.value("text").toString(), "Il y a 150 USD en caisse à Goma.");
    EXPECT_EQ(answer.value("agentName").toString(), "Agent IA");
    EXPECT_TRUE(seen(c));

    const QJsonArray turns = provider.bodies().first().value("messages").toArray();
    // The system turn and the question, nothing else: the conversation has no earlier messages to
    // send along.
    ASSERT_EQ(turns.size(), 2);
    EXPECT_EQ(turns[1].toObject().value("content").toString(), "Combien en caisse à Goma ?");
    const QString system = provider.systemOf(0);
    // The amounts follow from the seeded documents, with two decimals and the currency: 2 x 120
    // gives "total 240.00 USD", and the single salary of 800 gives the payroll.
    for (const char* expected :
         {"Kivu Solaire", "Amani", "Solde Goma : 150.00 USD", "Aujourd'hui : 1 vente(s), total 240.00 USD",
          "Panneau 300 W : 120.00 USD", "Masse salariale mensuelle brute : 800.00 USD", "Personnel en poste : 1",
          "Ne jamais donner la marge par produit."}) {
        SCOPED_TRACE(expected);
        EXPECT_TRUE(system.contains(QString::fromUtf8(expected)));
    }
    // The clients' knowledge stays in the clients' conversations.
    EXPECT_FALSE(system.contains("Nous vendons du solaire."));
    // One record for one answer, under a channel of its own that keeps colleagues' questions apart
    // from the "whatsapp" ones of clients.
    EXPECT_EQ(usageChannels(), QStringList{"entreprise"});
}

// Asks three times from the same phone while the profile changes in between, so the rights have to
// be read again at each question.
TEST_F(StaffQuestionsTest, EachAccountGetsOnlyWhatItsScreensShow)
{
    provide();
    const QString agent = askedAs(kAgentPhone);
    EXPECT_TRUE(agent.contains("Bora"));
    EXPECT_TRUE(agent.contains("Panneau 300 W : 120.00 USD"));
    // Parts of the text and not amounts: "Solde" and "Personnel en poste" do appear for the
    // administrator, so their absence here comes from the account and not from missing data.
    for (const char* hidden :
         {"Caisse", "Solde", "Dépenses", "Ventes et encaissements", "Salaires", "Personnel en poste"}) {
        SCOPED_TRACE(hidden);
        EXPECT_FALSE(agent.contains(QString::fromUtf8(hidden)));
    }

    // A cashier of the branch sees its drawer, still no sales list nor salaries.
    put("tenants/t1/users/u-agent",
        {{"role", "agent"}, {"displayName", "Bora"}, {"phone", kAgentPhone}, {"cashCities", QVariantList{"c1"}}});
    // The drawer opens through "cashCities", which lists c1, the id of Goma. The role is still
    // "agent".
    const QString cashier = askedAs(kAgentPhone);
    EXPECT_TRUE(cashier.contains("Solde Goma : 150.00 USD"));
    EXPECT_FALSE(cashier.contains("Salaires"));
    EXPECT_FALSE(cashier.contains("Ventes et encaissements"));

    // Its cash totals hidden: no drawer any more.
    put("tenants/t1/users/u-agent", {{"role", "agent"},
                                     {"phone", kAgentPhone},
                                     {"cashCities", QVariantList{"c1"}},
                                     {"canSeeCashTotals", false}});
    // The city is still listed, so a false "canSeeCashTotals" outweighs it.
    EXPECT_FALSE(askedAs(kAgentPhone).contains("Solde"));
}

TEST_F(StaffQuestionsTest, AClosedDomainIsClosedEvenForTheAdministrators)
{
    provide();
    // Two domains closed, one opened by name, and sales and expenses left without an entry to
    // check the default.
    configure({}, {{"entrepriseDomaines", QVariantMap{{"caisse", false}, {"salaire", false}, {"stock", true}}}});
    const QString system = askedAs(kAdminPhone);
    EXPECT_FALSE(system.contains("Solde"));
    EXPECT_FALSE(system.contains("Masse salariale"));
    // Without an entry a domain stays open.
    EXPECT_TRUE(system.contains("Aujourd'hui : 1 vente(s)"));
    EXPECT_TRUE(system.contains("Dépenses, validées et en attente"));
}

TEST_F(StaffQuestionsTest, AClientsNumberTakesTheClientsRoad)
{
    provide();
    configure({{"enabled", true}});
    // The first number is in no record. The second is that of w2, known but no longer active, and
    // both must be treated alike.
    const struct {
        const char* what;
        QString phone;
    } cases[] = {
        {"a client", "243819999999"},
        {"a worker no longer here", "243810000300"},
    };
    // The provider keeps the bodies of both cases, so the index goes on from one to the next.
    int calls = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString id = receive(c.phone, "Combien en caisse ?");
        ASSERT_TRUE(waitUntil([&] { return agentMessages(id).size() == 1; }));
        const QString system = provider.systemOf(calls++);
        EXPECT_TRUE(system.contains("Nous vendons du solaire."));
        EXPECT_FALSE(system.contains(kSecret));
        EXPECT_FALSE(system.contains("Solde"));
    }
    // The inner parentheses keep the macro from splitting its arguments at the comma between the
    // braces.
    EXPECT_EQ(usageChannels(), (QStringList{"whatsapp", "whatsapp"}));

    // The agent off: a client gets nothing at all, a colleague still gets his answer.
    configure({{"enabled", false}});
    const QString client = receive("243818888888", "Bonjour");
    // Asked after the client's message and waited for, this answer marks the moment to look at the
    // client's conversation. It also expects a single new provider call, so one made for the
    // client in between would show up.
    askedAs(kAdminPhone);
    EXPECT_TRUE(agentMessages(client).isEmpty());
    EXPECT_FALSE(seen(client));
}

TEST_F(StaffQuestionsTest, TheLookupSwitchedOffLeavesColleaguesUnanswered)
{
    provide();
    cloud.ensureWorkspace(QStringLiteral("t2"));
    configure({{"enabled", true}}, {}, "t2");
    // The agent stays off in t1 as well, so neither road is open to the colleague there. Only t2
    // has it on.
    configure({}, {{"entrepriseLookup", false}});
    const QString c = receive(kAdminPhone, "Combien en caisse ?");
    // A workspace where the agent speaks, answered after the line above was looked at.
    const QString control = receive("243817777777", "Bonjour", "t2");
    ASSERT_TRUE(waitUntil([&] { return agentMessages(control, "t2").size() == 1; }));
    EXPECT_TRUE(agentMessages(c).isEmpty());
    // The one call is the control's: the provider is shared by both workspaces, so a call for the
    // colleague would make it two.
    EXPECT_EQ(provider.bodies().size(), 1);
}

TEST_F(StaffQuestionsTest, WithoutAProviderTheColleagueIsToldAtOnce)
{
    // No provide() before this, so there is no model to ask, and the colleague gets a fixed
    // sentence instead of silence.
    const QString c = receive(kAdminPhone, "Combien en caisse ?");
    ASSERT_TRUE(waitUntil([&] { return agentMessages(c).size() == 1; }));
    EXPECT_EQ(agentMessages(c).first().value("text").toString(), server::kStaffNoProviderReply);
    EXPECT_TRUE(seen(c));
    EXPECT_TRUE(provider.bodies().isEmpty());
    // The fixed reply costs no call, so it leaves no usage record either.
    EXPECT_TRUE(usageChannels().isEmpty());
}

} // namespace
} // namespace zerya::test
