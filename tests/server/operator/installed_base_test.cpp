/*
 * Checks who may mark a client of the operator's installed base as contacted, who may ask for a
 * new reading, and what is stored as a result. The server is restarted with t1 as the operator's
 * workspace, because these functions are refused to users of t2. Marks are written through the
 * client repository and read back through its stream, so both sides must agree on the shape of one
 * shared document per workspace.
 */
#include "tests/server/server_fixture.h"

#include "base/clock.h"
#include "base/values.h"
#include "clientbase/data/mrr_repository.h"
#include "tests/support/stream_support.h"

namespace zerya::test {
namespace {

// The operator's own workspace t1 and an ordinary one, t2.
class InstalledBaseFunctionsTest : public ServerTest {
protected:
    // The base SetUp has already started a server without an operator. It is stopped before
    // another starts on the same backend, so that two servers never share it, and the workspaces
    // are seeded once the new one runs.
    void SetUp() override
    {
        ServerTest::SetUp();
        server.reset();
        server::ServerOptions options = quickServerOptions(mailOutFolder());
        options.operatorTenantId = QStringLiteral("t1");
        server = server::EmbeddedServer::start(cloud.backend, options);
        makeTwoWorkspaces();
        seed({{conversationPath(QStringLiteral("c1")), {{"contactName", "Awa"}}},
              {conversationPath(QStringLiteral("c2")), {{"contactName", "Ben"}}},
              {conversationPath(QStringLiteral("c1"), QStringLiteral("t2")), {{"contactName", "Chloé"}}}});
    }

