// The AI provider registry against a provider on the loopback, the journal
// of its calls summed by the consumption report, the operator's rights, and
// the key kept out of every answer, client read and log line.

#include "tests/server/server_fixture.h"
#include "tests/support/loopback_site.h"

#include "base/clock.h"
#include "base/log.h"
#include "base/values.h"
#include "platform/cloud/cloud_error.h"

#include <httplib.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace zerya::test {
namespace {

// Plays three parts: the key the fake provider accepts, the default key of declare, and the text
// searched for in answers and log lines.
const QString kAiProvidersTestKey = QStringLiteral("sk-secret-0123456789");

// Speaks the chat completions protocol: the key above is accepted, any other refused (quoting it back).
class AiProvidersFakeProvider {
public:
    // The handler is registered before the site starts. It runs on the HTTP server's threads while
    // the test reads the results from its own, hence the two locks.
    AiProvidersFakeProvider()
    {
        m_site.server().Post("/v1/chat/completions", [this](const httplib::Request& req, httplib::Response& res) {
            const QString auth = QString::fromStdString(req.get_header_value("Authorization"));
            {
                std::unique_lock lock(m_holdMutex);
                // Counted before the wait, so that a test can see a request is here while it is
                // still held.
                m_arrived += 1;
                // A held provider thinks until the test lets it answer (bounded, should the test fail first).
                m_released.wait_for(lock, std::chrono::milliseconds(patienceMs()), [this] { return !m_held; });
            }
            {
                // Recorded once the hold is over and before the key is checked. An empty list
                // therefore means that no request has passed the hold, and a request with a wrong
                // key is recorded too.
                QMutexLocker lock(&m_mutex);
                m_bodies << QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
            }
            if (auth != QStringLiteral("Bearer ") + kAiProvidersTestKey) {
                res.status = 401;
                // The first seven characters, "Bearer ", are dropped so that the message quotes
                // the key alone. This lets a test check that the server does not pass the
                // provider's words on with the key in them.
                res.set_content(R"({"error":{"message":"Incorrect API key provided: )" + auth.mid(7).toStdString() +
                                    R"("}})",
                                "application/json");
                return;
            }
            // The report's tests expect exactly these figures: 12 tokens in, 3 out, a cost of
            // 0.0025 and the model "fake-mini". Change them together.
            res.set_content(R"({"model":"fake-mini","choices":[{"message":{"role":"assistant","content":"bonjour"}}],)"
                            R"("usage":{"prompt_tokens":12,"completion_tokens":3,"cost":0.0025}})",
                            "application/json");
        });
        m_site.start();
    }
    // Stops at /v1, as the base address of a declared provider does; the server adds the rest of
    // the path. The port is read from the running site.
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/v1").arg(m_site.port()); }
    // To be called before the request is sent: a request that has already passed the wait is not
    // stopped.
    void hold()
    {
        const std::lock_guard lock(m_holdMutex);
        m_held = true;
    }
    // The lock is given up before the notification, so that a woken handler can take it at once.
    void release()
    {
        {
            const std::lock_guard lock(m_holdMutex);
            m_held = false;
        }
        m_released.notify_all();
    }
    // Goes up when a request reaches the handler, held or not; compare bodies(), which grows only
    // after the hold.
    int arrived()
    {
        const std::lock_guard lock(m_holdMutex);
        return m_arrived;
    }
    // Returns a copy made under the lock, so the caller can go through it while later requests are
    // being added.
    QList<QJsonObject> bodies()
    {
        QMutexLocker lock(&m_mutex);
        return m_bodies;
    }

private:
    // Guards m_bodies alone.
    QMutex m_mutex;
    QList<QJsonObject> m_bodies;
    // Guards m_held and m_arrived, and is the lock m_released waits with. It is separate from
    // m_mutex, so bodies() can be read while a request is held.
    std::mutex m_holdMutex;
    std::condition_variable m_released;
    bool m_held = false;
    int m_arrived = 0;
    LoopbackSite m_site; // last: stopped before the members its handlers use
};

// Gives each test its own fake provider and a record of the log lines written while it runs. The
// provider is only known to the server once declare has saved it.
class AiProvidersTest : public ServerTest {
protected:
    AiProvidersFakeProvider provider;
    // Written by the log sink and read by the test, each time under logMutex.
    QStringList logLines;
    QMutex logMutex;

    void SetUp() override
    {
        ServerTest::SetUp();
        // Set after the base set-up, so the record begins with the lines logged from this point
        // on.
        logging::setSink([this](const QString& line) {
            QMutexLocker lock(&logMutex);
            logLines << line;
        });
    }
    void TearDown() override
    {
        // The sink holds a pointer to this fixture and has to be gone before the fixture is
        // destroyed, or a late line would write into dead members.
        logging::setSink({});
        ServerTest::TearDown();
    }

