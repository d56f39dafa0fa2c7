// The inbox over 10 000 and 100 000 conversations in the local store (the
// argument): the first page, a filter change, a search keystroke, typing a
// word every conversation holds, and the list model answering for
// 2 000 rows while scrolling. A step's time is its wall time, from the action
// to the list shown; its counter ui_cpu_ms is the UI thread's CPU time over
// the same span. Goal: ui_cpu_ms under 16 per step (the database work runs
// on its own worker, the UI thread sleeps while it waits).

#include "bench/thread_cpu.h"
#include "base/clock.h"
#include "common/models/conversation.h"
#include "inbox/state/chat_controller.h"
#include "inbox/ui/conversation_tile.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "store/app_database.h"
#include "store/daos/conversation_dao.h"
#include "store/drira_duda_repository.h"
#include "store/tables/conversations_table.h"
#include "sync/data/firestore_chat_repository.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <time.h>

using namespace zerya;

namespace {

const QString kTenant = QStringLiteral("bench");

// The application's cloud connection, on an embedded backend of its own,
// opened once for every store.
void installBenchCloud()
{
    static QTemporaryDir dir;
    static const bool installed = [] {
        settings::AppSettings settings;
        settings.dataFolder = dir.filePath(QStringLiteral("cloud"));
        cloud::installCloudApp(cloud::openCloud(settings), settings);
        return true;
    }();
    Q_UNUSED(installed);
}

// A store of the benchmark's number of conversations, made once per size
// for all benchmarks.
struct Store {
    QTemporaryDir dir;
    std::shared_ptr<db::AppDatabase> database;
    std::shared_ptr<data::DriraDudaRepository> repository;

    explicit Store(int conversations)
    {
        installBenchCloud();
        database = db::AppDatabase::open(dir.filePath(QStringLiteral("zerya.sqlite")));
        QCoro::waitFor(database->ready());
        for (int start = 0; start < conversations; start += 1000) {
            QList<db::ConversationsCompanion> batch;
            for (int i = start; i < std::min(start + 1000, conversations); ++i) {
                db::ConversationsCompanion c = db::ConversationsCompanion::insert(
                    QStringLiteral("2217%1").arg(i, 8, 10, QLatin1Char('0')), kTenant,
                    1'700'000'000'000 + qint64(i) * 1000);
                const QString name = QStringLiteral("Client %1 Garage").arg(i);
                c.set(db::conversations::contactName, name);
                c.set(db::conversations::contactNameLower, name.toLower());
                c.set(db::conversations::hasUnread, i % 7 == 0);
                c.set(db::conversations::unreadCount, qint64(i % 7 == 0 ? 1 : 0));
                batch << c;
            }
            QCoro::waitFor(database->conversationDao().upsertBatch(kTenant, batch));
        }
        auto cloud = std::make_shared<data::FirestoreChatRepository>(kTenant, QStringLiteral("Awa"));
        repository = std::make_shared<data::DriraDudaRepository>(kTenant, database, cloud, QStringLiteral("Awa"),
                                                                 data::ChatSyncHooks{});
    }

    static Store& get(benchmark::State& state)
    {
        static std::map<int, std::unique_ptr<Store>> stores;
        const int conversations = int(state.range(0));
        std::unique_ptr<Store>& store = stores[conversations];
        if (!store)
            store = std::make_unique<Store>(conversations);
        return *store;
    }
};

void storeSizes(benchmark::internal::Benchmark* b)
{
    b->ArgName("conversations")->Arg(10'000)->Arg(100'000);
}

// Runs the event loop until the condition holds, sleeping while no event is
// pending; false when it still does not hold after 10 s.
bool runUntil(const std::function<bool()>& done)
{
    QTimer guard; // its expiry wakes the loop
    guard.setSingleShot(true);
    guard.start(10000);
    QEventLoop loop;
    while (!done() && guard.isActive())
        loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return done();
}

// Steps of a benchmark: each one's wall time is the iteration's time, and
// ui_cpu_ms the UI thread's CPU time per step, action and waits included.
class Steps {
public:
    explicit Steps(benchmark::State& state)
        : m_state(state)
    {
    }
    ~Steps()
    {
        m_state.counters["ui_cpu_ms"] = benchmark::Counter(m_cpuMs, benchmark::Counter::kAvgIterations);
    }

    void measure(const std::function<void()>& action, const std::function<bool()>& done)
    {
        QElapsedTimer wall;
        wall.start();
        const double cpuStart = bench::threadCpuMs();
        action();
        const bool finished = runUntil(done);
        m_cpuMs += bench::threadCpuMs() - cpuStart;
        m_state.SetIterationTime(double(wall.nsecsElapsed()) / 1e9);
        if (!finished)
            m_state.SkipWithError("délai dépassé");
    }

private:
    benchmark::State& m_state;
    double m_cpuMs = 0;
};

// Timers fire at the next turn of the loop: the search debounce is not measured.
class ImmediateClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    Subscription singleShot(qint64, std::function<void()> callback) override
    {
        return m_system.singleShot(0, std::move(callback));
    }
    Subscription periodic(qint64 ms, std::function<void()> callback) override
    {
        return m_system.periodic(ms, std::move(callback));
    }

private:
    SystemClock m_system;
};

