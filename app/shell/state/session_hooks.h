#pragma once

// What other subsystems do when a session opens or closes. The catalogue
// fills `load` (the workspace's payment modes and currencies into their
// process-wide lists, not awaited) and `reset` (the built-in lists back, so
// the next account never starts with the last workspace's). Empty slots do
// nothing.

#include <QString>

#include <functional>

namespace zerya::state {

struct SessionHooks {
    std::function<void(const QString& tenantId)> load;
    std::function<void()> reset;

    static SessionHooks& instance()
    {
        static SessionHooks hooks;
        return hooks;
    }
};

} // namespace zerya::state
