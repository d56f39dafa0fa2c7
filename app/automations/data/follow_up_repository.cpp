/*
 * Keeps a conversation's follow-up sequence in two places, the local database row and the cloud
 * document. start, markDone, snooze and stop each build the same change in two forms, columns for
 * the row and named fields for the document, and hand both to write(), which applies them in that
 * order. The watch functions read the local database alone, so the inbox follows the row and not
 * the cloud answer. The due time of a stage is measured from the start of the sequence, except
 * after a snooze.
 */
#include "automations/data/follow_up_repository.h"

#include "base/clock.h"
#include "base/log.h"
#include "common/cloud/cloud_paths.h"
#include "common/models/conversation.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_error.h"
#include "platform/cloud/document_store.h"
#include "store/app_database.h"
#include "store/daos/conversation_dao.h"
#include "store/local_database.h"
#include "store/row_mappers.h"

namespace zerya::data {

namespace conv = db::conversations;
using cloud::FieldValue;

// write() holds its own shared pointer to this, so the tenant and the stores stay alive while a
// write is suspended, even if the repository is gone by then.
struct FollowUpRepository::State {
    QString tenantId;
    std::shared_ptr<cloud::DocumentStore> documents;
    std::shared_ptr<db::AppDatabase> local;

    // Without an injected database the process's one is asked for at each use, not kept from
    // construction.
    std::shared_ptr<db::AppDatabase> database() const
    {
        return local ? local : db::localDatabase();
    }
    cloud::DocumentReference conversation(const QString& id) const
    {
        return documents->collection(cloudpath::conversations(tenantId)).doc(id);
    }
};

namespace {

using State = FollowUpRepository::State;

// The row stores the raw milliseconds and the cloud a date-time; both are made from one number, so
// the two sides name the same instant.
QDateTime cloudTime(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// Local row first, so the inbox changes at once; its failure is not the
// caller's. Then one merge into the cloud document, whose failure is.
QCoro::Task<void> write(std::shared_ptr<const State> s, QString id, db::ConversationsCompanion changes,
                        QVariantMap fields)
{
    // Built first: an identifier that is empty or holds '/' writes nothing.
    const cloud::DocumentReference ref = s->conversation(id);
    // The lookup of the database is inside the try too, so failing to get one does not hold back
    // the cloud write.
    try {
        const auto database = s->database();
        co_await database->conversationDao().applyLocal(s->tenantId, id, changes);
    } catch (const std::exception& e) {
        zlog(LogTag::sync, QStringLiteral("relance : écriture locale en échec : ") + QString::fromUtf8(e.what()));
    } catch (...) {
    }
    // Fields not named here keep their stored value, which lets snooze send the due time alone. An
    // exception from this line reaches the caller after the row has been tried.
    co_await ref.set(fields, true);
}

} // namespace

FollowUpRepository::FollowUpRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents,
                                       std::shared_ptr<db::AppDatabase> local)
    : m_state(std::make_shared<const State>(State{
          std::move(tenantId), documents ? std::move(documents) : cloud::cloudServices().documents, std::move(local)}))
{
}

// Takes the day in local time: 23:30 UTC on the 4th is 01:30 on the 5th at UTC+2, so the result is
// 23:59:59 on the 5th.
qint64 FollowUpRepository::endOfDayMs(const QDateTime& at)
{
    return QDateTime(at.toLocalTime().date(), QTime(23, 59, 59, 0), Qt::LocalTime).toMSecsSinceEpoch();
}

// Starting again on a running sequence puts it back to stage 0 with a new start time.
QCoro::Task<void> FollowUpRepository::start(QString conversationId) const
{
    // Read once, so that start and due lie exactly the first cadence step apart; markDone later
    // counts from the same start.
    const qint64 now = zerya::now().toMSecsSinceEpoch();
    const qint64 due = now + kCadenceDays[0] * kDayMs;
    db::ConversationsCompanion changes;
    changes.set(conv::followUpActive, true)
        .set(conv::followUpStartedAt, now)
        .set(conv::followUpStage, qint64(0))
        .set(conv::followUpDueAt, due)
        .set(conv::followUpBlocked, false);
    // The cloud loses the blocked mark and its reason altogether, while the row gets a plain
    // false.
    QVariantMap fields{{QStringLiteral("followUpActive"), true},
                       {QStringLiteral("followUpStartedAt"), cloudTime(now)},
                       {QStringLiteral("followUpStage"), qint64(0)},
                       {QStringLiteral("followUpDueAt"), cloudTime(due)},
                       {QStringLiteral("followUpBlocked"), FieldValue::deleteField()},
                       {QStringLiteral("followUpBlockedReason"), FieldValue::deleteField()}};
    co_await write(m_state, std::move(conversationId), std::move(changes), std::move(fields));
}

QCoro::Task<void> FollowUpRepository::markDone(models::Conversation conversation) const
{
    const int next = conversation.followUpStage + 1;
    // Past the last stage the sequence ends. The test for a negative value protects the index
    // below: a stored stage of -2 gives -1, which as a size_t would be far outside the cadence
    // table.
    if (next > kLastStage || next < 0) {
        co_await stop(conversation.conversationId);
        co_return;
    }
    // Always from the start, so a late follow-up does not push the next ones.
    const qint64 from = conversation.followUpStartedAt ? conversation.followUpStartedAt->toMSecsSinceEpoch()
                                                       : zerya::now().toMSecsSinceEpoch();
    // With a cadence entry of 7 for the next stage, a sequence started on day 0 is due on day 7,
    // even if this follow-up was done on day 5. A conversation with no start time counts from now.
    const qint64 due = from + kCadenceDays[std::size_t(next)] * kDayMs;
    db::ConversationsCompanion changes;
    changes.set(conv::followUpStage, qint64(next)).set(conv::followUpDueAt, due);
    QVariantMap fields{{QStringLiteral("followUpStage"), qint64(next)},
                       {QStringLiteral("followUpDueAt"), cloudTime(due)}};
    co_await write(m_state, conversation.conversationId, std::move(changes), std::move(fields));
}

// Counts one day from now, not from the old due time. Stage and start stay as they are, so the
// next markDone returns to the original schedule.
QCoro::Task<void> FollowUpRepository::snooze(QString conversationId) const
{
    const qint64 due = zerya::now().toMSecsSinceEpoch() + kDayMs;
    db::ConversationsCompanion changes;
    changes.set(conv::followUpDueAt, due);
    QVariantMap fields{{QStringLiteral("followUpDueAt"), cloudTime(due)}};
    co_await write(m_state, std::move(conversationId), std::move(changes), std::move(fields));
}

QCoro::Task<void> FollowUpRepository::stop(QString conversationId) const
{
    db::ConversationsCompanion changes;
    // The due time is emptied on both sides, by an empty optional here and an invalid QVariant
    // below. Stage and start time are not written.
    changes.set(conv::followUpActive, false).set(conv::followUpDueAt, std::optional<qint64>());
    QVariantMap fields{{QStringLiteral("followUpActive"), false}, {QStringLiteral("followUpDueAt"), QVariant()}};
    co_await write(m_state, std::move(conversationId), std::move(changes), std::move(fields));
}

Stream<QList<models::Conversation>> FollowUpRepository::watchDue() const
{
    // Fixed at the call: a stream opened on Monday keeps Monday's end after midnight, and a new
    // call takes the new day.
    const qint64 until = endOfDayMs(zerya::now());
    return m_state->database()->conversationDao().watchFollowUpsDue(m_state->tenantId, until).map(
        [](const QList<db::ConversationRow>& rows) {
            QList<models::Conversation> out;
            out.reserve(rows.size());
            for (const auto& row : rows)
                out << conversationFromRow(row);
            return out;
        });
}

// Same query and limit as watchDue, so the number matches that list; the rows are counted without
// being turned into conversations.
Stream<int> FollowUpRepository::watchDueCount() const
{
    const qint64 until = endOfDayMs(zerya::now());
    return m_state->database()->conversationDao().watchFollowUpsDue(m_state->tenantId, until).map(
        [](const QList<db::ConversationRow>& rows) { return int(rows.size()); });
}

} // namespace zerya::data
