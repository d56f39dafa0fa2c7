#pragma once

// The one entry point of synchronisation between the cloud and the local
// store: owns the process's local database handle, runs the sync loops of
// the signed-in workspace (live list, counters, open conversations,
// backfill, prefetch), the outbox drain, and queues offline money, stock
// and attendance requests.

#include "base/subscription.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::db {
class AppDatabase;
}

namespace zerya::data {
class CloudChatRepository;
}

namespace zerya::sync {

class ConversationBackfill;
class ConversationDocSyncEngine;
class ConversationSyncEngine;
class CountersSyncEngine;
class MessagePrefetcher;
class MessageSyncEngine;
class OutboxDrain;

class SyncCoordinator {
public:
    static constexpr int kMaxWatches = 8;
    static constexpr int kDefaultWindow = 80;
    static constexpr qint64 kWarmUpDelayMs = 3000;
    static constexpr qint64 kRetentionDelayMs = 45000;

    static SyncCoordinator& instance();

    // Opened on first use, never closed. Tests may hand their own first.
    std::shared_ptr<db::AppDatabase> db();
    void setDatabase(std::shared_ptr<db::AppDatabase> database);
    // Tests: the cloud documents the loops read (default: the process's).
    void setDocuments(std::shared_ptr<cloud::DocumentStore> documents);

    // Starts the workspace's sync for a user; nothing when it already runs.
    void start(const QString& tenantId, const QString& uid);
    // Stops what start started; safe when nothing runs. The outbox
    // configuration stays.
    void stop();
    const std::optional<QString>& runningTenant() const { return m_tenantId; }

    void configureOutbox(const QString& tenantId, std::shared_ptr<data::CloudChatRepository> cloud);
    void pokeOutbox();
    bool hasDrain() const { return m_drain != nullptr; }
    // Queues a money, stock or attendance request; false when it could not.
    QCoro::Task<bool> enqueueArgent(QString kind, QVariantMap payload);

    void watchConversationMessages(const QString& conversationId, int limit = kDefaultWindow);
    // The watched conversations, least recently requested first.
    const QStringList& watchOrder() const { return m_watchOrder; }
    int watchLimit(const QString& conversationId) const;

    QCoro::Task<int> fetchOlderConversations(QDateTime before, int count, std::optional<QStringList> tokens);

    // The delays between backfill attempts: 6, 30, 120, 300 and 900 s.
    static QList<qint64> backfillDelaysMs();

private:
    SyncCoordinator();
    ~SyncCoordinator();

    struct ConversationWatch;

    void maybeStartOutbox();
    QCoro::Task<void> rattrapageDiffere(QString tenantId);
    QCoro::Task<void> prechauffageDiffere(QString tenantId);
    QCoro::Task<void> menageDiffere(QString tenantId);

    std::shared_ptr<db::AppDatabase> m_db;
    std::shared_ptr<cloud::DocumentStore> m_documents;
    std::optional<QString> m_tenantId;
    std::unique_ptr<ConversationSyncEngine> m_list;
    std::unique_ptr<CountersSyncEngine> m_counters;
    std::shared_ptr<ConversationBackfill> m_backfill;
    std::unique_ptr<OutboxDrain> m_drain;
    std::shared_ptr<data::CloudChatRepository> m_outboxCloud;
    std::optional<QString> m_outboxTenantId;
    QHash<QString, std::shared_ptr<ConversationWatch>> m_watches;
    QStringList m_watchOrder;
    std::shared_ptr<MessagePrefetcher> m_prefetcher;
    Subscription m_networkSub;
};

} // namespace zerya::sync
