#pragma once

// Bounds how long a coroutine waits for a task, on the process clock (so a
// virtual clock drives it in tests). The task itself is not cancelled: it
// runs on and its late result is dropped.

#include "base/clock.h"
#include "base/completion.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace zerya {

// A read or call that did not end in time; its text holds "deadline-exceeded".
class DeadlineExceeded : public std::runtime_error {
public:
    explicit DeadlineExceeded(qint64 ms);
    qint64 milliseconds() const { return m_ms; }

private:
    qint64 m_ms;
};

namespace detail {

template<class T>
struct DeadlineState {
    std::shared_ptr<Completion> done = std::make_shared<Completion>();
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    Subscription timer;
};

template<class T>
QCoro::Task<void> runForDeadline(QCoro::Task<T> task, std::shared_ptr<DeadlineState<T>> state)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            state->value = co_await std::move(task);
        }
        state->timer.cancel();
        state->done->finish();
    } catch (...) {
        state->timer.cancel();
        state->done->finish(std::current_exception());
    }
}

} // namespace detail

// The task's outcome, or DeadlineExceeded once `ms` have passed.
template<class T>
QCoro::Task<T> withDeadline(QCoro::Task<T> task, qint64 ms)
{
    auto state = std::make_shared<detail::DeadlineState<T>>();
    std::weak_ptr<detail::DeadlineState<T>> weak = state;
    std::function<void()> onTimeout = [weak, ms] {
        if (auto s = weak.lock())
            s->done->finish(std::make_exception_ptr(DeadlineExceeded(ms)));
    };
    state->timer = Clock::current().singleShot(ms, std::move(onTimeout));
    // Runs on by itself; the state keeps what it needs.
    detail::runForDeadline<T>(std::move(task), state);
    co_await Completion::wait(state->done);
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*state->value);
}

} // namespace zerya
