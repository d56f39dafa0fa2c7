/*
 * Checks how CallableClient turns a call into a posted request and the reply into a result map or
 * a CallableException. Most tests register handlers on a fake functions server, await a call, or
 * pass it to failureOf to get its error as plain values, then inspect the requests the server saw.
 * Clients built with a URL talk to that host, while default-built ones look up the installed cloud
 * app at each call and update FunctionsHealth. Both the app and the health are shared by the
 * process, so the tests that change them put them back. The last cloud test blocks the thread pool
 * to control when a large reply is decoded.
 */
#include "common/cloud/callable_client.h"

#include "common/cloud/network_service.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_error.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"

#include "base/guarded_await.h"

#include <QNetworkAccessManager>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTcpServer>
#include <QThreadPool>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <atomic>

using namespace zerya;
using data::CallableClient;
using data::CallableException;
using test::FakeFunctionsServer;
using Reply = FakeFunctionsServer::Reply;

namespace {

const QString kNetworkDown = QStringLiteral("Réseau indisponible. Vérifiez votre connexion.");
const QString kNoHost =
    QStringLiteral("Cette action passe par le serveur de l'espace, qui n'est pas configuré sur ce poste.");

// What a caller can learn from a failed call, copied out of the exception so that a test can
// compare it field by field.
struct Failure {
    QString message;
    QString status;
    CallableException::Cause cause = CallableException::Cause::Server;
    QString shown; // failureText
    bool panneReseau = false;
};

// Catches CallableException alone; any other exception, such as a failed token refresh, goes on to
// the test.
template<class Result>
Failure failureOf(QCoro::Task<Result>&& task)
{
    try {
        test::await(std::move(task));
    } catch (const CallableException& e) {
        // Taken inside the handler, the one place where current_exception() refers to this error;
        // failureText and estPanneReseau both work from the pointer.
        const auto error = std::current_exception();
        return {e.message(), e.status(), e.cause(), failureText(error), services::estPanneReseau(error)};
    }
    // A call that succeeds gives a message no test expects, so the mismatch shows plainly in the
    // output. The other fields keep their defaults and mean nothing in that case.
    Failure none;
    none.message = QStringLiteral("(aucune erreur)");
    return none;
}

// Accepts connections and closes them before any reply.
class HangingUpServer {
public:
    // Listens on a free port chosen by the system, which url() reads back. Connections are handled
    // in the test's own event loop, so they are closed only while the test waits.
    HangingUpServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                socket->readAll();
                socket->disconnectFromHost();
                // The socket is freed later from the event loop, once the disconnection begun
                // above has had a chance to go out.
                socket->deleteLater();
            }
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }

private:
    QTcpServer m_server;
};

// Keeps every thread of the process's pool busy until released.
class CallableTestPoolHold {
public:
    // Starts one blocking task per pool thread. With 8 threads, 8 tasks stop at m_gate, and work
    // queued afterwards cannot start until release().
    CallableTestPoolHold() : m_count(QThreadPool::globalInstance()->maxThreadCount())
    {
        for (int i = 0; i < m_count; ++i)
            QThreadPool::globalInstance()->start([this] {
                m_started.release();
                m_gate.acquire();
            });
        // Returns only once every task is running. Otherwise other work could still find a free
        // thread.
        m_started.acquire(m_count);
    }
    // The tasks use this object's semaphores, so they must have ended before the members go. This
    // also frees the pool when a failed ASSERT leaves the block early.
    ~CallableTestPoolHold()
    {
        release();
        QThreadPool::globalInstance()->waitForDone();
    }
    // The count is swapped for 0, so a second call adds nothing: with 8 threads the first releases
    // 8 and the destructor's releases 0.
    void release() { m_gate.release(std::exchange(m_count, 0)); }

private:
    int m_count;
    QSemaphore m_started;
    QSemaphore m_gate;
};

// ended also counts the callers that received nothing, so a test can wait for a dropped delivery
// that leaves names unchanged.
struct CallableTestDeliveries {
    QStringList names; // in the order the callers got their results
    QVariantMap last;
    int ended = 0;
};

