/*
 * Defines the outbox table once for the database layer and converts its rows between SQL, typed
 * structs and maps. outboxTable() holds the schema; fromRow() reads a query result by the SQL
 * column names, while toMap() writes the camelCase keys declared beside them. insert() builds the
 * smallest row the schema accepts. A column added or renamed has to be changed in each of these
 * places together, as nothing here derives one from another.
 */
#include "store/tables/outbox_table.h"

#include "common/db/row_reader.h"

namespace zerya::db {

const TableDef& outboxTable()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers that hold on to it. The flag is true for exactly the columns that
    // OutboxRow keeps as std::optional. Defaults are SQL text, hence the inner quotes in
    // 'pending'. The closing list names the columns with neither a null nor a default to fall back
    // on.
    static const TableDef table{
        QStringLiteral("outbox"),
        {
            {QStringLiteral("local_id"), QStringLiteral("localId"), SqlType::Text, false, {}},
            {QStringLiteral("tenant_id"), QStringLiteral("tenantId"), SqlType::Text, false, {}},
            {QStringLiteral("kind"), QStringLiteral("kind"), SqlType::Text, false, {}},
            {QStringLiteral("conversation_id"), QStringLiteral("conversationId"), SqlType::Text, true, {}},
            {QStringLiteral("payload_json"), QStringLiteral("payloadJson"), SqlType::Text, false, {}},
            {QStringLiteral("local_media_path"), QStringLiteral("localMediaPath"), SqlType::Text, true, {}},
            {QStringLiteral("status"), QStringLiteral("status"), SqlType::Text, false, QStringLiteral("'pending'")},
            {QStringLiteral("attempts"), QStringLiteral("attempts"), SqlType::Integer, false, QStringLiteral("0")},
            {QStringLiteral("last_error"), QStringLiteral("lastError"), SqlType::Text, true, {}},
            {QStringLiteral("created_at"), QStringLiteral("createdAt"), SqlType::Integer, false, {}},
            {QStringLiteral("updated_at"), QStringLiteral("updatedAt"), SqlType::Integer, false, {}},
            {QStringLiteral("optimistic_message_id"), QStringLiteral("optimisticMessageId"), SqlType::Text, true, {}},
        },
        {QStringLiteral("tenant_id"), QStringLiteral("local_id")},
        {QStringLiteral("local_id"), QStringLiteral("tenant_id"), QStringLiteral("kind"), QStringLiteral("payload_json"), QStringLiteral("created_at"), QStringLiteral("updated_at")},
    };
    return table;
}

// The optional columns go through optText into std::optional members, which can keep a missing
// value apart from an empty string.
OutboxRow OutboxRow::fromRow(const SqlRow& sqlRow, const QString& prefix)
{
    const RowReader r(sqlRow, QStringLiteral("outbox"), prefix);
    OutboxRow row;
    row.localId = r.text("local_id");
    row.tenantId = r.text("tenant_id");
    row.kind = r.text("kind");
    row.conversationId = r.optText("conversation_id");
    row.payloadJson = r.text("payload_json");
    row.localMediaPath = r.optText("local_media_path");
    row.status = r.text("status");
    row.attempts = r.integer("attempts");
    row.lastError = r.optText("last_error");
    row.createdAt = r.integer("created_at");
    row.updatedAt = r.integer("updated_at");
    row.optimisticMessageId = r.optText("optimistic_message_id");
    return row;
}

// The keys must stay spelled as in the table definition, because toString() hands this map and
// outboxTable() to recordString together.
QVariantMap OutboxRow::toMap() const
{
    return {
        {QStringLiteral("localId"), localId},
        {QStringLiteral("tenantId"), tenantId},
        {QStringLiteral("kind"), kind},
        {QStringLiteral("conversationId"), optionalValue(conversationId)},
        {QStringLiteral("payloadJson"), payloadJson},
        {QStringLiteral("localMediaPath"), optionalValue(localMediaPath)},
        {QStringLiteral("status"), status},
        {QStringLiteral("attempts"), attempts},
        {QStringLiteral("lastError"), optionalValue(lastError)},
        {QStringLiteral("createdAt"), createdAt},
        {QStringLiteral("updatedAt"), updatedAt},
        {QStringLiteral("optimisticMessageId"), optionalValue(optimisticMessageId)},
    };
}

QString OutboxRow::toString() const
{
    return recordString(QStringLiteral("OutboxRow"), outboxTable(), toMap());
}

// Sets the six required columns only. status and attempts are left to the table's defaults,
// 'pending' and 0, and the four remaining columns may be null.
OutboxCompanion OutboxCompanion::insert(const QString& localId, const QString& tenantId, const QString& kind, const QString& payloadJson, qint64 createdAt, qint64 updatedAt)
{
    OutboxCompanion c;
    c.set(outbox::localId, localId);
    c.set(outbox::tenantId, tenantId);
    c.set(outbox::kind, kind);
    c.set(outbox::payloadJson, payloadJson);
    c.set(outbox::createdAt, createdAt);
    c.set(outbox::updatedAt, updatedAt);
    return c;
}

} // namespace zerya::db
