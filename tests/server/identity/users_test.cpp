/*
 * Checks how accounts and workspaces are created and changed by an administrator or by the
 * platform's operator, and who is refused. The tests sign in with a role, call the server by name,
 * then compare the member document, the top-level users document and the token claims, which must
 * agree on role and workspace. Refusals are checked by status, and in places by their exact
 * message. Signing in as the new account comes last in a test, because it replaces the
 * administrator the earlier calls depend on.
 */
#include "tests/server/server_fixture.h"

#include "platform/cloud/local/local_auth.h"
#include "platform/cloud/local/local_backend.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

using namespace zerya;

namespace {

class UsersServerTest : public test::ServerTest {
protected:
    // A request that passes as it stands, for tests to alter. The spaces around the name are
    // deliberate: it must be stored as "Awa Diop".
    QVariantMap newAccount(const QString& email, const QString& role = QStringLiteral("agent"))
    {
        return {{"email", email}, {"password", "secret1"}, {"displayName", " Awa Diop "}, {"role", role}};
    }

    // Returns status and message joined by a space, so that the wording shown to users can be
    // checked too; an empty text means the call was accepted.
    QString refusalText(const QString& name, const QVariantMap& data)
    {
        // Built anew at each call from the current server and auth, so it follows a server
        // restarted in the middle of a test.
        data::CallableClient client(server->url(), cloud.auth());
        try {
            test::await(client.call(name, data));
        } catch (const data::CallableException& e) {
            return e.status() + QStringLiteral(" ") + e.message();
        }
        return {};
    }

