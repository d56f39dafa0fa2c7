// The embedded document store at workspace scale: 100 000 documents written
// in batches, an ordered, filtered, limited query over them, and the time
// from a write to the live query's notification.

#include "platform/cloud/local/local_backend.h"
#include "platform/cloud/local/local_document_store.h"

#include "bench/thread_cpu.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

using namespace zerya::cloud;

namespace {

// The insert benchmark fills a new workspace in each iteration, while the query and live-query
// benchmarks share the one that filled() builds, so their writes to document c000001 stay in place
// for the benchmarks that run after them. The live-query benchmarks count snapshots in `received`,
// which the listener raises while this thread's event loop runs; a write is followed by a wait
// until that count has grown. The UI thread's share is summed from threadCpuMs differences and
// reported as a counter, apart from the library's own timing.
const QString kConvs = QStringLiteral("tenants/bench/conversations");
constexpr int kDocuments = 100'000;

struct Workspace {
    // Declared first so that it is destroyed last: the store and the backend pointers are released
    // before the directory is removed.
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
        // Offsets from this base are computed left to right as ((i * 37) % 86400) * 30 seconds:
        // document 1 gets 1110 s, so 00:18:30, and the largest offset, 86399 * 30 s, falls on 30
        // January at 23:59:30. Neighbouring documents are thus not stored in one rising run of
        // times.
        const QDateTime base(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
        // Each commit is awaited before the next batch is built, and std::min shortens the last
        // batch when count is no multiple of kMaxBatchWrites.
        for (int start = 0; start < count; start += kMaxBatchWrites) {
            auto batch = store->batch();
            for (int i = start; i < std::min(count, start + kMaxBatchWrites); ++i) {
                // The index is padded to six digits, so i = 1 becomes c000001, the document the
                // live-query benchmarks update.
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
    // Filled on the first call only, which callers make before their timed loop; the library may
    // call a benchmark function several times, and later calls reuse the same data.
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
        // Opening the workspace and removing it at the end of the iteration count in the measured
        // time, along with the writes.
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
    // One document in three is open, so 33,334 match the filter and the newest 50 of them come
    // back.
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
    // The first answer is consumed here, so the timed loop sees only notifications caused by its
    // own writes.
    while (received == 0)
        QCoreApplication::processEvents();
    int i = 0;
    for (auto _ : state) {
        // Read before the write, because the notification may already arrive while the commit is
        // awaited; read afterwards, the count would include it and the loop below would wait for
        // one that never comes. The growing ++i gives each update a new time.
        const int before = received;
        QCoro::waitFor(w.store->doc(kConvs + "/c000001")
                           .update({{"lastMessageTime", QDateTime::currentDateTimeUtc().addSecs(++i)}}));
        while (received == before)
            QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_WriteToLiveQueryNotification)->Arg(300)->Arg(0)->Unit(benchmark::kMicrosecond);

// The UI thread's share of a live query over the whole collection: its first
// answer, then one document changing. The waits sleep in an event loop, so
// the thread's CPU time is the store's work on it.
void BM_LiveQueryUiThread(benchmark::State& state)
{
    Workspace& w = filled();
    const Query query = w.store->collection(kConvs).orderBy("lastMessageTime", true);
    const bool change = state.range(0) == 1;
    int received = 0;
    QEventLoop loop;
    // The count decides, not the quit: a snapshot delivered inside QCoro::waitFor calls quit()
    // while this loop is not running, which has no effect. If `received` went from 1 to 2 there,
    // waitFor(2) returns without entering exec(), which would otherwise block.
    const auto waitFor = [&](int count) {
        while (received < count)
            loop.exec();
    };
    // Declared outside the branch so the subscription is held through the whole timed loop.
    zerya::Subscription kept;
    if (change) {
        kept = query.snapshots().listen([&](const QuerySnapshot&) { ++received; loop.quit(); });
        waitFor(1);
    }
    double uiMs = 0;
    int i = 0;
    for (auto _ : state) {
        const int before = received;
        const double start = zerya::bench::threadCpuMs();
        if (change) {
            QCoro::waitFor(w.store->doc(kConvs + "/c000001")
                               .update({{"lastMessageTime", QDateTime::currentDateTimeUtc().addSecs(++i)}}));
            waitFor(before + 1);
            uiMs += zerya::bench::threadCpuMs() - start;
        } else {
            auto sub = query.snapshots().listen([&](const QuerySnapshot&) { ++received; loop.quit(); });
            waitFor(before + 1);
            uiMs += zerya::bench::threadCpuMs() - start;
            // The CPU sum is already taken, and pausing keeps the cancel out of the library's time
            // as well. Cancelling here lets the next iteration open its own listener.
            state.PauseTiming();
            sub.cancel();
            state.ResumeTiming();
        }
    }
    state.counters["ui_ms"] = uiMs / double(state.iterations());
}
// 0: the first answer of 100 000 documents; 1: one document changes.
BENCHMARK(BM_LiveQueryUiThread)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();

// One screen's life on a live query over the whole collection, each step's
// UI-thread time apart: the first answer, one document changing, then the
// listener closed (with what the close leaves to the event loop).
void BM_LiveQueryUiPhases(benchmark::State& state)
{
    Workspace& w = filled();
    const Query query = w.store->collection(kConvs).orderBy("lastMessageTime", true);
    int received = 0;
    QEventLoop loop;
    const auto waitFor = [&](int count) {
        while (received < count)
            loop.exec();
    };
    // Awaits an empty job on the backend, then handles pending events, so that work the cancel
    // left behind can be charged to the close rather than to the next iteration's opening.
    const auto settle = [&] {
        auto idle = [](local::LocalBackend&) {};
        QCoro::waitFor(w.backend->run(std::move(idle)));
        QCoreApplication::processEvents();
    };
    double openMs = 0;
    double openWallMs = 0;
    double changeMs = 0;
    double closeMs = 0;
    int i = 0;
    for (auto _ : state) {
        QElapsedTimer wall;
        wall.start();
        double start = zerya::bench::threadCpuMs();
        auto sub = query.snapshots().listen([&](const QuerySnapshot&) { ++received; loop.quit(); });
        waitFor(received + 1);
        openMs += zerya::bench::threadCpuMs() - start;
        // Wall time includes the sleep in the event loop, which the CPU time above leaves out; the
        // gap between both is time the UI thread was free.
        openWallMs += double(wall.nsecsElapsed()) / 1e6;

        const int answered = received;
        start = zerya::bench::threadCpuMs();
        QCoro::waitFor(w.store->doc(kConvs + "/c000001")
                           .update({{"lastMessageTime", QDateTime::currentDateTimeUtc().addSecs(++i)}}));
        waitFor(answered + 1);
        changeMs += zerya::bench::threadCpuMs() - start;

        start = zerya::bench::threadCpuMs();
        sub.cancel();
        settle();
        closeMs += zerya::bench::threadCpuMs() - start;
    }
    const double n = double(state.iterations());
    state.counters["open_ui_ms"] = openMs / n;
    state.counters["open_wall_ms"] = openWallMs / n;
    state.counters["change_ui_ms"] = changeMs / n;
    state.counters["close_ui_ms"] = closeMs / n;
}
BENCHMARK(BM_LiveQueryUiPhases)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();

} // namespace
