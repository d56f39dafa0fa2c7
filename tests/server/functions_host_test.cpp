/*
 * Tests the server that answers function calls: over real HTTP on the loopback, through the
 * fixture's signed-in program, or by calling a function's spec directly inside a transaction. The
 * raw path matters where the test must choose the token, the body or the headers itself; the
 * replies are then compared by HTTP status and by the status word in the error. A store wrapper
 * stages a competing commit, so that a retry happens on cue rather than by luck. Timing tests are
 * driven by promises, shared counters and polling, and what they share must outlive the callbacks
 * that use it.
 */
#include "tests/server/server_fixture.h"

#include "platform/cloud/local/local_auth.h"
#include "server/call_context.h"
#include "server/store.h"
#include "server/function_table.h"
#include "server/functions.h"
#include "server/functions_host.h"
#include "server/server_environment.h"
#include "tests/server/test_rsa_key.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <array>
#include <atomic>
#include <future>

#include <httplib.h>

namespace zerya::test {
namespace {

// An empty token sends no Authorization header and a null origin sends no Origin header, so a test
// can tell an absent header from one with an odd value.
class FunctionsHostTest : public ServerTest {
protected:
    // A raw POST, as any program on the loopback could send it.
    std::pair<int, QVariantMap> post(const QString& function, const QByteArray& body, const QString& token,
                                     const char* contentType = "application/json", const char* origin = nullptr)
    {
        // The port is read from the running server's URL at each call, and the client lives for
        // one request, so no connection is carried from one case to the next.
        httplib::Client client("127.0.0.1", QUrl(server->url()).port());
        httplib::Headers headers;
        if (!token.isEmpty())
            headers.emplace("Authorization", ("Bearer " + token).toStdString());
        if (origin)
            headers.emplace("Origin", origin);
        const auto answer = client.Post(("/" + function).toStdString(), headers, body.toStdString(), contentType);
        // No answer at all gives status 0, which matches none of the HTTP codes the tests expect,
        // so a dead connection fails the comparison instead of passing for a refusal.
        if (!answer)
            return {0, {}};
        // A body that is not a JSON object turns into an empty map here; the caller then sees an
        // empty status rather than a parsing error.
        return {answer->status, QJsonDocument::fromJson(QByteArray::fromStdString(answer->body)).toVariant().toMap()};
    }