    // Saves a provider through the server's own function and returns its id. The caller must be
    // signed in as the operator, as an administrator is refused. The provider is not made active:
    // a trial names it by id, and activation is a separate call.
    QString declare(const QString& baseUrl, const QString& key = kAiProvidersTestKey)
    {
        QVariantMap draft{{"name", "Fake"},   {"family", "openai"},  {"usage", "texte"},
                          {"baseUrl", baseUrl}, {"models", QStringList{"fake-mini"}}, {"model", "fake-mini"}};
        // An empty key leaves the field out of the draft instead of sending an empty one.
        if (!key.isEmpty())
            draft.insert("apiKey", key);
        return call("saveAiProvider", draft).value("id").toString();
    }

    // What a client of this role reads or writes at this path: "" when allowed, else the refusal's code.
    QString clientAccess(const TestUser& who, const QString& path, bool write)
    {
        // A device of its own, so that signing in here leaves the session of the test's main user
        // as it was.
        const std::unique_ptr<CloudDevice> device = cloud.addDevice();
        device->signIn(who);
        // Only a refusal from the document service becomes a code. Any other exception goes
        // through and fails the test instead of passing for a denied access.
        try {
            if (write)
                await(device->documents->commit({cloud::Write{cloud::WriteKind::Set, path, {{"apiKey", "x"}}}}));
            else
                await(device->documents->getDocument(path, cloud::Source::Server));
        } catch (const cloud::FirestoreException& e) {
            return e.code();
        }
        return {};
    }
};

TEST_F(AiProvidersTest, ATestCallIsJournalledAndSummedByTheReport)
{
    signInAs("super_admin", "ops");
    const QString id = declare(provider.baseUrl());

    const QVariantMap trial = call("testAiProvider", {{"id", id}});
    EXPECT_EQ(trial.value("ok"), QVariant(true));
    EXPECT_EQ(trial.value("reponse").toString(), "bonjour");
    // One trial makes one request; a silent retry would show here and would double the figures
    // below.
    ASSERT_EQ(provider.bodies().size(), 1);
    EXPECT_EQ(provider.bodies().first().value("model").toString(), "fake-mini");

    const QVariantMap report = call("aiUsageReport");
    const QVariantMap usage = report.value("usage").toMap();
    EXPECT_EQ(usage.value("calls").toLongLong(), 1);
    EXPECT_EQ(usage.value("inputTokens").toLongLong(), 12);
    EXPECT_EQ(usage.value("outputTokens").toLongLong(), 3);
    EXPECT_DOUBLE_EQ(usage.value("costUsd").toDouble(), 0.0025);
    // A trial is filed under a channel of its own, "test", which keeps it apart from calls made
    // for clients.
    EXPECT_EQ(usage.value("byChannel").toMap().value("test").toMap().value("calls").toLongLong(), 1);
    const QVariantMap fake = usage.value("byProvider").toMap().value("Fake").toMap();
    EXPECT_EQ(fake.value("models").toMap().value("fake-mini").toLongLong(), 1);
    // The default period is the current month, up to today.
    EXPECT_TRUE(report.value("from").toString().endsWith("-01"));
    EXPECT_EQ(report.value("to").toString(), dayKey(zerya::now()));

    // The operator's console reads the same figures, and a period before the call holds none.
    const QVariantMap overview = call("superAiOverview", {{"to", report.value("to")}});
    // Starts at -1, a value no cost can have, so that a workspace absent from the overview is not
    // mistaken for one that spent nothing.
    double opsCost = -1;
    for (const QVariant& t : overview.value("tenants").toList())
        if (t.toMap().value("tenantId") == "ops")
            opsCost = t.toMap().value("costUsd").toDouble();
    EXPECT_DOUBLE_EQ(opsCost, 0.0025);
    const QVariantMap before = call("aiUsageReport", {{"from", "2020-01-01"}, {"to", "2020-01-31"}});
    EXPECT_EQ(before.value("usage").toMap().value("calls").toLongLong(), 0);
}