    // Reads another account's claims straight from the backend, on its worker, so the
    // administrator can stay signed in.
    std::optional<QVariantMap> claimsOf(const QString& uid)
    {
        return cloud.backend->runSync(
            [&](cloud::local::LocalBackend& b) { return cloud::local::LocalAuthAdmin::claimsOnWorker(b, uid); });
    }
};

TEST_F(UsersServerTest, AnAdministratorCreatesAnAccountOfItsWorkspace)
{
    signInAs("tenant_admin");
    QVariantMap account = newAccount(" Awa@T1.test ", "commercial");
    account.insert("canHr", true);
    account.insert("canSetStage", false);
    account.insert("tabs", QVariantList{"inbox"});
    account.insert("tenantId", "t2"); // not the caller's to choose
    const QString uid = call("createTenantUser", account).value("uid").toString();
    // An empty uid would make the paths below point at no member, so the test stops here.
    ASSERT_FALSE(uid.isEmpty());

    const auto member = stored("tenants/t1/users/" + uid);
    ASSERT_TRUE(member);
    EXPECT_EQ(member->value("email"), "awa@t1.test");
    EXPECT_EQ(member->value("displayName"), "Awa Diop");
    EXPECT_EQ(member->value("role"), "commercial");
    EXPECT_EQ(member->value("tenantId"), "t1");
    EXPECT_EQ(member->value("canHr"), true);
    EXPECT_EQ(member->value("canSetStage"), false);
    // This right and the next two were not sent. The first two default to true and the cashier
    // flag to false, so a missing field does not simply mean "no".
    EXPECT_EQ(member->value("canEditContact"), true); // its default
    EXPECT_EQ(member->value("canSeeCashTotals"), true);
    EXPECT_EQ(member->value("isCashier"), false);
    EXPECT_EQ(member->value("tabs").toList(), QVariantList{"inbox"});
    // The password belongs to the auth account and must not be copied into a document members may
    // read.
    EXPECT_FALSE(member->contains("password"));
    EXPECT_TRUE(stored("users/" + uid));
    EXPECT_FALSE(stored("tenants/t2/users/" + uid));
    const auto claims = claimsOf(uid);
    ASSERT_TRUE(claims);
    EXPECT_EQ(claims->value("tenantId"), "t1");
    EXPECT_EQ(claims->value("role"), "commercial");

    // The new account signs in with its password.
    test::await(cloud.auth()->signOut());
    test::await(cloud.auth()->signInWithEmailAndPassword("awa@t1.test", "secret1"));
    EXPECT_EQ(cloud.auth()->currentUser()->uid, uid);
}

TEST_F(UsersServerTest, CreationRefusals)
{
    signInAs("agent");
    // The request is valid, so the caller's role alone explains the refusal.
    EXPECT_EQ(refusal("createTenantUser", newAccount("a@t1.test")), "PERMISSION_DENIED");

    signInAs("tenant_admin");
    // Each entry holds the one field to replace in a valid account.
    const struct {
        const char* cas;
        QVariantMap change;
        const char* status;
    } cas[] = {
        {"bad e-mail", {{"email", "pas-une-adresse"}}, "INVALID_ARGUMENT"},
        {"short password", {{"password", "12345"}}, "INVALID_ARGUMENT"},
        {"no name", {{"displayName", "  "}}, "INVALID_ARGUMENT"},
        {"operator role", {{"role", "super_admin"}}, "INVALID_ARGUMENT"},
        {"unknown role", {{"role", "chef"}}, "INVALID_ARGUMENT"},
        {"unknown branch", {{"cityId", "nulle-part"}}, "INVALID_ARGUMENT"},
    };
    for (const auto& c : cas) {
        QVariantMap account = newAccount("b@t1.test");
        // Inserting an existing key replaces its value, while a key the account lacks, such as
        // cityId, is added.
        for (auto it = c.change.begin(); it != c.change.end(); ++it)
            account.insert(it.key(), it.value());
        EXPECT_EQ(refusal("createTenantUser", account), c.status) << c.cas;
    }
    // All cases but the bad e-mail use this address; finding no account shows that a refusal
    // happens before one is made, or leaves none.
    EXPECT_FALSE(cloud::local::LocalAuthAdmin(cloud.backend).accountByEmail("b@t1.test"));

    // The second request differs from the first only by a capital letter and must count as the
    // same address.
    call("createTenantUser", newAccount("c@t1.test"));
    EXPECT_EQ(refusalText("createTenantUser", newAccount("C@t1.test")),
              "ALREADY_EXISTS Cette adresse e-mail est déjà utilisée par un autre compte.");
}

TEST_F(UsersServerTest, AnAdministratorChangesOnlyWhatItSends)
{
    signInAs("tenant_admin");
    const QString uid = call("createTenantUser", newAccount("d@t1.test")).value("uid").toString();
    // Sends a null and a false side by side: null leaves the right as it was, false takes it away.
    call("adminUpdateUser", {{"uid", uid},
                             {"displayName", "Awa D."},
                             {"canHr", true},
                             {"canEditContact", QVariant()},
                             {"canCreateContact", false},
                             {"role", "technicien"},
                             {"password", "nouveau1"}});
    const auto member = stored("tenants/t1/users/" + uid);
    ASSERT_TRUE(member);
    EXPECT_EQ(member->value("displayName"), "Awa D.");
    EXPECT_EQ(member->value("canHr"), true);
    EXPECT_EQ(member->value("canEditContact"), true); // null: unchanged
    EXPECT_EQ(member->value("canCreateContact"), false);
    EXPECT_EQ(member->value("role"), "technicien");
    // The role is kept in three places, and a change must reach the member document, this one and
    // the claims.
    EXPECT_EQ(stored("users/" + uid)->value("role"), "technicien");
    EXPECT_EQ(claimsOf(uid)->value("role"), "technicien");
    // Changing the role must not drop the workspace from the claims.
    EXPECT_EQ(claimsOf(uid)->value("tenantId"), "t1");

    // Billing is the operator's to give; another workspace's account is out of reach.
    EXPECT_EQ(refusal("adminUpdateUser", {{"uid", uid}, {"billing", true}}), "PERMISSION_DENIED");
    EXPECT_EQ(refusal("adminUpdateUser", {{"uid", uid}, {"role", "super_admin"}}), "INVALID_ARGUMENT");
    const test::TestUser other = cloud.createUser("agent", "t2");
    // Answered as not found, although the account exists in t2.
    EXPECT_EQ(refusal("adminUpdateUser", {{"uid", other.uid}, {"canHr", true}}), "NOT_FOUND");

    test::await(cloud.auth()->signOut());
    test::await(cloud.auth()->signInWithEmailAndPassword("d@t1.test", "nouveau1"));
    // Signed in with the new password, the account is a "technicien" and may not change even its
    // own rights.
    EXPECT_EQ(refusal("adminUpdateUser", {{"uid", uid}, {"canHr", true}}), "PERMISSION_DENIED");
}

TEST_F(UsersServerTest, OnlyTheOperatorProvisionsAWorkspace)
{
    // Complete enough to be accepted, null logo included, so the first refusal below can only be
    // due to the caller.
    const QVariantMap tenant{{"tenantId", "boutique"},    {"name", "Boutique"},     {"displayName", "Boutique"},
                             {"brandColor", "#112233"},    {"logoUrl", QVariant()},  {"lang", "fr"},
                             {"phoneNumberId", "1234567"}, {"wabaId", "987654321"}, {"token", "EAAG-secret"},
                             {"adminEmail", "chef@boutique.test"}, {"adminPassword", "secret1"},
                             {"adminName", "Chef"}};
    signInAs("tenant_admin");
    EXPECT_EQ(refusal("provisionTenant", tenant), "PERMISSION_DENIED");
    EXPECT_FALSE(stored("tenants/boutique"));

    signInAs("super_admin", "ops");
    call("provisionTenant", tenant);
    const auto workspace = stored("tenants/boutique");
    ASSERT_TRUE(workspace);
    EXPECT_EQ(workspace->value("displayName"), "Boutique");
    EXPECT_EQ(workspace->value("brandColor"), "#112233");
    EXPECT_EQ(workspace->value("lang"), "fr");
    const QVariantMap whatsapp = workspace->value("whatsapp").toMap();
    EXPECT_EQ(whatsapp.value("wabaId"), "987654321");
    EXPECT_EQ(whatsapp.value("phoneNumberId"), "1234567");
    // The whole document is turned into text and searched, so the token would be found under any
    // key and at any depth.
    EXPECT_FALSE(QString::fromUtf8(QJsonDocument::fromVariant(*workspace).toJson()).contains("EAAG-secret"));

    // Taken: nothing more is made.
    QVariantMap again = tenant;
    // Changes the address so that only the workspace id is taken; the next request does the
    // reverse, with a new id and a taken address.
    again.insert("adminEmail", "autre@boutique.test");
    EXPECT_EQ(refusal("provisionTenant", again), "ALREADY_EXISTS");
    QVariantMap takenEmail = tenant;
    takenEmail.insert("tenantId", "boutique2");
    EXPECT_EQ(refusal("provisionTenant", takenEmail), "ALREADY_EXISTS");
    // The clash on the address must be settled before the workspace is written, or must undo it.
    EXPECT_FALSE(stored("tenants/boutique2"));

    test::await(cloud.auth()->signOut());
    test::await(cloud.auth()->signInWithEmailAndPassword("chef@boutique.test", "secret1"));
    const QString uid = cloud.auth()->currentUser()->uid;
    EXPECT_EQ(stored("tenants/boutique/users/" + uid)->value("role"), "tenant_admin");
}

TEST_F(UsersServerTest, AWorkspaceIsProvisionedWithoutAWabaId)
{
    signInAs("super_admin", "ops");
    // The WhatsApp account id is two spaces, which must count as absent; display name, colour,
    // logo and language are not sent at all.
    call("provisionTenant", {{"tenantId", "atelier"}, {"name", "Atelier"}, {"phoneNumberId", "1234567"},
                             {"wabaId", "  "}, {"token", "EAAG-secret"}, {"adminEmail", "chef@atelier.test"},
                             {"adminPassword", "secret1"}, {"adminName", "Chef"}});
    const auto workspace = stored("tenants/atelier");
    ASSERT_TRUE(workspace);
    // The sandbox's own account id stands in.
    EXPECT_FALSE(workspace->value("whatsapp").toMap().value("wabaId").toString().isEmpty());
}


TEST_F(UsersServerTest, TheOperatorsRightsAreHandedOutOnlyFromItsWorkspace)
{
    // What matters is the right together with its value: granting canParcUsage is refused, while
    // sending it as false is accepted.
    const struct {
        const char* key;
        bool value;
        bool refusedElsewhere;
    } cas[] = {
        {"canParcUsage", true, true},
        {"canDigestNumbers", true, true},
        {"canParcUsage", false, false},
        {"canHr", true, false},
    };
    signInAs("tenant_admin");
    int n = 0;
    for (const auto& c : cas) {
        // Accepted cases really create accounts, so each one needs its own address: x0 to x3.
        QVariantMap account = newAccount(QStringLiteral("x%1@t1.test").arg(n++));
        account.insert(c.key, c.value);
        EXPECT_EQ(refusal("createTenantUser", account), c.refusedElsewhere ? "PERMISSION_DENIED" : "") << c.key;
    }
    const QString uid = call("createTenantUser", newAccount("e@t1.test")).value("uid").toString();
    // The same table is run on an update, as the rule must not be avoidable by creating the
    // account first and changing it afterwards.
    for (const auto& c : cas)
        EXPECT_EQ(refusal("adminUpdateUser", {{"uid", uid}, {c.key, c.value}}),
                  c.refusedElsewhere ? "PERMISSION_DENIED" : "")
            << c.key;
    EXPECT_EQ(refusalText("adminUpdateUser", {{"uid", uid}, {"canDigestNumbers", true}}),
              "PERMISSION_DENIED Ce droit ne s'attribue que depuis l'espace de l'opérateur de la plateforme.");
    // The refused updates must have left the default in place.
    EXPECT_EQ(stored("tenants/t1/users/" + uid)->value("canDigestNumbers"), false);

    // The operator's own workspace gives them, billing included.
    server.reset();
    server::ServerOptions options = test::quickServerOptions(mailOutFolder());
    // The old server is let go before another starts on the same backend, so t1 and its accounts
    // carry over; only the operator's workspace id changes.
    options.operatorTenantId = "t1";
    server = server::EmbeddedServer::start(cloud.backend, options);
    signInAs("tenant_admin");
    QVariantMap account = newAccount("f@t1.test");
    account.insert("canParcUsage", true);
    const QString inside = call("createTenantUser", account).value("uid").toString();
    // Billing is refused to this same role in a workspace that is not the operator's.
    call("adminUpdateUser", {{"uid", inside}, {"billing", true}, {"canDigestNumbers", true}});
    const auto member = stored("tenants/t1/users/" + inside);
    ASSERT_TRUE(member);
    EXPECT_EQ(member->value("canParcUsage"), true);
    EXPECT_EQ(member->value("canDigestNumbers"), true);
    EXPECT_EQ(member->value("billing"), true);
}

TEST_F(UsersServerTest, TheBranchIsStoredWhereTheCounterReadsIt)
{
    signInAs("tenant_admin");
    // The branch must exist first: an id without a document under cities is refused, as the end of
    // the test shows.
    put("tenants/t1/cities/gombe", {{"name", "Gombe"}});
    const QString uid = call("createTenantUser", newAccount("g@t1.test")).value("uid").toString();
    call("adminUpdateUser", {{"uid", uid}, {"cityId", "gombe"}});
    EXPECT_EQ(stored("tenants/t1/users/" + uid)->value("cityId"), "gombe");
    // The branch is written to both documents, and both have to follow a change.
    EXPECT_EQ(stored("users/" + uid)->value("cityId"), "gombe");
    EXPECT_EQ(refusal("adminUpdateUser", {{"uid", uid}, {"cityId", "inconnue"}}), "INVALID_ARGUMENT");
    // An empty id is not an unknown branch: it clears the choice and is stored as an empty text.
    call("adminUpdateUser", {{"uid", uid}, {"cityId", ""}});
    EXPECT_EQ(stored("tenants/t1/users/" + uid)->value("cityId"), "");
}

} // namespace
