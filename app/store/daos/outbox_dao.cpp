/*
 * Keeps the queue of local operations in the outbox table and moves its rows between statuses. A
 * row enters through enqueue, is listed by nextBatch, and can be marked in flight, then deleted or
 * given a failure status; the reset methods put it back to pending. The methods that change or
 * delete stored rows go through update, which waits for the database first. These methods do not
 * check the row's current status, so the order of calls is up to the caller.
 */
#include "store/daos/outbox_dao.h"

#include "base/clock.h"
#include "common/db/connection.h"
#include "store/app_database.h"

namespace zerya::db {

namespace {

QList<OutboxRow> toOutboxRows(const QList<SqlRow>& rows)
{
    QList<OutboxRow> out;
    out.reserve(rows.size());
    for (const SqlRow& r : rows)
        out.append(OutboxRow::fromRow(r));
    return out;
}

qint64 nowMs()
{
    return zerya::now().toMSecsSinceEpoch();
}

} // namespace

// Takes the statement and its arguments by value, so the coroutine owns them while it waits.
// Callers return this task directly, which means their nowMs() is read when they are called, not
// when the statement runs.
QCoro::Task<qint64> OutboxDao::update(QString sql, QVariantList args)
{
    co_await m_db.ready();
    co_return co_await m_db.connection().execute(std::move(sql), std::move(args));
}

QCoro::Task<qint64> OutboxDao::enqueue(OutboxCompanion row)
{
    // With OnConflict::Fail a clash with a stored row is meant to surface as an error, not replace
    // that row.
    const auto [sql, args] = row.insertSql(Companion::OnConflict::Fail);
    co_await m_db.ready();
    // A named callable: GCC 12 destroys closures made inside co_await twice.
    auto work = [sql, args](Transaction& tx) {
        // Insert and id lookup share one transaction, so no other queued write can come between
        // them and change the last row id.
        tx.execute(sql, args);
        return tx.lastInsertRowId();
    };
    co_return co_await m_db.connection().transaction(std::move(work));
}

QCoro::Task<QList<OutboxRow>> OutboxDao::nextBatch(QString tenantId, int offset)
{
    co_await m_db.ready();
    const QVariantList args{tenantId, kBatchSize, qMax(0, offset)};
    // Pending rows come before failed ones whatever their age: one pending since 300 precedes one
    // failed since 100. Within a status the oldest goes first, and rowid settles equal times. The
    // offset counts rows as they stand at this call, so rows that left the two statuses since the
    // last page shift the next one. A negative offset counts as 0.
    co_return toOutboxRows(co_await m_db.connection().select(
        QStringLiteral("SELECT * FROM outbox WHERE tenant_id = ? AND status IN ('pending', 'failed') "
                       "ORDER BY CASE status WHEN 'pending' THEN 0 ELSE 1 END, created_at, rowid LIMIT ? OFFSET ?"),
        args));
}

QCoro::Task<qint64> OutboxDao::countWaitingMessages(QString tenantId)
{
    co_await m_db.ready();
    // Text messages already in flight still count as waiting; failed ones do not.
    const QVariantList args{tenantId, outbox_kind::sendText, outbox_status::pending, outbox_status::inFlight};
    const auto row = co_await m_db.connection().selectOne(
        QStringLiteral("SELECT COUNT(*) AS n FROM outbox WHERE tenant_id = ? AND kind = ? AND status IN (?, ?)"), args);
    co_return row ? row->integer(QStringLiteral("n")) : 0;
}

QCoro::Task<qint64> OutboxDao::markInFlight(QString tenantId, QString localId)
{
    return update(QStringLiteral("UPDATE outbox SET status = ?, updated_at = ? WHERE tenant_id = ? AND local_id = ?"),
                  {outbox_status::inFlight, nowMs(), tenantId, localId});
}

QCoro::Task<qint64> OutboxDao::recordFailure(QString tenantId, QString localId, qint64 attempts,
                                             std::optional<QString> lastError, QString status)
{
    // The caller supplies both the status and the new attempts total; nothing is incremented here.
    // Without an error text an empty QVariant is bound, so an earlier error is not kept.
    return update(QStringLiteral("UPDATE outbox SET status = ?, attempts = ?, last_error = ?, updated_at = ? "
                                 "WHERE tenant_id = ? AND local_id = ?"),
                  {status, attempts, lastError ? QVariant(*lastError) : QVariant(), nowMs(), tenantId, localId});
}

QCoro::Task<qint64> OutboxDao::deleteOne(QString tenantId, QString localId)
{
    return update(QStringLiteral("DELETE FROM outbox WHERE tenant_id = ? AND local_id = ?"), {tenantId, localId});
}

QCoro::Task<qint64> OutboxDao::relancerUne(QString tenantId, QString localId)
{
    // Unlike resetForRetry, leaves last_error in place, so the previous reason can still be read
    // while the row waits again.
    return update(QStringLiteral("UPDATE outbox SET status = ?, attempts = 0, updated_at = ? "
                                 "WHERE tenant_id = ? AND local_id = ?"),
                  {outbox_status::pending, nowMs(), tenantId, localId});
}

QCoro::Task<qint64> OutboxDao::resetForRetry(QString tenantId, QString localId)
{
    return update(QStringLiteral("UPDATE outbox SET status = ?, attempts = 0, last_error = NULL, updated_at = ? "
                                 "WHERE tenant_id = ? AND local_id = ?"),
                  {outbox_status::pending, nowMs(), tenantId, localId});
}

QCoro::Task<qint64> OutboxDao::resetInFlight(QString tenantId)
{
    // Takes every in-flight row of the tenant, with no age test, so a call while a send is under
    // way would make that row eligible for nextBatch again. Attempts are left as they were.
    return update(QStringLiteral("UPDATE outbox SET status = ?, updated_at = ? WHERE tenant_id = ? AND status = ?"),
                  {outbox_status::pending, nowMs(), tenantId, outbox_status::inFlight});
}

QCoro::Task<QList<OutboxRow>> OutboxDao::argentEchoue(QString tenantId)
{
    co_await m_db.ready();
    const QVariantList args{tenantId, outbox_status::failed, outbox_kind::registerOperation,
                            outbox_kind::registerPayment, outbox_kind::registerStockMoves};
    // No ORDER BY: callers cannot count on the order of the rows.
    co_return toOutboxRows(co_await m_db.connection().select(
        QStringLiteral("SELECT * FROM outbox WHERE tenant_id = ? AND status = ? AND kind IN (?, ?, ?)"), args));
}

QCoro::Task<std::optional<OutboxRow>> OutboxDao::findByOptimisticMessage(QString tenantId, QString conversationId,
                                                                          QString optimisticMessageId)
{
    co_await m_db.ready();
    const QVariantList args{tenantId, conversationId, optimisticMessageId};
    // Matches whatever the status, so the row found may be pending, in flight or failed.
    const auto row = co_await m_db.connection().selectOne(
        QStringLiteral("SELECT * FROM outbox WHERE tenant_id = ? AND conversation_id = ? AND optimistic_message_id = ? "
                       "LIMIT 1"),
        args);
    if (!row)
        co_return std::nullopt;
    co_return OutboxRow::fromRow(*row);
}

Stream<QList<OutboxRow>> OutboxDao::watchPointages(QString tenantId)
{
    // The status list follows the two kinds in the arguments, and both must keep that order. A row
    // stays listed as it moves between these three statuses and drops out once deleted.
    return m_db.watch(QStringLiteral("SELECT * FROM outbox WHERE tenant_id = ? AND kind IN (?, ?) "
                                     "AND status IN (?, ?, ?) ORDER BY created_at"),
                      {tenantId, outbox_kind::pointerPresence, outbox_kind::presenceManuelle, outbox_status::pending,
                       outbox_status::failed, outbox_status::inFlight},
                      {QStringLiteral("outbox")})
        .map(toOutboxRows);
}

} // namespace zerya::db
