#pragma once

// A one-time event that coroutines can wait for: finished once, with or
// without an error. Waiters resume from the event loop of the thread they
// waited on (the application's when that thread runs none), never inside
// the code that finishes it.

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <coroutine>
#include <exception>
#include <memory>
#include <vector>

namespace zerya {

class Completion {
public:
    bool isDone() const { return m_done; }

    void finish(std::exception_ptr error = {})
    {
        if (m_done)
            return;
        m_done = true;
        m_error = std::move(error);
        const auto waiters = std::exchange(m_waiters, {});
        for (const Waiter& w : waiters) {
            QObject* loop = w.loop ? w.loop.data() : QCoreApplication::instance();
            if (loop)
                QMetaObject::invokeMethod(loop, [handle = w.handle] { handle.resume(); }, Qt::QueuedConnection);
            else
                w.handle.resume();
        }
    }

    // `co_await Completion::wait(completion)`: rethrows the error it finished with.
    struct Awaiter {
        std::shared_ptr<Completion> c;
        bool await_ready() const noexcept { return c->m_done; }
        void await_suspend(std::coroutine_handle<> h)
        {
            // On a thread of its own that runs an event loop, that thread's
            // dispatcher (which lives there) takes the resumption; a pool's
            // thread, which runs none, hands it to the application's.
            QObject* loop = nullptr;
            QThread* here = QThread::currentThread();
            const QCoreApplication* app = QCoreApplication::instance();
            if (app && here != app->thread() && here->loopLevel() > 0)
                loop = QAbstractEventDispatcher::instance();
            c->m_waiters.push_back(Waiter{h, loop});
        }
        void await_resume() const
        {
            if (c->m_error)
                std::rethrow_exception(c->m_error);
        }
    };
    static Awaiter wait(std::shared_ptr<Completion> c) { return Awaiter{std::move(c)}; }

private:
    struct Waiter {
        std::coroutine_handle<> handle;
        QPointer<QObject> loop; // null: the application's thread
    };

    bool m_done = false;
    std::exception_ptr m_error;
    std::vector<Waiter> m_waiters;
};

} // namespace zerya
