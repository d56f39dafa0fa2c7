/*
 * Carries out team work on conversations against two stores. A change to a conversation first
 * builds its cloud references, then updates the local rows, then merges the same fields into the
 * cloud documents, in slices for the bulk forms. The local step absorbs its own failures, while a
 * failed cloud write reaches the caller. Team lists and notes bypass the local rows and work on
 * the cloud collections directly. The methods share one constant state, which the coroutines hold
 * for themselves while they run.
 */
#include "sync/data/collaboration_repository.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/log.h"
#include "base/values.h"
#include "common/cloud/callable_client.h"
#include "common/cloud/cloud_paths.h"
#include "common/cloud/safe_reads.h"
#include "platform/cloud/cloud_error.h"
#include "platform/cloud/document_store.h"
#include "store/app_database.h"
#include "store/daos/conversation_dao.h"
#include "store/local_database.h"
#include "sync/data/stage_fields.h"

#include <algorithm>

namespace zerya::data {

namespace conv = db::conversations;
using cloud::DocumentReference;
using cloud::FieldValue;
using cloud::WriteBatch;

// Read only once built. Coroutines take their own shared pointer to it, so it outlives the
// repository for as long as one of them is suspended.
struct CollaborationRepository::State {
    QString tenantId;
    std::shared_ptr<cloud::DocumentStore> documents;
    std::shared_ptr<db::AppDatabase> local;

    DocumentReference conv(const QString& id) const
    {
        return documents->collection(cloudpath::conversations(tenantId)).doc(id);
    }
    // All built before anything is written, so one bad identifier writes nothing.
    QList<DocumentReference> convs(const QStringList& ids) const
    {
        QList<DocumentReference> refs;
        refs.reserve(ids.size());
        for (const QString& id : ids)
            refs.append(conv(id));
        return refs;
    }
    cloud::CollectionReference notes(const QString& conversationId) const
    {
        return documents->collection(cloudpath::notes(tenantId, conversationId));
    }
    cloud::CollectionReference users() const
    {
        return documents->collection(cloudpath::tenantUsers(tenantId));
    }
    // Resolved at each use and not in the constructor, so the fallback is opened only when a
    // change is echoed. Both callers do this inside their try block, which keeps a failed opening
    // away from the cloud write.
    std::shared_ptr<db::AppDatabase> database() const
    {
        return local ? local : db::localDatabase();
    }
};

namespace {

using State = CollaborationRepository::State;

// The key stays in the map with an empty QVariant. Leaving it out instead would let a merge keep
// the previous assignee. An optional that holds "" is passed on as empty text, not as null.
QVariant orNull(const std::optional<QString>& v)
{
    return v ? QVariant(*v) : QVariant();
}

// The local rows first; a failure of the local store is never the caller's.
QCoro::Task<void> echoLocal(std::shared_ptr<const State> s, QStringList ids, db::ConversationsCompanion changes)
{
    try {
        const auto database = s->database();
        for (const QString& id : ids)
            co_await database->conversationDao().applyLocal(s->tenantId, id, changes);
    } catch (const std::exception& e) {
        zlog(LogTag::sync, QStringLiteral("écho local en échec : ") + QString::fromUtf8(e.what()));
    } catch (...) {
    }
}

// The assignee sees the conversations in the local lists at once.
QCoro::Task<void> echoPortee(std::shared_ptr<const State> s, QStringList ids, std::optional<QString> uid)
{
    // Unassigning gives nobody a new view, so there is nothing to grant.
    if (!uid || uid->isEmpty())
        co_return;
    try {
        const auto database = s->database();
        co_await database->conversationDao().grantVisibility(s->tenantId, ids, *uid);
    } catch (...) {
    }
}

// `data` merged into each conversation, in slices of at most 400
// conversations, one batch each, committed in turn.
QCoro::Task<void> batched(std::shared_ptr<const State> s, QList<DocumentReference> refs, QVariantMap data)
{
    const QList<DocumentReference> all = refs;
    for (qsizetype start = 0; start < all.size(); start += CollaborationRepository::kBatchSize) {
        WriteBatch batch = s->documents->batch();
        const qsizetype end = std::min<qsizetype>(all.size(), start + CollaborationRepository::kBatchSize);
        for (qsizetype i = start; i < end; ++i)
            batch.set(all.at(i), data, true);
        co_await batch.commit();
    }
}

// The server tells the member; nobody waits for it and nothing of it counts.
QCoro::Task<void> previenirLAgent(QString conversationId)
{
    try {
        const CallableClient functions;
        const QVariantMap args{{QStringLiteral("conversationId"), conversationId}};
        co_await functions.call(QStringLiteral("notifyAssignment"), args);
    } catch (...) {
    }
}

// Missing fields do not reject a note: an absent author name falls back to "Agent", and the time
// is converted to the device's local zone for display.
models::InternalNote noteFrom(const cloud::DocumentSnapshot& doc)
{
    models::InternalNote n;
    n.id = doc.id;
    n.text = values::text(doc.data, QStringLiteral("text"));
    n.authorUid = values::text(doc.data, QStringLiteral("authorUid"));
    n.authorName = values::text(doc.data, QStringLiteral("authorName"), QStringLiteral("Agent"));
    // While the server time of a new note is pending, it reads as now.
    const QVariant created = doc.data.value(QStringLiteral("createdAt"));
    // The type is tested first because a pending or absent value is not a QDateTime, and
    // converting it would give an invalid date.
    n.createdAt = (created.typeId() == QMetaType::QDateTime ? created.toDateTime() : zerya::now()).toLocalTime();
    return n;
}

struct Profile {
    QString uid;
    QString displayName; // trimmed display name, else e-mail, else "Agent"
    QString civility;
};

// Shared by both team lists, so a person bears the same name in each. A display name of two spaces
// trims to nothing and gives way to the e-mail; without an e-mail it becomes "Agent". A civility
// stored as " Mme " comes out as "mme", the form teamAgents() compares with.
QList<Profile> profilesOf(const cloud::QuerySnapshot& snap)
{
    QList<Profile> out;
    for (const auto& doc : snap.docs) {
        Profile p;
        p.uid = doc.id;
        p.displayName = values::text(doc.data, QStringLiteral("displayName")).trimmed();
        if (p.displayName.isEmpty()) {
            const QString email = values::text(doc.data, QStringLiteral("email"));
            p.displayName = email.isEmpty() ? QStringLiteral("Agent") : email;
        }
        p.civility = values::text(doc.data, QStringLiteral("civility")).trimmed().toLower();
        out.append(p);
    }
    return out;
}

} // namespace

CollaborationRepository::CollaborationRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents,
                                                 std::shared_ptr<db::AppDatabase> local)
    : m_state(std::make_shared<const State>(State{std::move(tenantId), std::move(documents), std::move(local)}))
{
}