    // Reads error.status from a reply. A successful reply has no such entry and gives an empty
    // string, since each missing level falls back to an empty value.
    static QString statusOf(const QVariantMap& reply)
    {
        return reply.value(QStringLiteral("error")).toMap().value(QStringLiteral("status")).toString();
    }
};

// The books' readings in slices give way: a request that arrives while a
// slice runs is answered before the next slice, and the slices keep their order.
TEST_F(FunctionsHostTest, BackgroundSlicesGiveWayToARequestArrivingMeanwhile)
{
    server::ServerEnvironment& env = server->environment();
    auto order = std::make_shared<QStringList>(); // on the worker only
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::promise<void> sliceRunning;
    std::promise<void> requestPosted;
    // A shared future can be copied into the slice's lambda, which keeps that lambda copyable; a
    // plain std::future would make it move-only.
    std::shared_future<void> posted = requestPosted.get_future().share();
    env.whenIdle([order, &sliceRunning, posted](server::Store&) {
        *order << QStringLiteral("a");
        // Tells the test that the first slice is running, then holds the worker on the next line.
        // While it is held, neither "b" nor "c" can start, whatever the speed of the machine.
        sliceRunning.set_value();
        posted.wait();
    });
    env.whenIdle([order](server::Store&) { *order << QStringLiteral("b"); });
    env.whenIdle([order, done](server::Store&) {
        *order << QStringLiteral("c");
        *done = true;
    });
    // Waiting here ensures the request arrives during slice "a" and not before it, where it could
    // run first and prove nothing about giving way.
    sliceRunning.get_future().wait();
    cloud.backend->post([order](cloud::local::LocalBackend&) { *order << QStringLiteral("request"); }, {});
    // Released only once the request has been posted, so when "a" returns the worker has both the
    // request and slice "b" waiting, and must choose.
    requestPosted.set_value();
    // The last slice sets the flag after adding its letter, so once it reads true the list holds
    // all the slices.
    ASSERT_TRUE(waitUntil([&] { return done->load(); }));
    // The list has no lock, so it is read on the worker, where it was written, and only a copy
    // comes back to the test's thread.
    const QStringList seen = cloud.backend->runSync([order](cloud::local::LocalBackend&) { return *order; });
    EXPECT_EQ(seen, (QStringList{"a", "request", "b", "c"}));
}

TEST_F(FunctionsHostTest, UnknownFunctionAndUnsignedCallsAreRefused)
{
    // Signed out: a function of the workspace asks for a sign-in.
    EXPECT_EQ(refusal(QStringLiteral("notifyAssignment")), QStringLiteral("UNAUTHENTICATED"));
    cloud.signInAs(QStringLiteral("agent"));
    // The same kind of call, now signed in, gets past the sign-in check and is refused for its
    // name.
    EXPECT_EQ(refusal(QStringLiteral("noSuchFunction")), QStringLiteral("UNAVAILABLE"));
}

TEST_F(FunctionsHostTest, ForgedOrMalformedRequestsAreRefused)
{
    cloud.signInAs(QStringLiteral("tenant_admin"));
    const QString token = await(cloud.auth()->getIdToken(false));
    // The claims say another workspace, the signature no longer holds.
    const QStringList parts = token.split(QLatin1Char('.'));
    // A token is three base64url parts joined by dots: header, claims, signature. The middle one
    // is decoded to a map so that a single claim can be changed.
    QVariantMap claims = QJsonDocument::fromJson(QByteArray::fromBase64(parts[1].toLatin1(), QByteArray::Base64UrlEncoding))
                             .toVariant()
                             .toMap();
    claims.insert(QStringLiteral("tenantId"), QStringLiteral("t2"));
    // The header and signature are put back as they were around the changed claims. The trailing
    // equals signs are left out because the token format has none; with them the token could be
    // refused for its shape instead of its signature.
    const QString forged = parts[0] + QLatin1Char('.') +
                           QString::fromLatin1(QJsonDocument::fromVariant(claims).toJson(QJsonDocument::Compact).toBase64(
                               QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)) +
                           QLatin1Char('.') + parts[2];

    struct Case {
        const char* what;
        QByteArray body;
        QString token;
        int http;
        QString status;
    };
    // Each row has one thing wrong. The last two carry the valid token, so their refusals come
    // from the body or the name and not from the sign-in.
    const Case cases[] = {
        {"forged claims", R"({"data":{}})", forged, 401, QStringLiteral("UNAUTHENTICATED")},
        {"not JSON", "{data", token, 400, QStringLiteral("INVALID_ARGUMENT")},
        {"unknown function", R"({"data":{}})", token, 503, QStringLiteral("UNAVAILABLE")},
    };
    for (const Case& c : cases) {
        // The row's label also picks the function: only "unknown function" posts to a name that
        // does not exist. Rewording that label would silently send the row to pingActivity.
        const QString function = QString::fromLatin1(c.what) == u"unknown function" ? QStringLiteral("nope")
                                                                                      : QStringLiteral("pingActivity");
        const auto [http, reply] = post(function, c.body, c.token);
        EXPECT_EQ(http, c.http) << c.what;
        EXPECT_EQ(statusOf(reply), c.status) << c.what;
    }
}

// The token proves who calls; the account, read at the call, says what they
// may do: an administrator demoted, disabled or deleted within the token's
// hour keeps none of an administrator's functions.
TEST_F(FunctionsHostTest, AStaleTokenKeepsNoRightItsAccountLost)
{
    struct Case {
        const char* what;
        // What happens to the account between the two calls; it receives the uid of the
        // administrator whose token is already in hand.
        std::function<void(cloud::local::LocalAuthAdmin&, const QString&)> change;
        int http;
        QString status;
    };
    const Case cases[] = {
        {"demoted",
         [](cloud::local::LocalAuthAdmin& a, const QString& uid) {
             // The new claims keep the workspace and change only the role, so the refusal is 403
             // for a missing right, where a disabled or deleted account gets 401.
             a.setCustomClaims(uid, {{QStringLiteral("tenantId"), QStringLiteral("t1")},
                                     {QStringLiteral("role"), QStringLiteral("agent")}});
         },
         403, QStringLiteral("PERMISSION_DENIED")},
        {"disabled", [](cloud::local::LocalAuthAdmin& a, const QString& uid) { a.setDisabled(uid, true); }, 401,
         QStringLiteral("UNAUTHENTICATED")},
        {"deleted", [](cloud::local::LocalAuthAdmin& a, const QString& uid) { a.deleteAccount(uid); }, 401,
         QStringLiteral("UNAUTHENTICATED")},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each round signs in again and takes its own token, because the round before has demoted,
        // disabled or deleted the account it used.
        const TestUser admin = cloud.signInAs(QStringLiteral("tenant_admin"));
        const QString token = await(cloud.auth()->getIdToken(false));
        // The lambda captures the token taken above, so the calls before and after the change send
        // exactly the same proof of identity.
        const auto promote = [&](const QString& email) {
            const QVariantMap data{{"email", email}, {"password", "secret1"}, {"displayName", "Awa"},
                                   {"role", "tenant_admin"}};
            return post(QStringLiteral("createTenantUser"),
                        QJsonDocument::fromVariant(QVariantMap{{"data", data}}).toJson(QJsonDocument::Compact), token);
        };
        // The first call must succeed, otherwise the later refusal could come from a bad token or
        // bad arguments. The round's number goes into the address, as in avant0 and apres0, so no
        // call fails on an address already taken.
        ASSERT_EQ(promote(QStringLiteral("avant%1@t1.test").arg(n)).first, 200) << c.what;
        cloud::local::LocalAuthAdmin accounts(cloud.backend);
        c.change(accounts, admin.uid);
        const auto [http, reply] = promote(QStringLiteral("apres%1@t1.test").arg(n));
        EXPECT_EQ(http, c.http) << c.what;
        EXPECT_EQ(statusOf(reply), c.status) << c.what;
        EXPECT_FALSE(reply.value(QStringLiteral("error")).toMap().value(QStringLiteral("message")).toString().isEmpty());
        ++n;
    }
}

// A page open in the user's browser reaches the loopback too: what it can
// post (with its Origin, or as a form or plain text, which need no asking
// first) is refused before any function runs; the program's own JSON passes.
// The table checks who calls and answers a request sent again with its
// first answer, whatever road the handler took to it.
TEST_F(FunctionsHostTest, TheTableChecksTheRightAndAnswersAReplayOnce)
{
    // Counts the handler's real runs. It can be captured by reference because run() below waits
    // for each call to finish before returning.
    int runs = 0;
    server::FunctionSpec spec;
    spec.handler = [&runs](server::CallContext& ctx) -> QVariant {
        ++runs;
        // Each run writes a document named after its number, so the store itself shows how many
        // runs were committed.
        ctx.tx().set(ctx.tenantPath(QStringLiteral("/marks/") + QString::number(runs)), {{"n", runs}});
        if (ctx.data().value("early").toBool())
            return QVariantMap{{"early", runs}}; // an early return is remembered all the same
        return QVariantMap{{"late", runs}};
    };
    spec.access = server::Access::right(QStringLiteral("canManageDebts"), QStringLiteral("Pas pour vous."));
    // The replay key is read from the argument "k", "La clé" is the wording used in the refusals,
    // and 8 is the greatest length accepted.
    spec.replay = server::Replay{QStringLiteral("k"), QStringLiteral("La clé"), false, 8};
    const TestUser admin = cloud.createUser(QStringLiteral("tenant_admin"), QStringLiteral("t1"));
    const TestUser agent = cloud.createUser(QStringLiteral("agent"), QStringLiteral("t1"));
    // Created with the same role as the user above plus the one right the function asks for, so
    // that right alone explains their different answers.
    const TestUser holder = cloud.createUser(QStringLiteral("agent"), QStringLiteral("t1"), {"canManageDebts"});
    // Makes one call without HTTP and flattens its outcome to text: the result as compact JSON, or
    // "STATUS: message" when refused, so that both kinds compare as plain strings.
    const auto run = [&](const TestUser& who, const QVariantMap& data) -> QString {
        return server::LocalStore(cloud.backend).runSync([&](server::Store& b) -> QString {
            // The caller carries a uid, a workspace and a role but no list of rights; the two
            // agents can therefore be told apart only by what is looked up from their uid.
            server::Caller caller;
            caller.uid = who.uid;
            caller.tenantId = QStringLiteral("t1");
            caller.role = who.role;
            server::ServerTransaction tx(b);
            server::CallContext ctx(caller, data, tx, server->environment());
            try {
                // The check, the replay and the handler all happen inside this call, on a
                // transaction committed afterwards. A refusal throws past the commit, so it
                // records neither a mark nor an answer.
                const QVariant result = spec.call(QStringLiteral("essai"), ctx);
                tx.commit();
                return QString::fromUtf8(QJsonDocument::fromVariant(result).toJson(QJsonDocument::Compact));
            } catch (const server::HttpsError& e) {
                return e.status() + QStringLiteral(": ") + e.message();
            }
        });
    };
    EXPECT_EQ(run(agent, {{"k", "a1"}}), QStringLiteral("PERMISSION_DENIED: Pas pour vous."));
    // The key "a1" was just sent by the refused agent, yet the handler runs here as run 1: a call
    // refused for its right does not use up the key.
    EXPECT_EQ(run(holder, {{"k", "a1"}, {"early", true}}), QStringLiteral(R"({"early":1})"));
    EXPECT_EQ(run(holder, {{"k", "a1"}}), QStringLiteral(R"({"early":1})")) << "the first answer, not run again";
    // A new key runs the handler again, as run 2. The next line repeats "a2" with "early" set and
    // still gets the "late" answer: the key decides, not the other arguments.
    EXPECT_EQ(run(admin, {{"k", "a2"}}), QStringLiteral(R"({"late":2})"));
    EXPECT_EQ(run(admin, {{"k", "a2"}, {"early", true}}), QStringLiteral(R"({"late":2})"));
    EXPECT_EQ(run(admin, {}), QStringLiteral("INVALID_ARGUMENT: La clé est obligatoire."));
    // "trop-longue" has 11 characters, over the limit of 8, so it is refused before the handler
    // runs.
    EXPECT_EQ(run(admin, {{"k", "trop-longue"}}), QStringLiteral("INVALID_ARGUMENT: La clé est trop longue."));
    // Seven calls, two runs: one refused for its right, two answered from memory and two refused
    // for their key never reached the handler.
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(stored(QStringLiteral("tenants/t1/marks/3")));
}

// The embedded store, with another server's commit slipped in just before
// this server's first commit: what two servers over one store meet.
class RacedStore final : public server::Store {
public:
    // The other server's writes are kept aside here and committed later, by the first attempt that
    // tries to commit.
    RacedStore(std::shared_ptr<cloud::local::LocalBackend> backend, QList<cloud::Write> other)
        : m_inner(std::move(backend)), m_other(std::move(other))
    {
    }
    // How many transactions were begun on this store; a retry begins a new one, so 2 means one
    // refusal and one retry.
    int attempts() const { return m_attempts; }

