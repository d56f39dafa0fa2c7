#pragma once

// Saves a screen's edits one at a time. An edit made while a save runs is
// not lost: it waits for that save to end, and only the latest of such
// edits is saved next. Each failed save is reported; the owner hears when
// no save is left. Once the queue is destroyed a running save still ends,
// but nothing queued is saved and no hook is called.

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace zerya::state {

template<class T>
class LatestSaveQueue {
public:
    using Save = std::function<QCoro::Task<void>(T value)>;

    struct Hooks {
        std::function<void(std::exception_ptr error)> failed; // after each failed save
        std::function<void()> settled;                        // once every save has ended
    };

    LatestSaveQueue(Save save, Hooks hooks) : m_state(std::make_shared<State>())
    {
        m_state->save = std::move(save);
        m_state->hooks = std::move(hooks);
    }
    ~LatestSaveQueue() { m_state->alive = false; }
    LatestSaveQueue(const LatestSaveQueue&) = delete;
    LatestSaveQueue& operator=(const LatestSaveQueue&) = delete;

    bool busy() const { return m_state->busy; }
    // The latest value submitted while saves run; none once they have ended.
    const std::optional<T>& pending() const { return m_state->pending; }

    void submit(T value)
    {
        m_state->pending = value;
        if (m_state->busy) {
            m_state->queued = std::move(value);
            return;
        }
        m_state->busy = true;
        run(m_state, std::move(value));
    }

private:
    struct State {
        Save save;
        Hooks hooks;
        bool alive = true;
        bool busy = false;
        std::optional<T> pending;
        std::optional<T> queued;
    };

    static QCoro::Task<void> run(std::shared_ptr<State> state, T first)
    {
        std::optional<T> next = std::move(first);
        while (next) {
            std::exception_ptr error;
            try {
                QCoro::Task<void> saving = state->save(std::move(*next));
                co_await std::move(saving);
            } catch (...) {
                error = std::current_exception();
            }
            if (!state->alive)
                co_return;
            if (error && state->hooks.failed)
                state->hooks.failed(error);
            if (!state->alive)
                co_return;
            next = std::exchange(state->queued, std::nullopt);
        }
        state->busy = false;
        state->pending.reset();
        if (state->hooks.settled)
            state->hooks.settled();
    }

    std::shared_ptr<State> m_state;
};

} // namespace zerya::state