// The trial is started and left in flight, the worker is given another job, and only then is the
// provider released. If the call to the provider ran on the worker, that job would have to wait
// for it.
TEST_F(AiProvidersTest, TheWorkerGoesOnWhileATrialWaitsForTheProvider)
{
    signInAs("super_admin", "ops");
    const QString id = declare(provider.baseUrl());
    // Comes before the call, so that the request is sure to find the provider held.
    provider.hold();
    data::CallableClient client(server->url(), cloud.auth());
    // The task starts at once and is awaited only after the release; awaiting it here would block
    // the test on an answer it holds back itself.
    QCoro::Task<QVariantMap> trial = client.call(QStringLiteral("testAiProvider"), {{"id", id}});
    EXPECT_TRUE(waitUntil([&] { return provider.arrived() == 1; }));

    // A job handed to the worker now runs before the provider has answered.
    const auto ran = std::make_shared<bool>(false);
    // post returns without waiting, where runSync would block the test. A busy worker then shows
    // as a failed wait. The callback sets the flag whether the read succeeded or threw, as only
    // the fact that it ran matters.
    cloud.backend->post([](cloud::local::LocalBackend& b) { b.documents().get(QStringLiteral("tenants/ops")); },
                        [ran](std::exception_ptr) { *ran = true; });
    EXPECT_TRUE(waitUntil([&] { return *ran; }));
    // Bodies are recorded after the hold, so an empty list proves that the job ran while the
    // provider was still silent.
    EXPECT_TRUE(provider.bodies().isEmpty()) << "the provider answered before the worker was free";

    provider.release();
    const QVariantMap answer = await(std::move(trial));
    EXPECT_EQ(answer.value("ok"), QVariant(true));
    // Read after the answer has come back: the call must be in the journal by then, and only once,
    // even though the provider was waited for away from the worker.
    const int journal = cloud.backend->runSync([](cloud::local::LocalBackend& b) {
        cloud::QuerySpec spec;
        spec.collectionPath = QStringLiteral("tenants/ops/aiUsage");
        return int(b.documents().query(spec).size());
    });
    EXPECT_EQ(journal, 1);
}

// Tells two failures apart: with no connection the call itself is refused, while a provider that
// answers with an error gives a normal result whose "ok" is false.
TEST_F(AiProvidersTest, AnUnreachableProviderIsUnavailableAndARefusedKeyIsAFailedTrial)
{
    signInAs("super_admin", "ops");
    // Nothing listens on the discard port: the connection is refused.
    const QString gone = declare(QStringLiteral("http://127.0.0.1:9/v1"));
    EXPECT_EQ(refusal("testAiProvider", {{"id", gone}}), "UNAVAILABLE");

    const QString wrong = declare(provider.baseUrl(), QStringLiteral("sk-wrong-987654"));
    const QVariantMap trial = call("testAiProvider", {{"id", wrong}});
    EXPECT_EQ(trial.value("ok"), QVariant(false));
    EXPECT_TRUE(trial.value("erreur").toString().contains("401"));
    // The fake provider quotes the key in its 401 message, so this holds only if the server
    // removes the key before passing the reason on.
    EXPECT_FALSE(trial.value("erreur").toString().contains("sk-wrong-987654"));
    // Neither the refused connection nor the 401 counts as a call: nothing was consumed.
    EXPECT_EQ(call("aiUsageReport").value("usage").toMap().value("calls").toLongLong(), 0);
}

TEST_F(AiProvidersTest, TheKeyReachesNoAnswerNoClientReadAndNoLogLine)
{
    const TestUser operatorUser = cloud.createUser("super_admin", "ops");
    const TestUser admin = cloud.createUser("tenant_admin", "t1");
    signInAs("super_admin", "ops");
    const QString id = declare(provider.baseUrl());
    call("testAiProvider", {{"id", id}});
    // The whole answer is searched as text, so the key would be found under any field name and at
    // any depth.
    const QString listed = QString::fromUtf8(QJsonDocument::fromVariant(call("listAiProviders")).toJson());
    EXPECT_FALSE(listed.contains(kAiProvidersTestKey));
    EXPECT_TRUE(listed.contains("\"hasKey\": true"));
    // The key is stored, in a document apart that shares the provider's id. Without this check, a
    // key that was never saved would satisfy the two above.
    EXPECT_EQ(stored("aiProviderKeys/" + id).value_or(QVariantMap()).value("apiKey").toString(), kAiProvidersTestKey);

    // Five accesses tried by two users, ten refusals in all. Even the operator is denied a direct
    // read of the registry and sees it through listAiProviders. The last path has no placeholder,
    // so the replacement leaves it unchanged.
    const struct {
        const char* path;
        bool write;
    } accesses[] = {{"aiProviderKeys/%1", false}, {"aiProviderKeys/%1", true}, {"aiProviders/%1", false},
                    {"aiProviders/%1", true},     {"tenants/ops/aiUsage/x", true}};
    for (const auto& a : accesses) {
        for (const TestUser* who : {&operatorUser, &admin}) {
            SCOPED_TRACE(std::string(a.path) + (a.write ? " write" : " read"));
            EXPECT_EQ(clientAccess(*who, QString::fromLatin1(a.path).replace("%1", id), a.write), "permission-denied");
        }
    }
    // Held for the whole loop, since the server may still be logging while the lines are read.
    QMutexLocker lock(&logMutex);
    for (const QString& line : logLines)
        EXPECT_FALSE(line.contains(kAiProvidersTestKey)) << line.toStdString();
}