    QThread* workerThread() const override { return m_inner.workerThread(); }
    bool onWorker() const override { return m_inner.onWorker(); }
    std::optional<QVariantMap> get(const QString& path) override { return m_inner.get(path); }
    QList<server::StoredDoc> query(const cloud::QuerySpec& spec) override { return m_inner.query(spec); }
    qint64 count(const cloud::QuerySpec& spec) override { return m_inner.count(spec); }
    int scan(const QString& collection, const QString& after, int limit,
             const std::function<void(const server::StoredDoc&)>& each) override
    {
        return m_inner.scan(collection, after, limit, each);
    }
    // The attempt is wrapped so that its commit can be preceded by the other server's. The
    // remaining methods pass straight through to the inner store.
    std::unique_ptr<server::StoreAttempt> begin() override
    {
        ++m_attempts;
        return std::make_unique<Attempt>(*this, m_inner.begin());
    }
    QStringList commit(const QList<cloud::Write>& writes) override { return m_inner.commit(writes); }
    Subscription onWritten(std::function<void(const QList<server::WrittenDoc>&)> callback) override
    {
        return m_inner.onWritten(std::move(callback));
    }
    Subscription onCommit(std::function<void(const QStringList&)> callback) override
    {
        return m_inner.onCommit(std::move(callback));
    }
    QString storageFolder() const override { return m_inner.storageFolder(); }
    std::shared_ptr<cloud::local::LocalBackend> local() const override { return m_inner.local(); }

protected:
    // The job is handed this store and not the inner one. Given the inner one, its transactions
    // would skip begin() above, and the race would never take place.
    void runBlocking(const std::function<void(server::Store&)>& job) override
    {
        m_inner.runSync([this, &job](server::Store&) { job(*this); });
    }

private:
    class Attempt final : public server::StoreAttempt {
    public:
        Attempt(RacedStore& store, std::unique_ptr<server::StoreAttempt> inner) : m_store(store), m_inner(std::move(inner)) {}
        std::optional<QVariantMap> get(const QString& path) override { return m_inner->get(path); }
        QStringList commit(const QList<cloud::Write>& writes) override
        {
            // The competing writes go through the inner store, outside this attempt, after it has
            // done its reads. The exchange empties the list first, so this happens once and the
            // retry commits without a rival.
            if (!m_store.m_other.isEmpty())
                m_store.m_inner.commit(std::exchange(m_store.m_other, {}));
            return m_inner->commit(writes);
        }

