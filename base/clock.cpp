/*
 * Supplies the time and timers to the program, from the system or from a virtual clock that moves
 * only when told to. Callers go through Clock::current(), so an override redirects later calls,
 * while timers already started stay with their clock. The virtual clock keeps its timers in a map
 * sorted by due time and runs the due callbacks inside advance(), on the caller's thread.
 */
#include "base/clock.h"

#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>

namespace zerya {

namespace {

// Not owned: the clock set here must live until another one, or null for the system clock,
// replaces it.
std::atomic<Clock*> g_override{nullptr};

class QtTimerHandle final : public Cancelable {
public:
    QtTimerHandle(qint64 ms, bool repeat, std::function<void()> callback) : m_timer(new QTimer)
    {
        m_timer->setSingleShot(!repeat);
        m_timer->setInterval(std::chrono::milliseconds(std::max<qint64>(0, ms)));
        QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), [this, repeat, cb = std::move(callback)] {
            // Set before the callback, which may drop this handle; no member can be touched after
            // that.
            if (!repeat)
                m_fired = true;
            cb();
        });
        m_timer->start();
    }
    ~QtTimerHandle() override { cancel(); }
    void cancel() override
    {
        // deleteLater: the handle may be dropped from inside its own timeout.
        if (QTimer* t = m_timer.release()) {
            t->stop();
            QObject::disconnect(t, nullptr, nullptr, nullptr);
            t->deleteLater();
        }
    }
    bool isActive() const override { return m_timer && !m_fired; }

private:
    std::unique_ptr<QTimer> m_timer;
    bool m_fired = false;
};

} // namespace

Clock& Clock::current()
{
    static SystemClock system;
    Clock* c = g_override.load();
    return c ? *c : system;
}

void Clock::setCurrent(Clock* clock)
{
    g_override.store(clock);
}

void pinLocalTimeZone()
{
#ifdef Q_OS_LINUX
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
#endif
}

QDateTime now()
{
    return Clock::current().now();
}

qint64 Clock::monotonicMs() const
{
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTimeUtc();
}

Subscription SystemClock::singleShot(qint64 delayMs, std::function<void()> callback)
{
    return Subscription(std::make_shared<QtTimerHandle>(delayMs, false, std::move(callback)));
}

Subscription SystemClock::periodic(qint64 intervalMs, std::function<void()> callback)
{
    return Subscription(std::make_shared<QtTimerHandle>(intervalMs, true, std::move(callback)));
}

struct VirtualClock::Entry final : Cancelable {
    VirtualClock* owner = nullptr;
    // Due time in milliseconds, then a running number, so timers due together fire in the order
    // they were queued. It must match the key in the map, as cancel() erases by it.
    std::pair<qint64, quint64> key;
    qint64 interval = 0; // 0: single shot
    std::function<void()> callback;
    bool active = true;

    void cancel() override
    {
        if (!active)
            return;
        active = false;
        if (owner)
            owner->m_queue.erase(key);
    }
    bool isActive() const override { return active; }
};

VirtualClock::VirtualClock(QDateTime start) : m_now(start.toUTC()) {}

VirtualClock::~VirtualClock()
{
    // Handles can outlive the clock; without an owner their cancel() no longer reaches for the
    // queue.
    for (auto& [key, entry] : m_queue)
        entry->owner = nullptr;
}

Subscription VirtualClock::schedule(qint64 delayMs, qint64 intervalMs, std::function<void()> callback)
{
    auto entry = std::make_shared<Entry>();
    entry->owner = this;
    entry->key = {m_now.toMSecsSinceEpoch() + std::max<qint64>(0, delayMs), m_sequence++};
    entry->interval = intervalMs;
    entry->callback = std::move(callback);
    m_queue.emplace(entry->key, entry);
    return Subscription(entry);
}

Subscription VirtualClock::singleShot(qint64 delayMs, std::function<void()> callback)
{
    return schedule(delayMs, 0, std::move(callback));
}

Subscription VirtualClock::periodic(qint64 intervalMs, std::function<void()> callback)
{
    // A zero interval would fire forever inside one advance().
    return schedule(intervalMs, std::max<qint64>(1, intervalMs), std::move(callback));
}

void VirtualClock::advance(qint64 ms)
{
    const qint64 target = m_now.toMSecsSinceEpoch() + std::max<qint64>(0, ms);
    // Time steps to each due moment, so a callback sees its own due time in now(), and a timer it
    // adds can still fire in this call. A periodic timer is queued again before its callback,
    // which lets the callback cancel it. With an interval of 10, advance(25) fires at 10 and 20,
    // stops at 25 and leaves 30 queued.
    while (!m_queue.empty() && m_queue.begin()->first.first <= target) {
        auto node = m_queue.extract(m_queue.begin());
        std::shared_ptr<Entry> entry = std::move(node.mapped());
        m_monotonicMs += std::max<qint64>(0, entry->key.first - m_now.toMSecsSinceEpoch());
        m_now = QDateTime::fromMSecsSinceEpoch(entry->key.first, Qt::UTC);
        if (entry->interval > 0) {
            entry->key = {entry->key.first + entry->interval, m_sequence++};
            m_queue.emplace(entry->key, entry);
        } else {
            entry->active = false;
        }
        auto callback = entry->callback; // the callback may cancel its own timer
        callback();
    }
    m_monotonicMs += std::max<qint64>(0, target - m_now.toMSecsSinceEpoch());
    m_now = QDateTime::fromMSecsSinceEpoch(target, Qt::UTC);
}

void VirtualClock::setNow(const QDateTime& at)
{
    // Due times stay as they are, so a timer the jump has passed fires on the next advance(), even
    // advance(0).
    m_now = at.toUTC();
}

void VirtualClock::setWallClock(const QDateTime& at)
{
    // All due times shift along with the clock: a timer 300 ms away is still 300 ms away after a
    // jump of an hour. The numbers in the keys are kept, and with them the order.
    const qint64 shift = at.toUTC().toMSecsSinceEpoch() - m_now.toMSecsSinceEpoch();
    std::map<std::pair<qint64, quint64>, std::shared_ptr<Entry>> moved;
    for (auto& [key, entry] : m_queue) {
        entry->key = {key.first + shift, key.second};
        moved.emplace(entry->key, entry);
    }
    m_queue = std::move(moved);
    m_now = at.toUTC();
}

int VirtualClock::pendingTimers() const
{
    return static_cast<int>(m_queue.size());
}

} // namespace zerya
