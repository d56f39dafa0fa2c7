#include "tests/server/server_fixture.h"

#include "base/clock.h"
#include "platform/cloud/local/local_auth.h"
#include "platform/cloud/local/local_backend.h"
#include "server/outbound/templates_store.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

using namespace zerya;

namespace {

// "op" is the operator's own workspace; "t2" and "t3" are customers.
class OperatorServerTest : public test::ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        cloud.ensureWorkspace("op");
        cloud.ensureWorkspace("t2");
        cloud.ensureWorkspace("t3");
        onServer([](server::ServerTransaction& tx) {
            tx.merge("tenants/t2", {{"name", "Boutique Amani"}, {"contactPhone", "+243 81 000 0002"}});
            tx.merge("tenants/t3", {{"name", "Garage Kivu"}});
            return 0;
        });
    }

    test::TestUser signInOperator() { return signInAs("super_admin", "op"); }

    QString refusalText(const QString& name, const QVariantMap& data)
    {
        data::CallableClient client(server->url(), cloud.auth());
        try {
            test::await(client.call(name, data));
        } catch (const data::CallableException& e) {
            return e.status() + QStringLiteral(" ") + e.message();
        }
        return {};
    }

    static QByteArray json(const QVariant& v) { return QJsonDocument::fromVariant(v).toJson(QJsonDocument::Compact); }

    QVariantMap summaryOf(const QVariantMap& answer, const QString& id)
    {
        for (const QVariant& t : answer.value("tenants").toList())
            if (t.toMap().value("id") == id)
                return t.toMap();
        return {};
    }
};