    private:
        // A plain reference: the store must outlive every attempt it begins.
        RacedStore& m_store;
        std::unique_ptr<server::StoreAttempt> m_inner;
    };

    server::LocalStore m_inner;
    QList<cloud::Write> m_other;
    int m_attempts = 0;
};

// Two servers answer the same keyed request at the same moment: the one that
// commits second is refused as a whole, runs again, finds the first answer
// and gives it; the request is recorded once.
TEST_F(FunctionsHostTest, AKeyedRequestAnsweredMeanwhileByAnotherServerIsRecordedOnce)
{
    cloud.signInAs(QStringLiteral("tenant_admin"));
    const QString token = await(cloud.auth()->getIdToken(false));
    const QVariantMap theirs{{"vente", "de l'autre serveur"}};
    // The other server's commit holds both the sale and the record of its answer. The record's
    // name joins the function and the key, "vendre" and "k1", and the answer sits under "result",
    // where the retry finds it.
    const QList<cloud::Write> other{
        {cloud::WriteKind::Set, QStringLiteral("tenants/t1/ventes/v1"), {{"par", "autre"}}},
        {cloud::WriteKind::Set, QStringLiteral("tenants/t1/serverRequests/vendre_k1"), {{"result", theirs}}}};
    auto store = std::make_shared<RacedStore>(cloud.backend, other);
    server::ServerEnvironment env(store, server::ServerOptions{});
    server::FunctionTable table;
    table.add(
        QStringLiteral("vendre"),
        [](server::CallContext& ctx) -> QVariant {
            // Writes the same document as the other server but with another value, so the final
            // content tells whose sale was kept.
            ctx.tx().set(ctx.tenantPath(QStringLiteral("/ventes/v1")), {{"par", "nous"}});
            return QVariantMap{{"vente", "de ce serveur"}};
        },
        {}, server::Replay{QStringLiteral("cle"), QStringLiteral("La clé"), false, 20});
    {
        // The inner block ends the host before the environment it was built on is stopped.
        server::FunctionsHost host(env, std::move(table));
        httplib::Client client("127.0.0.1", host.port());
        const auto answer = client.Post("/vendre", {{"Authorization", ("Bearer " + token).toStdString()}},
                                        R"({"data":{"cle":"k1"}})", "application/json");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200);
        // The handler would answer "de ce serveur"; getting the other server's text shows that the
        // reply came from the record.
        EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(answer->body)).toVariant().toMap().value("result"),
                  QVariant(theirs));
    }
    env.stop();
    // The first attempt lost to the slipped-in commit, and the second found the record. The count
    // is read after the stop, as it is a plain int with no lock.
    EXPECT_EQ(store->attempts(), 2);
    // Still the other server's value: the refused attempt left none of its own write behind, and
    // the retry did not write over it.
    EXPECT_EQ(stored(QStringLiteral("tenants/t1/ventes/v1"))->value("par"), QVariant("autre"));
}

