/*
 * Runs the server's deferred work on the store's worker thread, where one context object receives
 * both the timers and the turns of the background queue. Callers hand over jobs that are queued to
 * that object, and a job that throws is logged without stopping the others. Waits on outside
 * services run on detached threads and come back through a shared gate, which outlives the
 * environment. On a shared store, periodic jobs first check a lease kept as a document. stop()
 * closes the gate, then deletes the context on the worker, which drops the timers and turns still
 * pending.
 */
#include "server/server_environment.h"

#include "base/clock.h"
#include "base/log.h"
#include "base/errors.h"
#include "base/values.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/local/local_backend.h"
#include "server/identity/accounts.h"
#include "server/call_context.h"
#include "server/store.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace zerya::server {

// Held jointly by the environment, its detached threads and each AwayReturn, so a thread that ends
// late still finds valid memory. The mutex covers both env and running.
struct AwayGate {
    std::mutex mutex;
    std::condition_variable idle;
    ServerEnvironment* env = nullptr; // null once the server has stopped
    int running = 0;
};

// The background jobs, and whether a turn to run the next is posted.
struct IdleQueue {
    std::mutex mutex;
    std::deque<std::function<void(Store&)>> jobs;
    // Stays true while a turn waits or its job runs, so the queue never has two turns posted.
    bool turnPosted = false;
};

namespace {

// A turn of the background queue: posted below every other event, one at a
// time, so that what is posted meanwhile goes before the next job.
class IdleTurn final : public QEvent {
public:
    static QEvent::Type kind()
    {
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }
    IdleTurn() : QEvent(kind()) {}
};

// Lives on the worker and runs the background queue's turns.
class WorkerContext final : public QObject {
public:
    WorkerContext(Store* backend, std::shared_ptr<IdleQueue> idle)
        : m_backend(backend), m_idle(std::move(idle))
    {
    }

    // postEvent takes ownership of the event and accepts calls from another thread, as whenIdle()
    // needs.
    static void postTurn(QObject* context) { QCoreApplication::postEvent(context, new IdleTurn, Qt::LowEventPriority); }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != IdleTurn::kind())
            return QObject::event(e);
        std::function<void(Store&)> job;
        {
            const std::lock_guard lock(m_idle->mutex);
            if (m_idle->jobs.empty()) {
                m_idle->turnPosted = false;
                return true;
            }
            // Taken out under the lock but run outside it: a job may call whenIdle() itself, which
            // locks the same mutex.
            job = std::move(m_idle->jobs.front());
            m_idle->jobs.pop_front();
        }
        runJob(job);
        // A job added during the run found turnPosted true and posted nothing, so its turn must be
        // posted here. If A queues B while running, B is seen now and gets the next turn.
        const std::lock_guard lock(m_idle->mutex);
        if (m_idle->jobs.empty())
            m_idle->turnPosted = false;
        else
            postTurn(this);
        return true;
    }

private:
    void runJob(const std::function<void(Store&)>& job);

    Store* m_backend;
    std::shared_ptr<IdleQueue> m_idle;
};

// Long enough for a provider that is answering; a stuck one does not hold the program's exit.
constexpr auto kAwayGrace = std::chrono::seconds(3);

// Shared by timers and background turns, since an exception must not escape into Qt's event loop.
void runGuarded(Store& backend, const std::function<void(Store&)>& job)
{
    try {
        job(backend);
    } catch (...) {
        zlog("[SERVEUR]", QStringLiteral("tâche différée en échec : %1").arg(errorText(std::current_exception())));
    }
}

void WorkerContext::runJob(const std::function<void(Store&)>& job)
{
    runGuarded(*m_backend, job);
}

} // namespace

