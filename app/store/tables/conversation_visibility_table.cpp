#include "store/tables/conversation_visibility_table.h"

#include "common/db/row_reader.h"

namespace zerya::db {

const TableDef& conversationVisibilityTable()
{
    static const TableDef table{
        QStringLiteral("conversation_visibility"),
        {
            {QStringLiteral("tenant_id"), QStringLiteral("tenantId"), SqlType::Text, false, {}},
            {QStringLiteral("conversation_id"), QStringLiteral("conversationId"), SqlType::Text, false, {}},
            {QStringLiteral("token"), QStringLiteral("token"), SqlType::Text, false, {}},
        },
        {QStringLiteral("tenant_id"), QStringLiteral("conversation_id"), QStringLiteral("token")},
        {QStringLiteral("tenant_id"), QStringLiteral("conversation_id"), QStringLiteral("token")},
    };
    return table;
}

ConversationVisibilityRow ConversationVisibilityRow::fromRow(const SqlRow& sqlRow, const QString& prefix)
{
    const RowReader r(sqlRow, QStringLiteral("conversation_visibility"), prefix);
    ConversationVisibilityRow row;
    row.tenantId = r.text("tenant_id");
    row.conversationId = r.text("conversation_id");
    row.token = r.text("token");
    return row;
}

QVariantMap ConversationVisibilityRow::toMap() const
{
    return {
        {QStringLiteral("tenantId"), tenantId},
        {QStringLiteral("conversationId"), conversationId},
        {QStringLiteral("token"), token},
    };
}

QString ConversationVisibilityRow::toString() const
{
    return recordString(QStringLiteral("ConversationVisibilityRow"), conversationVisibilityTable(), toMap());
}

ConversationVisibilityCompanion ConversationVisibilityCompanion::insert(const QString& tenantId, const QString& conversationId, const QString& token)
{
    ConversationVisibilityCompanion c;
    c.set(conversationVisibility::tenantId, tenantId);
    c.set(conversationVisibility::conversationId, conversationId);
    c.set(conversationVisibility::token, token);
    return c;
}

} // namespace zerya::db