// The client and the name are taken by value because the coroutine outlives the calling
// expression. owner and out are plain pointers: out must outlive the coroutine, while owner may go
// early, as guarded() then throws OwnerGone.
QCoro::Task<void> callableTestDeliver(CallableClient client, QString name, const QObject* owner,
                                      CallableTestDeliveries* out)
{
    try {
        QVariantMap result = co_await guarded(owner, client.call(name, {}));
        out->names << name;
        out->last = std::move(result);
    } catch (const OwnerGone&) {
    }
    ++out->ended;
}

class CallableClientTest : public ::testing::Test {
protected:
    test::CloudFixture cloud;
    FakeFunctionsServer server;
    // Declared last, since it is built from the server's URL and the fixture's auth, which must
    // exist first.
    CallableClient client{server.url(), cloud.auth()};
};

} // namespace

TEST_F(CallableClientTest, PostsDataWithTheBearerTokenAndReturnsTheResultObject)
{
    cloud.signInAs(QStringLiteral("agent"));
    server.on("echo", [](const FakeFunctionsServer::Request& r) {
        return Reply::ok(QVariantMap{{"recu", r.data}, {"texte", QStringLiteral("Réseau é")}});
    });

    const QVariantMap result = test::await(client.call("echo", {}));

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1);
    // Empty arguments are still sent as an object under "data", not left out.
    EXPECT_EQ(requests[0].rawBody, QByteArray(R"({"data":{}})"));
    // Verifies the token instead of only checking that there is one, so an arbitrary string would
    // fail.
    EXPECT_TRUE(cloud.auth()->verifyIdToken(requests[0].bearerToken).has_value());
    EXPECT_EQ(result.value("recu"), QVariant(QVariantMap()));
    EXPECT_EQ(result.value("texte"), QVariant(QStringLiteral("Réseau é")));

    const QVariantMap args{{"n", 2}, {"liste", QVariantList{"a", true}}};
    test::await(client.call("echo", args));
    // Numbers, text, booleans and nested lists come back equal after the trip through JSON.
    EXPECT_EQ(server.requests().at(1).data.toMap(), args);
}

TEST_F(CallableClientTest, SignedOutCallsGoWithoutTokenAndNeverRetryA401)
{
    server.on("f", [](const FakeFunctionsServer::Request&) {
        return Reply::error("UNAUTHENTICATED", "Connexion requise.", 401);
    });

    const Failure f = failureOf(client.call("f", {}));

    EXPECT_EQ(f.message, "Connexion requise.");
    EXPECT_EQ(f.status, "UNAUTHENTICATED");
    // One call only: with nobody signed in there is no token to renew, so a second attempt could
    // not differ. The ASSERT also protects at(0) below.
    ASSERT_EQ(server.callCount("f"), 1);
    EXPECT_TRUE(server.requests().at(0).bearerToken.isEmpty());
}

TEST_F(CallableClientTest, A401IsRetriedOnceWithAFreshToken)
{
    cloud.signInAs(QStringLiteral("agent"));
    std::atomic<int> calls{0};
    server.on("once", [&](const FakeFunctionsServer::Request&) {
        // The first call gets the 401 and the second succeeds, so a result here proves the retry
        // happened and that its reply is the one returned.
        return ++calls == 1 ? Reply::error("UNAUTHENTICATED", "Jeton expiré.", 401)
                            : Reply::ok(QVariantMap{{"ok", true}});
    });
    server.on("always", [](const FakeFunctionsServer::Request& r) {
        // The text tells whether the request carried a token. "avec jeton" below comes from the
        // last attempt, so the retry was signed too.
        return Reply::error("UNAUTHENTICATED", r.bearerToken.isEmpty() ? "sans jeton" : "avec jeton", 401);
    });

    EXPECT_EQ(test::await(client.call("once", {})).value("ok"), QVariant(true));
    EXPECT_EQ(server.callCount("once"), 2);

    const Failure f = failureOf(client.call("always", {}));
    EXPECT_EQ(server.callCount("always"), 2); // never a third attempt
    EXPECT_EQ(f.message, "avec jeton");
    EXPECT_EQ(f.status, "UNAUTHENTICATED");
}

