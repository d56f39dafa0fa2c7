// Sync at workspace scale, on the embedded backend:
// - the history backfill: 20 000 conversations read page by page into an
//   empty local store (pages are paced only while someone uses the
//   program, so none is here: the rate is that of reading, mapping and
//   storing), over the whole load and over its first second; and the
//   store's share: the same pages written straight into the store, into an
//   empty one and again unchanged;
// - the live list catching up after 1 000 conversations changed in the cloud;
// - the outbox drain sending 1 000 texts typed offline.

#include "common/db/connection.h"
#include "platform/cloud/local/local_backend.h"
#include "platform/cloud/local/local_document_store.h"
#include "platform/prefs/preferences.h"
#include "store/app_database.h"
#include "store/daos/conversation_dao.h"
#include "store/drira_duda_repository.h"
#include "sync/conversation_backfill.h"
#include "sync/conversation_mapper.h"
#include "sync/conversation_sync_engine.h"
#include "sync/data/firestore_chat_repository.h"
#include "sync/outbox_drain.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

using namespace zerya;

namespace {

constexpr int kConversations = 20'000;
const QString kTenant = QStringLiteral("bench");

// `tick`, when given, runs between event-loop turns.
template<class T>
T run(QCoro::Task<T>&& task, const std::function<void()>& tick = {})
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
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
        if (tick && !done)
            tick();
    }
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

QString syncBenchId(int i)
{
    return QStringLiteral("243%1").arg(810'000'000 + i);
}

