/*
 * Runs SuperAdminRepository against a local fake callable server and checks the argument maps it
 * sends, how it reads answers, which accounts it refuses and which sentence a failure carries. The
 * fixture signs in one account, derives an AppUser with a chosen role from it and makes clients
 * pointed at the fake server. Tests register replies by function name, await an operation, then
 * look at the recorded requests or the returned model. The repository takes the AppUser by
 * pointer, so each test keeps that object in a local declared ahead of the repository.
 */
#include "agent/data/super_admin_repository.h"
#include "common/models/app_user.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace zerya;
using test::FakeFunctionsServer;

namespace {

using Reply = FakeFunctionsServer::Reply;

class SuperAdminCallsTest : public ::testing::Test {
protected:
    SuperAdminCallsTest() : user(cloud.signInAs(QStringLiteral("super_admin"), QStringLiteral("op"))) {}

    // The identity stays that of the signed-in account; only the role and the billing flag differ
    // between the users a test compares.
    models::AppUser as(const QString& role, bool billing = false) const
    {
        models::AppUser u(user.uid, QStringLiteral("Op"), user.email, user.tenantId, role);
        u.billing = billing;
        return u;
    }
    // Reads the server's URL when called, so a client has to be made before a test resets the
    // server.
    data::CallableClient client() const { return data::CallableClient(server->url(), cloud.auth()); }

    // The message of the operation's failure; "" when it succeeded.
    template<class Task>
    static QString failure(Task&& task)
    {
        // Only SuperAdminException is turned into text. An exception of another type leaves this
        // helper and fails the test, rather than passing for the "" of a success.
        try {
            test::await(std::forward<Task>(task));
        } catch (const data::SuperAdminException& e) {
            return e.message();
        }
        return {};
    }

    // Needs at least one recorded request, since last() may not be called on an empty list; call
    // it after an awaited operation.
    QVariantMap lastArgs() const { return server->requests().last().data.toMap(); }

