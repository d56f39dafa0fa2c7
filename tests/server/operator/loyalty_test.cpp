#include "tests/server/server_fixture.h"

#include "base/clock.h"
#include "clientbase/data/fidelisation_repository.h"
#include "server/outbound/templates_store.h"

namespace zerya::test {
namespace {

// Monday 5 January 2026, 10:00 UTC: the clients' end dates count from that day.
const QDateTime kLoyNow(QDate(2026, 1, 5), QTime(10, 0), Qt::UTC);

class LoyClock {
protected:
    VirtualClock clock{kLoyNow};
    ScopedClock scopedClock{clock};
};

class LoyaltyFunctionsTest : public LoyClock, public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        // The loyalty follow-up serves the operator's own workspace, t1.
        server.reset();
        server::ServerOptions options = quickServerOptions(mailOutFolder());
        options.operatorTenantId = QStringLiteral("t1");
        server = server::EmbeddedServer::start(cloud.backend, options);
        makeTwoWorkspaces();
        const QVariantMap body{{"type", "BODY"}, {"text", "Bonjour {{1}}, votre abonnement finit le {{2}}."}};
        const QVariantMap buttons{
            {"type", "BUTTONS"},
            {"buttons", QVariantList{QVariantMap{
                            {"type", "URL"}, {"text", "Se réabonner"}, {"url", "https://pay.example/?idm={{1}}"}}}}};
        seed({
            {QStringLiteral("tenants/t1/stages/s3"), {{"name", "Perdu"}, {"isLost", true}}},
            {server::whatsappTemplatesPath(QStringLiteral("t1")) + QStringLiteral("/w1"),
             {{"name", "relance"},
              {"language", "fr"},
              {"status", "APPROVED"},
              {"category", "UTILITY"},
              {"components", QVariantList{body, buttons}}}},
        });
        subscriber("a1", 30, "101");
        subscriber("a2", 5, "102", {{"city", "Gombe"}});
        subscriber("a3", -10, "103");
        subscriber("a4", -120, "");
        subscriber("a5", -3, "105", {{"stage", "Perdu"}, {"lostReason", "Trop cher"}});
        subscriber("a6", 5, "106", {{"worker", true}});
        brevlo("b1", "201");
        brevlo("b2", "");
        seed({{conversationPath("c9"), {{"contactName", "Sans abonnement"}, {"phone", "243810000009"}}},
              {conversationPath("z1", "t2"),
               {{"contactName", "Ailleurs"}, {"business", QVariantMap{{"finAbonnement", "2026-01-10"}}}}}});
    }

    void subscriber(const QString& id, int days, const QString& idm, const QVariantMap& extra = {})
    {
        QVariantMap data{{"contactName", QStringLiteral("Contact ") + id},
                         {"phone", QStringLiteral("2438100000") + id.right(2)},
                         {"business", QVariantMap{{"entreprise", QStringLiteral("Société ") + id},
                                                  {"email", id + QStringLiteral("@client.cd")},
                                                  {"idmClient", idm},
                                                  {"finAbonnement", kLoyNow.date().addDays(days).toString(Qt::ISODate)}}}};
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            data.insert(it.key(), it.value());
        seed({{conversationPath(id), data}});
    }

    void brevlo(const QString& id, const QString& idm)
    {
        seed({{conversationPath(id),
               {{"contactName", QStringLiteral("Boutique ") + id},
                {"phone", QStringLiteral("2438200000") + id.right(2)},
                {"business", QVariantMap{{"hasBrevlo", true}, {"brevloSince", "2025-06-01"}, {"idmClient", idm}}}}}});
    }

    // Signed in to t1 with the loyalty right; the repository the screens use.
    data::FidelisationRepository loyalAgent()
    {
        const TestUser user = signInAs(QStringLiteral("agent"), QStringLiteral("t1"), {QStringLiteral("canFidelisation")});
        models::AppUser app(user.uid, QStringLiteral("Awa"), user.email, QStringLiteral("t1"), QStringLiteral("agent"));
        app.canFidelisation = true;
        return data::FidelisationRepository(app);
    }

    QStringList idsOf(const QList<models::FidelisationRow>& rows)
    {
        QStringList out;
        for (const models::FidelisationRow& r : rows)
            out << r.id;
        return out;
    }
};

