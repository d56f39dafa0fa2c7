#include "store/daos/message_dao.h"

#include "common/db/connection.h"
#include "store/app_database.h"

namespace zerya::db {

namespace {

QList<MessageRow> toMessageRows(const QList<SqlRow>& rows)
{
    QList<MessageRow> out;
    out.reserve(rows.size());
    for (const SqlRow& r : rows)
        out.append(MessageRow::fromRow(r));
    return out;
}

const QString kKey = QStringLiteral("tenant_id = ? AND conversation_id = ? AND id = ?");

} // namespace

QCoro::Task<void> MessageDao::upsertBatch(QList<MessagesCompanion> rows)
{
    if (rows.isEmpty())
        co_return;
    // Checked before anything runs: one bad row fails the whole batch.
    for (const MessagesCompanion& row : rows)
        row.checkInsert();
    co_await m_db.ready();
    // A named callable: GCC 12 destroys closures made inside co_await twice.
    auto work = [rows = std::move(rows)](Transaction& tx) { insertRows(tx, rows, Companion::OnConflict::Replace); };
    co_await m_db.connection().transaction(std::move(work));
}

QCoro::Task<bool> MessageDao::exists(QString tenantId, QString conversationId, QString id)
{
    co_await m_db.ready();
    const QVariantList args{tenantId, conversationId, id};
    const auto row = co_await m_db.connection().selectOne(QStringLiteral("SELECT 1 FROM messages WHERE ") + kKey
                                                              + QStringLiteral(" LIMIT 1"),
                                                          args);
    co_return row.has_value();
}

QCoro::Task<qint64> MessageDao::setLocalStatus(QString tenantId, QString conversationId, QString id, QString status)
{
    co_await m_db.ready();
    const QVariantList args{status, tenantId, conversationId, id};
    co_return co_await m_db.connection().execute(QStringLiteral("UPDATE messages SET status = ? WHERE ") + kKey, args);
}

QCoro::Task<qint64> MessageDao::deleteOne(QString tenantId, QString conversationId, QString id)
{
    co_await m_db.ready();
    const QVariantList args{tenantId, conversationId, id};
    co_return co_await m_db.connection().execute(QStringLiteral("DELETE FROM messages WHERE ") + kKey, args);
}

QCoro::Task<qint64> MessageDao::deleteForConversation(QString tenantId, QString conversationId)
{
    co_await m_db.ready();
    const QVariantList args{tenantId, conversationId};
    co_return co_await m_db.connection().execute(
        QStringLiteral("DELETE FROM messages WHERE tenant_id = ? AND conversation_id = ?"), args);
}

Stream<QList<MessageRow>> MessageDao::watchForConversation(QString tenantId, QString conversationId, int limit)
{
    return m_db.watch(QStringLiteral("SELECT * FROM messages WHERE tenant_id = ? AND conversation_id = ? "
                                     "ORDER BY timestamp DESC LIMIT ?"),
                      {tenantId, conversationId, limit}, {QStringLiteral("messages")})
        .map(toMessageRows);
}

QCoro::Task<std::optional<qint64>> MessageDao::newestTimestamp(QString tenantId, QString conversationId)
{
    co_await m_db.ready();
    const QVariantList args{tenantId, conversationId};
    const auto row = co_await m_db.connection().selectOne(
        QStringLiteral("SELECT MAX(timestamp) AS newest FROM messages WHERE tenant_id = ? AND conversation_id = ?"), args);
    if (!row || row->isNull(QStringLiteral("newest")))
        co_return std::nullopt;
    co_return row->integer(QStringLiteral("newest"));
}

QCoro::Task<qint64> MessageDao::trimAll(QString tenantId)
{
    co_await m_db.ready();
    const QVariantList args{tenantId, kRetainedPerConversation};
    co_return co_await m_db.connection().execute(
        QStringLiteral("DELETE FROM messages WHERE (tenant_id, conversation_id, id) IN ( SELECT tenant_id, "
                       "conversation_id, id FROM (  SELECT tenant_id, conversation_id, id,   ROW_NUMBER() OVER (     "
                       "PARTITION BY conversation_id ORDER BY timestamp DESC) AS rn  FROM messages WHERE tenant_id = "
                       "?1 AND local_dirty = 0 ) WHERE rn > ?2)"),
        args);
}

} // namespace zerya::db
