/*
 * Compares a conversation's last message time with the newest message stored locally and, when the
 * store is behind, reads one page from the cloud and upserts it. A warm pass does this for a list
 * of conversations one after the other, a refresh for a single one. Both run as free coroutines
 * that share the State, so they can outlive the prefetcher, and dispose only raises a flag they
 * check. The warming flag and the refreshing set keep overlapping runs out; failures are caught
 * inside each run so that these marks are still cleared.
 */
#include "sync/message_prefetcher.h"

#include "base/errors.h"
#include "base/log.h"
#include "base/tasks.h"
#include "common/cloud/cloud_paths.h"
#include "common/cloud/safe_reads.h"
#include "platform/cloud/document_store.h"
#include "store/app_database.h"
#include "store/daos/conversation_dao.h"
#include "store/daos/message_dao.h"
#include "sync/cloud_source.h"
#include "sync/conversation_mapper.h"

namespace zerya::sync {

// Each run holds this by shared pointer: one suspended on a read still finds its database and its
// flags after the prefetcher is destroyed.
struct MessagePrefetcher::State {
    std::shared_ptr<db::AppDatabase> db;
    QString tenantId;
    std::shared_ptr<cloud::DocumentStore> documents;
    bool warming = false;
    bool disposed = false;
    QSet<QString> refreshing;

