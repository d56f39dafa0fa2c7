// The local store at scale: 100 000 conversations and 1 000 000 messages.
// Ingest rate, the inbox lists, a full-text search, a window of 80 messages
// in a conversation holding 100 000, and retention over the whole table.

#include "base/stream.h"
#include "store/app_database.h"
#include "store/daos/conversation_dao.h"
#include "store/daos/message_dao.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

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
BENCHMARK(BM_IngestMessages)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_InboxList(benchmark::State& state)
{
    Store& s = filled();
    for (auto _ : state)
        benchmark::DoNotOptimize(firstOf(s.db->conversationDao().watchList(300, "bench")).size());
}
BENCHMARK(BM_InboxList)->Unit(benchmark::kMillisecond);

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

void BM_MessageWindow(benchmark::State& state)
{
    Store& s = filled();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            firstOf(s.db->messageDao().watchForConversation("bench", s.bigConversation, 80)).size());
}
BENCHMARK(BM_MessageWindow)->Unit(benchmark::kMillisecond);

void BM_Retention(benchmark::State& state)
{
    Store& s = filled();
    for (auto _ : state)
        benchmark::DoNotOptimize(QCoro::waitFor(s.db->messageDao().trimAll("bench")));
}
BENCHMARK(BM_Retention)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