QCoro::Task<QList<TeamMember>> CollaborationRepository::teamMembers() const
{
    // A local copy of the pointer keeps the state alive if the repository is destroyed while the
    // read is awaited; the other coroutines here do the same.
    const auto s = m_state;
    const cloud::Query users = s->users();
    const auto snap = co_await services::safeGet(users);
    QList<TeamMember> out;
    for (const Profile& p : profilesOf(snap))
        out.append(TeamMember{p.displayName, p.uid});
    // Stable, so people whose names differ only in case keep the order in which the query returned
    // them.
    std::stable_sort(out.begin(), out.end(),
                     [](const TeamMember& a, const TeamMember& b) { return a.name.toLower() < b.name.toLower(); });
    co_return out;
}

QCoro::Task<QList<TeamAgent>> CollaborationRepository::teamAgents() const
{
    const auto s = m_state;
    const cloud::Query users = s->users();
    const auto snap = co_await services::safeGet(users);
    QList<TeamAgent> out;
    for (const Profile& p : profilesOf(snap)) {
        QString prefix;
        // Only these two values earn a prefix; with any other the label is the bare display name.
        if (p.civility == u"m")
            prefix = QStringLiteral("M. ");
        else if (p.civility == u"mme")
            prefix = QStringLiteral("Mme ");
        out.append(TeamAgent{p.civility, p.displayName, prefix + p.displayName, p.uid});
    }
    // The prefix takes part in the order: "M. Zoé" comes before "Mme Anne", since "." sorts before
    // "m", and an unprefixed "Nadia" follows both.
    std::stable_sort(out.begin(), out.end(),
                     [](const TeamAgent& a, const TeamAgent& b) { return a.label.toLower() < b.label.toLower(); });
    co_return out;
}

QCoro::Task<void> CollaborationRepository::assign(QString conversationId, std::optional<QString> uid,
                                                  std::optional<QString> name) const
{
    const auto s = m_state;
    const QStringList ids{conversationId};
    // Built before the local echo, so an identifier refused here leaves the local row untouched.
    const DocumentReference ref = s->conv(conversationId);
    db::ConversationsCompanion changes;
    changes.set(conv::assignedTo, uid).set(conv::assignedToName, name);
    co_await echoLocal(s, ids, changes);
    co_await echoPortee(s, ids, uid);
    const QVariantMap data{{QStringLiteral("assignedTo"), orNull(uid)},
                           {QStringLiteral("assignedToName"), orNull(name)}};
    co_await ref.set(data, true);
    // Reached only once the cloud write has succeeded, so a member is not told of an assignment
    // that failed to be stored.
    if (uid && !uid->isEmpty()) {
        // Dropping the task leaves it running to its end.
        [[maybe_unused]] auto notice = previenirLAgent(conversationId);
    }
}

// Same fields and order as assign(), but in batches and without asking the server to notify the
// member.
QCoro::Task<void> CollaborationRepository::bulkAssign(QStringList conversationIds, std::optional<QString> uid,
                                                      std::optional<QString> name) const
{
    const auto s = m_state;
    const QList<DocumentReference> refs = s->convs(conversationIds);
    db::ConversationsCompanion changes;
    changes.set(conv::assignedTo, uid).set(conv::assignedToName, name);
    co_await echoLocal(s, conversationIds, changes);
    co_await echoPortee(s, conversationIds, uid);
    const QVariantMap data{{QStringLiteral("assignedTo"), orNull(uid)},
                           {QStringLiteral("assignedToName"), orNull(name)}};
    co_await batched(s, refs, data);
}