// Servers sharing a store run the work that falls due on one of them only,
// the one holding the store's lease; when it stops, another takes over.
TEST_F(FunctionsHostTest, OnASharedStoreTheDueWorkRunsOnOneServerAtATime)
{
    // Both environments are given this one store, which is what makes them compete for the lease.
    auto store = std::make_shared<server::LocalStore>(cloud.backend);
    server::ServerOptions options;
    options.sharedStore = true;
    options.leaseMs = 600000; // no lapse within the test, however slow the machine
    auto first = std::make_unique<server::ServerEnvironment>(store, options);
    server::ServerEnvironment second(store, options);
    // The callbacks share ownership of the counters, which are atomic because the test reads them
    // while the work goes on.
    auto runs = std::make_shared<std::array<std::atomic<int>, 2>>();
    first->every(5, [runs](server::Store&) { ++(*runs)[0]; });
    second.every(5, [runs](server::Store&) { ++(*runs)[1]; });
    // Twenty runs in total leave the other server many periods in which it could have run too, so
    // a zero on its side means something.
    ASSERT_TRUE(waitUntil([&] { return (*runs)[0] + (*runs)[1] >= 20; }));
    EXPECT_TRUE((*runs)[0] == 0 || (*runs)[1] == 0) << (*runs)[0] << " / " << (*runs)[1];
    // One of the counters is above zero by now, so a zero in the first slot means the second
    // server holds the lease.
    const int holder = (*runs)[0] > 0 ? 0 : 1;
    ASSERT_TRUE(stored(QStringLiteral("serverLeases/periodic")));

    // The holder stops and gives the lease back: the other goes on.
    if (holder == 0) {
        // With a lease of ten minutes, waiting for it to lapse would take far longer than the
        // test; the other server starts only because stopping gives the lease back.
        first->stop();
        ASSERT_TRUE(waitUntil([&] { return (*runs)[1] > 0; }));
    } else {
        second.stop();
        ASSERT_TRUE(waitUntil([&] { return (*runs)[0] > 0; }));
    }
    // Whichever server held the lease is stopped here a second time, so stop() has to accept being
    // called twice.
    first->stop();
    second.stop();
}