// One conversation document of the fixture; some share a time, as bulk
// imports do.
QVariantMap syncBenchConversation(int i)
{
    const QDateTime base(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    const QString id = syncBenchId(i);
    return {{"contactName", QStringLiteral("Client %1").arg(i)},
            {"phone", id},
            {"lastMessagePreview", QStringLiteral("Bonjour, je voudrais un devis")},
            {"lastMessageTime", base.addSecs(-(i / 3) * 45)},
            {"unreadCount", i % 4},
            {"hasUnread", i % 4 != 0},
            {"status", i % 3 ? "open" : "resolved"},
            {"stage", i % 5 ? "Nouveau" : "Intéressé"},
            {"city", QStringLiteral("ville%1").arg(i % 12)},
            {"business", QVariantMap{{"entreprise", QStringLiteral("Société %1").arg(i)}}},
            {"visibleTo", QVariantList{QStringLiteral("city:ville%1").arg(i % 12)}}};
}

struct Cloud {
    QTemporaryDir dir;
    std::shared_ptr<cloud::local::LocalBackend> backend = cloud::local::LocalBackend::open(dir.path());
    std::shared_ptr<cloud::local::LocalDocumentStore> writer = cloud::local::LocalDocumentStore::create(backend);

    Cloud()
    {
        const QString col = QStringLiteral("tenants/%1/conversations").arg(kTenant);
        for (int start = 0; start < kConversations; start += cloud::kMaxBatchWrites) {
            auto batch = writer->batch();
            for (int i = start; i < std::min(kConversations, start + cloud::kMaxBatchWrites); ++i)
                batch.set(writer->doc(col + QLatin1Char('/') + syncBenchId(i)), syncBenchConversation(i));
            runVoid(batch.commit());
        }
    }
};

void BM_BackfillIntoEmptyStore(benchmark::State& state)
{
    Cloud source;
    double firstSecondRates = 0;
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

        // The rate of the first second: what is stored once it has passed.
        QElapsedTimer clock;
        clock.start();
        std::optional<double> firstSecond;
        const auto tick = [&] {
            if (firstSecond || clock.elapsed() < 1000)
                return;
            firstSecond = 0;
            const qint64 stored = run(db->conversationDao().count(kTenant));
            firstSecond = double(stored) * 1000.0 / double(clock.elapsed());
        };
        const bool complete = run(backfill.runFull(), tick);

        state.PauseTiming();
        firstSecondRates += firstSecond.value_or(double(kConversations) * 1000.0 / double(clock.elapsed()));
        const qint64 stored = run(db->conversationDao().count(kTenant));
        prefs::Preferences::useFile({});
        if (!complete || stored != kConversations) {
            // Timing stays stopped: the library refuses to resume it after an error.
            const QByteArray why =
                QStringLiteral("rattrapage incomplet : %1 fiches sur %2").arg(stored).arg(kConversations).toUtf8();
            state.SkipWithError(why.constData());
            break;
        }
        state.ResumeTiming();
    }
    state.counters["conversations/s"] =
        benchmark::Counter(double(kConversations) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["premiere_seconde/s"] = firstSecondRates / double(std::max<benchmark::IterationCount>(1, state.iterations()));
}
BENCHMARK(BM_BackfillIntoEmptyStore)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The store's share of the backfill: the same pages, already read and
// mapped, written one after the other into an empty store; then written
// again unchanged, as a resumed load or a restart's first snapshot does.
void BM_BackfillPagesIntoStore(benchmark::State& state)
{
    const bool again = state.range(0) == 1;
    QList<QPair<QList<db::ConversationsCompanion>, db::VisibilityByConversation>> pages;
    for (int start = 0; start < kConversations; start += sync::ConversationBackfill::kPageSize) {
        auto& page = pages.emplace_back();
        for (int i = start; i < std::min(kConversations, start + sync::ConversationBackfill::kPageSize); ++i) {
            const QVariantMap data = syncBenchConversation(i);
            page.first << sync::conversationCompanionFromData(kTenant, syncBenchId(i), data);
            page.second << qMakePair(syncBenchId(i), sync::visibilityTokensFromData(data));
        }
    }
    const auto writeAll = [&](db::AppDatabase& db) {
        for (const auto& [rows, tokens] : pages)
            runVoid(db.conversationDao().upsertBatch(kTenant, rows, tokens));
    };
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir local;
        auto db = db::AppDatabase::open(local.filePath(QStringLiteral("zerya.sqlite")));
        runVoid(db->ready());
        if (again)
            writeAll(*db);
        state.ResumeTiming();
        writeAll(*db);
    }
    state.counters["conversations/s"] =
        benchmark::Counter(double(kConversations) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BackfillPagesIntoStore)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

qint64 countWhere(db::AppDatabase& database, const QString& sql)
{
    const auto row = run(database.connection().selectOne(sql));
    return row ? row->value(QStringLiteral("n")).toLongLong() : 0;
}

void BM_LiveListCatchUpAfterThousandChanges(benchmark::State& state)
{
    Cloud source;
    QTemporaryDir local;
    auto db = db::AppDatabase::open(local.filePath(QStringLiteral("zerya.sqlite")));
    runVoid(db->ready());
    auto device = cloud::local::LocalDocumentStore::create(source.backend);
    sync::ConversationSyncEngine engine(db, kTenant, [](const QString&, qint64) {}, device);
    engine.start();
    while (countWhere(*db, QStringLiteral("SELECT COUNT(*) AS n FROM conversations")) < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);

    const QString col = QStringLiteral("tenants/%1/conversations").arg(kTenant);
    int round = 0;
    for (auto _ : state) {
        ++round;
        const QString preview = QStringLiteral("Nouveau message %1").arg(round);
        const QDateTime at = QDateTime::currentDateTimeUtc().addSecs(round * 60);
        for (int start = 0; start < 1000; start += cloud::kMaxBatchWrites) {
            auto batch = source.writer->batch();
            for (int i = start; i < std::min(1000, start + cloud::kMaxBatchWrites); ++i) {
                const QString id = QStringLiteral("243%1").arg(810'000'000 + i);
                batch.set(source.writer->doc(col + QLatin1Char('/') + id),
                          {{"lastMessagePreview", preview}, {"lastMessageTime", at.addMSecs(i)}}, true);
            }
            runVoid(batch.commit());
        }
        // The newest 300 of them are the live window.
        const QString sql = QStringLiteral("SELECT COUNT(*) AS n FROM conversations WHERE last_message_preview = '%1'")
                                .arg(preview);
        while (countWhere(*db, sql) < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    engine.stop();
}
BENCHMARK(BM_LiveListCatchUpAfterThousandChanges)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_OutboxDrainOfThousandTexts(benchmark::State& state)
{
    // The real clock: a text is due at once, and a call's 8 s time-out must
    // not end as soon as it starts.
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        auto backend = cloud::local::LocalBackend::open(dir.filePath(QStringLiteral("cloud")));
        auto device = cloud::local::LocalDocumentStore::create(backend);
        auto db = db::AppDatabase::open(dir.filePath(QStringLiteral("zerya.sqlite")));
        runVoid(db->ready());
        auto cloudRepo =
            std::make_shared<data::FirestoreChatRepository>(kTenant, QStringLiteral("Awa"), device, nullptr);
        data::DriraDudaRepository local(kTenant, db, cloudRepo, QStringLiteral("Awa"), data::ChatSyncHooks{});
        for (int i = 0; i < 1000; ++i)
            runVoid(local.sendText(QStringLiteral("2438%1").arg(i % 50, 8, 10, QLatin1Char('0')),
                                   QStringLiteral("Texte %1").arg(i)));
        sync::OutboxDrain drain(db, kTenant, cloudRepo);
        state.ResumeTiming();

        while (countWhere(*db, QStringLiteral("SELECT COUNT(*) AS n FROM outbox")) > 0)
            runVoid(drain.drain());

        state.PauseTiming();
        drain.dispose();
        state.ResumeTiming();
    }
    state.counters["textes/s"] = benchmark::Counter(1000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OutboxDrainOfThousandTexts)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