TEST_F(OperatorServerTest, RightsFromTheToken)
{
    struct Case {
        const char* function;
        bool billingMay;
    };
    const Case cases[] = {
        {"superListTenants", true},         {"superGetPlatformEmail", true},
        {"superSetTenantModules", false},   {"superSetTenantCrm", false},
        {"superDeleteTenantDeep", false},   {"superBroadcast", false},
        {"superSetPlatformEmail", false},   {"superListWorkspaceRequests", false},
        {"superUpdateWorkspaceRequest", false}, {"provisionTenant", false},
    };
    const QVariantMap anyArgs{{"tenantId", "t3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        signInAs("tenant_admin", "t2");
        EXPECT_EQ(refusal(c.function, anyArgs), "PERMISSION_DENIED");
        signInAs("agent", "t2", {"billing"});
        if (c.billingMay)
            EXPECT_EQ(refusal(c.function, anyArgs), "");
        else
            EXPECT_EQ(refusal(c.function, anyArgs), "PERMISSION_DENIED");
    }
    // The operator passes the rights check (and then meets the arguments').
    signInOperator();
    EXPECT_EQ(refusal("superListTenants"), "");
    EXPECT_EQ(refusal("superSetTenantModules", anyArgs), "INVALID_ARGUMENT");
}

TEST_F(OperatorServerTest, ListSummarisesEachWorkspace)
{
    const test::TestUser recent = cloud.createUser("agent", "t2");
    const test::TestUser old = cloud.createUser("tenant_admin", "t2");
    cloud.createUser("agent", "t2"); // never seen
    const QDateTime now = zerya::now().toUTC();
    onServer([&](server::ServerTransaction& tx) {
        tx.merge("tenants/t2/users/" + recent.uid, {{"lastSeenAt", now.addDays(-2)}, {"displayName", "Awa"}});
        tx.merge("tenants/t2/users/" + old.uid, {{"lastSeenAt", now.addDays(-40)}});
        tx.merge("tenants/t2", {{"crm", QVariantMap{{"enabled", true}, {"hasToken", true}}}});
        tx.set("tenants/t2/serverSecrets/crm", {{"token", "tok-secret"}});
        tx.set("tenants/t2/automations/email", {{"senderEmail", "contact@amani.test"}});
        return 0;
    });
    signInOperator();
    const QVariantMap answer = call("superListTenants");
    EXPECT_EQ(answer.value("defaultEndpoint"), "");
    EXPECT_EQ(answer.value("tenants").toList().size(), 3);
    const QVariantMap t2 = summaryOf(answer, "t2");
    EXPECT_EQ(t2.value("name"), "Boutique Amani");
    EXPECT_EQ(t2.value("userCount").toLongLong(), 3);
    EXPECT_EQ(t2.value("activeUsers").toLongLong(), 1);
    EXPECT_EQ(t2.value("lastSeenAt").toLongLong(), now.addDays(-2).toMSecsSinceEpoch());
    EXPECT_EQ(t2.value("lastSeenBy"), "Awa");
    EXPECT_EQ(t2.value("contactPhone"), "+243 81 000 0002");
    EXPECT_EQ(t2.value("senderEmail"), "contact@amani.test");
    EXPECT_EQ(t2.value("crm").toMap().value("hasToken"), true);
    EXPECT_FALSE(json(answer).contains("tok-secret"));
    EXPECT_TRUE(summaryOf(answer, "t3").value("lastSeenAt").isNull());
}

TEST_F(OperatorServerTest, ModulesChangeOnlyTheChannelGiven)
{
    const QVariant whatsappBefore = stored("tenants/t2")->value("modules").toMap().value("whatsapp");
    signInOperator();
    const QVariantMap answer = call("superSetTenantModules", {{"tenantId", "t2"}, {"email", true}});
    EXPECT_EQ(answer.value("modules").toMap().value("email"), true);
    EXPECT_EQ(stored("tenants/t2")->value("modules").toMap().value("email"), true);
    EXPECT_EQ(stored("tenants/t2")->value("modules").toMap().value("whatsapp"), whatsappBefore);
    EXPECT_EQ(refusal("superSetTenantModules", {{"tenantId", "absent"}, {"email", true}}), "NOT_FOUND");
}

TEST_F(OperatorServerTest, CrmTokenIsKeptServerSideOnly)
{
    signInOperator();
    QVariantMap answer = call("superSetTenantCrm", {{"tenantId", "t2"},
                                                    {"enabled", true},
                                                    {"endpoint", "https://crm.amani.test/hook"},
                                                    {"token", "tok-123"},
                                                    {"label", "Mon CRM"}});
    QVariantMap crm = answer.value("crm").toMap();
    EXPECT_EQ(crm.value("hasToken"), true);
    EXPECT_EQ(crm.value("configured"), true);
    EXPECT_EQ(crm.value("endpoint"), "https://crm.amani.test/hook");
    EXPECT_FALSE(json(answer).contains("tok-123"));
    EXPECT_FALSE(json(*stored("tenants/t2")).contains("tok-123"));
    EXPECT_EQ(stored("tenants/t2/serverSecrets/crm")->value("token"), "tok-123");

    // An empty token keeps the stored one.
    answer = call("superSetTenantCrm",
                  {{"tenantId", "t2"}, {"enabled", false}, {"endpoint", ""}, {"token", ""}, {"label", ""}});
    EXPECT_EQ(answer.value("crm").toMap().value("hasToken"), true);
    EXPECT_EQ(stored("tenants/t2/serverSecrets/crm")->value("token"), "tok-123");
    EXPECT_EQ(refusal("superSetTenantCrm", {{"tenantId", "t2"}, {"endpoint", "javascript:alert(1)"}}),
              "INVALID_ARGUMENT");

    // The workspace's own administrator cannot switch the link on by itself.
    signInAs("tenant_admin", "t2");
    const QVariantMap selfEnable{{"crm.enabled", true}};
    EXPECT_THROW(test::await(cloud.documents()->doc("tenants/t2").update(selfEnable)), std::exception);
}

TEST_F(OperatorServerTest, DeepDeletionChecksTheNameThenRemovesEverything)
{
    const test::TestUser member = cloud.createUser("agent", "t2");
    seed({{"tenants/t2/conversations/c1", {{"phone", "1"}}},
          {"tenants/t2/conversations/c1/messages/m1", {{"text", "bonjour"}}},
          {"tenants/t22/keep/k1", {{"x", 1}}}});
    signInOperator();
    struct Case {
        const char* tenantId;
        const char* confirm;
        const char* status;
    };
    const Case refused[] = {
        {"t2", "Boutique", "INVALID_ARGUMENT"},
        {"t2", "", "INVALID_ARGUMENT"},
        {"op", "Entreprise op", "FAILED_PRECONDITION"}, // the operator's own
        {"absent", "x", "NOT_FOUND"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.confirm);
        EXPECT_EQ(refusal("superDeleteTenantDeep", {{"tenantId", c.tenantId}, {"confirmName", c.confirm}}), c.status);
    }
    EXPECT_TRUE(stored("tenants/t2/conversations/c1/messages/m1"));

    call("superDeleteTenantDeep", {{"tenantId", "t2"}, {"confirmName", " Boutique Amani "}});
    EXPECT_FALSE(stored("tenants/t2"));
    EXPECT_FALSE(stored("tenants/t2/conversations/c1"));
    EXPECT_FALSE(stored("tenants/t2/conversations/c1/messages/m1"));
    EXPECT_FALSE(stored("tenants/t2/users/" + member.uid));
    EXPECT_FALSE(stored("users/" + member.uid));
    EXPECT_FALSE(cloud::local::LocalAuthAdmin(cloud.backend).account(member.uid));
    EXPECT_TRUE(stored("tenants/t22/keep/k1")); // a neighbour whose name begins the same
    EXPECT_TRUE(stored("tenants/t3"));
}

TEST_F(OperatorServerTest, BroadcastAnswersOneRowPerWorkspace)
{
    cloud.createUser("agent", "t2");
    cloud.createUser("tenant_admin", "t3");
    signInOperator();
    const QVariantMap answer = call("superBroadcast", {{"channel", "push"},
                                                       {"tenantIds", QVariantList{"t2", "t3", "absent"}},
                                                       {"title", "Maintenance"},
                                                       {"body", "Ce soir à 22 h."},
                                                       {"templateName", ""},
                                                       {"templateLang", "fr"},
                                                       {"audience", "admins"}});
    EXPECT_EQ(answer.value("sent").toLongLong(), 1);
    EXPECT_EQ(answer.value("total").toLongLong(), 2);
    const QVariantList rows = answer.value("results").toList();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].toMap().value("name"), "Boutique Amani");
    EXPECT_EQ(rows[0].toMap().value("ok"), false); // no administrator there
    EXPECT_EQ(rows[1].toMap().value("tenantId"), "t3");
    EXPECT_EQ(rows[1].toMap().value("ok"), true);
    EXPECT_EQ(rows[2].toMap().value("ok"), false);
    EXPECT_EQ(rows[2].toMap().value("error"), "Entreprise introuvable.");
}

