// The history backfill at workspace scale: 20 000 conversations read from
// the embedded backend, page by page, into an empty local store. The pauses
// between pages are deliberate pacing (400 ms each in use) and are skipped
// here, so the rate is that of reading, mapping and storing.

#include "cloud/local/local_backend.h"
#include "cloud/local/local_document_store.h"
#include "core/clock.h"
#include "db/app_database.h"
#include "db/daos/conversation_dao.h"
#include "prefs/preferences.h"
#include "sync/conversation_backfill.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

using namespace zerya;

namespace {

constexpr int kConversations = 20'000;
const QString kTenant = QStringLiteral("bench");

// Timers fire on the next turn of the event loop, whatever their delay.
class ImmediateClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    Subscription singleShot(qint64, std::function<void()> callback) override
    {
        return m_system.singleShot(0, std::move(callback));
    }
    Subscription periodic(qint64, std::function<void()> callback) override
    {
        return m_system.periodic(1, std::move(callback));
    }

private:
    SystemClock m_system;
};

template<class T>
T run(QCoro::Task<T>&& task)
{
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    auto runner = [&]() -> QCoro::Task<void> {
        try {
            value.emplace(co_await std::move(task));
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    };
    auto started = runner();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    if (error)
        std::rethrow_exception(error);
    return std::move(*value);
}

void runVoid(QCoro::Task<void>&& task)
{
    auto wrapped = [&]() -> QCoro::Task<int> {
        co_await std::move(task);
        co_return 0;
    };
    run(wrapped());
}

struct Cloud {
    QTemporaryDir dir;
    std::shared_ptr<cloud::local::LocalBackend> backend = cloud::local::LocalBackend::open(dir.path());
    std::shared_ptr<cloud::local::LocalDocumentStore> writer = cloud::local::LocalDocumentStore::create(backend);

    Cloud()
    {
        const QDateTime base(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
        const QString col = QStringLiteral("tenants/%1/conversations").arg(kTenant);
        for (int start = 0; start < kConversations; start += cloud::kMaxBatchWrites) {
            auto batch = writer->batch();
            for (int i = start; i < std::min(kConversations, start + cloud::kMaxBatchWrites); ++i) {
                const QString id = QStringLiteral("243%1").arg(810'000'000 + i);
                batch.set(writer->doc(col + QLatin1Char('/') + id),
                          {{"contactName", QStringLiteral("Client %1").arg(i)},
                           {"phone", id},
                           {"lastMessagePreview", QStringLiteral("Bonjour, je voudrais un devis")},
                           // Some share a time, as bulk imports do.
                           {"lastMessageTime", base.addSecs(-(i / 3) * 45)},
                           {"unreadCount", i % 4},
                           {"hasUnread", i % 4 != 0},
                           {"status", i % 3 ? "open" : "resolved"},
                           {"stage", i % 5 ? "Nouveau" : "Intéressé"},
                           {"city", QStringLiteral("ville%1").arg(i % 12)},
                           {"business", QVariantMap{{"entreprise", QStringLiteral("Société %1").arg(i)}}},
                           {"visibleTo", QVariantList{QStringLiteral("city:ville%1").arg(i % 12)}}});
            }
            runVoid(batch.commit());
        }
    }
};

void BM_BackfillIntoEmptyStore(benchmark::State& state)
{
    Cloud source;
    ImmediateClock clock;
    ScopedClock clockScope(clock);
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir local;
        prefs::Preferences::useFile(local.filePath(QStringLiteral("prefs.ini")));
        auto db = db::AppDatabase::open(local.filePath(QStringLiteral("zerya.sqlite")));
        runVoid(db->ready());
        // Each device reads through its own client, its cache empty.
        auto device = cloud::local::LocalDocumentStore::create(source.backend);
        sync::ConversationBackfill backfill(db, kTenant, device);
        state.ResumeTiming();

        const bool complete = run(backfill.runFull());

        state.PauseTiming();
        const qint64 stored = run(db->conversationDao().count(kTenant));
        if (!complete || stored != kConversations)
            state.SkipWithError("rattrapage incomplet");
        prefs::Preferences::useFile({});
        state.ResumeTiming();
    }
    state.counters["conversations/s"] =
        benchmark::Counter(double(kConversations) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BackfillIntoEmptyStore)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace
