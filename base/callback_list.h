#pragma once

// Synchronous observers: callbacks added with a cancelling handle and called
// in the order they were added. A callback may add or remove callbacks
// while being called; removed ones are not called afterwards.

#include "base/subscription.h"

#include <functional>
#include <map>
#include <memory>

namespace zerya {

template<class... Args>
class CallbackList {
public:
    using Callback = std::function<void(Args...)>;

    [[nodiscard]] Subscription add(Callback callback)
    {
        const int id = m_next++;
        m_entries->emplace(id, std::make_shared<Callback>(std::move(callback)));
        return Subscription(std::make_shared<Handle>(m_entries, id));
    }

    void notify(const Args&... args) const
    {
        const auto snapshot = *m_entries;
        for (const auto& [id, callback] : snapshot) {
            if (m_entries->count(id))
                (*callback)(args...);
        }
    }

    bool isEmpty() const { return m_entries->empty(); }

private:
    using Entries = std::map<int, std::shared_ptr<Callback>>;

    class Handle final : public Cancelable {
    public:
        Handle(std::weak_ptr<Entries> entries, int id) : m_entries(std::move(entries)), m_id(id) {}
        void cancel() override
        {
            if (auto entries = m_entries.lock())
                entries->erase(m_id);
            m_active = false;
        }
        bool isActive() const override { return m_active; }

    private:
        std::weak_ptr<Entries> m_entries;
        int m_id;
        bool m_active = true;
    };

    std::shared_ptr<Entries> m_entries = std::make_shared<Entries>();
    int m_next = 0;
};

} // namespace zerya
