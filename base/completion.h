#pragma once

// A one-time event that coroutines can wait for: finished once, with or
// without an error. Waiters resume from the event loop, never inside the
// code that finishes it.

#include <QCoreApplication>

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
        for (auto handle : waiters) {
            if (QCoreApplication::instance())
                QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); },
                                          Qt::QueuedConnection);
            else
                handle.resume();
        }
    }

    // `co_await Completion::wait(completion)`: rethrows the error it finished with.
    struct Awaiter {
        std::shared_ptr<Completion> c;
        bool await_ready() const noexcept { return c->m_done; }
        void await_suspend(std::coroutine_handle<> h) { c->m_waiters.push_back(h); }
        void await_resume() const
        {
            if (c->m_error)
                std::rethrow_exception(c->m_error);
        }
    };
    static Awaiter wait(std::shared_ptr<Completion> c) { return Awaiter{std::move(c)}; }

private:
    bool m_done = false;
    std::exception_ptr m_error;
    std::vector<std::coroutine_handle<>> m_waiters;
};

} // namespace zerya