ServerEnvironment::ServerEnvironment(std::shared_ptr<Store> store, ServerOptions options,
                                     std::shared_ptr<Accounts> accounts)
    : m_store(std::move(store)), m_options(std::move(options)), m_accounts(std::move(accounts))
{
    // Only the embedded backend can supply default accounts. The throw comes before the context
    // exists, so there is nothing to undo.
    if (!m_accounts) {
        std::shared_ptr<cloud::local::LocalBackend> backend = m_store->local();
        if (!backend)
            throw std::runtime_error("le serveur n'a pas de comptes pour ce magasin de documents");
        m_accounts = std::make_shared<LocalAccounts>(std::move(backend));
    }
    m_idle = std::make_shared<IdleQueue>();
    m_context = new WorkerContext(m_store.get(), m_idle);
    // From here on, events and timers of the context are handled on the worker, so it must also be
    // deleted there.
    m_context->moveToThread(m_store->workerThread());
    m_away = std::make_shared<AwayGate>();
    m_away->env = this;
    m_instance = cloud::generateId();
    m_readingHeld = m_options.holdFirstReading;
}

ServerEnvironment::~ServerEnvironment()
{
    stop();
}

void ServerEnvironment::stop()
{
    // A second call, such as the destructor's after an explicit stop(), finds null and returns.
    // schedule(), every() and whenIdle() drop their jobs from this point too.
    QObject* context = std::exchange(m_context, nullptr);
    if (!context)
        return;
    {
        std::unique_lock lock(m_away->mutex);
        // The wait releases the mutex, which lets ending jobs lower the count. With none running
        // it returns at once; after the grace period it goes on anyway, and env is cleared under
        // the same lock.
        m_away->idle.wait_for(lock, kAwayGrace, [this] { return m_away->running == 0; });
        m_away->env = nullptr;
    }
    // Timers belong to the worker: they are deleted there, between two jobs.
    m_store->runSync([this, context](Store&) {
        delete context;
        releaseLease();
    });
}

std::shared_ptr<cloud::local::LocalBackend> ServerEnvironment::localBackend() const
{
    return m_store->local();
}

void ServerEnvironment::onTimerThread(std::function<void(QObject* context, Store& backend)> arm)
{
    QPointer<QObject> context = m_context;
    if (!context)
        return;
    Store* backend = m_store.get();
    // Queued even when the caller is already on the worker, so arm runs from a later event and not
    // inside the call.
    QMetaObject::invokeMethod(
        context,
        [context, backend, arm = std::move(arm)] {
            if (context)
                arm(context.data(), *backend);
        },
        Qt::QueuedConnection);
}

void AwayReturn::operator()(std::function<void(Store&)> job) const
{
    // Held through schedule(), so that stop() cannot clear env between the test and its use.
    const std::lock_guard lock(m_gate->mutex);
    if (m_gate->env)
        m_gate->env->schedule(0, std::move(job));
}

void ServerEnvironment::away(std::function<void(AwayReturn back)> job)
{
    std::shared_ptr<AwayGate> gate = m_away;
    {
        const std::lock_guard lock(gate->mutex);
        if (!gate->env)
            return;
        // Counted before the thread starts and under the lock that tested env; otherwise stop()
        // could see zero while a job was about to begin.
        ++gate->running;
    }
    // The thread captures the gate, not the environment, which may be gone before it ends.
    std::thread([gate, job = std::move(job)] {
        try {
            job(AwayReturn(gate));
        } catch (...) {
            zlog("[SERVEUR]", QStringLiteral("tâche extérieure en échec : %1").arg(errorText(std::current_exception())));
        }
        const std::lock_guard lock(gate->mutex);
        --gate->running;
        gate->idle.notify_all();
    }).detach();
}

void ServerEnvironment::schedule(int delayMs, std::function<void(Store&)> job)
{
    onTimerThread([delayMs, job = std::move(job)](QObject* context, Store& backend) {
        // The delay starts when the worker arms the timer: 400 ms asked while it is busy for 200
        // ms fires after about 600. Negative delays count as 0.
        QTimer::singleShot(std::max(0, delayMs), context, [&backend, job] { runGuarded(backend, job); });
    });
}

