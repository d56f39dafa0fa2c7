/*
 * Partial changes edit a copy of the current state and go through set(), which stores and
 * notifies.
 */
#include "platform/cloud/local/local_faults.h"

namespace zerya::cloud::local {

void DeviceFaults::set(const FaultState& state)
{
    if (state == m_state)
        return;
    m_state = state;
    // Comes after the store, so callbacks reading state() see the new values.
    m_changed.notify();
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
    // An empty code lifts the refusal, whatever the prefix.
    s.refusal = code;
    s.refusalPathPrefix = pathPrefix;
    set(s);
}

Subscription DeviceFaults::onChange(std::function<void()> callback)
{
    return m_changed.add(std::move(callback));
}

} // namespace zerya::cloud::local