    // Must stay above user: members are initialised in declaration order, and the constructor
    // signs user in through cloud.
    test::CloudFixture cloud;
    test::TestUser user;
    // Held by pointer so that a test can destroy the server midway while the rest of the fixture
    // lives on.
    std::unique_ptr<FakeFunctionsServer> server = std::make_unique<FakeFunctionsServer>();
};

TEST_F(SuperAdminCallsTest, ArgumentsAsSent)
{
    // Empty maps are enough here, because only the outgoing arguments are checked; the operations
    // must accept an answer without any field.
    for (const char* name : {"superSetTenantModules", "superSetTenantCrm", "superDeleteTenantDeep", "superBroadcast",
                             "superSetPlatformEmail", "superListWorkspaceRequests", "superUpdateWorkspaceRequest"})
        server->on(name, [](const auto&) { return Reply::ok(QVariantMap{}); });
    const models::AppUser super = as("super_admin");
    const data::SuperAdminRepository repo(&super, client());

    // A module given as nullopt is left out of the map altogether, not sent as null or false.
    test::await(repo.setTenantModules("t2", std::nullopt, true));
    EXPECT_EQ(lastArgs(), (QVariantMap{{"tenantId", "t2"}, {"email", true}}));
    // Unlike a nullopt module, an empty token is still sent, as "".
    test::await(repo.setTenantCrm("t2", true, "https://crm.test", "", "CRM"));
    EXPECT_EQ(lastArgs(), (QVariantMap{{"tenantId", "t2"}, {"enabled", true}, {"endpoint", "https://crm.test"},
                                       {"token", ""}, {"label", "CRM"}}));
    test::await(repo.deleteTenantDeep("t2", "Boutique Amani"));
    EXPECT_EQ(lastArgs(), (QVariantMap{{"tenantId", "t2"}, {"confirmName", "Boutique Amani"}}));
    test::await(repo.broadcast("whatsapp", {"t2", "t3"}, "T", "B", "annonce", "fr", "all"));
    EXPECT_EQ(lastArgs(), (QVariantMap{{"channel", "whatsapp"}, {"tenantIds", QVariantList{"t2", "t3"}},
                                       {"title", "T"}, {"body", "B"}, {"templateName", "annonce"},
                                       {"templateLang", "fr"}, {"audience", "all"}}));
    const QVariantMap settings{{"host", "smtp.test"}, {"password", "pw"}};
    test::await(repo.setPlatformEmail(settings));
    EXPECT_EQ(lastArgs(), settings);
    // An empty status means no filter: the key is dropped and the map is empty, whereas "new"
    // below is sent as given.
    test::await(repo.listWorkspaceRequests(""));
    EXPECT_EQ(lastArgs(), QVariantMap());
    test::await(repo.listWorkspaceRequests("new"));
    EXPECT_EQ(lastArgs(), (QVariantMap{{"status", "new"}}));
    test::await(repo.updateWorkspaceRequest("r1", "contacted", ""));
    EXPECT_EQ(lastArgs(), (QVariantMap{{"id", "r1"}, {"status", "contacted"}, {"internalNote", ""}}));
}

TEST_F(SuperAdminCallsTest, AnswersRead)
{
    // Three entries of uneven shape: "x" is not a map and is skipped, which leaves two tenants;
    // 3.9 is cut to 3, not rounded to 4; the last one has an id and nothing else.
    server->on("superListTenants", [](const auto&) {
        return Reply::ok(QVariantMap{
            {"tenants", QVariantList{QVariantMap{{"id", "t2"}, {"name", "Amani"}, {"userCount", 3.9}}, "x",
                                     QVariantMap{{"id", "t3"}}}},
            {"defaultEndpoint", "https://crm.zerya.test"}});
    });
    server->on("superSetTenantModules",
               [](const auto&) { return Reply::ok(QVariantMap{{"modules", QVariantMap{{"email", true}}}}); });
    server->on("superSetTenantCrm",
               [](const auto&) { return Reply::ok(QVariantMap{{"crm", QVariantMap{{"hasToken", true}}}}); });
    server->on("superBroadcast", [](const auto&) {
        return Reply::ok(QVariantMap{{"sent", 1}, {"results", QVariantList{QVariantMap{{"tenantId", "t2"}, {"ok", true}}}}});
    });
    // Text stands where a map is expected, and platformEmail() must read it as an empty map.
    server->on("superGetPlatformEmail", [](const auto&) { return Reply::ok(QVariantMap{{"config", "texte"}}); });
    server->on("superListWorkspaceRequests", [](const auto&) {
        return Reply::ok(QVariantMap{{"requests", QVariantList{QVariantMap{{"id", "r1"}}, 4}}});
    });
    const models::AppUser super = as("super_admin");
    const data::SuperAdminRepository repo(&super, client());

    const models::TenantParc parc = test::await(repo.listTenants());
    ASSERT_EQ(parc.tenants.size(), 2);
    EXPECT_EQ(parc.tenants[0].userCount, 3);
    EXPECT_EQ(parc.tenants[1].id, "t3");
    EXPECT_EQ(parc.defaultEndpoint, "https://crm.zerya.test");
    // The answer names email only, so the module it leaves out must read as false.
    const models::TenantModules modules = test::await(repo.setTenantModules("t2", true, std::nullopt));
    EXPECT_TRUE(modules.email);
    EXPECT_FALSE(modules.whatsapp);
    EXPECT_TRUE(test::await(repo.setTenantCrm("t2", false, "", "", "")).hasToken);
    // The answer has no total, so 3 comes from the ids asked for, though only one line came back.
    // That line has no name either and falls back to its tenantId, "t2".
    const models::BroadcastReport report = test::await(repo.broadcast("push", {"t2", "t3", "t4"}, "", "", "", "fr", "all"));
    EXPECT_EQ(report.total, 3);
    ASSERT_EQ(report.lines.size(), 1);
    EXPECT_EQ(report.lines[0].name, "t2");
    EXPECT_TRUE(test::await(repo.platformEmail()).isEmpty());
    const QList<models::WorkspaceRequest> requests = test::await(repo.listWorkspaceRequests(""));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].id, "r1");

    // An answer without any result.
    server->on("superListTenants", [](const auto&) { return Reply::ok(QVariant()); });
    // The handler just registered takes the place of the first one for this name; a null result
    // must give an empty list and "", not an exception.
    const models::TenantParc empty = test::await(repo.listTenants());
    EXPECT_TRUE(empty.tenants.isEmpty());
    EXPECT_EQ(empty.defaultEndpoint, "");
}