TEST_F(OperatorServerTest, BroadcastByMailAndWhatsapp)
{
    cloud.createUser("agent", "t2");
    cloud.createUser("agent", "t3");
    seed({{server::whatsappTemplatesPath("op") + "/w1",
           {{"name", "annonce"}, {"language", "fr"}, {"status", "APPROVED"}, {"category", "UTILITY"}}}});
    signInOperator();
    QVariantMap args{{"channel", "email"}, {"tenantIds", QVariantList{"t2", "t3"}}, {"title", "Nouveautés"},
                     {"body", "Bonjour à tous"}, {"templateName", ""}, {"templateLang", "fr"}, {"audience", "all"}};
    // No platform sender yet.
    EXPECT_EQ(refusal("superBroadcast", args), "FAILED_PRECONDITION");
    call("superSetPlatformEmail", {{"enabled", true}, {"host", "smtp.zerya.test"}, {"port", 587},
                                   {"username", "ops"}, {"senderName", "Zerya"},
                                   {"senderEmail", "ops@zerya.test"}, {"password", "pw-secret"}});
    EXPECT_EQ(call("superBroadcast", args).value("sent").toLongLong(), 2);
    const QList<QByteArray> mails = sentMails();
    ASSERT_EQ(mails.size(), 2);
    EXPECT_TRUE(mails[0].contains("ops@zerya.test"));

    args["channel"] = "whatsapp";
    args["templateName"] = "annonce";
    const QVariantMap answer = call("superBroadcast", args);
    EXPECT_EQ(answer.value("sent").toLongLong(), 1);
    EXPECT_EQ(answer.value("total").toLongLong(), 1); // t3 has no contact number
    EXPECT_EQ(messagesOf("243810000002", "op").size(), 1);
    args["templateName"] = "inconnu";
    EXPECT_EQ(refusal("superBroadcast", args), "FAILED_PRECONDITION");
}