    // Marks live together in one document, under an actions map keyed by conversation. An empty
    // result means that nothing was ever written for the workspace.
    std::optional<QVariantMap> outreach(const QString& tenant = QStringLiteral("t1"))
    {
        return stored(QStringLiteral("tenants/%1/analytics/parc_outreach").arg(tenant));
    }
};

TEST_F(InstalledBaseFunctionsTest, WhoMayMarkAndRefresh)
{
    const QVariantMap mark{{"conversationId", "c1"}, {"type", "appel"}, {"note", ""}};
    struct Case {
        const char* what;
        const char* role;
        const char* tenant;
        QStringList rights;
        const char* markStatus;
        const char* refreshStatus;
    };
    // An empty status means the call was accepted. The right canParcUsage allows marking but not a
    // new reading, which takes the operator's administrator. That administrator gets UNAVAILABLE
    // rather than a denial: the permission passed and the reading itself couldn't be made.
    const Case cases[] = {
        {"operator's administrator", "tenant_admin", "t1", {}, "", "UNAVAILABLE"},
        {"agent with the right", "agent", "t1", {"canParcUsage"}, "", "PERMISSION_DENIED"},
        {"agent without it", "agent", "t1", {}, "PERMISSION_DENIED", "PERMISSION_DENIED"},
        {"administrator elsewhere", "tenant_admin", "t2", {}, "PERMISSION_DENIED", "PERMISSION_DENIED"},
        {"right elsewhere", "agent", "t2", {"canParcUsage"}, "PERMISSION_DENIED", "PERMISSION_DENIED"},
    };
    for (const Case& c : cases) {
        signInAs(QString::fromLatin1(c.role), QString::fromLatin1(c.tenant), c.rights);
        EXPECT_EQ(refusal("markParcOutreach", mark), QString::fromLatin1(c.markStatus)) << c.what;
        EXPECT_EQ(refusal("refreshParcSnapshot"), QString::fromLatin1(c.refreshStatus)) << c.what;
    }
    EXPECT_FALSE(outreach(QStringLiteral("t2")));
}

TEST_F(InstalledBaseFunctionsTest, ANewReadingSaysWhyInFrench)
{
    signInAs(QStringLiteral("tenant_admin"));
    models::AppUser admin(QStringLiteral("u"), QStringLiteral("Admin"), QString(), QStringLiteral("t1"),
                          QStringLiteral("tenant_admin"));
    const data::MrrRepository repo(QStringLiteral("t1"), admin, QStringLiteral("t1"));
    try {
        await(repo.rafraichir());
        // Fatal, unlike EXPECT: if no exception comes, the test ends here.
        FAIL() << "a new reading cannot succeed here";
    } catch (const data::MrrException& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Dosra"))) << e.message().toStdString();
    }
    // The failed reading must not leave an empty or partial snapshot behind.
    EXPECT_FALSE(stored(QStringLiteral("tenants/t1/analytics/parc")));
}

TEST_F(InstalledBaseFunctionsTest, AMarkIsStoredAsTheReadSideExpectsAndRemoved)
{
    const TestUser agent = signInAs(QStringLiteral("agent"), QStringLiteral("t1"), {QStringLiteral("canParcUsage")});
    models::AppUser app(agent.uid, QStringLiteral("Awa"), agent.email, QStringLiteral("t1"), QStringLiteral("agent"));
    // The client model carries its own copy of the right, separate from the one given at sign-in,
    // which the server goes by.
    app.canParcUsage = true;
    const data::MrrRepository repo(QStringLiteral("t1"), app, QStringLiteral("t1"));
    const QDateTime before = zerya::now();

    await(repo.marquerAction(QStringLiteral("c1"), QStringLiteral("  Rappeler lundi  "), QStringLiteral("visite")));
    await(repo.marquerAction(QStringLiteral("c2"), QString(), QStringLiteral("whatsapp")));
    QMap<QString, models::ParcAction> marks = firstValue(repo.watchOutreach());
    // QMap keys come sorted, so the list compares equal whatever the order of the marks. It is
    // fatal because the values read next would otherwise be defaults.
    ASSERT_EQ(marks.keys(), (QStringList{"c1", "c2"}));
    const models::ParcAction c1 = marks.value(QStringLiteral("c1"));
    EXPECT_EQ(c1.type, "visite");
    EXPECT_EQ(c1.note, "Rappeler lundi");
    EXPECT_FALSE(c1.by.isEmpty());
    ASSERT_TRUE(c1.at);
    // The difference is allowed either way up to a minute, as the time of the mark and the one
    // taken before the call needn't fall in the same second.
    EXPECT_LE(qAbs(c1.at->secsTo(before)), 60);

    // An empty type removes the mark instead of storing one. Removing it twice must succeed, and
    // the mark on c2 must remain.
    await(repo.marquerAction(QStringLiteral("c1"), QString(), QString()));
    await(repo.marquerAction(QStringLiteral("c1"), QString(), QString())); // already gone
    EXPECT_EQ(values::asMap(outreach()->value(QStringLiteral("actions"))).keys(), QStringList{"c2"});
}

TEST_F(InstalledBaseFunctionsTest, BadArgumentsWriteNothing)
{
    signInAs(QStringLiteral("agent"), QStringLiteral("t1"), {QStringLiteral("canParcUsage")});
    struct Case {
        QVariantMap data;
        const char* status;
    };
    // The signed-in agent has the right, so each row fails on its data alone: a type that isn't
    // accepted, an empty id, an id with a slash, an unknown conversation, then a valid mark naming
    // another workspace.
    const Case cases[] = {
        {{{"conversationId", "c1"}, {"type", "rappel"}}, "INVALID_ARGUMENT"},
        {{{"conversationId", ""}, {"type", "appel"}}, "INVALID_ARGUMENT"},
        {{{"conversationId", "a/b"}, {"type", "appel"}}, "INVALID_ARGUMENT"},
        {{{"conversationId", "inconnu"}, {"type", "appel"}}, "NOT_FOUND"},
        {{{"conversationId", "c1"}, {"type", "appel"}, {"tenantId", "t2"}}, "PERMISSION_DENIED"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusal("markParcOutreach", c.data), QString::fromLatin1(c.status)) << c.data.keys().join(',').toStdString();
    EXPECT_FALSE(outreach());
}

} // namespace
} // namespace zerya::test
