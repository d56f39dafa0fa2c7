// The remote document store against the Firestore emulator, which the
// program starts itself: the time from one device's write to another
// device's live query showing it, and how fast writes queued offline are
// acknowledged once the network is back (goal: at least 500 writes/s).

#include "platform/cloud/remote/device_cache.h"
#include "platform/cloud/remote/grpc_firestore_rpc.h"
#include "platform/cloud/remote/remote_document_store.h"

#include "tests/fixtures/firestore_emulator.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotask.h>

using namespace zerya::cloud;
using namespace zerya::cloud::remote;
using zerya::test::FirestoreEmulator;

namespace {

constexpr int kWaitMs = 60'000;
constexpr int kQueuedWrites = 1'000;

QCoro::Task<QString> benchToken()
{
    co_return QStringLiteral("owner");
}

// Runs the event loop until the condition holds; false when the time is up.
// It sleeps between events: the emulator and gRPC's thread need the cores.
bool spinUntil(const std::function<bool()>& condition)
{
    QDeadlineTimer deadline(kWaitMs);
    QTimer wake; // the deadline is noticed even when nothing else happens
    wake.start(1000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// One device: its own connection and its own cache on disk.
struct Device {
    QTemporaryDir dir;
    std::shared_ptr<RemoteDocumentStore> store;

    explicit Device(const FirestoreEmulator& emulator)
    {
        auto rpc = std::make_shared<GrpcFirestoreRpc>(QStringLiteral("demo-zerya"), emulator.host(),
                                                      GrpcFirestoreRpc::Transport::Insecure, &benchToken);
        store = RemoteDocumentStore::create(std::move(rpc), DeviceCache::open(dir.filePath(QStringLiteral("device.sqlite"))));
    }
};

// Commits without waiting; counts the acknowledged and the refused.
struct CommitTally {
    int acknowledged = 0;
    int failed = 0;
};

QCoro::Task<void> commitCounted(QCoro::Task<void> commit, std::shared_ptr<CommitTally> tally)
{
    try {
        co_await std::move(commit);
        ++tally->acknowledged;
    } catch (...) {
        ++tally->failed;
    }
}

FirestoreEmulator* startedEmulator(benchmark::State& state)
{
    FirestoreEmulator& emulator = FirestoreEmulator::shared();
    if (!emulator.isRunning()) {
        state.SkipWithError(qPrintable(QStringLiteral("émulateur Firestore indisponible : %1").arg(emulator.error())));
        return nullptr;
    }
    return &emulator;
}

// Device A updates one document; device B's live query over its collection
// raises the snapshot holding the new value.
void BM_WriteToOtherDeviceSnapshot(benchmark::State& state)
{
    FirestoreEmulator* emulator = startedEmulator(state);
    if (!emulator)
        return;
    Device a(*emulator);
    Device b(*emulator);
    const QString collection = QStringLiteral("tenants/bench/%1").arg(FirestoreEmulator::uniqueCollection(QStringLiteral("latency")));
    const QString docPath = collection + QStringLiteral("/counter");

    qint64 seen = -1;
    bool serverAnswered = false;
    auto sub = b.store->collection(collection).snapshots().listen([&](const QuerySnapshot& s) {
        serverAnswered = serverAnswered || !s.metadata.fromCache;
        for (const DocumentSnapshot& doc : s.docs) {
            if (doc.path == docPath)
                seen = doc.data.value(QStringLiteral("n")).toLongLong();
        }
    });
    if (!spinUntil([&] { return serverAnswered; })) {
        state.SkipWithError("la requête en direct n'a pas reçu de réponse du serveur");
        return;
    }

    qint64 n = 0;
    for (auto _ : state) {
        ++n;
        auto tally = std::make_shared<CommitTally>();
        QElapsedTimer timer;
        timer.start();
        commitCounted(a.store->doc(docPath).set({{"n", n}, {"text", QStringLiteral("Bonjour")}}), tally);
        const bool shown = spinUntil([&] { return seen == n; });
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        // A's acknowledgement may come after B's snapshot: not part of the trip.
        if (!shown || !spinUntil([&] { return tally->acknowledged + tally->failed == 1; }) || tally->failed) {
            state.SkipWithError("l'écriture n'a pas atteint l'autre appareil");
            return;
        }
    }
}
BENCHMARK(BM_WriteToOtherDeviceSnapshot)->Unit(benchmark::kMillisecond)->UseManualTime();

// 1 000 single-write batches queued in the device cache while offline, then
// the network is enabled: the time until the server acknowledged them all.
void BM_DrainOfflineWrites(benchmark::State& state)
{
    FirestoreEmulator* emulator = startedEmulator(state);
    if (!emulator)
        return;
    double seconds = 0;
    for (auto _ : state) {
        Device device(*emulator);
        QCoro::waitFor(device.store->disableNetwork());
        const QString collection =
            QStringLiteral("tenants/bench/%1").arg(FirestoreEmulator::uniqueCollection(QStringLiteral("drain")));
        auto tally = std::make_shared<CommitTally>();
        for (int i = 0; i < kQueuedWrites; ++i) {
            commitCounted(device.store->doc(QStringLiteral("%1/m%2").arg(collection).arg(i, 4, 10, QLatin1Char('0')))
                              .set({{"text", QStringLiteral("Message hors ligne numéro %1").arg(i)}, {"order", i}}),
                          tally);
        }
        QElapsedTimer timer;
        timer.start();
        QCoro::waitFor(device.store->enableNetwork());
        const bool drained = spinUntil([&] { return tally->acknowledged + tally->failed == kQueuedWrites; });
        const double elapsed = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(elapsed);
        seconds += elapsed;
        if (!drained || tally->failed) {
            state.SkipWithError("les écritures en attente n'ont pas toutes été acceptées");
            return;
        }
    }
    state.counters["writes/s"] = seconds > 0 ? double(state.iterations()) * kQueuedWrites / seconds : 0;
}
BENCHMARK(BM_DrainOfflineWrites)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace
