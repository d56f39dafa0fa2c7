/*
 * Opens one work object per module for a signed-in workspace, then starts and ends them together.
 * The constructor only collects the works; startSync() sets them going, at most once, and end()
 * stops them in reverse order, also from the destructor. Once ended, the session cannot be started
 * again and takes no more delayed steps.
 */
#include "session/workspace_session.h"

#include "base/clock.h"
#include "base/log.h"
#include "common/documents/logo_cache.h"

namespace zerya::state {

WorkspaceSession::WorkspaceSession(User user, std::shared_ptr<db::AppDatabase> database, QObject* parent)
    : WorkspaceSession(std::move(user), std::move(database), session::installedModules(), parent)
{
}

WorkspaceSession::WorkspaceSession(User user, std::shared_ptr<db::AppDatabase> database,
                                   const std::vector<const session::Module*>& modules, QObject* parent)
    : QObject(parent), m_user(std::move(user)), m_database(std::move(database))
{
    // The documents' images are this workspace's from now on.
    documents::clearLogoCache();
    for (const session::Module* module : modules) {
        // A module that returns null has nothing to run here, so its name is left out of
        // m_workingModules too.
        if (std::unique_ptr<session::WorkspaceWork> work = module->openWorkspace(*this)) {
            m_works.push_back(std::move(work));
            m_workingModules << module->name();
        }
    }
    zlog(LogTag::sync, QStringLiteral("session ouverte pour ") + m_user.tenantId);
}

WorkspaceSession::~WorkspaceSession()
{
    end();
}

void WorkspaceSession::startSync()
{
    if (m_ended || m_started)
        return;
    m_started = true;
    for (const auto& work : m_works)
        work->start();
}

void WorkspaceSession::after(qint64 delayMs, std::function<void()> step)
{
    if (m_ended)
        return;
    // The subscription is kept because end() drops pending steps by clearing this list.
    m_steps.push_back(Clock::current().singleShot(delayMs, std::move(step)));
}

void WorkspaceSession::end()
{
    if (m_ended)
        return;
    // Set before anything is stopped, so a work that calls back into end() or after() while ending
    // returns at once.
    m_ended = true;
    m_steps.clear();
    // The later modules build on the earlier ones' work: they end first.
    for (auto it = m_works.rbegin(); it != m_works.rend(); ++it)
        (*it)->end();
    // The logo, signatures and stamp downloaded for its documents go with it.
    documents::clearLogoCache();
    zlog(LogTag::sync, QStringLiteral("session fermée pour ") + m_user.tenantId);
    emit ended();
}

} // namespace zerya::state
