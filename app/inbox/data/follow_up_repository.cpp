/*
 * Puts client conversations on follow-up, moves them through the stages of the cadence and streams
 * those that are due. A change is built twice, as a companion for the local row and as a field map
 * for the cloud document, and write applies the two in that order. The watches read the local
 * store alone, so they react to the local write without waiting for the cloud. List and count
 * share one helper, which bounds its query by the end of the current day and opens it again after
 * midnight.
 */
#include "inbox/data/follow_up_repository.h"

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

#include <algorithm>

namespace zerya::data {

namespace conv = db::conversations;
using cloud::FieldValue;

// Passed as a shared pointer to write and to the due rows, which therefore never need the
// repository itself. `documents` is settled in the constructor, while `local` may stay null.
struct FollowUpRepository::State {
    QString tenantId;
    std::shared_ptr<cloud::DocumentStore> documents;
    std::shared_ptr<db::AppDatabase> local;

    // Resolved at each call, so with no store given the process's local database is asked for only
    // when a write or a watch needs it.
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

// The cloud gets a UTC date-time and the local row the raw milliseconds; both are made from one
// number, so the two copies name the same instant.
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
    // A failure to open the database or to write the row ends here, so the cloud merge below is
    // still sent.
    try {
        const auto database = s->database();
        co_await database->conversationDao().applyLocal(s->tenantId, id, changes);
    } catch (const std::exception& e) {
        zlog(LogTag::sync, QStringLiteral("relance : écriture locale en échec : ") + QString::fromUtf8(e.what()));
    } catch (...) {
    }
    // Outside the try, so a cloud error leaves this task. The local change made above stays in
    // place then.
    co_await ref.set(fields, true);
}

} // namespace

// A missing document store is replaced here by the process's own; a missing local one is left null
// for State::database to resolve.
FollowUpRepository::FollowUpRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents,
                                       std::shared_ptr<db::AppDatabase> local)
    : m_state(std::make_shared<const State>(State{
          std::move(tenantId), documents ? std::move(documents) : cloud::cloudServices().documents, std::move(local)}))
{
}

// Every hour of one local day gives the same bound. The conversion comes first because the UTC
// date may differ: in a zone one hour ahead, 23:30 UTC already belongs to the next day.
qint64 FollowUpRepository::endOfDayMs(const QDateTime& at)
{
    return QDateTime(at.toLocalTime().date(), QTime(23, 59, 59, 0), Qt::LocalTime).toMSecsSinceEpoch();
}

// Called on a conversation already on follow-up, it begins again at stage 0 with a new start date.
// The first due date is kCadenceDays[0] = 1 day, or 86,400,000 ms, after now.
QCoro::Task<void> FollowUpRepository::start(QString conversationId) const
{
    const qint64 now = zerya::now().toMSecsSinceEpoch();
    const qint64 due = now + kCadenceDays[0] * kDayMs;
    db::ConversationsCompanion changes;
    changes.set(conv::followUpActive, true)
        .set(conv::followUpStartedAt, now)
        .set(conv::followUpStage, qint64(0))
        .set(conv::followUpDueAt, due)
        .set(conv::followUpBlocked, false);
    // A merge leaves alone the fields it is not given, so the blocked mark and its reason have to
    // be deleted by name or they would outlive the restart.
    QVariantMap fields{{QStringLiteral("followUpActive"), true},
                       {QStringLiteral("followUpStartedAt"), cloudTime(now)},
                       {QStringLiteral("followUpStage"), qint64(0)},
                       {QStringLiteral("followUpDueAt"), cloudTime(due)},
                       {QStringLiteral("followUpBlocked"), FieldValue::deleteField()},
                       {QStringLiteral("followUpBlockedReason"), FieldValue::deleteField()}};
    co_await write(m_state, std::move(conversationId), std::move(changes), std::move(fields));
}

// Works from the stage and start of the conversation passed in and reads nothing again. From stage
// 0 the next is 1, due 3 days after the start; from stage 3 the next would be 4, past kLastStage,
// so the follow-up stops.
QCoro::Task<void> FollowUpRepository::markDone(models::Conversation conversation) const
{
    const int next = conversation.followUpStage + 1;
    // Also keeps the index into kCadenceDays within its four entries: a stored stage of -2 gives
    // -1 and stops as well.
    if (next > kLastStage || next < 0) {
        co_await stop(conversation.conversationId);
        co_return;
    }
    // Always from the start, so a late follow-up does not push the next ones.
    const qint64 from = conversation.followUpStartedAt ? conversation.followUpStartedAt->toMSecsSinceEpoch()
                                                       : zerya::now().toMSecsSinceEpoch();
    // When no start date is known the days count from now, so a move to stage 2 falls due 7 days
    // from today.
    const qint64 due = from + kCadenceDays[std::size_t(next)] * kDayMs;
    db::ConversationsCompanion changes;
    changes.set(conv::followUpStage, qint64(next)).set(conv::followUpDueAt, due);
    QVariantMap fields{{QStringLiteral("followUpStage"), qint64(next)},
                       {QStringLiteral("followUpDueAt"), cloudTime(due)}};
    co_await write(m_state, conversation.conversationId, std::move(changes), std::move(fields));
}

