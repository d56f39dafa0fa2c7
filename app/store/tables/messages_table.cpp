#include "store/tables/messages_table.h"

#include "common/db/row_reader.h"

namespace zerya::db {

const TableDef& messagesTable()
{
    static const TableDef table{
        QStringLiteral("messages"),
        {
            {QStringLiteral("id"), QStringLiteral("id"), SqlType::Text, false, {}},
            {QStringLiteral("tenant_id"), QStringLiteral("tenantId"), SqlType::Text, false, {}},
            {QStringLiteral("conversation_id"), QStringLiteral("conversationId"), SqlType::Text, false, {}},
            {QStringLiteral("direction"), QStringLiteral("direction"), SqlType::Text, false, {}},
            {QStringLiteral("type"), QStringLiteral("type"), SqlType::Text, false, {}},
            {QStringLiteral("message_text"), QStringLiteral("messageText"), SqlType::Text, false, QStringLiteral("''")},
            {QStringLiteral("timestamp"), QStringLiteral("timestamp"), SqlType::Integer, false, {}},
            {QStringLiteral("status"), QStringLiteral("status"), SqlType::Text, false, QStringLiteral("'sent'")},
            {QStringLiteral("media_url"), QStringLiteral("mediaUrl"), SqlType::Text, true, {}},
            {QStringLiteral("mime_type"), QStringLiteral("mimeType"), SqlType::Text, true, {}},
            {QStringLiteral("caption"), QStringLiteral("caption"), SqlType::Text, true, {}},
            {QStringLiteral("media_size"), QStringLiteral("mediaSize"), SqlType::Integer, true, {}},
            {QStringLiteral("media_duration_ms"), QStringLiteral("mediaDurationMs"), SqlType::Integer, true, {}},
            {QStringLiteral("agent_name"), QStringLiteral("agentName"), SqlType::Text, true, {}},
            {QStringLiteral("wamid"), QStringLiteral("wamid"), SqlType::Text, true, {}},
            {QStringLiteral("reply_to_wamid"), QStringLiteral("replyToWamid"), SqlType::Text, true, {}},
            {QStringLiteral("reply_to_text"), QStringLiteral("replyToText"), SqlType::Text, true, {}},
            {QStringLiteral("reply_to_from_me"), QStringLiteral("replyToFromMe"), SqlType::Boolean, true, {}},
            {QStringLiteral("template_header"), QStringLiteral("templateHeader"), SqlType::Text, true, {}},
            {QStringLiteral("template_footer"), QStringLiteral("templateFooter"), SqlType::Text, true, {}},
            {QStringLiteral("template_buttons_json"), QStringLiteral("templateButtonsJson"), SqlType::Text, true, {}},
            {QStringLiteral("reaction"), QStringLiteral("reaction"), SqlType::Text, true, {}},
            {QStringLiteral("local_path"), QStringLiteral("localPath"), SqlType::Text, true, {}},
            {QStringLiteral("transcript"), QStringLiteral("transcript"), SqlType::Text, true, {}},
            {QStringLiteral("transcript_status"), QStringLiteral("transcriptStatus"), SqlType::Text, true, {}},
            {QStringLiteral("server_updated_at"), QStringLiteral("serverUpdatedAt"), SqlType::Integer, true, {}},
            {QStringLiteral("local_dirty"), QStringLiteral("localDirty"), SqlType::Boolean, false, QStringLiteral("0")},
        },
        {QStringLiteral("tenant_id"), QStringLiteral("conversation_id"), QStringLiteral("id")},
        {QStringLiteral("id"), QStringLiteral("tenant_id"), QStringLiteral("conversation_id"), QStringLiteral("direction"), QStringLiteral("type"), QStringLiteral("timestamp")},
    };
    return table;
}

MessageRow MessageRow::fromRow(const SqlRow& sqlRow, const QString& prefix)
{
    const RowReader r(sqlRow, QStringLiteral("messages"), prefix);
    MessageRow row;
    row.id = r.text("id");
    row.tenantId = r.text("tenant_id");
    row.conversationId = r.text("conversation_id");
    row.direction = r.text("direction");
    row.type = r.text("type");
    row.messageText = r.text("message_text");
    row.timestamp = r.integer("timestamp");
    row.status = r.text("status");
    row.mediaUrl = r.optText("media_url");
    row.mimeType = r.optText("mime_type");
    row.caption = r.optText("caption");
    row.mediaSize = r.optInteger("media_size");
    row.mediaDurationMs = r.optInteger("media_duration_ms");
    row.agentName = r.optText("agent_name");
    row.wamid = r.optText("wamid");
    row.replyToWamid = r.optText("reply_to_wamid");
    row.replyToText = r.optText("reply_to_text");
    row.replyToFromMe = r.optFlag("reply_to_from_me");
    row.templateHeader = r.optText("template_header");
    row.templateFooter = r.optText("template_footer");
    row.templateButtonsJson = r.optText("template_buttons_json");
    row.reaction = r.optText("reaction");
    row.localPath = r.optText("local_path");
    row.transcript = r.optText("transcript");
    row.transcriptStatus = r.optText("transcript_status");
    row.serverUpdatedAt = r.optInteger("server_updated_at");
    row.localDirty = r.flag("local_dirty");
    return row;
}

QVariantMap MessageRow::toMap() const
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("tenantId"), tenantId},
        {QStringLiteral("conversationId"), conversationId},
        {QStringLiteral("direction"), direction},
        {QStringLiteral("type"), type},
        {QStringLiteral("messageText"), messageText},
        {QStringLiteral("timestamp"), timestamp},
        {QStringLiteral("status"), status},
        {QStringLiteral("mediaUrl"), optionalValue(mediaUrl)},
        {QStringLiteral("mimeType"), optionalValue(mimeType)},
        {QStringLiteral("caption"), optionalValue(caption)},
        {QStringLiteral("mediaSize"), optionalValue(mediaSize)},
        {QStringLiteral("mediaDurationMs"), optionalValue(mediaDurationMs)},
        {QStringLiteral("agentName"), optionalValue(agentName)},
        {QStringLiteral("wamid"), optionalValue(wamid)},
        {QStringLiteral("replyToWamid"), optionalValue(replyToWamid)},
        {QStringLiteral("replyToText"), optionalValue(replyToText)},
        {QStringLiteral("replyToFromMe"), optionalValue(replyToFromMe)},
        {QStringLiteral("templateHeader"), optionalValue(templateHeader)},
        {QStringLiteral("templateFooter"), optionalValue(templateFooter)},
        {QStringLiteral("templateButtonsJson"), optionalValue(templateButtonsJson)},
        {QStringLiteral("reaction"), optionalValue(reaction)},
        {QStringLiteral("localPath"), optionalValue(localPath)},
        {QStringLiteral("transcript"), optionalValue(transcript)},
        {QStringLiteral("transcriptStatus"), optionalValue(transcriptStatus)},
        {QStringLiteral("serverUpdatedAt"), optionalValue(serverUpdatedAt)},
        {QStringLiteral("localDirty"), localDirty},
    };
}

QString MessageRow::toString() const
{
    return recordString(QStringLiteral("MessageRow"), messagesTable(), toMap());
}

MessagesCompanion MessagesCompanion::insert(const QString& id, const QString& tenantId, const QString& conversationId, const QString& direction, const QString& type, qint64 timestamp)
{
    MessagesCompanion c;
    c.set(messages::id, id);
    c.set(messages::tenantId, tenantId);
    c.set(messages::conversationId, conversationId);
    c.set(messages::direction, direction);
    c.set(messages::type, type);
    c.set(messages::timestamp, timestamp);
    return c;
}

} // namespace zerya::db
