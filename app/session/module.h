#pragma once

// One object per subsystem, given by its register.cpp: what the subsystem
// brings to the application, declared in one place. `declare` puts its
// screens and sheets in the registry and installs its process-wide handlers,
// once at start-up; `openWorkspace` gives the work it runs for one signed-in
// workspace, which the workspace's session owns and ends at sign-out.

#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace zerya::state {
class WorkspaceSession;
}

namespace zerya::session {

// What a module runs for one workspace. Opened when the workspace's session
// is made, in the order the modules were installed; ended once, in the
// reverse order, at sign-out or when the session goes.
class WorkspaceWork {
public:
    virtual ~WorkspaceWork() = default;
    // The home shell's first frame is drawn: the work that waited for it starts.
    virtual void start() {}
    // Everything this work runs stops, and nothing of this workspace stays
    // behind in the process for the next one.
    virtual void end() = 0;
};

class Module {
public:
    virtual ~Module() = default;
    // Its name in the logs and the tests ("sync", "inbox", …).
    virtual QString name() const = 0;
    // Its screens and sheets, by name in the registry and by the typed
    // handles of `session/sheets.h`, and its process-wide handlers.
    virtual void declare() const {}
    // Its work for one workspace, from sign-in to sign-out; none by default.
    virtual std::unique_ptr<WorkspaceWork> openWorkspace(state::WorkspaceSession& session) const;
};

// A module that only declares: its name and what it puts in the registry,
// with no work of its own for a workspace.
class DeclaringModule final : public Module {
public:
    DeclaringModule(QString name, void (*declarer)()) : m_name(std::move(name)), m_declarer(declarer) {}
    QString name() const override { return m_name; }
    void declare() const override { m_declarer(); }

private:
    QString m_name;
    void (*m_declarer)();
};

// Declares the module and makes every workspace session opened from now on
// open its work. Installed again, it is declared again and listed once.
void installModule(const Module& module);
// In the order they were installed.
const std::vector<const Module*>& installedModules();

} // namespace zerya::session
