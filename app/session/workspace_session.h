#pragma once

// The work of one signed-in workspace, made at sign-in for a workspace and a
// user and destroyed at sign-out: each installed module's work for the
// workspace (the sync with its quick-reply cache and uploads in progress,
// the inbox controller with the chat repositories, …) and the home shell's
// delayed steps. Ending it ends all of them and empties the documents'
// images (`common/documents/logo_cache.h`), so signing out and back in never
// leaves an old loop running beside the new one, nor one workspace's logo or
// signatures for the next; what waits in the outbox stays in the local store.

#include "base/subscription.h"
#include "session/module.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace zerya::db {
class AppDatabase;
}

namespace zerya::data {
class QuickReplyCache;
class Transferts;
}

namespace zerya::sync {
class SyncCoordinator;
}

namespace zerya::state {

class ChatController;

class WorkspaceSession : public QObject {
    Q_OBJECT

public:
    struct User {
        QString tenantId;
        QString uid;
        QString displayName;
        bool salesAgent = false;
    };

    // On the device's local database, with the work of every installed module.
    WorkspaceSession(User user, std::shared_ptr<db::AppDatabase> database, QObject* parent = nullptr);
    // With the work of these modules only, whether installed or not.
    WorkspaceSession(User user, std::shared_ptr<db::AppDatabase> database,
                     const std::vector<const session::Module*>& modules, QObject* parent = nullptr);
    ~WorkspaceSession() override;

    const User& user() const { return m_user; }
    const QString& tenantId() const { return m_user.tenantId; }
    const std::shared_ptr<db::AppDatabase>& database() const { return m_database; }

    // A module's work for this workspace; null when its module is not installed.
    template<class Work>
    Work* work() const
    {
        for (const auto& w : m_works) {
            if (auto* found = dynamic_cast<Work*>(w.get()))
                return found;
        }
        return nullptr;
    }

    // The names of the modules whose work the session holds, in their order.
    const QStringList& workingModules() const { return m_workingModules; }

    // The sync module's work (defined beside it, `sync/sync_work.cpp`).
    sync::SyncCoordinator& sync() const;
    data::QuickReplyCache& quickReplies() const;
    data::Transferts& uploads() const;
    // The inbox controller, made on first use (`inbox/state/inbox_work.cpp`).
    ChatController* chat();

    // The shell's first frame is drawn: each module's work starts (the
    // workspace's sync, the quick replies' warm-up, …).
    void startSync();
    bool hasStarted() const { return m_started; }
    // Runs `step` once `delayMs` have passed on the process clock, unless
    // the session ends first.
    void after(qint64 delayMs, std::function<void()> step);
    // Stops everything the session runs; the destructor does it too.
    void end();
    bool hasEnded() const { return m_ended; }

signals:
    void ended();

private:
    User m_user;
    std::shared_ptr<db::AppDatabase> m_database;
    std::vector<std::unique_ptr<session::WorkspaceWork>> m_works;
    QStringList m_workingModules;
    std::vector<Subscription> m_steps;
    bool m_ended = false;
    bool m_started = false;
};

} // namespace zerya::state