TEST_F(CallableClientTest, RepliesBecomeResultsOrErrorsByTheirShape)
{
    struct Case {
        const char* name;
        Reply reply;
        QVariantMap result; // when `message` is empty
        QString message;
        QString status;
    };
    // With status 200, a result that is not an object, or a body that cannot be read, gives an
    // empty map and no error. With an error status, missing or wrongly typed fields fall back to
    // "Erreur (code)." and "unknown": the 403 row has a number as message and a list as status,
    // and the 404 row's result is ignored.
    const Case cases[] = {
        {"liste", Reply::ok(QVariantList{1, 2}), {}, {}, {}},
        {"texte", Reply::ok(QStringLiteral("fini")), {}, {}, {}},
        {"nul", Reply::ok(QVariant()), {}, {}, {}},
        {"vide", Reply::raw(200, ""), {}, {}, {}},
        {"illisible", Reply::raw(200, "<html>"), {}, {}, {}},
        {"objet", Reply::ok(QVariantMap{{"id", "x"}}), {{"id", "x"}}, {}, {}},
        {"html500", Reply::raw(500, "<html><body>Erreur interne</body></html>"), {}, "Erreur (500).", "unknown"},
        {"refus400", Reply::error("INVALID_ARGUMENT", "Numéro invalide.", 400), {}, "Numéro invalide.",
         "INVALID_ARGUMENT"},
        {"malforme403", Reply::raw(403, R"({"error":{"message":12,"status":["x"]}})"), {}, "Erreur (403).", "unknown"},
        {"sanserreur404", Reply::raw(404, R"({"result":{"a":1}})"), {}, "Erreur (404).", "unknown"},
        {"accents", Reply::raw(200, R"({"result":{"nom":"Élodie Ngoy"}})"), {{"nom", "Élodie Ngoy"}}, {}, {}},
        // A byte that is no UTF-8 reads as the replacement character, the rest as sent.
        {"octetfaux", Reply::raw(200, "{\"result\":{\"nom\":\"A\xff" "B\",\"n\":2}}"),
         {{"nom", QStringLiteral("A\uFFFDB")}, {"n", 2}}, {}, {}},
    };
    // Each handler holds its own copy of the reply, since it runs later, when the request arrives.
    for (const Case& c : cases)
        server.on(c.name, [reply = c.reply](const FakeFunctionsServer::Request&) { return reply; });

    // The result as JSON is the same result, and fails the same way.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty message marks a row that must succeed.
        if (c.message.isEmpty()) {
            EXPECT_EQ(test::await(client.call(c.name, {})), c.result);
            EXPECT_EQ(test::await(client.callJson(c.name, {})).toVariantMap(), c.result);
        } else {
            for (const Failure& f : {failureOf(client.call(c.name, {})), failureOf(client.callJson(c.name, {}))}) {
                EXPECT_EQ(f.message, c.message);
                EXPECT_EQ(f.status, c.status);
            }
        }
    }
}

TEST_F(CallableClientTest, UnreachableHostFailsAsNetworkUnavailable)
{
    QString closedHost;
    {
        // Living only in this block, the server gives a port that was really assigned and is
        // closed again by the time the client calls it.
        FakeFunctionsServer gone;
        closedHost = gone.url();
    }
    CallableClient offline(closedHost, cloud.auth());

    const Failure f = failureOf(offline.call("f", {}));

    EXPECT_EQ(f.message, kNetworkDown);
    EXPECT_EQ(f.status, "unavailable");
}

TEST_F(CallableClientTest, TokenFailuresReachTheCallerUnchanged)
{
    cloud.signInAs(QStringLiteral("agent"));
    server.on("f", [](const FakeFunctionsServer::Request&) {
        return Reply::error("UNAUTHENTICATED", "Jeton expiré.", 401);
    });
    // Without a cached token, the first attempt would already need the unreachable auth service,
    // and the function would never be called.
    test::await(cloud.auth()->getIdToken()); // cached: the first attempt needs no server
    // Affects the cloud fixture and not the functions server, so the 401 still arrives and it is
    // the renewal that fails.
    cloud.faults()->setUnreachable(true);

    EXPECT_THROW(
        {
            try {
                test::await(client.call("f", {}));
            } catch (const cloud::AuthException& e) {
                EXPECT_EQ(e.code(), "network-request-failed");
                // Thrown again so that EXPECT_THROW sees it; the inner catch is there to check the
                // code.
                throw;
            }
        },
        cloud::AuthException);
    // The renewal failed before the second attempt could be sent.
    EXPECT_EQ(server.callCount("f"), 1);
}