TEST_F(AiProvidersTest, RefusalsAndTheOperatorsSettingsOfAWorkspace)
{
    cloud.createUser("tenant_admin", "t2");
    const struct {
        const char* what;
        const char* role;
        const char* tenant;
        const char* function;
        QVariantMap args;
        // Empty when the call must succeed; otherwise the status it is refused with.
        const char* status;
    } cases[] = {
        {"an administrator listing the registry", "tenant_admin", "t1", "listAiProviders", {}, "PERMISSION_DENIED"},
        {"an administrator declaring", "tenant_admin", "t1", "saveAiProvider", {{"name", "X"}}, "PERMISSION_DENIED"},
        {"an administrator activating", "tenant_admin", "t1", "activateAiProvider", {{"id", "x"}}, "PERMISSION_DENIED"},
        {"an administrator testing", "tenant_admin", "t1", "testAiProvider", {{"id", "x"}}, "PERMISSION_DENIED"},
        {"an administrator switching off", "tenant_admin", "t1", "deactivateAiProviders", {}, "PERMISSION_DENIED"},
        {"an administrator on the console", "tenant_admin", "t1", "superAiOverview", {}, "PERMISSION_DENIED"},
        {"an administrator on its own agent", "tenant_admin", "t1", "superSetTenantAi", {{"tenantId", "t1"}},
         "PERMISSION_DENIED"},
        {"another workspace's usage", "tenant_admin", "t1", "aiUsageReport", {{"tenantId", "t2"}}, "PERMISSION_DENIED"},
        {"an agent's usage", "agent", "t1", "aiUsageReport", {}, "PERMISSION_DENIED"},
        {"its own usage named", "tenant_admin", "t1", "aiUsageReport", {{"tenantId", "t1"}}, ""},
        {"the operator on another workspace", "super_admin", "ops", "aiUsageReport", {{"tenantId", "t2"}}, ""},
        {"the operator on no workspace", "super_admin", "ops", "aiUsageReport", {{"tenantId", "nulle"}}, "NOT_FOUND"},
        {"an unreadable day", "tenant_admin", "t1", "aiUsageReport", {{"from", "hier"}}, "INVALID_ARGUMENT"},
        {"a provider not declared", "super_admin", "ops", "activateAiProvider", {{"id", "x"}}, "NOT_FOUND"},
    };
    // Each case signs in anew, because the role and the workspace are part of what it tests.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        signInAs(QString::fromLatin1(c.role), QString::fromLatin1(c.tenant));
        EXPECT_EQ(refusal(QString::fromLatin1(c.function), c.args), QString::fromLatin1(c.status));
    }

    signInAs("super_admin", "ops");
    // No language is given for the template on purpose: the report must show it as "fr".
    const QVariantList templates{QVariantMap{{"name", "relance"}, {"params", QStringList{"contactName"}}}};
    call("superSetTenantAi", {{"tenantId", "t2"}, {"enabled", true}, {"model", "claude-sonnet-5"}, {"templates", templates}});
    const QVariantMap report = call("aiUsageReport", {{"tenantId", "t2"}});
    // "parTenant" gives back what was set for this workspace, "effectif" what really applies. They
    // agree here because no provider is active yet.
    EXPECT_EQ(report.value("parTenant").toMap().value("enabled"), QVariant(true));
    EXPECT_EQ(report.value("effectif").toMap().value("model").toString(), "claude-sonnet-5");
    ASSERT_EQ(report.value("templates").toList().size(), 1);
    EXPECT_EQ(report.value("templates").toList().first().toMap().value("lang").toString(), "fr");

    // An active conversation provider answers for every workspace.
    const QString id = declare(provider.baseUrl());
    // The workspace keeps its own setting, yet the effective model becomes the provider's
    // "fake-mini": an active provider comes before the choice made for a workspace.
    call("activateAiProvider", {{"id", id}});
    EXPECT_EQ(call("aiUsageReport", {{"tenantId", "t2"}}).value("effectif").toMap().value("model").toString(),
              "fake-mini");
    // Works by usage and not by id; "texte" is the usage declare saves. The provider stays in the
    // registry, only no longer active.
    call("deactivateAiProviders", {{"usage", "texte"}});
    EXPECT_EQ(call("listAiProviders").value("providers").toList().first().toMap().value("active"), QVariant(false));
}

} // namespace
} // namespace zerya::test