// Counts from now and not from the old due date, so an item three days late comes back tomorrow
// instead of staying overdue. markDone counts from the start, so later stages do not shift.
QCoro::Task<void> FollowUpRepository::snooze(QString conversationId) const
{
    const qint64 due = zerya::now().toMSecsSinceEpoch() + kDayMs;
    db::ConversationsCompanion changes;
    changes.set(conv::followUpDueAt, due);
    QVariantMap fields{{QStringLiteral("followUpDueAt"), cloudTime(due)}};
    co_await write(m_state, std::move(conversationId), std::move(changes), std::move(fields));
}

// The due date is emptied on both sides, with an empty optional for the row and an empty QVariant
// for the document.
QCoro::Task<void> FollowUpRepository::stop(QString conversationId) const
{
    db::ConversationsCompanion changes;
    changes.set(conv::followUpActive, false).set(conv::followUpDueAt, std::optional<qint64>());
    QVariantMap fields{{QStringLiteral("followUpActive"), false}, {QStringLiteral("followUpDueAt"), QVariant()}};
    co_await write(m_state, std::move(conversationId), std::move(changes), std::move(fields));
}

namespace {

// The due rows by the end of the current day. At each local midnight the
// query is opened again with the new day's bound, so a list left open
// overnight shows the follow-ups of the new day.
class FollowUpDueRows : public std::enable_shared_from_this<FollowUpDueRows> {
public:
    // `out` is weak because the stream's core owns this object through its two handlers; a strong
    // pointer back would form a cycle that frees neither.
    FollowUpDueRows(std::shared_ptr<const State> state, std::weak_ptr<detail::StreamCore> out)
        : m_state(std::move(state)), m_out(std::move(out))
    {
    }

    // Runs when the stream is listened to and again from the midnight timer, each time with a
    // fresh bound and a new query in m_query.
    void follow()
    {
        const qint64 now = zerya::now().toMSecsSinceEpoch();
        const qint64 until = FollowUpRepository::endOfDayMs(zerya::now());
        // The callbacks hold this weak copy and not `this`, so a result that comes after the
        // stream is gone is dropped.
        const std::weak_ptr<detail::StreamCore> out = m_out;
        m_query = m_state->database()->conversationDao().watchFollowUpsDue(m_state->tenantId, until).listen(
            [out](const QList<db::ConversationRow>& rows) {
                if (auto core = out.lock())
                    core->post(detail::dataVisit<QList<db::ConversationRow>>(rows));
            },
            [out](std::exception_ptr error) {
                if (auto core = out.lock())
                    core->postError(std::move(error));
            });
        // Weak, so a pending timer does not keep the rows alive. At 22:00:00 the bound is 7,199
        // seconds away and the timer is set for 7,200,000 ms, exactly midnight.
        const std::weak_ptr<FollowUpDueRows> self = weak_from_this();
        // The bound is 23:59:59.000, so the next day starts one second later.
        m_midnight = Clock::current().singleShot(std::max<qint64>(until + 1000 - now, 0), [self] {
            if (auto rows = self.lock())
                rows->follow();
        });
    }

    // Both have to go: a timer left running would open the query again at midnight with nobody
    // listening.
    void stop()
    {
        m_midnight.cancel();
        m_query.cancel();
    }

private:
    std::shared_ptr<const State> m_state;
    std::weak_ptr<detail::StreamCore> m_out;
    Subscription m_query;
    Subscription m_midnight;
};

// The handlers hold the rows strongly, so they live as long as the core. Nothing is queried before
// onListen, and each call makes its own rows, with a query and a timer of their own.
Stream<QList<db::ConversationRow>> followUpDueRows(const std::shared_ptr<const State>& state)
{
    auto core = std::make_shared<detail::StreamCore>();
    auto rows = std::make_shared<FollowUpDueRows>(state, core);
    core->onListen = [rows] { rows->follow(); };
    core->onCancel = [rows] { rows->stop(); };
    return Stream<QList<db::ConversationRow>>(core);
}

} // namespace

Stream<QList<models::Conversation>> FollowUpRepository::watchDue() const
{
    return followUpDueRows(m_state).map([](const QList<db::ConversationRow>& rows) {
        QList<models::Conversation> out;
        out.reserve(rows.size());
        for (const auto& row : rows)
            out << conversationFromRow(row);
        return out;
    });
}

// Counts the rows as they come, without turning them into conversations.
Stream<int> FollowUpRepository::watchDueCount() const
{
    return followUpDueRows(m_state).map([](const QList<db::ConversationRow>& rows) { return int(rows.size()); });
}

} // namespace zerya::data