TEST_F(CallableClientTest, TheDefaultClientFollowsTheCloudConnection)
{
    const test::TestUser user = cloud.signInAs(QStringLiteral("agent"));
    server.on("qui", [](const FakeFunctionsServer::Request& r) {
        return Reply::ok(QVariantMap{{"jeton", r.bearerToken}});
    });
    // Built before any cloud app is installed and then used in all three states, which shows that
    // the host is looked up at each call and not at construction.
    const CallableClient defaultClient;

    // Not open yet, then open without functions (the embedded backend).
    EXPECT_EQ(failureOf(defaultClient.call("qui", {})).cause, CallableException::Cause::NoHost);
    settings::AppSettings settings;
    settings.functionsHost.clear();
    cloud::installCloudApp(cloud.services(), settings);
    const Failure none = failureOf(defaultClient.call("qui", {}));
    EXPECT_EQ(none.message, kNoHost);
    EXPECT_EQ(none.status, "unavailable");
    EXPECT_EQ(server.callCount("qui"), 0);

    settings.functionsHost = server.url();
    cloud::installCloudApp(cloud.services(), settings);
    const QVariantMap result = test::await(defaultClient.call("qui", {}));
    const auto claims = cloud.auth()->verifyIdToken(result.value("jeton").toString());
    // Undone before the ASSERT, which leaves the test on failure and would otherwise leave the app
    // installed for the tests that follow.
    cloud::resetCloudApp();
    ASSERT_TRUE(claims.has_value());
    EXPECT_EQ(claims->value("uid"), QVariant(user.uid));
}

// No host, a host that cannot be reached and a host that refuses each say
// their own thing; the process's health follows what the last call found.
TEST_F(CallableClientTest, NoHostUnreachableHostAndRefusalAreToldApart)
{
    using Cause = CallableException::Cause;
    server.on("f", [](const FakeFunctionsServer::Request&) {
        return Reply::error("PERMISSION_DENIED", "Accès refusé.", 403);
    });
    QString closedHost;
    {
        FakeFunctionsServer gone;
        closedHost = gone.url();
    }
    HangingUpServer hangingUp;
    // The order of the rows matters, because they share one health state. It goes false, true,
    // unknown, false, true, so the last row shows that a refusal counts as reachable even right
    // after a cut connection.
    const struct {
        const char* name;
        QString host;
        QString message;
        QString status;
        Cause cause;
        bool panneReseau; // the offline queue still takes it
        // Empty when no host is set: nothing was tried, so reachability is unknown and not false.
        std::optional<bool> joignable;
    } cases[] = {
        {"port fermé", closedHost, kNetworkDown, "unavailable", Cause::Unreachable, true, false},
        {"refus", server.url(), "Accès refusé.", "PERMISSION_DENIED", Cause::Server, false, true},
        {"aucun serveur", QString(), kNoHost, "unavailable", Cause::NoHost, true, std::nullopt},
        {"connexion coupée", hangingUp.url(), kNetworkDown, "unavailable", Cause::Unreachable, true, false},
        {"refus encore", server.url(), "Accès refusé.", "PERMISSION_DENIED", Cause::Server, false, true},
    };
    services::FunctionsHealth& health = services::FunctionsHealth::instance();
    // The health object is shared by the process, so it starts from unknown here and is put back
    // at the end.
    health.report(std::nullopt);
    const CallableClient processClient;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings::AppSettings settings;
        settings.functionsHost = c.host;
        cloud::installCloudApp(cloud.services(), settings);

        const Failure f = failureOf(processClient.call("f", {}));

        EXPECT_EQ(f.message, c.message);
        EXPECT_EQ(f.shown, c.message);
        EXPECT_EQ(f.status, c.status);
        EXPECT_EQ(f.cause, c.cause);
        EXPECT_EQ(f.panneReseau, c.panneReseau);
        EXPECT_EQ(health.joignable(), c.joignable);
    }
    cloud::resetCloudApp();

    // A client given its own host leaves the process's health alone.
    CallableClient offline(closedHost, cloud.auth());
    EXPECT_EQ(failureOf(offline.call("f", {})).cause, Cause::Unreachable);
    // Still true from the last row, although the call just made found its host unreachable.
    EXPECT_EQ(health.joignable(), true);
    health.report(std::nullopt);
}

