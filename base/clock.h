#pragma once

// Time and timers behind one seam. Code reads the time with zerya::now() and
// schedules with Clock::current(); tests install a VirtualClock and move time
// forward with advance() instead of sleeping.

#include "base/subscription.h"

#include <QDateTime>
#include <functional>
#include <map>
#include <memory>

namespace zerya {

class Clock {
public:
    virtual ~Clock() = default;

    virtual QDateTime now() const = 0; // UTC
    qint64 nowMs() const { return now().toMSecsSinceEpoch(); }
    // Milliseconds from an arbitrary origin that only moves forward, whatever
    // is done to the wall clock: for waits that must not follow it back.
    virtual qint64 monotonicMs() const;

    // The callback runs on the calling thread's event loop (real clock) or
    // inside advance() (virtual clock). Dropping the handle cancels the timer.
    [[nodiscard]] virtual Subscription singleShot(qint64 delayMs, std::function<void()> callback) = 0;
    [[nodiscard]] virtual Subscription periodic(qint64 intervalMs, std::function<void()> callback) = 0;

    static Clock& current();
    // Installs a clock for the whole process (null: back to the system clock).
    static void setCurrent(Clock* clock);
};

QDateTime now();

// Names the system's time zone file in TZ when TZ is unset. Without it the C
// library reads /etc/localtime again at every local-time conversion, and the
// cash book converts thousands of times at each live value. Call once at
// start, before other threads run.
void pinLocalTimeZone();

class SystemClock final : public Clock {
public:
    QDateTime now() const override;
    Subscription singleShot(qint64 delayMs, std::function<void()> callback) override;
    Subscription periodic(qint64 intervalMs, std::function<void()> callback) override;
};

class VirtualClock final : public Clock {
public:
    explicit VirtualClock(QDateTime start = QDateTime(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC));
    ~VirtualClock() override;

    QDateTime now() const override { return m_now; }
    Subscription singleShot(qint64 delayMs, std::function<void()> callback) override;
    Subscription periodic(qint64 intervalMs, std::function<void()> callback) override;

    // Moves time forward, firing every timer that falls due, earliest first
    // (ties in the order they were scheduled), each at its own due time.
    void advance(qint64 ms);
    void setNow(const QDateTime& at); // jumps without firing anything
    // The system clock is set to `at`: timers keep their remaining delays
    // and the monotonic time stays, as with real timers.
    void setWallClock(const QDateTime& at);
    qint64 monotonicMs() const override { return m_monotonicMs; }
    int pendingTimers() const;

    struct Entry;

private:
    Subscription schedule(qint64 delayMs, qint64 intervalMs, std::function<void()> callback);

    QDateTime m_now;
    qint64 m_monotonicMs = 0;
    quint64 m_sequence = 0;
    // (due ms, sequence) -> timer
    std::map<std::pair<qint64, quint64>, std::shared_ptr<Entry>> m_queue;
};

// Installs a clock for a scope (tests).
class ScopedClock {
public:
    explicit ScopedClock(Clock& clock) { Clock::setCurrent(&clock); }
    ~ScopedClock() { Clock::setCurrent(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

} // namespace zerya
