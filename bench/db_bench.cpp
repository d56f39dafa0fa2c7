// The local store at scale: 100 000 conversations and 1 000 000 messages.
// Ingest rate, the inbox lists (one read while a sync batch is written),
// every chip counter at once, full-text searches (two words, a word in
// every row, a first keystroke), a window of 80 messages
// in a conversation holding 100 000, and retention over the whole table.

#include "base/stream.h"
#include "store/app_database.h"
#include "store/daos/conversation_dao.h"
#include "store/daos/message_dao.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <chrono>

using namespace zerya;
using namespace zerya::db;

namespace {

constexpr int kConversations = 100'000;
constexpr int kMessages = 1'000'000;
constexpr int kBigConversationMessages = 100'000;

template<class T>
T firstOf(Stream<T> stream)
{
    std::optional<T> value;
    Subscription sub = stream.listen([&](const T& v) { value = v; });
    while (!value)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    return *value;
}

ConversationsCompanion conversation(int i)
{
    ConversationsCompanion c = ConversationsCompanion::insert(QStringLiteral("2438%1").arg(i, 8, 10, QLatin1Char('0')),
                                                              "bench", 1'700'000'000'000 + qint64(i) * 1000);
    const QString name = QStringLiteral("Client %1 Garage").arg(i);
    c.set(conversations::contactName, name);
    c.set(conversations::contactNameLower, name.toLower());
    c.set(conversations::stage, std::optional<QString>(i % 5 ? "Nouveau" : "Intéressé"));
    c.set(conversations::city, std::optional<QString>(QStringLiteral("ville%1").arg(i % 12)));
    c.set(conversations::hasUnread, i % 7 == 0);
    c.set(conversations::businessJson, QStringLiteral("{\"entreprise\":\"Société %1\"}").arg(i));
    return c;
}

MessagesCompanion message(const QString& conversationId, int i)
{
    MessagesCompanion m = MessagesCompanion::insert(QStringLiteral("m%1").arg(i), "bench", conversationId, "incoming",
                                                    "text", 1'700'000'000'000 + qint64(i));
    m.set(messages::messageText, QStringLiteral("Bonjour, message numéro %1").arg(i));
    return m;
}

struct Store {
    QTemporaryDir dir;
    std::shared_ptr<AppDatabase> db = AppDatabase::open(dir.filePath("zerya.sqlite"));
    QString bigConversation = QStringLiteral("243800000000");

