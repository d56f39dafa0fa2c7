#pragma once

// Observers told on one thread, added and cancelled from any: once cancel()
// has returned, the callback is not called again (a call under way ends
// first), and a callback may add or cancel observers itself. The list and
// its subscriptions share it, so that either may go first.

#include "base/subscription.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace zerya {

template<class News>
class SharedObservers {
public:
    using Callback = std::function<void(const News&)>;

    [[nodiscard]] Subscription add(Callback callback) const
    {
        std::lock_guard lock(m_state->mutex);
        const quint64 id = m_state->next++;
        m_state->callbacks.emplace(id, std::make_shared<Callback>(std::move(callback)));
        return Subscription(std::make_shared<Handle>(m_state, id));
    }

    void notify(const News& news) const
    {
        std::lock_guard lock(m_state->mutex);
        const auto snapshot = m_state->callbacks;
        for (const auto& [id, callback] : snapshot) {
            if (m_state->callbacks.count(id))
                (*callback)(news);
        }
    }

private:
    struct State {
        std::recursive_mutex mutex;
        std::map<quint64, std::shared_ptr<Callback>> callbacks;
        quint64 next = 0;
    };

    class Handle final : public Cancelable {
    public:
        Handle(std::shared_ptr<State> state, quint64 id) : m_state(std::move(state)), m_id(id) {}
        void cancel() override
        {
            if (auto state = std::exchange(m_state, {})) {
                std::lock_guard lock(state->mutex);
                state->callbacks.erase(m_id);
            }
        }
        bool isActive() const override { return m_state != nullptr; }

    private:
        std::shared_ptr<State> m_state;
        quint64 m_id;
    };

    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace zerya