// Given a certificate, the host answers over HTTPS; one that does not read
// stops it from starting, saying which files.
TEST_F(FunctionsHostTest, WithACertificateTheFunctionsAnswerOverHttps)
{
    QTemporaryDir folder;
    const TestRsaKey key;
    const QString certificate = folder.filePath(QStringLiteral("cert.pem"));
    const QString privateKey = folder.filePath(QStringLiteral("key.pem"));
    // Each file is closed at the end of its turn in the loop, so both are fully written before the
    // host reads them.
    for (const auto& [file, pem] : {std::pair{certificate, key.certificatePem()}, std::pair{privateKey, key.privatePem()}}) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(pem);
    }
    server::HostAddress address;
    address.certificateFile = certificate;
    address.privateKeyFile = privateKey;
    server::FunctionsHost host(server->environment(), server::FunctionTable(), {}, address);
    EXPECT_TRUE(host.url().startsWith(u"https://127.0.0.1:")) << host.url().toStdString();
    httplib::SSLClient client("127.0.0.1", host.port());
    // The certificate is made by the test itself and no authority known to the client vouches for
    // it, so the client is told not to check it; the connection is still encrypted.
    client.enable_server_certificate_verification(false);
    // The table is empty, so any name is unknown. The expected 503 shows that a request and its
    // answer both crossed the encrypted connection.
    const auto answer = client.Post("/inconnue", R"({"data":{}})", "application/json");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 503);
    EXPECT_EQ(statusOf(QJsonDocument::fromJson(QByteArray::fromStdString(answer->body)).toVariant().toMap()),
              QStringLiteral("UNAVAILABLE"));

    // Only the key's path changes; the certificate stays readable, so the refusal must be about
    // the key.
    address.privateKeyFile = folder.filePath(QStringLiteral("absente.pem"));
    try {
        // The failure is expected from the constructor itself. If it returns, the next line fails
        // the test; if it throws, the message must name the absent file.
        server::FunctionsHost refused(server->environment(), server::FunctionTable(), {}, address);
        ADD_FAILURE() << "a host without its key started";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("absente.pem"))) << e.what();
    }
}

// Every function reserved to administrators or to a right refuses each role
// that holds neither, before it reads its arguments; none answers a
// signed-out program but those open to it.
TEST_F(FunctionsHostTest, EachFunctionsRightRefusesTheRolesWithoutIt)
{
    const server::FunctionTable table = server::allFunctions();
    QStringList guarded;
    QStringList open;
    for (const QString& name : table.names()) {
        // The lists are built from the table itself, so a function added later is covered without
        // touching this test.
        const server::FunctionSpec* spec = table.find(name);
        if (spec->access.kind == server::Access::Kind::Admin || spec->access.kind == server::Access::Kind::AnyRight)
            guarded << name;
        if (!spec->needsSignIn)
            open << name;
    }
    // The loops below would pass on an empty list; this floor makes the test fail if the functions
    // stop being recognised as guarded.
    ASSERT_GT(guarded.size(), 40);
    // An exact list: opening one more function to signed-out programs fails here until it is added
    // on purpose.
    EXPECT_EQ(open, (QStringList{"signupTenant", "warmup"}));
    // This pass must come before the first signInAs below, as it relies on nobody being signed in.
    for (const QString& name : table.names()) {
        if (!open.contains(name)) {
            EXPECT_EQ(refusal(name), QStringLiteral("UNAUTHENTICATED")) << "signed out: " << name.toStdString();
        }
    }
    for (const char* role : {"agent", "commercial", "technicien", "presence"}) {
        signInAs(QString::fromLatin1(role));
        // as_const keeps the loop from detaching, and so copying, the shared list.
        for (const QString& name : std::as_const(guarded))
            EXPECT_EQ(refusal(name), QStringLiteral("PERMISSION_DENIED")) << role << ": " << name.toStdString();
    }
}

