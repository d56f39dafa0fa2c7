#include "store/tables/chip_counters_table.h"

#include "common/db/row_reader.h"

namespace zerya::db {

const TableDef& chipCountersTable()
{
    static const TableDef table{
        QStringLiteral("chip_counters"),
        {
            {QStringLiteral("tenant_id"), QStringLiteral("tenantId"), SqlType::Text, false, {}},
            {QStringLiteral("doc_id"), QStringLiteral("docId"), SqlType::Text, false, {}},
            {QStringLiteral("counters_json"), QStringLiteral("countersJson"), SqlType::Text, false, QStringLiteral("'{}'")},
            {QStringLiteral("updated_at"), QStringLiteral("updatedAt"), SqlType::Integer, true, {}},
        },
        {QStringLiteral("tenant_id"), QStringLiteral("doc_id")},
        {QStringLiteral("tenant_id"), QStringLiteral("doc_id")},
    };
    return table;
}

ChipCounterRow ChipCounterRow::fromRow(const SqlRow& sqlRow, const QString& prefix)
{
    const RowReader r(sqlRow, QStringLiteral("chip_counters"), prefix);
    ChipCounterRow row;
    row.tenantId = r.text("tenant_id");
    row.docId = r.text("doc_id");
    row.countersJson = r.text("counters_json");
    row.updatedAt = r.optInteger("updated_at");
    return row;
}

QVariantMap ChipCounterRow::toMap() const
{
    return {
        {QStringLiteral("tenantId"), tenantId},
        {QStringLiteral("docId"), docId},
        {QStringLiteral("countersJson"), countersJson},
        {QStringLiteral("updatedAt"), optionalValue(updatedAt)},
    };
}

QString ChipCounterRow::toString() const
{
    return recordString(QStringLiteral("ChipCounterRow"), chipCountersTable(), toMap());
}

ChipCountersCompanion ChipCountersCompanion::insert(const QString& tenantId, const QString& docId)
{
    ChipCountersCompanion c;
    c.set(chipCounters::tenantId, tenantId);
    c.set(chipCounters::docId, docId);
    return c;
}

} // namespace zerya::db
