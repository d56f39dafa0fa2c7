/*
 * Keeps local conversations in step with live cloud reads: one engine follows the window of newest
 * conversations, the other a single document. Each start subscribes its State through follow, and
 * the State's handle maps a snapshot and writes the rows together with their visibility tokens. A
 * conversation that leaves the list is not deleted on the spot: confirmRemoval asks the server
 * first, and the snapshot number in removedAt tells whether the answer still counts. The states
 * are shared, so a coroutine that is still waiting can finish after its engine is gone.
 */
#include "sync/conversation_sync_engine.h"

#include "base/background.h"
#include "base/log.h"
#include "base/stream.h"
#include "base/timeout.h"
#include "common/cloud/cloud_paths.h"
#include "common/cloud/safe_reads.h"
#include "common/models/record_reading.h"
#include "platform/cloud/document_store.h"
#include "platform/cloud/cloud_error.h"
#include "store/app_database.h"
#include "store/daos/conversation_dao.h"
#include "sync/cloud_source.h"
#include "sync/conversation_mapper.h"
#include "sync/snapshot_queue.h"

#include <QHash>

namespace zerya::sync {

// ---- the live list -----------------------------------------------------------

struct ConversationSyncEngine::State : SnapshotQueue<State, cloud::QuerySnapshot> {
    std::shared_ptr<db::AppDatabase> db;
    QString tenantId;
    ChangeCallback onChanged;
    std::shared_ptr<cloud::DocumentStore> documents;
    cloud::ConversationReach reach;
    Subscription subscription;
    // Once false, a snapshot still being handled is stored but no longer reported through
    // onChanged.
    bool running = false;
    // Number of the latest snapshot handled, the first being 1. A restart does not reset it, so an
    // older confirmation cannot share its number with a newer one.
    quint64 sequence = 0;
    // Removed from the list, not yet confirmed gone: id → snapshot number.
    QHash<QString, quint64> removedAt;
    // Raised and lowered by confirmRemoval alone.
    int confirming = 0;