    void fill()
    {
        QCoro::waitFor(db->ready());
        for (int start = 0; start < kConversations; start += 1000) {
            QList<ConversationsCompanion> batch;
            for (int i = start; i < start + 1000; ++i)
                batch << conversation(i);
            QCoro::waitFor(db->conversationDao().upsertBatch("bench", batch));
        }
        for (int start = 0; start < kMessages; start += 5000) {
            QList<MessagesCompanion> batch;
            for (int i = start; i < start + 5000; ++i) {
                const QString conv = i < kBigConversationMessages
                                         ? bigConversation
                                         : QStringLiteral("2438%1").arg(i % kConversations, 8, 10, QLatin1Char('0'));
                batch << message(conv, i);
            }
            QCoro::waitFor(db->messageDao().upsertBatch(batch));
        }
    }
};

Store& filled()
{
    static Store store = [] {
        Store s;
        s.fill();
        return s;
    }();
    return store;
}

void BM_IngestMessages(benchmark::State& state)
{
    for (auto _ : state) {
        Store s;
        QCoro::waitFor(s.db->ready());
        for (int start = 0; start < 100'000; start += 5000) {
            QList<MessagesCompanion> batch;
            for (int i = start; i < start + 5000; ++i)
                batch << message(QStringLiteral("c%1").arg(i % 1000), i);
            QCoro::waitFor(s.db->messageDao().upsertBatch(batch));
        }
    }
    state.SetItemsProcessed(state.iterations() * 100'000);
}
// The writes run on the database's worker: the rate is over wall time.
BENCHMARK(BM_IngestMessages)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_InboxList(benchmark::State& state)
{
    Store& s = filled();
    for (auto _ : state)
        benchmark::DoNotOptimize(firstOf(s.db->conversationDao().watchList(300, "bench")).size());
}
BENCHMARK(BM_InboxList)->Unit(benchmark::kMillisecond);

// The first inbox page read while a sync batch of 1 000 conversations is
// being written: the read's wait behind the write is what is measured.
void BM_InboxListDuringSyncBatch(benchmark::State& state)
{
    Store& s = filled();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QList<ConversationsCompanion> batch;
        const int first = (round++ % (kConversations / 1000)) * 1000;
        for (int i = first; i < first + 1000; ++i)
            batch << conversation(i);
        auto write = s.db->conversationDao().upsertBatch("bench", batch);
        state.ResumeTiming();

        benchmark::DoNotOptimize(firstOf(s.db->conversationDao().watchList(300, "bench")).size());

        state.PauseTiming();
        QCoro::waitFor(std::move(write));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InboxListDuringSyncBatch)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// The same while a batch of 5 000 messages is being written.
void BM_InboxListDuringMessageBatch(benchmark::State& state)
{
    Store& s = filled();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QList<MessagesCompanion> batch;
        const int first = kMessages + (round++) * 5000;
        for (int i = first; i < first + 5000; ++i)
            batch << message(QStringLiteral("2438%1").arg(i % kConversations, 8, 10, QLatin1Char('0')), i);
        auto write = s.db->messageDao().upsertBatch(batch);
        state.ResumeTiming();

        benchmark::DoNotOptimize(firstOf(s.db->conversationDao().watchList(300, "bench")).size());

        state.PauseTiming();
        QCoro::waitFor(std::move(write));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InboxListDuringMessageBatch)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// Every chip counter of the inbox at once, as the list's header asks them:
// all, unread, mine, pending, resolved, each stage, and each branch with its
// unread (5 + 2 stages + 2 × 12 branches here), in one read.
void BM_AllChipCounts(benchmark::State& state)
{
    Store& s = filled();
    for (auto _ : state)
        benchmark::DoNotOptimize(QCoro::waitFor(s.db->conversationDao().countOpen("bench", "u1")).total);
}
BENCHMARK(BM_AllChipCounts)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_InboxFiltered(benchmark::State& state)
{
    Store& s = filled();
    ConversationFilter filter;
    filter.stage = QStringLiteral("Intéressé");
    filter.city = QStringLiteral("ville3");
    filter.unreadOnly = true;
    for (auto _ : state)
        benchmark::DoNotOptimize(firstOf(s.db->conversationDao().watchFiltered(300, "bench", filter)).size());
}
BENCHMARK(BM_InboxFiltered)->Unit(benchmark::kMillisecond);

void BM_FullTextSearch(benchmark::State& state)
{
    Store& s = filled();
    for (auto _ : state)
        benchmark::DoNotOptimize(QCoro::waitFor(s.db->conversationDao().searchFts("bench", "societe 4242", 30)).size());
}
BENCHMARK(BM_FullTextSearch)->Unit(benchmark::kMillisecond);

// A word in every conversation, then the first keystroke of one: the first
// page of hits, newest first.
void BM_FullTextSearchBroad(benchmark::State& state)
{
    Store& s = filled();
    for (auto _ : state)
        benchmark::DoNotOptimize(QCoro::waitFor(s.db->conversationDao().searchFts("bench", "client", 30)).size());
}
BENCHMARK(BM_FullTextSearchBroad)->Unit(benchmark::kMillisecond);

void BM_FullTextSearchFirstKeystroke(benchmark::State& state)
{
    Store& s = filled();
    for (auto _ : state)
        benchmark::DoNotOptimize(QCoro::waitFor(s.db->conversationDao().searchFts("bench", "c", 30)).size());
}
BENCHMARK(BM_FullTextSearchFirstKeystroke)->Unit(benchmark::kMillisecond);

void BM_MessageWindow(benchmark::State& state)
{
    Store& s = filled();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            firstOf(s.db->messageDao().watchForConversation("bench", s.bigConversation, 80)).size());
}
BENCHMARK(BM_MessageWindow)->Unit(benchmark::kMillisecond);

// The whole pass, and an inbox page asked while it runs.
void BM_Retention(benchmark::State& state)
{
    Store& s = filled();
    for (auto _ : state) {
        auto trim = s.db->messageDao().trimAll("bench");
        const auto asked = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(firstOf(s.db->conversationDao().watchList(300, "bench")).size());
        state.counters["liste_pendant_ms"] =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked).count();
        benchmark::DoNotOptimize(QCoro::waitFor(std::move(trim)));
    }
}
BENCHMARK(BM_Retention)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
