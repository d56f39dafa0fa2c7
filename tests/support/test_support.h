#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QtGlobal>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QThreadPool>

#include <exception>
#include <functional>
#include <optional>
#include <semaphore>
#include <type_traits>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

namespace zerya::test {

// How long a test waits for what it expects before giving up: a net against
// a hung test, never a measure of speed, so it is far longer than anything
// takes even on a loaded machine. ZERYA_TEST_TIME_FACTOR stretches it.
inline constexpr int kPatienceMs = 120000;

inline int patienceMs()
{
    static const int ms = [] {
        bool ok = false;
        const double factor = qEnvironmentVariable("ZERYA_TEST_TIME_FACTOR").toDouble(&ok);
        return ok && factor > 0 ? int(kPatienceMs * factor) : kPatienceMs;
    }();
    return ms;
}

// Runs the event loop until the condition holds, or until patienceMs() has
// gone by. A shorter timeoutMs is only for a window in which something must
// NOT happen; a wait for what must happen takes the default.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = -1)
{
    QDeadlineTimer deadline(timeoutMs < 0 ? patienceMs() : timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// Waits of the work other threads do for a test (the embedded backend's
// worker): drainEvents lets that work end too. Fixtures add theirs for their
// lifetime (SettleOn).
inline std::vector<const std::function<void()>*>& settleHooks()
{
    static std::vector<const std::function<void()>*> hooks;
    return hooks;
}

class SettleOn {
public:
    explicit SettleOn(std::function<void()> wait) : m_wait(std::move(wait)) { settleHooks().push_back(&m_wait); }
    ~SettleOn() { std::erase(settleHooks(), &m_wait); }
    SettleOn(const SettleOn&) = delete;
    SettleOn& operator=(const SettleOn&) = delete;

private:
    std::function<void()> m_wait;
};

// Delivers everything already posted to the event loop, and what the work
// of the fixtures' other threads sends back meanwhile.
inline void drainEvents()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        for (const auto* wait : settleHooks())
            (*wait)();
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Runs a task to its end on the event loop and returns its value, or throws
// its exception. (QCoro::waitFor does not come back from a failed task.)
// pollMs < 0: sleep until the next event rather than wake every pollMs.
template<class T>
T await(QCoro::Task<T>&& task, int pollMs = 50)
{
    std::exception_ptr error;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    bool done = false;
    auto run = [&]() -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>)
                co_await std::move(task);
            else
                value.emplace(co_await std::move(task));
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    };
    auto runner = run();
    while (!done) {
        if (pollMs < 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        else
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, pollMs);
    }
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*value);
}

// Environment variables a test sets, put back as they were when it ends: the
// tests of a suite share one process.
class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second)
                qputenv(it->first.constData(), *it->second);
            else
                qunsetenv(it->first.constData());
        }
    }

    void set(const char* name, const QByteArray& value)
    {
        keep(name);
        qputenv(name, value);
    }

private:
    void keep(const char* name)
    {
        for (const auto& saved : m_saved)
            if (saved.first == name)
                return;
        m_saved.emplace_back(QByteArray(name), qEnvironmentVariableIsSet(name)
                                                   ? std::optional<QByteArray>(qgetenv(name))
                                                   : std::nullopt);
    }

    std::vector<std::pair<QByteArray, std::optional<QByteArray>>> m_saved;
};

// Keeps every thread of the process's pool busy until release(): work started
// meanwhile waits its turn, as on a loaded machine, so that a test can close a
// screen while its job is still out. release() lets the pool run everything
// queued to its end; what the jobs send back is then only posted.
class PoolHeld {
public:
    PoolHeld() : m_threads(QThreadPool::globalInstance()->maxThreadCount())
    {
        for (int i = 0; i < m_threads; ++i)
            QThreadPool::globalInstance()->start([this] {
                m_holding.release();
                m_gate.acquire();
            });
        for (int i = 0; i < m_threads; ++i)
            m_holding.acquire();
    }
    PoolHeld(const PoolHeld&) = delete;
    PoolHeld& operator=(const PoolHeld&) = delete;
    ~PoolHeld() { release(); }

    void release()
    {
        if (m_released)
            return;
        m_released = true;
        m_gate.release(m_threads);
        QThreadPool::globalInstance()->waitForDone();
    }

private:
    const int m_threads;
    bool m_released = false;
    std::counting_semaphore<> m_holding{0};
    std::counting_semaphore<> m_gate{0};
};

// Awaits `task` whatever it ends with (a failure, its owner gone), then sets
// `*ended`: for a test that only needs to know the coroutine came to its end.
inline QCoro::Task<void> awaitToTheEnd(QCoro::Task<void> task, bool* ended)
{
    try {
        co_await std::move(task);
    } catch (...) {
    }
    *ended = true;
}

} // namespace zerya::test
