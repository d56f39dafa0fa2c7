// The embedded document store at workspace scale: 100 000 documents written
// in batches, an ordered, filtered, limited query over them, and the time
// from a write to the live query's notification.

#include "platform/cloud/local/local_backend.h"
#include "platform/cloud/local/local_document_store.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

using namespace zerya::cloud;

namespace {

const QString kConvs = QStringLiteral("tenants/bench/conversations");
constexpr int kDocuments = 100'000;

struct Workspace {
    QTemporaryDir dir;
    std::shared_ptr<local::LocalBackend> backend;
    std::shared_ptr<local::LocalDocumentStore> store;

    Workspace()
    {
        backend = local::LocalBackend::open(dir.path());
        store = local::LocalDocumentStore::create(backend);
    }

    void fill(int count)
    {
        const QDateTime base(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
        for (int start = 0; start < count; start += kMaxBatchWrites) {
            auto batch = store->batch();
            for (int i = start; i < std::min(count, start + kMaxBatchWrites); ++i) {
                batch.set(store->doc(QStringLiteral("%1/c%2").arg(kConvs).arg(i, 6, 10, QLatin1Char('0'))),
                          {{"contactName", QStringLiteral("Client %1").arg(i)},
                           {"status", i % 3 == 0 ? "open" : "closed"},
                           {"unread", i % 7},
                           {"lastMessageTime", base.addSecs(i * 37 % 86400 * 30)},
                           {"visibleTo", QVariantList{QStringLiteral("city%1").arg(i % 12)}}});
            }
            QCoro::waitFor(batch.commit());
        }
    }
};

Workspace& filled()
{
    static Workspace w = [] {
        Workspace ws;
        ws.fill(kDocuments);
        return ws;
    }();
    return w;
}

void BM_InsertInBatches(benchmark::State& state)
{
    for (auto _ : state) {
        Workspace w;
        w.fill(int(state.range(0)));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// The commits run on the backend's worker: the rate is over wall time.
BENCHMARK(BM_InsertInBatches)->Arg(kDocuments)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_OrderedFilteredLimitedQuery(benchmark::State& state)
{
    Workspace& w = filled();
    const Query q = w.store->collection(kConvs)
                        .where("status", FilterOp::Equal, "open")
                        .orderBy("lastMessageTime", true)
                        .limit(50);
    for (auto _ : state) {
        const QuerySnapshot snap = QCoro::waitFor(q.get(Source::Server));
        benchmark::DoNotOptimize(snap.docs.size());
    }
}
BENCHMARK(BM_OrderedFilteredLimitedQuery)->Unit(benchmark::kMicrosecond);

// 300: the newest 300; 0: the whole collection, one document of which changes.
void BM_WriteToLiveQueryNotification(benchmark::State& state)
{
    Workspace& w = filled();
    int received = 0;
    Query query = w.store->collection(kConvs).orderBy("lastMessageTime", true);
    if (state.range(0) > 0)
        query = query.limit(int(state.range(0)));
    auto sub = query.snapshots().listen([&](const QuerySnapshot&) { ++received; });
    while (received == 0)
        QCoreApplication::processEvents();
    int i = 0;
    for (auto _ : state) {
        const int before = received;
        QCoro::waitFor(w.store->doc(kConvs + "/c000001")
                           .update({{"lastMessageTime", QDateTime::currentDateTimeUtc().addSecs(++i)}}));
        while (received == before)
            QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_WriteToLiveQueryNotification)->Arg(300)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace
