/*
 * Checks the memory of answers that lets a repeated request get its first result back. Each test
 * builds a call context over a transaction on the embedded store, remembers or looks up an answer
 * under a function name and a request key, and then reads the stored document. An answer belongs
 * to its workspace, function and key together, and it is kept only when the transaction of its
 * call is committed.
 */
#include "tests/server/server_fixture.h"

#include "server/call_context.h"
#include "server/store.h"
#include "platform/cloud/local/local_backend.h"

namespace zerya::test {
namespace {

using server::CallContext;
using server::Caller;
using server::HttpsError;
using server::ServerTransaction;

class LedgerTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        makeTwoWorkspaces();
    }

    static Caller ledgerCaller(const QString& tenant)
    {
        Caller c;
        c.uid = QStringLiteral("u-") + tenant;
        c.tenantId = tenant;
        c.role = QStringLiteral("agent");
        return c;
    }

    // One call's transaction on the worker, committed when `body` returns.
    template <typename Body>
    auto ledgerRun(const QString& tenant, Body body)
    {
        return server::LocalStore(cloud.backend).runSync([&](server::Store& b) {
            ServerTransaction tx(b);
            CallContext ctx(ledgerCaller(tenant), {}, tx, server->environment());
            // When the body throws, the commit below is never reached and what the transaction
            // gathered is dropped.
            auto out = body(ctx);
            tx.commit();
            return out;
        });
    }
};

TEST_F(LedgerTest, KeepsTheFirstAnswerPerWorkspaceAndFunction)
{
    const QVariantMap answer{{"settled", true}, {"reste", QVariantMap{{"USD", 2.5}}}};
    EXPECT_FALSE(ledgerRun("t1", [](CallContext& ctx) { return ctx.firstAnswer("registerPayment", "k1"); }));
    ledgerRun("t1", [&](CallContext& ctx) {
        ctx.rememberAnswer("registerPayment", "k1", answer);
        // ledgerRun stores what the body returns, so a body with nothing to say still has to
        // return a value.
        return 0;
    });
    EXPECT_EQ(ledgerRun("t1", [](CallContext& ctx) { return ctx.firstAnswer("registerPayment", "k1"); }),
              std::optional<QVariant>(answer));
    // The same key means nothing to another function or another workspace.
    EXPECT_FALSE(ledgerRun("t1", [](CallContext& ctx) { return ctx.firstAnswer("registerOperation", "k1"); }));
    EXPECT_FALSE(ledgerRun("t2", [](CallContext& ctx) { return ctx.firstAnswer("registerPayment", "k1"); }));
    // The function name and the key form the document id, which is why the same key under another
    // function finds nothing.
    const std::optional<QVariantMap> doc = stored("tenants/t1/serverRequests/registerPayment_k1");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->value("at").typeId(), QMetaType::QDateTime);
}

TEST_F(LedgerTest, AnAnswerRemainsOnlyWithTheWritesOfItsCall)
{
    EXPECT_THROW(server::LocalStore(cloud.backend).runSync([&](server::Store& b) {
        ServerTransaction tx(b);
        CallContext ctx(ledgerCaller("t1"), {}, tx, server->environment());
        ctx.rememberAnswer("registerPayment", "k2", QVariantMap{{"ok", true}});
        // Thrown after the answer was remembered and with no commit made, as when a call is
        // refused halfway.
        throw HttpsError::invalidArgument("refusé");
        return 0;
    }), HttpsError);
    EXPECT_FALSE(stored("tenants/t1/serverRequests/registerPayment_k2"));
}

TEST_F(LedgerTest, RefusesKeysThatCannotNameADocument)
{
    // An empty key, one with a path separator, a parent-directory name and one of 300 characters:
    // none may become part of a document id.
    for (const QString& key : {QString(), QStringLiteral("a/b"), QStringLiteral(".."), QString(300, u'x')}) {
        try {
            ledgerRun("t1", [&](CallContext& ctx) { return ctx.firstAnswer("registerPayment", key); });
            ADD_FAILURE() << "accepted " << key.toStdString();
        } catch (const HttpsError& e) {
            EXPECT_EQ(e.status(), QStringLiteral("INVALID_ARGUMENT"));
        }
    }
}

} // namespace
} // namespace zerya::test
