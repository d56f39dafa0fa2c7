// The inbox over 100 000 conversations in the local store: the first page,
// a filter change, a search keystroke, and the list model answering for
// 2 000 rows while scrolling. Goal: each step under 16 ms of UI-thread time
// (the database work runs on its own worker).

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
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

using namespace zerya;

namespace {

const QString kTenant = QStringLiteral("bench");
constexpr int kConversations = 100'000;

// A store of 100 000 conversations, made once for all benchmarks.
struct Store {
    QTemporaryDir dir;
    std::shared_ptr<db::AppDatabase> database;
    std::shared_ptr<data::DriraDudaRepository> repository;

    Store()
    {
        // The application's cloud connection, on an embedded backend of its own.
        settings::AppSettings settings;
        settings.dataFolder = dir.filePath(QStringLiteral("cloud"));
        cloud::installCloudApp(cloud::openCloud(settings), settings);
        database = db::AppDatabase::open(dir.filePath(QStringLiteral("zerya.sqlite")));
        QCoro::waitFor(database->ready());
        for (int start = 0; start < kConversations; start += 1000) {
            QList<db::ConversationsCompanion> batch;
            for (int i = start; i < start + 1000; ++i) {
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

    static Store& get()
    {
        static Store store;
        return store;
    }
};

// Runs the event loop until the condition holds; returns the UI thread's
// busy time in ms (the waits for the worker excluded).
double uiTimeUntil(const std::function<bool()>& done)
{
    double busyMs = 0;
    QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired()) {
        QElapsedTimer step;
        step.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        busyMs += double(step.nsecsElapsed()) / 1e6;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return busyMs;
}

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
    Store& store = Store::get();
    for (auto _ : state) {
        state::ChatController controller(store.repository, false, QStringLiteral("u1"));
        const double ms = uiTimeUntil([&] { return !controller.conversations().isEmpty(); });
        state.SetIterationTime(ms / 1000.0);
    }
}
BENCHMARK(BM_InboxFirstPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_InboxFilterChange(benchmark::State& state)
{
    Store& store = Store::get();
    state::ChatController controller(store.repository, false, QStringLiteral("u1"));
    uiTimeUntil([&] { return !controller.conversations().isEmpty(); });
    bool unread = false;
    for (auto _ : state) {
        unread = !unread;
        controller.setUnreadOnly(unread);
        const double ms = uiTimeUntil([&] {
            const auto& list = controller.conversations();
            return !list.isEmpty() && (!unread || list.first().unreadCount > 0);
        });
        state.SetIterationTime(ms / 1000.0);
    }
}
BENCHMARK(BM_InboxFilterChange)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

void BM_InboxSearchKeystroke(benchmark::State& state)
{
    ImmediateClock clock;
    ScopedClock scoped(clock);
    Store& store = Store::get();
    state::ChatController controller(store.repository, false, QStringLiteral("u1"));
    uiTimeUntil([&] { return !controller.conversations().isEmpty(); });
    int round = 0;
    for (auto _ : state) {
        const QString needle = QStringLiteral("Client 9%1").arg(++round);
        controller.setSearch(needle);
        bool started = false;
        const double ms = uiTimeUntil([&] {
            started = started || controller.searching();
            return started && !controller.searching();
        });
        state.SetIterationTime(ms / 1000.0);
        state.counters["résultats"] = double(controller.conversations().size());
    }
}
BENCHMARK(BM_InboxSearchKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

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