    QCoro::Task<void> handle(cloud::QuerySnapshot snapshot);
    // Static, with the state passed as a shared_ptr: nobody awaits this coroutine, so its own
    // frame has to keep the state alive.
    static QCoro::Task<void> confirmRemoval(std::shared_ptr<State> self, QString conversationId, quint64 seq);
};

namespace {

// A snapshot's documents as rows for the store. The first snapshot after a
// start holds the whole window (kWindow documents): it is read on the thread
// pool, not on the UI thread while the inbox shows its first rows.
struct SnapshotRows {
    // rows, tokens and kept have one entry for each document added or modified; `changed` leaves
    // out those without a cloud timestamp.
    QList<db::ConversationsCompanion> rows;
    db::VisibilityByConversation tokens;
    QStringList kept;
    QStringList removed;
    QList<QPair<QString, qint64>> changed;
};

// Works from its arguments alone, without the State, so it can run off the UI thread. One document
// the mapper refuses throws out of the whole call, and then nothing of that snapshot is written.
SnapshotRows rowsOf(const QString& tenantId, const QList<cloud::DocumentChange>& changes)
{
    SnapshotRows out;
    for (const cloud::DocumentChange& change : changes) {
        const QString id = change.doc.id;
        // Only the id is taken: a removed document's data is neither mapped nor written.
        if (change.type == cloud::DocumentChangeType::Removed) {
            out.removed << id;
            continue;
        }
        out.kept << id;
        out.rows << conversationCompanionFromData(tenantId, id, change.doc.data);
        out.tokens << qMakePair(id, visibilityTokensFromData(change.doc.data));
        // A document without a cloud timestamp is still stored, with time 0, but is not reported
        // as changed.
        if (const auto at = models::reading::cloudTimestamp(change.doc.data.value(QStringLiteral("lastMessageTime"))))
            out.changed << qMakePair(id, at->toMSecsSinceEpoch());
    }
    return out;
}

// Below this many changes a snapshot is read where it arrives: a live
// update of a few documents is not worth a trip to the thread pool.
constexpr qsizetype kChangesReadInBackground = 200;

} // namespace

// The order matters. Ids back in the list leave removedAt before the first database wait, so a
// confirmation that ends meanwhile does not delete them; onChanged runs after the write, when the
// store already holds what it announces. If mapping or writing fails, the snapshot ends there,
// with no removal checked and no callback made.
QCoro::Task<void> ConversationSyncEngine::State::handle(cloud::QuerySnapshot snapshot)
{
    const quint64 seq = ++sequence;
    SnapshotRows read;
    try {
        if (snapshot.docChanges.size() >= kChangesReadInBackground) {
            // Captures copies, so the pool thread does not touch the State while the UI thread may
            // be using it. A snapshot of 200 changes goes this way, one of 199 does not.
            auto readRows = [tenant = tenantId, changes = snapshot.docChanges] { return rowsOf(tenant, changes); };
            read = co_await inBackground(std::move(readRows));
        } else {
            read = rowsOf(tenantId, snapshot.docChanges);
        }
        // Back in the list: a pending confirmation must not delete it.
        for (const QString& id : std::as_const(read.kept))
            removedAt.remove(id);
        // A snapshot made of removals alone has nothing to write.
        if (!read.rows.isEmpty() || !read.tokens.isEmpty())
            co_await db->conversationDao().upsertBatch(tenantId, read.rows, read.tokens);
    } catch (...) {
        zlog(LogTag::sync, QStringLiteral("conversations : échec d'écriture locale : ") + errorText(std::current_exception()));
        co_return;
    }
    const QStringList& removed = read.removed;
    const QList<QPair<QString, qint64>>& changed = read.changed;
    // Counted now, because a large snapshot's lists are emptied just below and the log line would
    // then show 0.
    const qsizetype updated = read.rows.size();
    const qsizetype changeCount = snapshot.docChanges.size();
    const bool fromCache = snapshot.metadata.fromCache;
    // A whole window of documents and rows is freed on the thread pool too.
    if (changeCount >= kChangesReadInBackground) {
        // exchange leaves empty lists behind, so the end of this coroutine has no large list of
        // its own to free.
        releaseInBackground(std::exchange(snapshot.docChanges, {}), std::exchange(read.rows, {}),
                            std::exchange(read.tokens, {}));
    }

    // Leaving the window of the newest conversations is not a deletion: only
    // the server can say the document is gone.
    for (const QString& id : removed) {
        // Recorded before the call, since confirmRemoval later looks for this id and number. The
        // call is not awaited, so a slow server does not hold up the rest of this snapshot.
        removedAt.insert(id, seq);
        confirmRemoval(shared_from_this(), id, seq);
    }

    // A snapshot with more than kMaxChangesForCallback changes is stored without being reported,
    // and so is one that ends after stop.
    if (running && changeCount <= kMaxChangesForCallback && onChanged) {
        for (const auto& [id, atMs] : changed) {
            // Caught for each conversation, so that one failing callback does not keep the next
            // ones from being reported.
            try {
                onChanged(id, atMs);
            } catch (...) {
                zlog(LogTag::sync, QStringLiteral("conversations : suivi de ") + id + QStringLiteral(" en échec : ") +
                                       errorText(std::current_exception()));
            }
        }
    }

    qint64 count = 0;
    try {
        count = co_await db->conversationDao().count(tenantId);
    } catch (...) {
        // The count serves the log line alone; -1 there means that it could not be read.
        count = -1;
    }
    zlog(LogTag::sync, QStringLiteral("conversations %1 maj, %2 suppr, %3 en base locale [%4]")
                           .arg(updated)
                           .arg(removed.size())
                           .arg(count)
                           .arg(originText(fromCache)));
}

QCoro::Task<void> ConversationSyncEngine::State::confirmRemoval(std::shared_ptr<State> self, QString conversationId,
                                                               quint64 seq)
{
    // Paired with the decrement at the end. The waits in between sit inside try blocks, so a
    // failed read or delete still reaches it.
    ++self->confirming;
    std::optional<bool> exists;
    bool outOfReach = false;
    QString failure;
    try {
        const QString path = cloudpath::conversation(self->tenantId, conversationId);
        // Asked of the server because the cache may still hold a copy of a document that is gone.
        // `exists` then has three states: true keeps the row, false deletes it, and empty (no
        // answer) keeps it and logs why.
        auto read = storeOr(self->documents)->getDocument(path, cloud::Source::Server);
        const cloud::DocumentSnapshot doc = co_await withDeadline(std::move(read), services::kServerWaitMs);
        exists = doc.exists;
    } catch (const cloud::FirestoreException& e) {
        // Given to a colleague: out of a sales agent's reach, so gone from his store.
        outOfReach = e.code() == u"permission-denied" && !self->reach.whole();
        // With a whole reach, the same refusal does not show that the conversation went to someone
        // else, so it counts as a failure and the row stays.
        if (outOfReach)
            exists = false;
        else
            failure = e.message();
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    // A later snapshot brought it back meanwhile: nothing to decide here.
    const auto pending = self->removedAt.constFind(conversationId);
    // Say snapshot 4 removes an id and 5 brings it back: the entry is gone, and the answer for 4
    // is ignored. If 7 removes it again, the entry holds 7, so a late answer for 4 is still
    // ignored and only the one for 7 decides.
    const bool current = pending != self->removedAt.constEnd() && *pending == seq;
    if (current)
        self->removedAt.remove(conversationId);
    // Comparing the optional with false holds only for a known false; an empty one falls through
    // to the branch that keeps the row.
    if (current && exists == false) {
        try {
            co_await self->db->conversationDao().deleteOne(self->tenantId, conversationId);
            zlog(LogTag::sync, (outOfReach ? QStringLiteral("conversation %1 confiée à un autre : retirée de la base locale")
                                           : QStringLiteral("conversation %1 supprimée du cloud : retirée de la base locale"))
                                   .arg(conversationId));
        } catch (...) {
            zlog(LogTag::sync,
                 QStringLiteral("conversations : échec d'écriture locale : ") + errorText(std::current_exception()));
        }
    } else if (current && !exists.has_value()) {
        zlog(LogTag::sync, QStringLiteral("conversation %1 sortie de la liste, gardée (serveur injoignable : %2)")
                               .arg(conversationId, failure));
    }
    --self->confirming;
}

ConversationSyncEngine::ConversationSyncEngine(std::shared_ptr<db::AppDatabase> db, QString tenantId,
                                               ChangeCallback onChanged, std::shared_ptr<cloud::DocumentStore> documents,
                                               cloud::ConversationReach reach)
    : m_tenantId(std::move(tenantId)), m_state(std::make_shared<State>())
{
    m_state->db = std::move(db);
    // Read from the member, because the parameter was already moved from in the initialiser list.
    m_state->tenantId = m_tenantId;
    m_state->onChanged = std::move(onChanged);
    m_state->documents = std::move(documents);
    m_state->reach = std::move(reach);
}

// Confirmations in flight hold the state themselves and can still remove a row from the store
// afterwards.
ConversationSyncEngine::~ConversationSyncEngine()
{
    stop();
}

// Can be called again: the earlier subscription is cancelled first, so that two do not feed the
// same state.
void ConversationSyncEngine::start()
{
    State& s = *m_state;
    s.subscription.cancel();
    s.running = true;
    // Builds the query at each call, so the store is looked up again when none was given. It
    // refers to the engine and its state without owning them, and needs both alive when called.
    const std::function<Stream<cloud::QuerySnapshot>()> open = [&s, this] {
        const cloud::Query query =
            s.reach.apply(storeOr(s.documents)->collection(cloudpath::conversations(m_tenantId)))
                .orderBy(QStringLiteral("lastMessageTime"), true)
                .limit(kWindow);
        return services::SafeQuerySnapshots::safeSnapshots(query);
    };
    s.subscription = State::follow(m_state, QStringLiteral("conversations"), open);
}

// Does not wait: a snapshot being handled and the removal checks already begun run on to their
// end.
void ConversationSyncEngine::stop()
{
    m_state->running = false;
    m_state->subscription.cancel();
}

bool ConversationSyncEngine::running() const
{
    return m_state->running;
}

int ConversationSyncEngine::handledSnapshots() const
{
    return m_state->handledSnapshots();
}

// Counts a check until its local delete has ended too, not just the server's answer.
int ConversationSyncEngine::confirmationsInFlight() const
{
    return m_state->confirming;
}

// ---- one conversation's document ---------------------------------------------

struct ConversationDocSyncEngine::State : SnapshotQueue<State, cloud::DocumentSnapshot> {
    std::shared_ptr<db::AppDatabase> db;
    QString tenantId;
    QString conversationId;
    std::shared_ptr<cloud::DocumentStore> documents;
    Subscription subscription;
    // Only reported through running(); handle does not look at it, so a snapshot in hand is
    // written even after stop.
    bool running = false;

    QCoro::Task<void> handle(cloud::DocumentSnapshot snapshot);
};

// A snapshot here speaks for the document itself, so an absence the server states is enough to
// delete the row, without the second read the list needs. An absence told by the cache changes
// nothing.
QCoro::Task<void> ConversationDocSyncEngine::State::handle(cloud::DocumentSnapshot snapshot)
{
    try {
        if (!snapshot.exists) {
            // Offline, the cache may simply not know the document yet.
            if (!snapshot.metadata.fromCache)
                co_await db->conversationDao().deleteOne(tenantId, conversationId);
            co_return;
        }
        // A batch of one, so the row and its tokens are written in the same call, as the list
        // does.
        QList<db::ConversationsCompanion> rows{conversationCompanionFromData(tenantId, conversationId, snapshot.data)};
        db::VisibilityByConversation tokens{qMakePair(conversationId, visibilityTokensFromData(snapshot.data))};
        co_await db->conversationDao().upsertBatch(tenantId, rows, tokens);
    } catch (...) {
        // The failure ends here: this snapshot is dropped and the exception does not reach the
        // caller.
        zlog(LogTag::sync, QStringLiteral("fiche %1 : échec d'écriture locale : %2")
                               .arg(conversationId, errorText(std::current_exception())));
    }
}

ConversationDocSyncEngine::ConversationDocSyncEngine(std::shared_ptr<db::AppDatabase> db, QString tenantId,
                                                     QString conversationId,
                                                     std::shared_ptr<cloud::DocumentStore> documents)
    : m_conversationId(std::move(conversationId)), m_state(std::make_shared<State>())
{
    m_state->db = std::move(db);
    m_state->tenantId = std::move(tenantId);
    // Read from the member, the parameter having been moved into it above.
    m_state->conversationId = m_conversationId;
    m_state->documents = std::move(documents);
}

ConversationDocSyncEngine::~ConversationDocSyncEngine()
{
    stop();
}

// Replaces the earlier subscription when called again, as the list engine does.
void ConversationDocSyncEngine::start()
{
    State& s = *m_state;
    s.subscription.cancel();
    s.running = true;
    const std::function<Stream<cloud::DocumentSnapshot>()> open = [&s] {
        const cloud::DocumentReference ref =
            storeOr(s.documents)->doc(cloudpath::conversation(s.tenantId, s.conversationId));
        // With the metadata changes: a document the cache did not know and
        // the server confirms missing changes only its origin.
        return services::SafeDocSnapshots::safeSnapshots(ref, true);
    };
    s.subscription = State::follow(m_state, QStringLiteral("fiche ") + m_conversationId, open);
}

void ConversationDocSyncEngine::stop()
{
    m_state->running = false;
    m_state->subscription.cancel();
}

bool ConversationDocSyncEngine::running() const
{
    return m_state->running;
}

int ConversationDocSyncEngine::handledSnapshots() const
{
    return m_state->handledSnapshots();
}

} // namespace zerya::sync