void ServerEnvironment::whenReading(std::function<void(Store&)> job)
{
    {
        // Test and insertion share one lock, so a job is either in the list startReading() takes
        // or sees the hold lifted.
        const std::lock_guard lock(m_readingMutex);
        if (m_readingHeld) {
            m_heldReadings.push_back(std::move(job));
            return;
        }
    }
    schedule(0, std::move(job));
}

void ServerEnvironment::startReading()
{
    std::vector<std::function<void(Store&)>> held;
    {
        const std::lock_guard lock(m_readingMutex);
        m_readingHeld = false;
        // Emptying the list makes a second call harmless, and the jobs are then scheduled without
        // the lock.
        held.swap(m_heldReadings);
    }
    for (std::function<void(Store&)>& job : held)
        schedule(0, std::move(job));
}

void ServerEnvironment::whenIdle(std::function<void(Store&)> job)
{
    QPointer<QObject> context = m_context;
    if (!context)
        return;
    const std::lock_guard lock(m_idle->mutex);
    m_idle->jobs.push_back(std::move(job));
    // Only the job that finds no turn posted posts one; later jobs join the queue behind it.
    if (!std::exchange(m_idle->turnPosted, true))
        WorkerContext::postTurn(context);
}

namespace {

const QString kLeasePath = QStringLiteral("serverLeases/periodic");

} // namespace

bool ServerEnvironment::holdsLease(Store& store)
{
    const qint64 now = zerya::now().toMSecsSinceEpoch();
    if (now < m_leaseRenewAt)
        return true;
    // Cleared before asking, so that a refusal or failure leaves this server without the lease
    // until a later turn obtains it.
    m_leaseRenewAt = 0;
    try {
        ServerTransaction tx(store);
        const std::optional<QVariantMap> lease = tx.get(kLeasePath);
        // Only another holder's unexpired lease refuses; this server's own, or a lapsed one, is
        // written over below.
        if (lease && values::text(*lease, QStringLiteral("holder")) != m_instance &&
            qint64(values::number(*lease, QStringLiteral("until"))) > now)
            return false;
        const QVariantMap mine{{QStringLiteral("holder"), m_instance}, {QStringLiteral("until"), now + m_options.leaseMs}};
        // Two servers taking a free lease at once: the second is refused.
        if (lease)
            tx.set(kLeasePath, mine);
        else
            tx.create(kLeasePath, mine);
        tx.commit();
    } catch (...) {
        return false; // taken meanwhile, or the store out of reach: the next turn asks again
    }
    // Until then the answer comes without reading the store. With 30000 ms, a lease taken at 0 is
    // renewed from 15000, leaving 15 seconds to retry before another server may take it.
    m_leaseRenewAt = now + m_options.leaseMs / 2;
    return true;
}

void ServerEnvironment::releaseLease()
{
    if (m_leaseRenewAt == 0)
        return;
    m_leaseRenewAt = 0;
    try {
        ServerTransaction tx(*m_store);
        const std::optional<QVariantMap> lease = tx.get(kLeasePath);
        // Read again because the lease may have lapsed and passed to another server, whose
        // document must stay. Removing our own spares the others the wait for its end.
        if (lease && values::text(*lease, QStringLiteral("holder")) == m_instance) {
            tx.remove(kLeasePath);
            tx.commit();
        }
    } catch (...) {
        // It lapses by itself.
    }
}

void ServerEnvironment::every(int intervalMs, std::function<void(Store&)> job)
{
    // The lease is checked at each tick, so the job moves between servers without rearming timers.
    if (m_options.sharedStore) {
        job = [this, job = std::move(job)](Store& store) {
            if (holdsLease(store))
                job(store);
        };
    }
    onTimerThread([intervalMs, job = std::move(job)](QObject* context, Store& backend) {
        // Owned by the context and deleted with it. The first run comes after a full interval, and
        // the minimum of 1 ms avoids a timer firing without pause.
        auto* timer = new QTimer(context);
        timer->setInterval(std::max(1, intervalMs));
        QObject::connect(timer, &QTimer::timeout, timer, [&backend, job] { runGuarded(backend, job); });
        timer->start();
    });
}

} // namespace zerya::server
