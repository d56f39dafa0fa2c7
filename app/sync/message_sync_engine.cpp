/*
 * Turns the document changes of each cloud snapshot into local upserts and deletes. start opens
 * the live query through the snapshot queue that State inherits, and State::handle does the
 * writing; stop cancels the subscription but keeps the state, so start can be called again. A
 * failed local write is logged and ends the handling of that snapshot only.
 */
#include "sync/message_sync_engine.h"

#include "base/log.h"
#include "base/stream.h"
#include "common/cloud/cloud_paths.h"
#include "common/cloud/safe_reads.h"
#include "platform/cloud/document_store.h"
#include "store/app_database.h"
#include "store/daos/message_dao.h"
#include "sync/cloud_source.h"
#include "sync/conversation_mapper.h"
#include "sync/snapshot_queue.h"

#include <algorithm>

namespace zerya::sync {

// State passes itself to its base as a template argument, which lets the queue reach handle
// without a virtual call.
struct MessageSyncEngine::State : SnapshotQueue<State, cloud::QuerySnapshot> {
    std::shared_ptr<db::AppDatabase> db;
    QString tenantId;
    QString conversationId;
    std::shared_ptr<cloud::DocumentStore> documents;
    Subscription subscription;
    bool running = false;
    int limit = kDefaultLimit;

    QCoro::Task<void> handle(cloud::QuerySnapshot snapshot);
};

QCoro::Task<void> MessageSyncEngine::State::handle(cloud::QuerySnapshot snapshot)
{
    QList<db::MessagesCompanion> rows;
    QStringList removed;
    try {
        // Only the changes are walked, not the whole window. Added and modified documents take the
        // same path, because the upsert covers both.
        for (const cloud::DocumentChange& change : snapshot.docChanges) {
            if (change.type == cloud::DocumentChangeType::Removed)
                removed << change.doc.id;
            else
                rows << messageCompanionFromData(tenantId, conversationId, change.doc.id, change.doc.data);
        }
        // Upserts come before deletes. When a message enters a full window of 80, the snapshot
        // holds one addition and one removal: one row is written, then the oldest is deleted. The
        // list is passed without a move because its size is logged below.
        if (!rows.isEmpty())
            co_await db->messageDao().upsertBatch(rows);
        for (const QString& id : removed)
            co_await db->messageDao().deleteOne(tenantId, conversationId, id);
    } catch (...) {
        zlog(LogTag::sync, QStringLiteral("messages %1 : échec d'écriture locale : %2")
                               .arg(conversationId, errorText(std::current_exception())));
        // Later deletes of this snapshot are skipped, and the summary line is not logged. The
        // exception stops here and does not reach the queue.
        co_return;
    }
    zlog(LogTag::sync, QStringLiteral("messages %1 : %2 maj, %3 suppr [%4]")
                           .arg(conversationId)
                           .arg(rows.size())
                           .arg(removed.size())
                           .arg(originText(snapshot.metadata.fromCache)));
}

MessageSyncEngine::MessageSyncEngine(std::shared_ptr<db::AppDatabase> db, QString tenantId, QString conversationId,
                                     std::shared_ptr<cloud::DocumentStore> documents)
    : m_conversationId(std::move(conversationId)), m_state(std::make_shared<State>())
{
    m_state->db = std::move(db);
    m_state->tenantId = std::move(tenantId);
    // Copied from the member, since the parameter was already moved into it.
    m_state->conversationId = m_conversationId;
    m_state->documents = std::move(documents);
}

MessageSyncEngine::~MessageSyncEngine()
{
    stop();
}

void MessageSyncEngine::start(int limit)
{
    State& s = *m_state;
    // The old subscription ends before the limit changes, so two windows are not followed at once.
    s.subscription.cancel();
    // Zero or a negative limit becomes 1, and limit() then reports 1 rather than the value passed.
    s.limit = std::max(1, limit);
    s.running = true;
    // The query is built inside the closure, so each call reads the store and the limit as they
    // are at that moment.
    const std::function<Stream<cloud::QuerySnapshot>()> open = [&s] {
        const cloud::Query query = storeOr(s.documents)
                                       ->collection(cloudpath::messages(s.tenantId, s.conversationId))
                                       .orderBy(QStringLiteral("timestamp"), true)
                                       .limit(s.limit);
        return services::SafeQuerySnapshots::safeSnapshots(query);
    };
    s.subscription = State::follow(m_state, QStringLiteral("messages ") + m_conversationId, open);
}

void MessageSyncEngine::stop()
{
    m_state->running = false;
    m_state->subscription.cancel();
}

bool MessageSyncEngine::running() const
{
    // Tells that start was called with no stop since, not that the query has delivered anything.
    return m_state->running;
}

int MessageSyncEngine::limit() const
{
    return m_state->limit;
}

int MessageSyncEngine::handledSnapshots() const
{
    return m_state->handledSnapshots();
}

} // namespace zerya::sync