TEST_F(LoyaltyFunctionsTest, RightsAndTheOperatorsWorkspace)
{
    const QVariantMap mark{{"conversationId", "a2"}, {"echelon", "J-7"}, {"type", "appel"}};
    const QVariantMap send{{"channel", "whatsapp"}, {"category", "expireSoon"}, {"templateName", "relance"},
                           {"batchSize", 300}};
    struct Case {
        const char* what;
        const char* role;
        const char* tenant;
        QStringList rights;
        const char* function;
        QVariantMap args;
        const char* status;
    };
    const Case cases[] = {
        {"an agent without the right", "agent", "t1", {}, "fidelisationReport", {}, "PERMISSION_DENIED"},
        {"an agent without the right", "agent", "t1", {}, "sendFidelisationCampaign", send, "PERMISSION_DENIED"},
        {"an agent without the right", "agent", "t1", {}, "markSubscriptionStep", mark, "PERMISSION_DENIED"},
        {"another workspace's administrator", "tenant_admin", "t2", {}, "fidelisationReport", {}, "PERMISSION_DENIED"},
        {"another workspace's administrator", "tenant_admin", "t2", {}, "markSubscriptionStep", mark,
         "PERMISSION_DENIED"},
        {"another workspace named", "tenant_admin", "t1", {}, "fidelisationReport", {{"tenantId", "t2"}},
         "PERMISSION_DENIED"},
        {"the clock-in station", "presence", "t1", {"canFidelisation"}, "markSubscriptionStep", mark,
         "PERMISSION_DENIED"},
        {"an unknown step", "agent", "t1", {"canFidelisation"}, "markSubscriptionStep",
         {{"conversationId", "a2"}, {"echelon", "J-99"}, {"type", "appel"}}, "INVALID_ARGUMENT"},
        {"an unknown answer", "agent", "t1", {"canFidelisation"}, "markSubscriptionStep",
         {{"conversationId", "a2"}, {"echelon", "J-7"}, {"issue", "peut-être"}}, "INVALID_ARGUMENT"},
        {"an unknown client", "agent", "t1", {"canFidelisation"}, "markSubscriptionStep",
         {{"conversationId", "x404"}, {"echelon", "J-7"}, {"type", "appel"}}, "NOT_FOUND"},
        {"an unknown category", "agent", "t1", {"canFidelisation"}, "sendFidelisationCampaign",
         {{"channel", "whatsapp"}, {"category", "tous"}, {"templateName", "relance"}}, "INVALID_ARGUMENT"},
        {"the right is enough", "agent", "t1", {"canFidelisation"}, "fidelisationReport", {}, ""},
        {"an administrator needs no right", "tenant_admin", "t1", {}, "fidelisationReport", {{"prefsOnly", true}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        signInAs(QString::fromLatin1(c.role), QString::fromLatin1(c.tenant), c.rights);
        EXPECT_EQ(refusal(QString::fromLatin1(c.function), c.args), QString::fromLatin1(c.status));
    }
    EXPECT_FALSE(stored("tenants/t1/subscriptionFollowups/a2").has_value()) << "no refused call wrote a file";
    EXPECT_TRUE(messagesOf("a2").isEmpty()) << "no refused call sent anything";
}

TEST_F(LoyaltyFunctionsTest, TheReportCountsTheWorkspacesClients)
{
    const data::FidelisationRepository repo = loyalAgent();
    put("tenants/t1/cashEntries/e1", {{"kind", "entree"}, {"category", "Abonnement Dosra"}, {"label", "Dosra Pro"},
                                      {"amountIn", 60.5}, {"deviseIn", "USD"}, {"at", kLoyNow.addDays(-3)}});
    put("tenants/t1/cashEntries/e2", {{"kind", "entree"}, {"category", "Abonnement Dosra"}, {"label", "Dosra Pro"},
                                      {"amountIn", 40}, {"deviseIn", "USD"}, {"at", kLoyNow.addDays(-60)}});
    put("tenants/t1/cashEntries/e3", {{"kind", "entree"}, {"category", "Divers"}, {"amountIn", 10},
                                      {"deviseIn", "USD"}, {"at", kLoyNow.addDays(-1)}});

    const data::RapportFidelisation r = await(repo.report(5, QString()));
    const models::FidelisationReport& f = r.report;
    EXPECT_EQ(f.tracked, 4);
    EXPECT_EQ(f.aJour, 1);
    EXPECT_EQ(f.expireSoon, 1);
    EXPECT_EQ(f.expired, 1);
    EXPECT_EQ(f.longExpired, 1);
    EXPECT_EQ(idsOf(f.expiringSoon), QStringList{"a2"});
    EXPECT_EQ(idsOf(f.recentlyExpired), QStringList{"a3"});
    EXPECT_EQ(f.lost, 1);
    ASSERT_EQ(idsOf(f.lostRows), QStringList{"a5"});
    EXPECT_EQ(f.lostRows.first().reason, "Trop cher");
    EXPECT_EQ(r.workersExcluded, 1);
    EXPECT_EQ(f.workersExcluded, 1);
    EXPECT_EQ(f.brevloTotal, 2);
    EXPECT_EQ(f.brevloAvecDosra, 1);
    EXPECT_EQ(f.brevloSansDosra, 1);
    EXPECT_EQ(f.brevloRows.size(), 2);
    EXPECT_EQ(f.renewals, 1);
    EXPECT_EQ(f.renewalRevenue, 60.5);
    ASSERT_EQ(f.byProduit.size(), 1);
    EXPECT_EQ(f.byProduit.first().produit, "Dosra Pro");
    EXPECT_EQ(f.exactDays, 5);
    EXPECT_EQ(idsOf(f.exactRows), QStringList{"a2"});
    EXPECT_EQ(f.healthRate(), 50.0);

    // The schedule: a2 five days before its end stands on J-7, a3 ten days after on J+7.
    ASSERT_FALSE(f.echelons.isEmpty());
    EXPECT_EQ(idsOf(f.echeancier.value("J-7")), QStringList{"a2"});
    EXPECT_EQ(idsOf(f.echeancier.value("J+7")), QStringList{"a3"});
    for (const models::EchelonAbonnement& step : f.echelons)
        EXPECT_FALSE(step.titre.isEmpty() || step.action.isEmpty()) << step.cle.toStdString();

    // A branch narrows it down.
    const data::RapportFidelisation gombe = await(repo.report(std::nullopt, QStringLiteral("Gombe")));
    EXPECT_EQ(gombe.report.tracked, 1);
    EXPECT_EQ(idsOf(gombe.report.expiringSoon), QStringList{"a2"});
    EXPECT_FALSE(gombe.report.exactDays.has_value());
}

TEST_F(LoyaltyFunctionsTest, ACategoryGoesOutInBatchesUntilNoneRemain)
{
    for (int i = 0; i < 4; ++i)
        subscriber(QStringLiteral("e%1").arg(i), -20 - i, i == 3 ? QString() : QStringLiteral("30%1").arg(i));
    const data::FidelisationRepository repo = loyalAgent();
    data::DemandeEnvoi demande;
    demande.channel = QStringLiteral("whatsapp");
    demande.batchSize = 2;
    demande.category = QStringLiteral("expired");
    demande.templateName = QStringLiteral("relance");
    demande.templateLang = QStringLiteral("fr");
    demande.rawBody = QStringLiteral("Bonjour {{1}}, votre abonnement finit le {{2}}.");
    demande.remember = true;

    // a3 and e0..e3 expired less than 90 days ago; e3 has no idm for the button.
    int queued = 0, noIdm = 0, batches = 0;
    std::optional<QString> campaignId;
    data::EnvoiFidelisation reply;
    do {
        demande.campaignId = campaignId;
        reply = await(repo.send(demande));
        ASSERT_TRUE(reply.campaignId.has_value());
        if (campaignId) {
            EXPECT_EQ(*reply.campaignId, *campaignId) << "one campaign throughout";
        }
        campaignId = reply.campaignId;
        queued += reply.recipients;
        noIdm += reply.noIdm;
        ++batches;
    } while (reply.remaining > 0 && batches < 10);
    EXPECT_EQ(batches, 3);
    EXPECT_EQ(queued, 4);
    EXPECT_EQ(noIdm, 1);

    const QList<QVariantMap> sent = messagesOf("e0");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().value("text").toString(), "Bonjour Société e0, votre abonnement finit le 16/12/2025.");
    // The button's link ends with the client's account identifier.
    QStringList linkTexts;
    for (const QVariant& c : sent.first().value("templateComponents").toList()) {
        if (c.toMap().value("sub_type") == "url")
            linkTexts << c.toMap().value("parameters").toList().value(0).toMap().value("text").toString();
    }
    EXPECT_EQ(linkTexts, QStringList{"300"});
    EXPECT_TRUE(messagesOf("e3").isEmpty());
    EXPECT_TRUE(messagesOf("a2").isEmpty()) << "only the category asked";
    EXPECT_TRUE(stored("tenants/t1/subscriptionFollowups/e0")->contains("dernierRappelAt"));
    const std::optional<QVariantMap> campaign = stored("tenants/t1/campaigns/" + *campaignId);
    ASSERT_TRUE(campaign.has_value());
    EXPECT_EQ(campaign->value("recipients").toInt(), 5);
    EXPECT_EQ(campaign->value("remaining").toInt(), 0);

    // The choice is remembered for the category.
    const QMap<QString, models::RelancePrefs> prefs = await(repo.prefs());
    EXPECT_EQ(prefs.value("expired").templateName, "relance");
    EXPECT_TRUE(prefs.value("expired").withButton);
}

TEST_F(LoyaltyFunctionsTest, OneClientIsReachedOrToldWhyNot)
{
    configureMail(QStringLiteral("relance@zerya.cd"));
    signInAs(QStringLiteral("agent"), QStringLiteral("t1"), {QStringLiteral("canFidelisation")});
    const QVariantMap whatsapp{{"channel", "whatsapp"}, {"templateName", "relance"}, {"templateLang", "fr"},
                               {"rawBody", ""}, {"withButton", true}, {"batchSize", 300}};
    QVariantMap toA2 = whatsapp;
    toA2.insert("conversationId", "a2");
    const QVariantMap reply = call("sendFidelisationCampaign", toA2);
    EXPECT_EQ(reply.value("recipients").toInt(), 1);
    EXPECT_FALSE(reply.contains("campaignId")) << "one client makes no campaign";
    ASSERT_EQ(messagesOf("a2").size(), 1);
    EXPECT_EQ(messagesOf("a2").first().value("text").toString(),
              "Bonjour Société a2, votre abonnement finit le 10/01/2026.");

    QVariantMap toA4 = whatsapp; // no idm for the button's link
    toA4.insert("conversationId", "a4");
    EXPECT_EQ(refusal("sendFidelisationCampaign", toA4), "FAILED_PRECONDITION");
    EXPECT_TRUE(messagesOf("a4").isEmpty());

    const QVariantMap email{{"conversationId", "a3"}, {"channel", "email"},
                            {"subject", "Votre abonnement a expiré le {date}"},
                            {"body", "Bonjour {entreprise},\nvotre abonnement a expiré le {date}."}, {"batchSize", 300}};
    EXPECT_EQ(call("sendFidelisationCampaign", email).value("sent").toInt(), 1);
    const QList<QByteArray> mails = sentMails();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_TRUE(mails.first().contains("a3@client.cd"));
    EXPECT_TRUE(stored("tenants/t1/subscriptionFollowups/a3")->contains("dernierRappelAt"));

    // The renewal link needs the maker's website, which this server is not told.
    QVariantMap withLink = email;
    withLink.insert("body", "Votre lien : {lien}");
    EXPECT_EQ(refusal("sendFidelisationCampaign", withLink), "FAILED_PRECONDITION");
}

TEST_F(LoyaltyFunctionsTest, AStepMarkIsWrittenThenRemoved)
{
    const data::FidelisationRepository repo = loyalAgent();
    data::MarqueEchelon marque;
    marque.clientName = QStringLiteral("Société a2");
    marque.conversationId = QStringLiteral("a2");
    marque.echelon = QStringLiteral("J-7");
    marque.finAbonnement = QStringLiteral("2026-01-10");
    marque.type = QStringLiteral("appel");
    marque.issue = QStringLiteral("paye");
    marque.note = QStringLiteral("Paiement reçu");
    await(repo.marquerEchelon(marque));

    const std::optional<QVariantMap> file = stored("tenants/t1/subscriptionFollowups/a2");
    ASSERT_TRUE(file.has_value());
    const models::SuiviAbonnement suivi = models::SuiviAbonnement::fromMap(*file);
    ASSERT_TRUE(suivi.echelons.contains("J-7"));
    EXPECT_EQ(suivi.echelons.value("J-7").type, "appel");
    EXPECT_EQ(suivi.echelons.value("J-7").issue, models::IssueEchelon::paye);
    EXPECT_TRUE(suivi.echelons.value("J-7").at.has_value());
    EXPECT_TRUE(suivi.clos) << "a payment stops the reminders";
    EXPECT_EQ(suivi.dernierEchelon, "J-7");
    EXPECT_FALSE(suivi.dernierPar.isEmpty());
    const QList<QVariantMap> notes = cloud.backend->runSync([&](cloud::local::LocalBackend& b) {
        cloud::QuerySpec spec;
        spec.collectionPath = conversationPath("a2") + QStringLiteral("/notes");
        QList<QVariantMap> out;
        for (const cloud::local::StoredDoc& d : b.documents().query(spec))
            out << d.data;
        return out;
    });
    ASSERT_EQ(notes.size(), 1);
    EXPECT_TRUE(notes.first().value("text").toString().contains("Paiement reçu"));

    data::MarqueEchelon retrait;
    retrait.conversationId = QStringLiteral("a2");
    retrait.echelon = QStringLiteral("J-7");
    await(repo.marquerEchelon(retrait));
    const models::SuiviAbonnement after =
        models::SuiviAbonnement::fromMap(stored("tenants/t1/subscriptionFollowups/a2").value_or(QVariantMap()));
    EXPECT_TRUE(after.echelons.isEmpty());
    EXPECT_FALSE(after.clos);
    EXPECT_FALSE(after.issue.has_value());
    EXPECT_TRUE(after.dernierEchelon.isEmpty());
}

} // namespace
} // namespace zerya::test
