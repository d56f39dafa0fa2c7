// The embedded server as the application meets it: one function's round trip
// on the loopback through the application's callable client (bearer token,
// JSON, one transaction on the backend's worker), and a WhatsApp campaign to
// 10 000 contacts sent in the application's batches of 300, the sandbox
// marking the messages as it does in the product.

#include "base/clock.h"
#include "common/cloud/callable_client.h"
#include "platform/cloud/local/document_server.h"
#include "server/embedded_server.h"
#include "server/templates_store.h"
#include "tests/fixtures/cloud_fixture.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <algorithm>

using namespace zerya;

namespace {

constexpr int kBenchContacts = 10'000;
constexpr int kBenchBatch = 300;

struct ServerBenchWorld {
    test::CloudFixture cloud;
    std::unique_ptr<server::EmbeddedServer> server;
    std::unique_ptr<data::CallableClient> client;

    explicit ServerBenchWorld(int contacts)
    {
        server::ServerOptions options; // the product's delays; no e-mail is kept
        server = server::EmbeddedServer::start(cloud.backend, options);
        cloud.signInAs(QStringLiteral("tenant_admin"), QStringLiteral("bench"));
        client = std::make_unique<data::CallableClient>(server->url(), cloud.auth());

        QList<cloud::Write> writes;
        writes << cloud::Write{cloud::WriteKind::Set, server::whatsappTemplatesPath(QStringLiteral("bench")) + "/w1",
                               {{"name", "promo"}, {"language", "fr"}, {"status", "APPROVED"}, {"category", "MARKETING"}}};
        const QDateTime base = zerya::now().toUTC();
        for (int i = 0; i < contacts; ++i) {
            const QString id = QStringLiteral("2438%1").arg(i, 8, 10, QLatin1Char('0'));
            writes << cloud::Write{cloud::WriteKind::Set, QStringLiteral("tenants/bench/conversations/") + id,
                                   {{"contactName", QStringLiteral("Client %1").arg(i)},
                                    {"phone", id},
                                    {"stage", i % 3 == 0 ? "Prospect" : "Client"},
                                    {"lastMessageTime", base.addSecs(-i)},
                                    {"createdAt", base.addDays(-(i % 90))}}};
        }
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) {
            for (qsizetype i = 0; i < writes.size(); i += cloud::kMaxBatchWrites)
                b.documents().commit(writes.mid(i, cloud::kMaxBatchWrites));
        });
    }

    QVariantMap call(const QString& name, const QVariantMap& args)
    {
        return test::await(client->call(name, args), -1);
    }
};

void BM_FunctionRoundTrip(benchmark::State& state)
{
    ServerBenchWorld world(int(state.range(0)));
    const QVariantMap args{{"breakdown", true}, {"stage", "Prospect"}};
    world.call(QStringLiteral("countConversations"), args); // token issued, connection paths warm
    std::vector<double> ms;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const QVariantMap reply = world.call(QStringLiteral("countConversations"), args);
        ms.push_back(timer.nsecsElapsed() / 1e6);
        benchmark::DoNotOptimize(reply);
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p90_ms"] = ms[ms.size() * 9 / 10];
}
// The goal: a median under 5 ms.
BENCHMARK(BM_FunctionRoundTrip)->Arg(0)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(200)->UseRealTime();

void BM_Campaign10000(benchmark::State& state)
{
    ServerBenchWorld world(kBenchContacts);
    for (auto _ : state) {
        QVariantMap args{{"templateName", "promo"}, {"templateLang", "fr"}, {"renderedBody", "Promo du mois"},
                         {"createdByName", "Banc d'essai"}, {"batchSize", kBenchBatch}};
        int sent = 0;
        int batches = 0;
        double slowest = 0;
        for (;;) {
            QElapsedTimer timer;
            timer.start();
            const QVariantMap reply = world.call(QStringLiteral("broadcastTemplate"), args);
            slowest = std::max(slowest, timer.nsecsElapsed() / 1e6);
            sent += reply.value("queued").toInt();
            ++batches;
            if (reply.value("remaining").toInt() <= 0)
                break;
            args.insert("campaignId", reply.value("campaignId"));
        }
        if (sent != kBenchContacts)
            state.SkipWithError("la campagne n'a pas atteint tous les contacts");
        state.counters["batches"] = batches;
        state.counters["slowest_batch_ms"] = slowest;
    }
    state.SetItemsProcessed(state.iterations() * kBenchContacts);
}
// One campaign: a second would find the first's messages in place.
BENCHMARK(BM_Campaign10000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
