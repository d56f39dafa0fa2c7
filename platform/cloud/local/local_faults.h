#pragma once

// Fault switches of one device's clients of the embedded backend, for tests
// only: the server unreachable (reads fail "unavailable", or hang until it is
// back), and refusals ("permission-denied", "resource-exhausted") of server
// operations on paths under a prefix.

#include "base/callback_list.h"

#include <QString>

#include <functional>

namespace zerya::cloud::local {

struct FaultState {
    bool unreachable = false;
    bool hang = false;         // with unreachable: server reads wait instead of failing
    QString refusal;           // empty: none
    QString refusalPathPrefix; // empty: every path
    bool operator==(const FaultState&) const = default;

    bool refuses(const QString& path) const
    {
        return !refusal.isEmpty() && (refusalPathPrefix.isEmpty() || path.startsWith(refusalPathPrefix));
    }
};

class DeviceFaults {
public:
    const FaultState& state() const { return m_state; }
    void set(const FaultState& state);
    void setUnreachable(bool unreachable, bool hang = false);
    void refuse(const QString& code, const QString& pathPrefix = {});
    void clear() { set({}); }

    // Called synchronously after each change.
    [[nodiscard]] Subscription onChange(std::function<void()> callback);

private:
    FaultState m_state;
    CallbackList<> m_changed;
};

} // namespace zerya::cloud::local
