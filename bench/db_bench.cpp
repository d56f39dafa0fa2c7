// The local store at scale: 10 000 and 100 000 conversations (the argument),
// 10 messages each, and one conversation of 100 000 messages more.
// Ingest rate (against the same rows written straight through SQLite), the
// inbox lists (one read while a sync batch or 5 000 messages are written),
// every chip counter at once (and at a million conversations), full-text searches (two words, a word in every
// row, more hits than the page, a first keystroke), a window of 80 messages
// in the conversation holding 100 000, and retention over the whole table.
// A read asked from the UI thread gives its wall time (Time, median_ms,
// p99_ms) and that thread's CPU time beside it (ui_cpu_ms).

#include "bench/thread_cpu.h"
#include "base/stream.h"
#include "common/db/connection.h"
#include "platform/sqlite/sqlite.h"
#include "store/app_database.h"
#include "store/daos/conversation_dao.h"
#include "store/daos/message_dao.h"
#include "store/schema.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

using namespace zerya;
using namespace zerya::db;

namespace {

constexpr int kMessagesPerConversation = 10;
constexpr int kBigConversationMessages = 100'000;
constexpr int kIngestMessages = 100'000;
constexpr int kMessageBatch = 5000;
constexpr int kIngestConversations = 20'000;
constexpr int kConversationBatch = 1000;

template<class T>
T firstOf(Stream<T> stream)
{
    // Sleeps until the delivery, as the app's event loop does: polling with
    // a time-out would spin and take the reader's CPU.
    std::optional<T> value;
    std::exception_ptr failure;
    QEventLoop loop;
    Subscription sub = stream.listen(
        [&](const T& v) {
            value = v;
            loop.quit();
        },
        [&](std::exception_ptr e) {
            failure = std::move(e);
            loop.quit();
        });
    while (!value && !failure)
        loop.exec();
    if (failure)
        std::rethrow_exception(failure);
    return *value;
}

QString conversationId(int i)
{
    return QStringLiteral("2438%1").arg(i, 8, 10, QLatin1Char('0'));
}

ConversationsCompanion conversation(int i)
{
    ConversationsCompanion c =
        ConversationsCompanion::insert(conversationId(i), "bench", 1'700'000'000'000 + qint64(i) * 1000);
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
    QString bigConversation = conversationId(0);
    int conversations = 0;
    int messages = 0; // message i is "m<i>"

    // The big conversation's messages first (the oldest), then 10 for each
    // conversation in turn.
    void fill(int count)
    {
        conversations = count;
        messages = kBigConversationMessages + count * kMessagesPerConversation;
        QCoro::waitFor(db->ready());
        for (int start = 0; start < conversations; start += 1000) {
            QList<ConversationsCompanion> batch;
            for (int i = start; i < std::min(start + 1000, conversations); ++i)
                batch << conversation(i);
            QCoro::waitFor(db->conversationDao().upsertBatch("bench", batch));
        }
        for (int start = 0; start < messages; start += 5000) {
            QList<MessagesCompanion> batch;
            for (int i = start; i < std::min(start + 5000, messages); ++i) {
                const QString conv = i < kBigConversationMessages
                                         ? bigConversation
                                         : conversationId((i - kBigConversationMessages) % conversations);
                batch << message(conv, i);
            }
            QCoro::waitFor(db->messageDao().upsertBatch(batch));
        }
    }
};

// One filled store per size, kept for the whole run.
Store& filled(benchmark::State& state)
{
    static std::map<int, std::unique_ptr<Store>> stores;
    const int count = int(state.range(0));
    std::unique_ptr<Store>& store = stores[count];
    if (!store) {
        store = std::make_unique<Store>();
        store->fill(count);
    }
    return *store;
}

// The sizes of the filled store.
void storeSizes(benchmark::internal::Benchmark* b)
{
    b->ArgName("conversations")->Arg(10'000)->Arg(100'000);
}

// One read per iteration, asked from this thread (the UI thread's place) and
// waited for asleep: its wall time, the median and p99 of those, and this
// thread's CPU time per read.
template<class Read>
void timeReads(benchmark::State& state, Read read)
{
    std::vector<double> wallMs;
    double cpuMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = bench::threadCpuMs();
        read();
        cpuMs += bench::threadCpuMs() - cpuStart;
        wallMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    if (wallMs.empty())
        return;
    std::sort(wallMs.begin(), wallMs.end());
    state.counters["median_ms"] = wallMs[wallMs.size() / 2];
    state.counters["p99_ms"] = wallMs[wallMs.size() * 99 / 100];
    state.counters["ui_cpu_ms"] = cpuMs / double(wallMs.size());
}

template<class F>
double seconds(F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The raw baselines: the same rows written straight through the sqlite3 C
// API, one prepared statement, one transaction per batch, into a fresh file
// that AppDatabase made (same schema, indexes and journal), with the
// connection's settings. Rows per second.
class RawStore {
public:
    RawStore()
    {
        {
            auto db = AppDatabase::open(m_dir.filePath("brut.sqlite"));
            QCoro::waitFor(db->ready());
        }
        // Its statistics pass holds the connection a little longer; the
        // journal goes once it is closed.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (QFile::exists(m_dir.filePath("brut.sqlite-wal")) && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        sqlite3_open_v2(m_dir.filePath("brut.sqlite").toUtf8().constData(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite3_busy_timeout(m_db, 5000);
        exec("PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON; PRAGMA cache_size = -32000; "
             "PRAGMA synchronous = FULL");
    }
    ~RawStore() { sqlite3_close_v2(m_db); }
    RawStore(const RawStore&) = delete;
    RawStore& operator=(const RawStore&) = delete;

    void exec(const char* sql) { check(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr)); }
    sqlite3_stmt* prepare(const char* sql)
    {
        sqlite3_stmt* st = nullptr;
        check(sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr));
        return st;
    }
    void run(sqlite3_stmt* st)
    {
        if (sqlite3_step(st) != SQLITE_DONE)
            check(SQLITE_ERROR);
        sqlite3_reset(st);
    }
    sqlite3* handle() const { return m_db; }

private:
    void check(int rc)
    {
        if (rc != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
    }

    QTemporaryDir m_dir;
    sqlite3* m_db = nullptr;
};

void bindText(sqlite3_stmt* st, int index, const QByteArray& utf8)
{
    sqlite3_bind_text(st, index, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
}

double rawMessageRate()
{
    RawStore raw;
    sqlite3_stmt* insert = raw.prepare("INSERT OR REPLACE INTO messages (id, tenant_id, conversation_id, direction, "
                                       "type, message_text, timestamp) VALUES (?, ?, ?, ?, ?, ?, ?)");
    const double elapsed = seconds([&] {
        for (int start = 0; start < kIngestMessages; start += kMessageBatch) {
            raw.exec("BEGIN IMMEDIATE");
            for (int i = start; i < start + kMessageBatch; ++i) {
                const QByteArray id = QStringLiteral("m%1").arg(i).toUtf8();
                const QByteArray conversation = QStringLiteral("c%1").arg(i % 1000).toUtf8();
                const QByteArray text = QStringLiteral("Bonjour, message numéro %1").arg(i).toUtf8();
                bindText(insert, 1, id);
                sqlite3_bind_text(insert, 2, "bench", -1, SQLITE_STATIC);
                bindText(insert, 3, conversation);
                sqlite3_bind_text(insert, 4, "incoming", -1, SQLITE_STATIC);
                sqlite3_bind_text(insert, 5, "text", -1, SQLITE_STATIC);
                bindText(insert, 6, text);
                sqlite3_bind_int64(insert, 7, 1'700'000'000'000 + qint64(i));
                raw.run(insert);
            }
            raw.exec("COMMIT");
        }
    });
    sqlite3_finalize(insert);
    return kIngestMessages / elapsed;
}

// Conversations with their full-text rows, through the statements
// upsertBatch runs: the stored row looked up first (a snapshot may replace
// it), then inserted or updated, and its full-text row written with the
// conversation's rowid. The ratio is then the DAO's own cost (its rows,
// their texts and the JSON it reads), not a cheaper or dearer SQL. The
// insert is OR FAIL as the DAO's: a plain INSERT (OR ABORT) makes SQLite
// journal every page its counting triggers touch, which halved this
// side's rate.
double rawConversationRate()
{
    RawStore raw;
    sqlite3_stmt* stored =
        raw.prepare("SELECT rowid, contact_name, phone, business_json FROM conversations WHERE tenant_id = ? AND id = ?");
    sqlite3_stmt* insert =
        raw.prepare("INSERT OR FAIL INTO conversations (id, tenant_id, contact_name, contact_name_lower, "
                    "last_message_time, has_unread, stage, city, business_json) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    sqlite3_stmt* fts = raw.prepare("INSERT OR REPLACE INTO conversations_fts (rowid, workspace, contact_name, "
                                    "business_entreprise, phone, phone_whatsapp, phone_appel, email, idm_client) "
                                    "VALUES (?, ?, ?, ?, '', '', '', '', '')");
    const QByteArray workspace = schema::ftsWorkspaceToken(QStringLiteral("bench")).toUtf8();
    const double elapsed = seconds([&] {
        for (int start = 0; start < kIngestConversations; start += kConversationBatch) {
            raw.exec("BEGIN IMMEDIATE");
            for (int i = start; i < start + kConversationBatch; ++i) {
                const QByteArray id = QStringLiteral("2438%1").arg(i, 8, 10, QLatin1Char('0')).toUtf8();
                const QString nameText = QStringLiteral("Client %1 Garage").arg(i);
                const QByteArray name = nameText.toUtf8();
                const QByteArray lower = nameText.toLower().toUtf8();
                const QByteArray city = QStringLiteral("ville%1").arg(i % 12).toUtf8();
                const QByteArray company = QStringLiteral("Société %1").arg(i).toUtf8();
                const QByteArray business = QStringLiteral("{\"entreprise\":\"Société %1\"}").arg(i).toUtf8();
                sqlite3_bind_text(stored, 1, "bench", -1, SQLITE_STATIC);
                bindText(stored, 2, id);
                const bool known = sqlite3_step(stored) == SQLITE_ROW; // a fresh file: never
                sqlite3_reset(stored);
                if (known)
                    throw std::runtime_error("conversation déjà présente");
                bindText(insert, 1, id);
                sqlite3_bind_text(insert, 2, "bench", -1, SQLITE_STATIC);
                bindText(insert, 3, name);
                bindText(insert, 4, lower);
                sqlite3_bind_int64(insert, 5, 1'700'000'000'000 + qint64(i) * 1000);
                sqlite3_bind_int(insert, 6, i % 7 == 0);
                sqlite3_bind_text(insert, 7, i % 5 ? "Nouveau" : "Intéressé", -1, SQLITE_STATIC);
                bindText(insert, 8, city);
                bindText(insert, 9, business);
                raw.run(insert);
                sqlite3_bind_int64(fts, 1, sqlite3_last_insert_rowid(raw.handle()));
                bindText(fts, 2, workspace);
                bindText(fts, 3, name);
                bindText(fts, 4, company);
                raw.run(fts);
            }
            raw.exec("COMMIT");
        }
    });
    sqlite3_finalize(stored);
    sqlite3_finalize(insert);
    sqlite3_finalize(fts);
    return kIngestConversations / elapsed;
}

// ratio_brut: the DAO's rate over the raw baseline's, run just before.
// Each round writes the raw baseline, then the same rows through the DAO;
// the best round of each side gives the ratio, so that a slow disk moment
// on one side alone does not make it.
template<class RawRate, class Ingest>
void ingestAgainstRaw(benchmark::State& state, int rows, RawRate rawRate, Ingest ingest)
{
    double bestRaw = 0;
    double bestDao = 0;
    for (auto _ : state) {
        bestRaw = std::max(bestRaw, rawRate());
        Store s;
        QCoro::waitFor(s.db->ready());
        // The raw side starts on a settled file: this one too, once the
        // statistics pass queued behind the opening has run.
        QCoro::waitFor(s.db->connection().run([](sqlite::Database&) {}));
        const double elapsed = seconds([&] { ingest(s); });
        state.SetIterationTime(elapsed);
        bestDao = std::max(bestDao, rows / elapsed);
    }
    state.SetItemsProcessed(state.iterations() * rows);
    state.counters["brut_par_s"] = bestRaw;
    state.counters["dao_par_s"] = bestDao;
    state.counters["ratio_brut"] = bestDao / bestRaw;
}

void BM_IngestMessages(benchmark::State& state)
{
    ingestAgainstRaw(state, kIngestMessages, rawMessageRate, [](Store& s) {
        for (int start = 0; start < kIngestMessages; start += kMessageBatch) {
            QList<MessagesCompanion> batch;
            for (int i = start; i < start + kMessageBatch; ++i)
                batch << message(QStringLiteral("c%1").arg(i % 1000), i);
            QCoro::waitFor(s.db->messageDao().upsertBatch(batch));
        }
    });
}
// The writes run on the database's worker: the times are wall times.
BENCHMARK(BM_IngestMessages)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// Conversations with their full-text rows on both sides.
void BM_IngestConversations(benchmark::State& state)
{
    ingestAgainstRaw(state, kIngestConversations, rawConversationRate, [](Store& s) {
        for (int start = 0; start < kIngestConversations; start += kConversationBatch) {
            QList<ConversationsCompanion> batch;
            for (int i = start; i < start + kConversationBatch; ++i)
                batch << conversation(i);
            QCoro::waitFor(s.db->conversationDao().upsertBatch("bench", batch));
        }
    });
}
BENCHMARK(BM_IngestConversations)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

void BM_InboxList(benchmark::State& state)
{
    Store& s = filled(state);
    timeReads(state, [&] {
        benchmark::DoNotOptimize(firstOf(s.db->conversationDao().watchList(300, "bench")).size());
    });
}
BENCHMARK(BM_InboxList)->Apply(storeSizes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The wall time and UI thread's CPU of the first inbox page read while a
// write runs, the write itself started, awaited and released outside the
// timing (its rows are freed with it).
template<class Write>
void listDuringWrite(benchmark::State& state, Store& s, Write startWrite)
{
    double cpuMs = 0;
    int round = 0;
    std::optional<decltype(startWrite(0))> write;
    for (auto _ : state) {
        state.PauseTiming();
        write.emplace(startWrite(round++));
        state.ResumeTiming();

        const double cpuStart = bench::threadCpuMs();
        benchmark::DoNotOptimize(firstOf(s.db->conversationDao().watchList(300, "bench")).size());
        cpuMs += bench::threadCpuMs() - cpuStart;

        state.PauseTiming();
        QCoro::waitFor(std::move(*write));
        write.reset();
        state.ResumeTiming();
    }
    state.counters["ui_cpu_ms"] = cpuMs / double(state.iterations());
}

// The first inbox page read while a sync batch of 1 000 conversations is
// being written: the read's wait behind the write is what is measured.
void BM_InboxListDuringSyncBatch(benchmark::State& state)
{
    Store& s = filled(state);
    listDuringWrite(state, s, [&](int round) {
        QList<ConversationsCompanion> batch;
        const int first = (round % (s.conversations / 1000)) * 1000;
        for (int i = first; i < first + 1000; ++i)
            batch << conversation(i);
        return s.db->conversationDao().upsertBatch("bench", batch);
    });
}
BENCHMARK(BM_InboxListDuringSyncBatch)
    ->Apply(storeSizes)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->UseRealTime();

// The same while a batch of 5 000 new messages is being written.
void BM_InboxListDuringMessageBatch(benchmark::State& state)
{
    Store& s = filled(state);
    listDuringWrite(state, s, [&](int) {
        QList<MessagesCompanion> batch;
        const int first = s.messages;
        s.messages += 5000;
        for (int i = first; i < s.messages; ++i)
            batch << message(conversationId(i % s.conversations), i);
        return s.db->messageDao().upsertBatch(batch);
    });
}
BENCHMARK(BM_InboxListDuringMessageBatch)
    ->Apply(storeSizes)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->UseRealTime();

// Every chip counter of the inbox at once, as the list's header asks them:
// all, unread, mine, pending, resolved, each stage, and each branch with its
// unread (5 + 2 stages + 2 × 12 branches here), in one read.
void BM_AllChipCounts(benchmark::State& state)
{
    Store& s = filled(state);
    timeReads(state, [&] {
        benchmark::DoNotOptimize(QCoro::waitFor(s.db->conversationDao().countOpen("bench", "u1")).total);
    });
}
BENCHMARK(BM_AllChipCounts)->Apply(storeSizes)->Unit(benchmark::kMillisecond)->UseRealTime();

// A million conversations, written in one statement (no full-text rows,
// which no count reads): 12 branches, 5 stages, 20 assignees, 3 statuses.
std::shared_ptr<AppDatabase> millionStore()
{
    static QTemporaryDir dir;
    static std::shared_ptr<AppDatabase> db = [] {
        auto made = AppDatabase::open(dir.filePath("million.sqlite"));
        QCoro::waitFor(made->ready());
        QCoro::waitFor(made->connection().execute(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999999) "
            "INSERT INTO conversations (id, tenant_id, last_message_time, stage, city, assigned_to, status, "
            "has_unread, blocked) SELECT 'c' || i, 'bench', 1700000000000 + i * 1000, 'etape' || (i % 5), "
            "'ville' || (i % 12), 'u' || (i % 20), CASE i % 3 WHEN 0 THEN 'open' WHEN 1 THEN 'pending' "
            "ELSE 'resolved' END, i % 7 = 0, i % 50 = 0 FROM n")));
        return made;
    }();
    return db;
}

// Every chip count at a million conversations: as kept by the store (0),
// and counted from the rows (1), as they were before.
void BM_AllChipCountsMillion(benchmark::State& state)
{
    auto db = millionStore();
    const bool fromRows = state.range(0) == 1;
    for (auto _ : state) {
        auto counts = fromRows ? db->conversationDao().countOpenFromRows("bench", "u1")
                               : db->conversationDao().countOpen("bench", "u1");
        benchmark::DoNotOptimize(QCoro::waitFor(std::move(counts)).total);
    }
}
BENCHMARK(BM_AllChipCountsMillion)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_InboxFiltered(benchmark::State& state)
{
    Store& s = filled(state);
    ConversationFilter filter;
    filter.stage = QStringLiteral("Intéressé");
    filter.city = QStringLiteral("ville3");
    filter.unreadOnly = true;
    timeReads(state, [&] {
        benchmark::DoNotOptimize(firstOf(s.db->conversationDao().watchFiltered(300, "bench", filter)).size());
    });
}
BENCHMARK(BM_InboxFiltered)->Apply(storeSizes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first page of 30 hits of a search, newest first.
void searchReads(benchmark::State& state, const std::function<QString(int)>& needle)
{
    Store& s = filled(state);
    int round = 0;
    timeReads(state, [&] {
        const QString text = needle(round++);
        benchmark::DoNotOptimize(QCoro::waitFor(s.db->conversationDao().searchFts("bench", text, 30)).size());
    });
}

void BM_FullTextSearch(benchmark::State& state)
{
    searchReads(state, [](int) { return QStringLiteral("societe 4242"); });
}
BENCHMARK(BM_FullTextSearch)->Apply(storeSizes)->Unit(benchmark::kMillisecond)->UseRealTime();

// A word in every conversation, then the first keystroke of one.
void BM_FullTextSearchBroad(benchmark::State& state)
{
    searchReads(state, [](int) { return QStringLiteral("client"); });
}
BENCHMARK(BM_FullTextSearchBroad)->Apply(storeSizes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The keystroke's slow path: "client 9N" matches more rows (about 1 100 of
// 100 000, 110 of 10 000) than the page of 30 asked for.
void BM_FullTextSearchManyHits(benchmark::State& state)
{
    searchReads(state, [](int round) { return QStringLiteral("Client 9%1").arg(round % 9 + 1); });
}
BENCHMARK(BM_FullTextSearchManyHits)->Apply(storeSizes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FullTextSearchFirstKeystroke(benchmark::State& state)
{
    searchReads(state, [](int) { return QStringLiteral("c"); });
}
BENCHMARK(BM_FullTextSearchFirstKeystroke)->Apply(storeSizes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The newest 80 of the big conversation's 100 000 messages, whatever the
// store's size.
void BM_MessageWindow(benchmark::State& state)
{
    Store& s = filled(state);
    timeReads(state, [&] {
        benchmark::DoNotOptimize(
            firstOf(s.db->messageDao().watchForConversation("bench", s.bigConversation, 80)).size());
    });
}
BENCHMARK(BM_MessageWindow)->Apply(storeSizes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole pass, and an inbox page asked while it runs.
void BM_Retention(benchmark::State& state)
{
    Store& s = filled(state);
    for (auto _ : state) {
        auto trim = s.db->messageDao().trimAll("bench");
        const auto asked = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(firstOf(s.db->conversationDao().watchList(300, "bench")).size());
        state.counters["liste_pendant_ms"] =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked).count();
        benchmark::DoNotOptimize(QCoro::waitFor(std::move(trim)));
    }
}
BENCHMARK(BM_Retention)->Apply(storeSizes)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
