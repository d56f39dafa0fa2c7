#pragma once

// The one entry point of synchronisation between the cloud and the local
// store: owns the process's local database handle, runs the sync of the
// signed-in workspace and the outbox drain, and keeps the watches of the
// conversations the user opened.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace zerya::db {
class AppDatabase;
}

namespace zerya::data {
class CloudChatRepository;
}

namespace zerya::sync {

class SyncCoordinator {
public:
    static SyncCoordinator& instance();

    // Opened on first use, never closed. Tests may hand their own first.
    std::shared_ptr<db::AppDatabase> db();
    void setDatabase(std::shared_ptr<db::AppDatabase> database);

    // Starts the workspace's sync for a user; nothing when it already runs.
    void start(const QString& tenantId, const QString& uid);
    // Stops what start started; safe when nothing runs.
    void stop();
    const std::optional<QString>& runningTenant() const { return m_tenantId; }

    void configureOutbox(const QString& tenantId, std::shared_ptr<data::CloudChatRepository> cloud);
    void pokeOutbox();
    void watchConversationMessages(const QString& conversationId, int limit = 80);
    QCoro::Task<int> fetchOlderConversations(QDateTime before, int count, std::optional<QStringList> tokens);

private:
    SyncCoordinator() = default;

    std::shared_ptr<db::AppDatabase> m_db;
    std::optional<QString> m_tenantId;
    std::optional<QString> m_uid;
    std::shared_ptr<data::CloudChatRepository> m_outboxCloud;
    std::optional<QString> m_outboxTenantId;
};

} // namespace zerya::sync