TEST_F(OperatorServerTest, PlatformSenderNeverReturnsItsPassword)
{
    signInOperator();
    // A fresh server proposes the platform's name; a name saved replaces it.
    EXPECT_EQ(call("superGetPlatformEmail").value("config").toMap().value("senderName"), "Zerya Business");
    const QVariantMap settings{{"enabled", true}, {"host", "smtp.zerya.test"}, {"port", 465},
                               {"username", "ops"}, {"senderName", "Zerya"},
                               {"senderEmail", "ops@zerya.test"}, {"password", "pw-secret"}};
    QVariantMap config = call("superSetPlatformEmail", settings).value("config").toMap();
    EXPECT_EQ(config.value("hasPassword"), true);
    EXPECT_EQ(config.value("port").toLongLong(), 465);
    QVariantMap again = settings;
    again["password"] = "";
    config = call("superSetPlatformEmail", again).value("config").toMap();
    EXPECT_EQ(config.value("hasPassword"), true);
    EXPECT_EQ(stored("platformSecrets/email")->value("password"), "pw-secret");

    signInAs("agent", "t2", {"billing"});
    const QVariantMap read = call("superGetPlatformEmail");
    EXPECT_EQ(read.value("config").toMap().value("senderEmail"), "ops@zerya.test");
    EXPECT_EQ(read.value("config").toMap().value("senderName"), "Zerya");
    EXPECT_FALSE(json(read).contains("pw-secret"));
}

TEST_F(OperatorServerTest, WorkspaceRequestsFilteredAndHandled)
{
    const QDateTime now = zerya::now().toUTC();
    seed({{"workspaceRequests/r1", {{"company", "Kivu SA"}, {"status", "new"}, {"createdAt", now.addDays(-3)}}},
          {"workspaceRequests/r2", {{"company", "Lac SARL"}, {"status", "contacted"}, {"createdAt", now}}},
          {"workspaceRequests/r3", {{"company", "Sans statut"}, {"attempts", 2}}}});
    signInOperator();
    QVariantList all = call("superListWorkspaceRequests").value("requests").toList();
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0].toMap().value("id"), "r2"); // newest first
    EXPECT_EQ(all[2].toMap().value("attempts").toLongLong(), 2);
    const QVariantList fresh = call("superListWorkspaceRequests", {{"status", "new"}}).value("requests").toList();
    EXPECT_EQ(fresh.size(), 2); // without a status counts as new

    call("superUpdateWorkspaceRequest", {{"id", "r1"}, {"status", "converted"}, {"internalNote", "Créée"}});
    const auto r1 = stored("workspaceRequests/r1");
    EXPECT_EQ(r1->value("status"), "converted");
    EXPECT_EQ(r1->value("internalNote"), "Créée");
    EXPECT_FALSE(r1->value("handledByEmail").toString().isEmpty());
    EXPECT_EQ(refusal("superUpdateWorkspaceRequest", {{"id", "absent"}, {"status", "new"}, {"internalNote", ""}}),
              "NOT_FOUND");
}

} // namespace