// The functions whose check reads more than a right (the station's kiosk,
// the platform's team, a branch's stock managers): a plain member of each
// role without rights is refused every one, the station only the HR desk's.
TEST_F(FunctionsHostTest, EachCheckedFunctionRefusesTheRolesItDoesNotName)
{
    const server::FunctionTable table = server::allFunctions();
    QStringList checked;
    // Keeps only the functions whose access is a check of their own; those guarded by role or
    // right are left to the test above.
    for (const QString& name : table.names())
        if (table.find(name)->access.kind == server::Access::Kind::Check)
            checked << name;
    ASSERT_GT(checked.size(), 30);
    const QStringList kiosk{"presenceSecret", "presenceManuelle", "presenceJournee"};
    for (const char* role : {"agent", "commercial", "technicien", "presence"}) {
        signInAs(QString::fromLatin1(role));
        for (const QString& name : std::as_const(checked)) {
            // For these three functions the station must merely get past the right: any other
            // outcome is accepted, such as a refusal of the arguments. For the rest of the list it
            // is treated like the other roles.
            if (QLatin1String(role) == u"presence" && kiosk.contains(name))
                EXPECT_NE(refusal(name), QStringLiteral("PERMISSION_DENIED")) << "the station: " << name.toStdString();
            else
                EXPECT_EQ(refusal(name), QStringLiteral("PERMISSION_DENIED")) << role << ": " << name.toStdString();
        }
    }
}

// signupTenant is open to signed-out programs, so no missing sign-in can explain these refusals;
// only the headers differ between the calls.
TEST_F(FunctionsHostTest, CallsFromAWebPageAreRefused)
{
    // A complete and valid sign-up, the same in each call, so that the refusals cannot come from
    // its content.
    const QByteArray signup = R"({"data":{"company":"Atelier Piège","adminName":"Awa","email":"piege@example.com",)"
                              R"("password":"secret-123-456"}})";
    struct Case {
        const char* what;
        const char* contentType;
        const char* origin;
        int http;
        QString status;
    };
    // The Origin is judged before the content type: plain text with an Origin gets 403, and
    // without one 400. The "null" here is the text a browser sends for a page with no origin of
    // its own, unlike nullptr, which sends no header.
    const Case cases[] = {
        {"a page's JSON", "application/json", "http://evil.example", 403, QStringLiteral("PERMISSION_DENIED")},
        {"a page's plain text", "text/plain", "null", 403, QStringLiteral("PERMISSION_DENIED")},
        {"plain text without an Origin", "text/plain;charset=UTF-8", nullptr, 400, QStringLiteral("INVALID_ARGUMENT")},
        {"a form", "application/x-www-form-urlencoded", nullptr, 400, QStringLiteral("INVALID_ARGUMENT")},
    };
    for (const Case& c : cases) {
        const auto [http, reply] = post(QStringLiteral("signupTenant"), signup, {}, c.contentType, c.origin);
        EXPECT_EQ(http, c.http) << c.what;
        EXPECT_EQ(statusOf(reply), c.status) << c.what;
    }
    // The program's own call of the same request opens the workspace: none
    // of the refused ones had made its account.
    const auto [http, reply] = post(QStringLiteral("signupTenant"), signup, {}, "application/json; charset=utf-8");
    // The content type carries a charset here, so the check must accept parameters after
    // "application/json" and not compare the whole header.
    EXPECT_EQ(http, 200) << QJsonDocument::fromVariant(reply).toJson().toStdString();
}

} // namespace
} // namespace zerya::test