    std::shared_ptr<cloud::DocumentStore> store() const { return storeOr(documents); }
};

namespace {

using PrefetchState = MessagePrefetcher::State;

// The newest `count` messages of a conversation, stored in one transaction.
QCoro::Task<int> fetchNewest(std::shared_ptr<PrefetchState> s, QString conversationId, int count)
{
    const cloud::Query query = s->store()
                                   ->collection(cloudpath::messages(s->tenantId, conversationId))
                                   .orderBy(QStringLiteral("timestamp"), true)
                                   .limit(count);
    const cloud::QuerySnapshot page = co_await services::safeGet(query);
    // Nothing is written for an empty page. The warm pass counts the 0 as dry, and the
    // conversation stays behind, so a later pass that lists it tries again.
    if (page.isEmpty())
        co_return 0;
    QList<db::MessagesCompanion> rows;
    rows.reserve(page.size());
    for (const cloud::DocumentSnapshot& doc : page.docs)
        rows.append(messageCompanionFromData(s->tenantId, conversationId, doc.id, doc.data));
    co_await s->db->messageDao().upsertBatch(std::move(rows));
    co_return page.size();
}

// Behind when the local store has no message as recent as the conversation's last one.
QCoro::Task<bool> isBehind(std::shared_ptr<PrefetchState> s, QString conversationId, qint64 lastMessageMs)
{
    const std::optional<qint64> newest = co_await s->db->messageDao().newestTimestamp(s->tenantId, conversationId);
    // Equal times count as up to date: with 5000 stored, a last message at 5000 needs no read and
    // one at 5001 does. An empty local conversation is behind whatever the time given.
    co_return !newest || *newest < lastMessageMs;
}

// Unread first, then the recent ones, each conversation once.
QList<db::ConversationRow> unreadFirst(const QList<db::ConversationRow>& unread,
                                      const QList<db::ConversationRow>& recent)
{
    // Unread [A, B] and recent [B, C] give A, B, C, with B's row taken from the unread list. With
    // limits of 100 and 60, a pass has at most 160 targets.
    QList<db::ConversationRow> out;
    QSet<QString> seen;
    for (const QList<db::ConversationRow>* list : {&unread, &recent}) {
        for (const db::ConversationRow& row : *list) {
            if (!seen.contains(row.id)) {
                seen.insert(row.id);
                out.append(row);
            }
        }
    }
    return out;
}

QCoro::Task<void> warm(std::shared_ptr<PrefetchState> s)
{
    // A call during a pass returns at once instead of waiting for it. Nothing suspends between
    // this test and setting the flag, so a second call on the same thread cannot slip in.
    if (s->warming || s->disposed)
        co_return;
    s->warming = true;
    int filled = 0;
    int dry = 0;
    try {
        db::ConversationFilter unread;
        unread.unreadOnly = true;
        auto& dao = s->db->conversationDao();
        Stream<QList<db::ConversationRow>> unreadStream =
            dao.watchFiltered(MessagePrefetcher::kWarmUnreadLimit, s->tenantId, unread);
        // One value is taken from each watched list: the targets are fixed here, and conversations
        // that change during the pass are left to refreshIfStale.
        const QList<db::ConversationRow> unreadRows = co_await firstOf(std::move(unreadStream));
        Stream<QList<db::ConversationRow>> recentStream = dao.watchList(MessagePrefetcher::kWarmRecentLimit, s->tenantId);
        const QList<db::ConversationRow> recentRows = co_await firstOf(std::move(recentStream));
        const QList<db::ConversationRow> targets = unreadFirst(unreadRows, recentRows);
        for (const db::ConversationRow& row : targets) {
            // Checked before each conversation, so a dispose during a fetch lets that page be
            // stored first. This exit skips the end of the function and has to lower the flag
            // itself.
            if (s->disposed) {
                s->warming = false;
                co_return;
            }
            const bool behind = co_await isBehind(s, row.id, row.lastMessageTime);
            if (!behind)
                continue;
            const int n = co_await fetchNewest(s, row.id, MessagePrefetcher::kWarmMessages);
            if (n == 0) {
                ++dry;
            } else {
                ++filled;
                zlog(LogTag::sync, QStringLiteral("préchauffage %1 : %2 message(s)").arg(row.id).arg(n));
            }
            // Spaces out the cloud reads; conversations already up to date skip it through the
            // continue above. With 160 targets all behind, the pauses alone take 40 seconds.
            co_await pause(MessagePrefetcher::kWarmPauseMs);
        }
        if (filled > 0 || dry > 0) {
            QString summary = QStringLiteral("préchauffage : %1 fiche(s) remplie(s)").arg(filled);
            if (dry > 0)
                summary += QStringLiteral(", %1 à sec (réseau) — reprendra").arg(dry);
            zlog(LogTag::sync, summary);
        }
    } catch (...) {
        // An error ends the whole pass, not just the current conversation; pages stored before it
        // are kept. It is not rethrown, so the flag is lowered below and another pass can start.
        zlog(LogTag::sync, QStringLiteral("préchauffage interrompu : ") + errorText(std::current_exception()));
    }
    s->warming = false;
}

QCoro::Task<void> refresh(std::shared_ptr<PrefetchState> s, QString conversationId, qint64 lastMessageMs)
{
    // Only a second run for the same conversation is refused; different conversations may be
    // refreshed at the same time.
    if (s->disposed || s->refreshing.contains(conversationId))
        co_return;
    // Marked before the first read so a second report of the same change is dropped.
    s->refreshing.insert(conversationId);
    try {
        const bool behind = co_await isBehind(s, conversationId, lastMessageMs);
        if (behind)
            co_await fetchNewest(s, conversationId, MessagePrefetcher::kRefreshMessages);
    } catch (...) {
        zlog(LogTag::sync, QStringLiteral("rafraîchissement %1 : %2")
                               .arg(conversationId, errorText(std::current_exception())));
    }
    // Reached after a failure too. An id left in the set would block every later refresh of that
    // conversation.
    s->refreshing.remove(conversationId);
}

} // namespace

MessagePrefetcher::MessagePrefetcher(std::shared_ptr<db::AppDatabase> db, QString tenantId,
                                     std::shared_ptr<cloud::DocumentStore> documents)
    : m_tenantId(tenantId)
    , m_state(std::make_shared<PrefetchState>())
{
    // m_tenantId was copied from the parameter in the initializer list, so the parameter is still
    // intact when it is moved into the state here.
    m_state->db = std::move(db);
    m_state->tenantId = std::move(tenantId);
    m_state->documents = std::move(documents);
}

MessagePrefetcher::~MessagePrefetcher()
{
    dispose();
}

QCoro::Task<void> MessagePrefetcher::warmTop()
{
    // The task receives its own reference to the state and uses nothing of this object, so it may
    // still be running when the prefetcher goes.
    return warm(m_state);
}

QCoro::Task<void> MessagePrefetcher::refreshIfStale(QString conversationId, qint64 lastMessageMs)
{
    return refresh(m_state, std::move(conversationId), lastMessageMs);
}

void MessagePrefetcher::dispose()
{
    // Cancels nothing in flight: a warm pass stops at its next conversation, and a refresh already
    // past its first check runs to its end. Calling it again changes nothing.
    m_state->disposed = true;
}

bool MessagePrefetcher::warming() const
{
    return m_state->warming;
}

bool MessagePrefetcher::disposed() const
{
    return m_state->disposed;
}

} // namespace zerya::sync