QCoro::Task<void> CollaborationRepository::setStatus(QString conversationId, QString status) const
{
    const auto s = m_state;
    const QStringList ids{conversationId};
    const DocumentReference ref = s->conv(conversationId);
    db::ConversationsCompanion changes;
    changes.set(conv::status, status);
    co_await echoLocal(s, ids, changes);
    const QVariantMap data{{QStringLiteral("status"), status}};
    co_await ref.set(data, true);
}

QCoro::Task<void> CollaborationRepository::bulkStatus(QStringList conversationIds, QString status) const
{
    const auto s = m_state;
    const QList<DocumentReference> refs = s->convs(conversationIds);
    db::ConversationsCompanion changes;
    changes.set(conv::status, status);
    co_await echoLocal(s, conversationIds, changes);
    const QVariantMap data{{QStringLiteral("status"), status}};
    co_await batched(s, refs, data);
}

// A single StageChange feeds both the local columns and the cloud fields, so the two sides
// describe the same move. Both are prepared before the first write; the local row gets this
// device's time in epoch ms.
QCoro::Task<void> CollaborationRepository::bulkStage(QStringList conversationIds, std::optional<QString> stage,
                                                     std::optional<QString> lostReason,
                                                     std::optional<QString> note) const
{
    const auto s = m_state;
    const QList<DocumentReference> refs = s->convs(conversationIds);
    const models::StageChange change = models::StageChange::of(stage, lostReason, note);
    const db::ConversationsCompanion changes =
        db::ConversationsCompanion::stageChange(change, zerya::now().toMSecsSinceEpoch());
    const QVariantMap data = stageFields(change);
    co_await echoLocal(s, conversationIds, changes);
    co_await batched(s, refs, data);
}

QCoro::Task<void> CollaborationRepository::setAiMuted(QString conversationId, bool muted) const
{
    const auto s = m_state;
    const QStringList ids{conversationId};
    const DocumentReference ref = s->conv(conversationId);
    db::ConversationsCompanion changes;
    changes.set(conv::aiMuted, muted);
    co_await echoLocal(s, ids, changes);
    // Unmuting removes the field from the cloud document instead of storing false, while the local
    // row does hold false.
    const QVariantMap data{{QStringLiteral("aiMuted"), muted ? QVariant(true) : FieldValue::deleteField()}};
    co_await ref.set(data, true);
}

// Not a coroutine: it returns the stream at once. The mapping captures nothing, so it does not
// depend on the repository staying alive, and each snapshot rebuilds the whole list.
Stream<QList<models::InternalNote>> CollaborationRepository::watchNotes(const QString& conversationId) const
{
    const auto query = m_state->notes(conversationId).orderBy(QStringLiteral("createdAt"), true);
    return services::SafeQuerySnapshots::safeSnapshots(query).map([](const cloud::QuerySnapshot& snap) {
        QList<models::InternalNote> notes;
        for (const auto& doc : snap.docs)
            notes.append(noteFrom(doc));
        return notes;
    });
}

QCoro::Task<void> CollaborationRepository::addNote(QString conversationId, QString text, QString authorUid,
                                                   QString authorName) const
{
    const auto s = m_state;
    // The creation time is left to the server, so the order of notes does not hang on the clocks
    // of the authors' devices. Until it is known, noteFrom() shows the current time.
    const QVariantMap data{{QStringLiteral("text"), text.trimmed()},
                           {QStringLiteral("authorUid"), authorUid},
                           {QStringLiteral("authorName"), authorName},
                           {QStringLiteral("createdAt"), FieldValue::serverTimestamp()}};
    const cloud::CollectionReference notes = s->notes(conversationId);
    co_await notes.add(data);
}

QCoro::Task<void> CollaborationRepository::deleteNote(QString conversationId, QString noteId, QString callerUid,
                                                      bool callerIsAdmin) const
{
    const auto s = m_state;
    const DocumentReference ref = s->notes(conversationId).doc(noteId);
    // An administrator skips the read and goes straight to the removal. For others a failed read
    // throws before anything is removed.
    if (!callerIsAdmin) {
        const cloud::DocumentSnapshot note = co_await ref.get();
        const QString author = values::text(note.data, QStringLiteral("authorUid"));
        // An empty caller id is refused explicitly: a note without authorUid reads as "", which
        // would otherwise equal it. A note that no longer exists raises no error, and the removal
        // below still runs.
        if (note.exists && (callerUid.isEmpty() || author != callerUid))
            throw UserFacingError(QStringLiteral("Seul l'auteur de la note ou un administrateur peut la supprimer."));
    }
    co_await ref.remove();
}

} // namespace zerya::data
