#pragma once

// The work of one signed-in workspace, made at sign-in for a workspace and a
// user and destroyed at sign-out: the workspace's sync, its quick-reply
// cache, its uploads in progress, its inbox controller with the chat
// repositories, and the home shell's delayed steps. Ending it stops all of
// them, so signing out and back in never leaves an old loop running beside
// the new one; what waits in the outbox stays in the local store.

#include "base/subscription.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace zerya::db {
class AppDatabase;
}

namespace zerya::data {
class DriraDudaRepository;
class FirestoreChatRepository;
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

    // On the device's local database and the process's cloud connection.
    explicit WorkspaceSession(User user, QObject* parent = nullptr);
    WorkspaceSession(User user, std::shared_ptr<db::AppDatabase> database, QObject* parent = nullptr);
    ~WorkspaceSession() override;

    const User& user() const { return m_user; }
    const QString& tenantId() const { return m_user.tenantId; }
    const std::shared_ptr<db::AppDatabase>& database() const { return m_database; }
    sync::SyncCoordinator& sync() const { return *m_sync; }
    data::QuickReplyCache& quickReplies() const { return *m_quickReplies; }
    data::Transferts& uploads() const { return *m_uploads; }
    // The workspace's inbox controller, made on first use; owned by the session.
    ChatController* chat();

    // The shell's first frame is drawn: the workspace's sync starts and the
    // quick replies warm up.
    void startSync();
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
    std::shared_ptr<data::Transferts> m_uploads;
    std::unique_ptr<sync::SyncCoordinator> m_sync;
    std::unique_ptr<data::QuickReplyCache> m_quickReplies;
    std::shared_ptr<data::FirestoreChatRepository> m_cloudChat;
    std::shared_ptr<data::DriraDudaRepository> m_localChat;
    QPointer<ChatController> m_chat;
    std::vector<Subscription> m_steps;
    bool m_ended = false;
    bool m_syncStarted = false;
};

} // namespace zerya::state