void BM_InboxFirstPage(benchmark::State& state)
{
    Store& store = Store::get(state);
    Steps steps(state);
    for (auto _ : state) {
        std::optional<state::ChatController> controller;
        steps.measure([&] { controller.emplace(store.repository, false, QStringLiteral("u1")); },
                      [&] { return !controller->conversations().isEmpty(); });
    }
}
BENCHMARK(BM_InboxFirstPage)->Apply(storeSizes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_InboxFilterChange(benchmark::State& state)
{
    Store& store = Store::get(state);
    state::ChatController controller(store.repository, false, QStringLiteral("u1"));
    runUntil([&] { return !controller.conversations().isEmpty(); });
    Steps steps(state);
    bool unread = false;
    for (auto _ : state) {
        unread = !unread;
        steps.measure([&] { controller.setUnreadOnly(unread); },
                      [&] {
                          const auto& list = controller.conversations();
                          // The newest conversation is read: the list has turned once its
                          // first row matches the filter.
                          return !list.isEmpty() && (list.first().unreadCount > 0) == unread;
                      });
    }
}
BENCHMARK(BM_InboxFilterChange)->Apply(storeSizes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

// Whether a search asked of the controller has run and ended; one that
// starts and ends within one turn of the loop is still seen.
class SearchWatch {
public:
    explicit SearchWatch(state::ChatController& controller)
        : m_controller(controller)
        , m_connection(QObject::connect(&controller, &state::ChatController::changed, [this] { note(); }))
    {
    }
    ~SearchWatch() { QObject::disconnect(m_connection); }
    SearchWatch(const SearchWatch&) = delete;
    SearchWatch& operator=(const SearchWatch&) = delete;

    void reset() { m_started = false; }
    bool done()
    {
        note();
        return m_started && !m_controller.searching();
    }

private:
    void note() { m_started = m_started || m_controller.searching(); }

    state::ChatController& m_controller;
    QMetaObject::Connection m_connection;
    bool m_started = false;
};

void BM_InboxSearchKeystroke(benchmark::State& state)
{
    ImmediateClock clock;
    ScopedClock scoped(clock);
    Store& store = Store::get(state);
    state::ChatController controller(store.repository, false, QStringLiteral("u1"));
    runUntil([&] { return !controller.conversations().isEmpty(); });
    SearchWatch search(controller);
    Steps steps(state);
    int round = 0;
    for (auto _ : state) {
        const QString needle = QStringLiteral("Client 9%1").arg(++round);
        search.reset();
        steps.measure([&] { controller.setSearch(needle); }, [&] { return search.done(); });
        state.counters["résultats"] = double(controller.conversations().size());
    }
}
BENCHMARK(BM_InboxSearchKeystroke)->Apply(storeSizes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Typing "client", a word in every conversation: the second argument is the
// keystroke measured ("c" is 1), the text before it already searched.
void BM_InboxSearchTyping(benchmark::State& state)
{
    ImmediateClock clock;
    ScopedClock scoped(clock);
    Store& store = Store::get(state);
    state::ChatController controller(store.repository, false, QStringLiteral("u1"));
    runUntil([&] { return !controller.conversations().isEmpty(); });
    SearchWatch search(controller);
    const auto searched = [&] { return search.done(); };
    const QString word = QStringLiteral("client");
    const int typed = int(state.range(1));
    Steps steps(state);
    for (auto _ : state) {
        search.reset();
        controller.setSearch(word.left(typed - 1));
        if (typed > 1)
            runUntil(searched);
        search.reset();
        steps.measure([&] { controller.setSearch(word.left(typed)); }, searched);
        state.counters["résultats"] = double(controller.conversations().size());
    }
}
BENCHMARK(BM_InboxSearchTyping)
    ->ArgsProduct({{10'000, 100'000}, benchmark::CreateDenseRange(1, 6, 1)})
    ->ArgNames({"conversations", "typed"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_InboxListModelScroll2000Rows(benchmark::State& state)
{
    QList<models::Conversation> rows;
    for (int i = 0; i < 2000; ++i) {
        models::Conversation c;
        c.conversationId = QString::number(221770000000LL + i);
        c.contactName = QStringLiteral("Client %1").arg(i);
        c.lastMessagePreview = QStringLiteral("Bonjour, je voudrais un devis");
        c.lastMessageTime = QDateTime::currentDateTimeUtc().addSecs(-i * 60);
        rows << c;
    }
    ui::ConversationListModel model;
    model.setConversations(rows);
    for (auto _ : state) {
        for (int r = 0; r < model.rowCount(); ++r) {
            const QModelIndex index = model.index(r);
            benchmark::DoNotOptimize(model.data(index, Qt::DisplayRole));
            benchmark::DoNotOptimize(model.data(index, Qt::UserRole));
        }
    }
}
BENCHMARK(BM_InboxListModelScroll2000Rows)->Unit(benchmark::kMillisecond);

} // namespace