// A list of a year's records is decoded on the thread pool, not on the UI
// thread; the callers still get the results in the order the replies came.
TEST_F(CallableClientTest, LargeRepliesAreDecodedOnThePoolAndDeliveredInArrivalOrder)
{
    // Enough rows to make the reply count as large. The numbers inside differ per row, so a
    // mixed-up or cut list would not compare equal at the end.
    QVariantList rows;
    for (int i = 0; i < 1500; ++i)
        rows << QVariantMap{{"id", QStringLiteral("client-%1").arg(i)},
                            {"nom", QStringLiteral("Client débiteur %1").arg(i)},
                            {"reste", QVariantMap{{"USD", 5.5 + i}}}};
    const QVariantMap large{{"clients", rows}};
    server.on("grand", [large](const FakeFunctionsServer::Request&) { return Reply::ok(large); });
    server.on("petit", [](const FakeFunctionsServer::Request&) { return Reply::ok(QVariantMap{{"ok", true}}); });
    QNetworkAccessManager network;
    const CallableClient viaNetwork(server.url(), cloud.auth(), &network);
    // The spy tells when a reply has reached the client's network manager, which is earlier than
    // its delivery to the caller while decoding is blocked.
    QSignalSpy arrived(&network, &QNetworkAccessManager::finished);
    CallableTestDeliveries got;
    QObject caller;
    std::vector<QCoro::Task<void>> calls;
    {
        CallableTestPoolHold pool;
        calls.push_back(callableTestDeliver(viaNetwork, "grand", &caller, &got));
        // The small call is sent only after the large reply is in, which fixes the order of
        // arrival that the names must follow.
        ASSERT_TRUE(test::waitUntil([&] { return arrived.size() == 1; }));
        calls.push_back(callableTestDeliver(viaNetwork, "petit", &caller, &got));
        ASSERT_TRUE(test::waitUntil([&] { return arrived.size() == 2; }));
        // Gives the small reply every chance to be delivered too early; without this, the empty
        // list below would prove little.
        test::drainEvents();
        EXPECT_EQ(got.names, QStringList()); // the small one waits for the large one before it
        pool.release();
        ASSERT_TRUE(test::waitUntil([&] { return got.ended == 2; }));
    }
    EXPECT_EQ(got.names, QStringList({"grand", "petit"}));
    // The last result is the small one, so it was held back and not lost.
    EXPECT_EQ(got.last, QVariantMap({{"ok", true}}));

    // A caller gone while its reply is decoded gets nothing.
    auto leaving = std::make_unique<QObject>();
    {
        CallableTestPoolHold pool;
        calls.push_back(callableTestDeliver(viaNetwork, "grand", leaving.get(), &got));
        ASSERT_TRUE(test::waitUntil([&] { return arrived.size() == 3; }));
        test::drainEvents();
        // The owner goes while the reply has arrived but cannot be decoded yet, so guarded() has
        // to notice its absence after the wait.
        leaving.reset();
        pool.release();
        // ended reaches 3 through the OwnerGone path while names keeps its two entries.
        ASSERT_TRUE(test::waitUntil([&] { return got.ended == 3; }));
    }
    EXPECT_EQ(got.names, QStringList({"grand", "petit"}));

    // Runs without the pool held and with an owner that stays, to compare the decoded content
    // itself.
    calls.push_back(callableTestDeliver(viaNetwork, "grand", &caller, &got));
    ASSERT_TRUE(test::waitUntil([&] { return got.ended == 4; }));
    EXPECT_EQ(got.last, large); // whole and equal
}

// The server's words reach the person alone, without the "Échec : " of
// failures that carry none.
TEST(CallableExceptionText, IsTheServersMessageForTheUser)
{
    const CallableException quota(QStringLiteral("Quota du jour atteint."), QStringLiteral("RESOURCE_EXHAUSTED"));
    // what() carries the same text as message(), encoded as UTF-8, so accents survive for code
    // that only knows std::exception.
    EXPECT_EQ(QString::fromUtf8(quota.what()), quota.message());
    EXPECT_EQ(failureText(std::make_exception_ptr(quota)), QStringLiteral("Quota du jour atteint."));
    EXPECT_EQ(failureText(std::make_exception_ptr(CallableException::networkUnavailable())),
              QStringLiteral("Réseau indisponible. Vérifiez votre connexion."));
}
