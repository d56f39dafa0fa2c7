#pragma once

// Small waits coroutines share: a pause on the process clock (so a virtual
// clock drives it in tests) and the first value of a stream.

#include "base/clock.h"
#include "base/completion.h"
#include "base/stream.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace zerya {

// Ends once `ms` have passed on Clock::current().
QCoro::Task<void> pause(qint64 ms);

// Pauses that their owner can end early: delayed work of an object that may
// go away first. Ending the group (or destroying it) wakes every pause it
// holds at once; a woken pause answers false and its coroutine must not touch
// its owner again.
class PauseGroup {
public:
    PauseGroup() = default;
    PauseGroup(const PauseGroup&) = delete;
    PauseGroup& operator=(const PauseGroup&) = delete;
    ~PauseGroup() { wakeAll(); }

    // True once `ms` have passed on Clock::current(); false when woken first.
    QCoro::Task<bool> pause(qint64 ms);
    void wakeAll();

private:
    std::vector<std::weak_ptr<Completion>> m_waits;
};

// The first value of a live query; its failure, or its end without a value, throws.
template<class T>
QCoro::Task<T> firstOf(Stream<T> stream)
{
    auto done = std::make_shared<Completion>();
    auto value = std::make_shared<std::optional<T>>();
    std::function<void(const T&)> onData = [done, value](const T& v) {
        if (!*value)
            *value = v;
        done->finish();
    };
    std::function<void(std::exception_ptr)> onError = [done](std::exception_ptr e) { done->finish(std::move(e)); };
    std::function<void()> onDone = [done] {
        done->finish(std::make_exception_ptr(std::runtime_error("flux terminé sans valeur")));
    };
    Subscription sub = stream.listen(std::move(onData), std::move(onError), std::move(onDone));
    co_await Completion::wait(done);
    co_return std::move(**value);
}

} // namespace zerya
