#pragma once

// The one entry point of synchronisation between the cloud and the local
// store for a signed-in workspace: runs its sync loops (live list, counters,
// open conversations, backfill, prefetch), the outbox drain, and queues
// offline money, stock and attendance requests. Owned by the workspace
// session: destroying it ends every loop and delayed job it started.

#include "base/subscription.h"
#include "base/tasks.h"
#include "common/cloud/conversation_reach.h"
#include "sync/outbox_kind.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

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

    // `documents`: the cloud documents the loops read; none: the process's.
    explicit SyncCoordinator(std::shared_ptr<db::AppDatabase> database,
                             std::shared_ptr<cloud::DocumentStore> documents = {});
    ~SyncCoordinator();
    SyncCoordinator(const SyncCoordinator&) = delete;
    SyncCoordinator& operator=(const SyncCoordinator&) = delete;

    const std::shared_ptr<db::AppDatabase>& db() const { return m_db; }

    // Starts the workspace's sync for a user, over the conversations within
    // his reach; nothing when it already runs.
    void start(const QString& tenantId, const QString& uid, cloud::ConversationReach reach = {});
    // Stops what start started, delayed jobs included; safe when nothing
    // runs. The outbox configuration stays.
    void stop();
    const std::optional<QString>& runningTenant() const { return m_tenantId; }

    void configureOutbox(const QString& tenantId, std::shared_ptr<data::CloudChatRepository> cloud);
    // The subsystems' requests the drain sends (sync/outbox_kind.h); until
    // set, those registered at start-up. Read when the drain starts.
    void setOutboxKinds(OutboxKinds kinds) { m_outboxKinds = std::move(kinds); }
    void pokeOutbox();
    bool hasDrain() const { return m_drain != nullptr; }
    // The workspace's messages that have not left this device yet.
    QCoro::Task<qint64> messagesWaiting(QString tenantId);
    // Queues a money, stock or attendance request; false when it could not.
    QCoro::Task<bool> enqueueArgent(QString kind, QVariantMap payload);
    // The same, written before the request's direct call: held (no pass
    // sends it) until released, or struck once answered. The row's local id;
    // none when it could not be written.
    QCoro::Task<std::optional<QString>> tenirArgent(QString kind, QVariantMap payload);
    // The direct call was answered, or refused: the row leaves. A failure of
    // the database is logged: a row left behind is sent again, and the
    // server recognises its key.
    QCoro::Task<void> rayerArgent(QString localId);
    // The direct call met no network: the row waits for the drain.
    void lacherArgent(const QString& localId);
    // Destroyed with the coordinator: the queue handed to repositories
    // (sync/file_argent.h) refuses from then on.
    const QObject* lifetime() const { return &m_lifetime; }

    void watchConversationMessages(const QString& conversationId, int limit = kDefaultWindow);
    // The watched conversations, least recently requested first.
    const QStringList& watchOrder() const { return m_watchOrder; }
    int watchLimit(const QString& conversationId) const;

    QCoro::Task<int> fetchOlderConversations(QDateTime before, int count, std::optional<QStringList> tokens);

    // The delays between backfill attempts: 6, 30, 120, 300 and 900 s.
    static QList<qint64> backfillDelaysMs();

private:
    struct ConversationWatch;

    void maybeStartOutbox();
    // Writes the row; its local id, none when it could not.
    QCoro::Task<std::optional<QString>> ecrireArgent(QString kind, QVariantMap payload, bool held);
    // Each ends at once when the run that started it ends (`run`: its number).
    QCoro::Task<void> rattrapageDiffere(quint64 run);
    QCoro::Task<void> prechauffageDiffere(quint64 run);
    QCoro::Task<void> menageDiffere(quint64 run);

    std::shared_ptr<db::AppDatabase> m_db;
    std::shared_ptr<cloud::DocumentStore> m_documents;
    std::optional<QString> m_tenantId;
    std::unique_ptr<ConversationSyncEngine> m_list;
    std::unique_ptr<CountersSyncEngine> m_counters;
    std::shared_ptr<ConversationBackfill> m_backfill;
    std::unique_ptr<OutboxDrain> m_drain;
    std::shared_ptr<data::CloudChatRepository> m_outboxCloud;
    std::optional<QString> m_outboxTenantId;
    std::optional<OutboxKinds> m_outboxKinds;
    QHash<QString, std::shared_ptr<ConversationWatch>> m_watches;
    QStringList m_watchOrder;
    std::shared_ptr<MessagePrefetcher> m_prefetcher;
    Subscription m_networkSub;
    quint64 m_run = 0; // the number of the last start
    PauseGroup m_pauses;
    // The owner the delayed jobs wait under; last, so gone first.
    QObject m_lifetime;
};

} // namespace zerya::sync
