/*
 * Stores one counters JSON text per tenant and document, and gives it back as a list or as a live
 * stream. The JSON passes through unparsed in both directions. upsert() writes the table that
 * watchJson() watches, which is how a new snapshot reaches its listeners.
 */
#include "store/daos/chip_counter_dao.h"

#include "common/db/connection.h"
#include "store/app_database.h"

namespace zerya::db {

QCoro::Task<void> ChipCounterDao::upsert(QString tenantId, QString docId, QString countersJson, qint64 updatedAt)
{
    co_await m_db.ready();
    const QVariantList args{tenantId, docId, countersJson, updatedAt};
    // The last call wins whatever its updatedAt: the time is stored, not compared. The conflict
    // target needs a unique key on exactly these two columns.
    co_await m_db.connection().execute(
        QStringLiteral("INSERT INTO chip_counters (tenant_id, doc_id, counters_json, updated_at) VALUES (?, ?, ?, ?) "
                       "ON CONFLICT (tenant_id, doc_id) DO UPDATE SET counters_json = excluded.counters_json, "
                       "updated_at = excluded.updated_at"),
        args);
}

QCoro::Task<QList<ChipCounterRow>> ChipCounterDao::all(QString tenantId)
{
    co_await m_db.ready();
    const QVariantList args{tenantId};
    const auto rows =
        co_await m_db.connection().select(QStringLiteral("SELECT * FROM chip_counters WHERE tenant_id = ? ORDER BY doc_id"), args);
    QList<ChipCounterRow> out;
    for (const SqlRow& r : rows)
        out.append(ChipCounterRow::fromRow(r));
    co_return out;
}

Stream<std::optional<QString>> ChipCounterDao::watchJson(QString tenantId, QString docId)
{
    return m_db.watch(QStringLiteral("SELECT counters_json FROM chip_counters WHERE tenant_id = ? AND doc_id = ?"),
                      {tenantId, docId}, {QStringLiteral("chip_counters")})
        .map([](const QList<SqlRow>& rows) -> std::optional<QString> {
            // No row gives nullopt, which differs from a stored empty text.
            if (rows.isEmpty())
                return std::nullopt;
            return rows.first().text(u"counters_json");
        });
}

} // namespace zerya::db