TEST_F(SuperAdminCallsTest, RefusedBeforeAnythingIsSent)
{
    server->on("superListTenants", [](const auto&) { return Reply::ok(QVariantMap{}); });
    server->on("superGetPlatformEmail", [](const auto&) { return Reply::ok(QVariantMap{}); });
    const QString refused = data::SuperAdminException::kRefused;
    using Op = std::function<QString(const data::SuperAdminRepository&)>;
    // Each run reduces its operation to the text from failure(), so tasks with different result
    // types fit in one table. billingMay marks the two reads that a billing account may make.
    const struct {
        const char* name;
        bool billingMay;
        Op run;
    } cases[] = {
        {"listTenants", true, [](const auto& r) { return failure(r.listTenants()); }},
        {"platformEmail", true, [](const auto& r) { return failure(r.platformEmail()); }},
        {"setTenantModules", false, [](const auto& r) { return failure(r.setTenantModules("t2", true, std::nullopt)); }},
        {"setTenantCrm", false, [](const auto& r) { return failure(r.setTenantCrm("t2", true, "", "", "")); }},
        {"deleteTenantDeep", false, [](const auto& r) { return failure(r.deleteTenantDeep("t2", "x")); }},
        {"broadcast", false, [](const auto& r) { return failure(r.broadcast("push", {"t2"}, "", "b", "", "fr", "all")); }},
        {"setPlatformEmail", false, [](const auto& r) { return failure(r.setPlatformEmail({})); }},
        {"listWorkspaceRequests", false, [](const auto& r) { return failure(r.listWorkspaceRequests("")); }},
        {"updateWorkspaceRequest", false, [](const auto& r) { return failure(r.updateWorkspaceRequest("r", "new", "")); }},
        {"setTenantAi", false, [](const auto& r) { return failure(r.setTenantAi("op", true)); }},
    };
    // This account's right comes from the flag alone, as its role is a plain agent; the
    // tenant_admin below has no flag and is refused everywhere.
    const models::AppUser billing = as("agent", true);
    const models::AppUser admin = as("tenant_admin");
    const data::SuperAdminRepository billingRepo(&billing, client());
    const data::SuperAdminRepository adminRepo(&admin, client());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Forgets the requests of the previous case, so the counts below belong to this one; the
        // two replies registered above stay in force.
        server->clear();
        EXPECT_EQ(c.run(adminRepo), refused);
        EXPECT_TRUE(server->requests().isEmpty());
        // For listTenants this expects "" and one request, for broadcast the refusal and none. The
        // admin's call has sent nothing, so the count is the billing account's alone.
        EXPECT_EQ(c.run(billingRepo), c.billingMay ? QString() : refused);
        EXPECT_EQ(server->requests().size(), c.billingMay ? 1 : 0);
    }
}

TEST_F(SuperAdminCallsTest, FailuresCarryTheServersOrTheNetworksSentence)
{
    server->on("superDeleteTenantDeep", [](const auto&) {
        return Reply::error("INVALID_ARGUMENT", "Le nom saisi ne correspond pas au nom de l'entreprise.", 400);
    });
    const models::AppUser super = as("super_admin");
    const data::SuperAdminRepository repo(&super, client());
    // The server's own sentence must come through unchanged.
    EXPECT_EQ(failure(repo.deleteTenantDeep("t2", "x")), "Le nom saisi ne correspond pas au nom de l'entreprise.");

    server.reset(); // nothing listens there any more
    EXPECT_EQ(failure(repo.deleteTenantDeep("t2", "x")), "Réseau indisponible. Vérifiez votre connexion.");
}

} // namespace
