/*
 * Runs an AdminRepository against an in-process fake functions server and compares what the server
 * received, or what the caller got back, with fixed expectations. Each test first registers a
 * handler under the callable's name, then awaits a repository call, then reads the last recorded
 * request. Member order is checked on the static argument builders, because the received data is a
 * QVariantMap, which sorts its keys. The last two tests follow failures back to the sentence
 * carried by the exception.
 */
#include "users/data/admin_repository.h"

#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace zerya;
using data::AccountChanges;
using data::AdminException;
using data::AdminRepository;
using data::NewAccount;
using test::FakeFunctionsServer;

namespace {

using Reply = FakeFunctionsServer::Reply;

// Each test gets its own instance, so handlers, recorded requests and injected faults don't carry
// over from one test to the next.
class AdminRepositoryTest : public ::testing::Test {
protected:
    // Signing in here means a session exists before a test body makes the authentication service
    // fail.
    void SetUp() override { cloud.signInAs(QStringLiteral("tenant_admin")); }

    // Builds a new repository on every call, with no workspace arguments; the test on the
    // operator's rights constructs its own to pass them.
    AdminRepository repository() const { return AdminRepository(data::CallableClient(server.url(), cloud.auth())); }

    // Needs at least one recorded request, since last() on an empty list is invalid; call it only
    // after awaiting a repository call.
    QVariantMap lastData() const { return server.requests().last().data.toMap(); }

    // Awaits the task and returns the message of its AdminException. Any other exception type
    // passes through and fails the test, so a returned message also proves the type.
    template<class Task>
    QString failure(Task task)
    {
        try {
            test::await(std::move(task));
        } catch (const AdminException& e) {
            return e.message();
        }
        // A task that succeeds yields this marker, so the caller's comparison fails with readable
        // text.
        return QStringLiteral("(no failure)");
    }

