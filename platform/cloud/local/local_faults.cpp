#include "cloud/local/local_faults.h"

namespace zerya::cloud::local {

namespace {

class CallbackHandle final : public Cancelable {
public:
    CallbackHandle(std::weak_ptr<std::map<int, std::function<void()>>> callbacks, int id)
        : m_callbacks(std::move(callbacks)), m_id(id)
    {
    }
    void cancel() override
    {
        if (auto callbacks = m_callbacks.lock())
            callbacks->erase(m_id);
        m_active = false;
    }
    bool isActive() const override { return m_active; }

private:
    std::weak_ptr<std::map<int, std::function<void()>>> m_callbacks;
    int m_id;
    bool m_active = true;
};

} // namespace

void DeviceFaults::set(const FaultState& state)
{
    if (state == m_state)
        return;
    m_state = state;
    const auto callbacks = *m_callbacks; // a callback may unsubscribe
    for (const auto& [id, callback] : callbacks)
        callback();
}

void DeviceFaults::setUnreachable(bool unreachable, bool hang)
{
    FaultState s = m_state;
    s.unreachable = unreachable;
    s.hang = hang;
    set(s);
}

void DeviceFaults::refuse(const QString& code, const QString& pathPrefix)
{
    FaultState s = m_state;
    s.refusal = code;
    s.refusalPathPrefix = pathPrefix;
    set(s);
}

Subscription DeviceFaults::onChange(std::function<void()> callback)
{
    const int id = m_next++;
    m_callbacks->emplace(id, std::move(callback));
    return Subscription(std::make_shared<CallbackHandle>(m_callbacks, id));
}

} // namespace zerya::cloud::local