    // Members are destroyed in reverse order: the server goes before the cloud fixture.
    test::CloudFixture cloud;
    FakeFunctionsServer server;
};

// Sets only these four members, so everything else a test sees on this account is a default of
// NewAccount.
NewAccount adminFourValues()
{
    NewAccount a;
    a.displayName = QStringLiteral("Awa Diop");
    a.email = QStringLiteral("awa@t1.test");
    a.password = QStringLiteral("secret1");
    a.role = QStringLiteral("agent");
    return a;
}

TEST_F(AdminRepositoryTest, CreatingWithTheFourValuesSendsAllMembersAtTheirDefaults)
{
    server.on("createTenantUser", [](const auto&) { return Reply::ok(QVariantMap{{"uid", "u42"}}); });
    EXPECT_EQ(test::await(repository().createUser(adminFourValues())), "u42");

    // The order in which createArguments inserts its members, not an alphabetical one.
    const QStringList order{
        "email", "password", "displayName", "role", "civility", "inboxMineFirst", "idSuc", "canRegisterSale",
        "canViewOperations", "canManageDebts", "canHandoffs", "canHr", "canComments", "canCommercialPay",
        "canAiStudio", "canSalesTrend", "canAiSilence", "canDigestNumbers", "canParcUsage", "canProductFollowup",
        "notifyOperations", "isCashier", "canEditContact", "canCreateContact", "canSetStage", "canSubscription",
        "canFidelisation", "canRecovery", "cityId", "canManageStock", "canManageStockAll", "tabs",
        "canSeeCashTotals", "canProforma", "canPurchaseOrders", "canProductCampaign", "canContracts", "canAssign",
        "canChangeStatus", "canReminders", "canEmailClient"};
    ASSERT_EQ(order.size(), 41);
    EXPECT_EQ(AdminRepository::createArguments(adminFourValues()).keys(), order);

    const QVariantMap sent = lastData();
    EXPECT_EQ(sent.size(), 41);
    EXPECT_EQ(sent.value("email"), "awa@t1.test");
    EXPECT_EQ(sent.value("password"), "secret1");
    EXPECT_EQ(sent.value("displayName"), "Awa Diop");
    EXPECT_EQ(sent.value("role"), "agent");
    for (const char* text : {"civility", "idSuc", "cityId"})
        EXPECT_EQ(sent.value(text), QString()) << text;
    EXPECT_EQ(sent.value("tabs"), QVariantList());
    const QStringList trueByDefault{"canEditContact", "canCreateContact", "canSetStage", "canSeeCashTotals"};
    // Text and list members are skipped by their type. Among the flags, the four in trueByDefault
    // must arrive true and the others false: canSetStage is true, canHr false.
    for (const QString& key : order) {
        if (sent.value(key).typeId() != QMetaType::Bool)
            continue;
        EXPECT_EQ(sent.value(key).toBool(), trueByDefault.contains(key)) << qPrintable(key);
    }
    // Creation names neither a workspace nor the billing flag; billing exists only among the
    // update arguments.
    EXPECT_FALSE(sent.contains("tenantId"));
    EXPECT_FALSE(sent.contains("billing"));
}

TEST_F(AdminRepositoryTest, CreatingReadsTheIdentifierAsTextOrNothing)
{
    // A numeric uid of 12 comes back as the text "12". A missing or null uid gives an empty string
    // and no exception, so callers can't take a completed call as proof of an identifier.
    const struct {
        const char* cas;
        QVariantMap result;
        QString uid;
    } cas[] = {
        {"text", {{"uid", "abc"}}, "abc"},
        {"number", {{"uid", 12}}, "12"},
        {"absent", {{"ok", true}}, ""},
        {"null", {{"uid", QVariant()}}, ""},
    };
    for (const auto& c : cas) {
        // Registered again on each pass under the same name, with the case's result copied into
        // the handler.
        server.on("createTenantUser", [r = c.result](const auto&) { return Reply::ok(r); });
        EXPECT_EQ(test::await(repository().createUser(adminFourValues())), c.uid) << c.cas;
    }
}

TEST_F(AdminRepositoryTest, GivenMembersOverrideTheDefaults)
{
    NewAccount a = adminFourValues();
    a.canSetStage = false;
    a.isCashier = true;
    a.tabs = {"inbox", "cash"};
    a.cityId = "c7";
    // Copies the ordered arguments into a map for lookup by key; no request is sent here.
    const QVariantMap sent = [&] {
        QVariantMap m;
        const auto args = AdminRepository::createArguments(a);
        for (const QString& k : args.keys())
            m.insert(k, args.value(k));
        return m;
    }();
    EXPECT_EQ(sent.value("canSetStage"), false);
    EXPECT_EQ(sent.value("isCashier"), true);
    EXPECT_EQ(sent.value("tabs"), (QVariantList{"inbox", "cash"}));
    EXPECT_EQ(sent.value("cityId"), "c7");
}

TEST_F(AdminRepositoryTest, UpdatingSendsOnlyWhatIsGivenPlusTheContactRights)
{
    server.on("adminUpdateUser", [](const auto&) { return Reply::ok(QVariantMap{{"ignored", 1}}); });

    // With only uid set, the three contact rights still leave, as nulls, while every other unset
    // member is left out. The expected keys are alphabetical because they come from the received
    // map.
    AccountChanges bare;
    bare.uid = "u1";
    test::await(repository().updateUser(bare));
    const QVariantMap bareSent = lastData();
    EXPECT_EQ(bareSent.keys(), (QStringList{"canCreateContact", "canEditContact", "canSetStage", "uid"}));
    EXPECT_EQ(bareSent.value("uid"), "u1");
    for (const char* right : {"canEditContact", "canCreateContact", "canSetStage"})
        EXPECT_TRUE(bareSent.value(right).isNull()) << right;

    // Empty text is not treated alike: an empty name, password or role is dropped as if not given,
    // while an empty civility is sent.
    AccountChanges empties = bare;
    empties.displayName = "";
    empties.password = "";
    empties.role = "";
    empties.civility = ""; // given: an empty civility clears it
    test::await(repository().updateUser(empties));
    EXPECT_EQ(AdminRepository::updateArguments(empties).keys(),
              (QStringList{"uid", "civility", "canEditContact", "canCreateContact", "canSetStage"}));
    EXPECT_EQ(lastData().value("civility"), QString());

    AccountChanges full = bare;
    full.role = "tenant_admin";
    full.password = "nouveau1";
    full.displayName = "Awa";
    full.canEmailClient = false;
    full.tabs = QStringList{"inbox"};
    full.billing = true;
    full.canHr = true;
    full.canEditContact = true;
    full.inboxMineFirst = false;
    // An empty cityId counts as given, like civility, so its key appears in the list below.
    full.cityId = "";
    // The order is that of updateArguments, not of the assignments above: role is set first but
    // comes last. The two contact rights left unset keep their places.
    EXPECT_EQ(AdminRepository::updateArguments(full).keys(),
              (QStringList{"uid", "displayName", "password", "inboxMineFirst", "canHr", "canEditContact",
                           "canCreateContact", "canSetStage", "billing", "cityId", "tabs", "canEmailClient", "role"}));
    test::await(repository().updateUser(full));
    const QVariantMap sent = lastData();
    EXPECT_EQ(sent.value("canEditContact"), true);
    EXPECT_TRUE(sent.value("canSetStage").isNull());
    EXPECT_EQ(sent.value("tabs"), QVariantList{"inbox"});
    EXPECT_EQ(sent.value("role"), "tenant_admin");
    EXPECT_EQ(sent.value("inboxMineFirst"), false);
}

TEST_F(AdminRepositoryTest, TheOperatorsRightsLeaveOnlyFromItsWorkspace)
{
    server.on("createTenantUser", [](const auto&) { return Reply::ok(QVariantMap{{"uid", "u1"}}); });
    server.on("adminUpdateUser", [](const auto&) { return Reply::ok({}); });
    const data::CallableClient client(server.url(), cloud.auth());
    // The rights are kept only when the caller's workspace equals the operator's, here "op". An
    // empty caller does not match.
    const struct {
        const char* cas;
        QString caller;
        bool kept;
    } cas[] = {
        {"another workspace", "t1", false},
        {"no workspace", "", false},
        {"the operator's", "op", true},
    };
    for (const auto& c : cas) {
        const AdminRepository repo(client, c.caller, QStringLiteral("op"));
        EXPECT_EQ(repo.espaceOperateur(), c.kept) << c.cas;
        NewAccount a = adminFourValues();
        // Both flags are switched on so that a false on the server can only come from the
        // repository. Creation keeps all 41 members and forces these to false elsewhere.
        a.canParcUsage = true;
        a.canDigestNumbers = true;
        test::await(repo.createUser(a));
        const QVariantMap created = lastData();
        EXPECT_EQ(created.size(), 41) << c.cas;
        EXPECT_EQ(created.value("canParcUsage"), c.kept) << c.cas;
        EXPECT_EQ(created.value("canDigestNumbers"), c.kept) << c.cas;

        // An update removes the keys instead of sending false. For caller "t1" the three operator
        // keys are absent and canHr still goes through.
        AccountChanges changes;
        changes.uid = "u1";
        changes.billing = true;
        changes.canParcUsage = true;
        // Given as false on purpose: the key must follow the workspace, whatever its value.
        changes.canDigestNumbers = false;
        changes.canHr = true;
        test::await(repo.updateUser(changes));
        const QVariantMap updated = lastData();
        for (const char* key : {"billing", "canParcUsage", "canDigestNumbers"})
            EXPECT_EQ(updated.contains(key), c.kept) << c.cas << " " << key;
        EXPECT_EQ(updated.value("canHr"), true) << c.cas;
    }
}

TEST_F(AdminRepositoryTest, ProvisioningSendsTheValuesUnchangedInOrder)
{
    server.on("provisionTenant", [](const auto&) { return Reply::ok({}); });
    // Ten values become twelve members: "Boutique" also serves as displayName, and logoUrl is
    // added as a null. The spaces around t9 must survive, as nothing is trimmed on this path.
    data::NewTenant t{" t9 ", "Boutique", "#112233", "fr", "pn", "waba", "tok", "a@b.test", "pw123456", "Admin"};
    EXPECT_EQ(AdminRepository::provisionArguments(t).keys(),
              (QStringList{"tenantId", "name", "displayName", "brandColor", "logoUrl", "lang", "phoneNumberId",
                           "wabaId", "token", "adminEmail", "adminPassword", "adminName"}));
    test::await(repository().provisionTenant(t));
    const QVariantMap sent = lastData();
    EXPECT_EQ(sent.value("tenantId"), " t9 ");
    EXPECT_EQ(sent.value("displayName"), "Boutique");
    EXPECT_TRUE(sent.contains("logoUrl"));
    EXPECT_TRUE(sent.value("logoUrl").isNull());
    EXPECT_EQ(sent.value("adminPassword"), "pw123456");
}

TEST_F(AdminRepositoryTest, FailuresBecomeAdminExceptions)
{
    // The server's own sentence reaches the user unchanged, whatever the error status.
    server.on("createTenantUser", [](const auto&) {
        return Reply::error("ALREADY_EXISTS", "Cette adresse e-mail est déjà utilisée.", 409);
    });
    EXPECT_EQ(failure(repository().createUser(adminFourValues())), "Cette adresse e-mail est déjà utilisée.");

    server.on("adminUpdateUser", [](const auto&) { return Reply::error("PERMISSION_DENIED", "Réservé aux administrateurs.", 403); });
    AccountChanges c;
    c.uid = "u1";
    EXPECT_EQ(failure(repository().updateUser(c)), "Réservé aux administrateurs.");

    // Nobody listens there: the callable client's own network sentence.
    const int port = [] {
        // The temporary server only supplies a port number; it is destroyed when the lambda
        // returns, before the client tries to connect.
        FakeFunctionsServer gone;
        return gone.port();
    }();
    const AdminRepository unreachable(data::CallableClient(QStringLiteral("http://127.0.0.1:%1").arg(port), cloud.auth()));
    EXPECT_EQ(failure(unreachable.provisionTenant({})), data::CallableException::networkUnavailable().message());
}

TEST_F(AdminRepositoryTest, AnyOtherFailureGetsTheGenericSentence)
{
    // The token is refused, and its renewal fails in the authentication
    // service: not a callable's failure.
    server.on("adminUpdateUser", [](const auto&) { return Reply::error("UNAUTHENTICATED", "Jeton expiré.", 401); });
    // Set after SetUp has signed in, so only the renewal fails. The server's "Jeton expiré." must
    // not show through; the generic sentence replaces it.
    cloud.faults()->setUnreachable(true);
    AccountChanges c;
    c.uid = "u1";
    EXPECT_EQ(failure(repository().updateUser(c)), "Échec de l'opération. Réessayez.");
}

} // namespace
