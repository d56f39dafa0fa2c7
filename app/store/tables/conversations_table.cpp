#include "store/tables/conversations_table.h"

#include "common/db/row_reader.h"

namespace zerya::db {

const TableDef& conversationsTable()
{
    static const TableDef table{
        QStringLiteral("conversations"),
        {
            {QStringLiteral("id"), QStringLiteral("id"), SqlType::Text, false, {}},
            {QStringLiteral("tenant_id"), QStringLiteral("tenantId"), SqlType::Text, false, {}},
            {QStringLiteral("contact_name"), QStringLiteral("contactName"), SqlType::Text, false, QStringLiteral("''")},
            {QStringLiteral("contact_name_lower"), QStringLiteral("contactNameLower"), SqlType::Text, false, QStringLiteral("''")},
            {QStringLiteral("phone"), QStringLiteral("phone"), SqlType::Text, false, QStringLiteral("''")},
            {QStringLiteral("avatar_url"), QStringLiteral("avatarUrl"), SqlType::Text, true, {}},
            {QStringLiteral("last_message_preview"), QStringLiteral("lastMessagePreview"), SqlType::Text, false, QStringLiteral("''")},
            {QStringLiteral("last_message_time"), QStringLiteral("lastMessageTime"), SqlType::Integer, false, {}},
            {QStringLiteral("unread_count"), QStringLiteral("unreadCount"), SqlType::Integer, false, QStringLiteral("0")},
            {QStringLiteral("has_unread"), QStringLiteral("hasUnread"), SqlType::Boolean, false, QStringLiteral("0")},
            {QStringLiteral("last_from_me"), QStringLiteral("lastFromMe"), SqlType::Boolean, false, QStringLiteral("0")},
            {QStringLiteral("window_expires_at"), QStringLiteral("windowExpiresAt"), SqlType::Integer, true, {}},
            {QStringLiteral("stage"), QStringLiteral("stage"), SqlType::Text, true, {}},
            {QStringLiteral("stage_at"), QStringLiteral("stageAt"), SqlType::Integer, true, {}},
            {QStringLiteral("lost_reason"), QStringLiteral("lostReason"), SqlType::Text, true, {}},
            {QStringLiteral("stage_note"), QStringLiteral("stageNote"), SqlType::Text, true, {}},
            {QStringLiteral("assigned_to"), QStringLiteral("assignedTo"), SqlType::Text, true, {}},
            {QStringLiteral("assigned_to_name"), QStringLiteral("assignedToName"), SqlType::Text, true, {}},
            {QStringLiteral("status"), QStringLiteral("status"), SqlType::Text, false, QStringLiteral("'open'")},
            {QStringLiteral("city"), QStringLiteral("city"), SqlType::Text, true, {}},
            {QStringLiteral("is_worker"), QStringLiteral("isWorker"), SqlType::Boolean, false, QStringLiteral("0")},
            {QStringLiteral("ai_muted"), QStringLiteral("aiMuted"), SqlType::Boolean, false, QStringLiteral("0")},
            {QStringLiteral("blocked"), QStringLiteral("blocked"), SqlType::Boolean, false, QStringLiteral("0")},
            {QStringLiteral("invalid_phone"), QStringLiteral("invalidPhone"), SqlType::Boolean, false, QStringLiteral("0")},
            {QStringLiteral("raw_phone"), QStringLiteral("rawPhone"), SqlType::Text, false, QStringLiteral("''")},
            {QStringLiteral("referral_json"), QStringLiteral("referralJson"), SqlType::Text, true, {}},
            {QStringLiteral("free_window_expires_at"), QStringLiteral("freeWindowExpiresAt"), SqlType::Integer, true, {}},
            {QStringLiteral("external_origin_json"), QStringLiteral("externalOriginJson"), SqlType::Text, true, {}},
            {QStringLiteral("business_json"), QStringLiteral("businessJson"), SqlType::Text, false, QStringLiteral("'{}'")},
            {QStringLiteral("follow_up_active"), QStringLiteral("followUpActive"), SqlType::Boolean, false, QStringLiteral("0")},
            {QStringLiteral("follow_up_due_at"), QStringLiteral("followUpDueAt"), SqlType::Integer, true, {}},
            {QStringLiteral("follow_up_stage"), QStringLiteral("followUpStage"), SqlType::Integer, false, QStringLiteral("0")},
            {QStringLiteral("follow_up_started_at"), QStringLiteral("followUpStartedAt"), SqlType::Integer, true, {}},
            {QStringLiteral("follow_up_blocked"), QStringLiteral("followUpBlocked"), SqlType::Boolean, false, QStringLiteral("0")},
            {QStringLiteral("server_updated_at"), QStringLiteral("serverUpdatedAt"), SqlType::Integer, true, {}},
            {QStringLiteral("local_dirty"), QStringLiteral("localDirty"), SqlType::Boolean, false, QStringLiteral("0")},
        },
        {QStringLiteral("tenant_id"), QStringLiteral("id")},
        {QStringLiteral("id"), QStringLiteral("tenant_id"), QStringLiteral("last_message_time")},
    };
    return table;
}

ConversationRow ConversationRow::fromRow(const SqlRow& sqlRow, const QString& prefix)
{
    const RowReader r(sqlRow, QStringLiteral("conversations"), prefix);
    ConversationRow row;
    row.id = r.text("id");
    row.tenantId = r.text("tenant_id");
    row.contactName = r.text("contact_name");
    row.contactNameLower = r.text("contact_name_lower");
    row.phone = r.text("phone");
    row.avatarUrl = r.optText("avatar_url");
    row.lastMessagePreview = r.text("last_message_preview");
    row.lastMessageTime = r.integer("last_message_time");
    row.unreadCount = r.integer("unread_count");
    row.hasUnread = r.flag("has_unread");
    row.lastFromMe = r.flag("last_from_me");
    row.windowExpiresAt = r.optInteger("window_expires_at");
    row.stage = r.optText("stage");
    row.stageAt = r.optInteger("stage_at");
    row.lostReason = r.optText("lost_reason");
    row.stageNote = r.optText("stage_note");
    row.assignedTo = r.optText("assigned_to");
    row.assignedToName = r.optText("assigned_to_name");
    row.status = r.text("status");
    row.city = r.optText("city");
    row.isWorker = r.flag("is_worker");
    row.aiMuted = r.flag("ai_muted");
    row.blocked = r.flag("blocked");
    row.invalidPhone = r.flag("invalid_phone");
    row.rawPhone = r.text("raw_phone");
    row.referralJson = r.optText("referral_json");
    row.freeWindowExpiresAt = r.optInteger("free_window_expires_at");
    row.externalOriginJson = r.optText("external_origin_json");
    row.businessJson = r.text("business_json");
    row.followUpActive = r.flag("follow_up_active");
    row.followUpDueAt = r.optInteger("follow_up_due_at");
    row.followUpStage = r.integer("follow_up_stage");
    row.followUpStartedAt = r.optInteger("follow_up_started_at");
    row.followUpBlocked = r.flag("follow_up_blocked");
    row.serverUpdatedAt = r.optInteger("server_updated_at");
    row.localDirty = r.flag("local_dirty");
    return row;
}

QVariantMap ConversationRow::toMap() const
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("tenantId"), tenantId},
        {QStringLiteral("contactName"), contactName},
        {QStringLiteral("contactNameLower"), contactNameLower},
        {QStringLiteral("phone"), phone},
        {QStringLiteral("avatarUrl"), optionalValue(avatarUrl)},
        {QStringLiteral("lastMessagePreview"), lastMessagePreview},
        {QStringLiteral("lastMessageTime"), lastMessageTime},
        {QStringLiteral("unreadCount"), unreadCount},
        {QStringLiteral("hasUnread"), hasUnread},
        {QStringLiteral("lastFromMe"), lastFromMe},
        {QStringLiteral("windowExpiresAt"), optionalValue(windowExpiresAt)},
        {QStringLiteral("stage"), optionalValue(stage)},
        {QStringLiteral("stageAt"), optionalValue(stageAt)},
        {QStringLiteral("lostReason"), optionalValue(lostReason)},
        {QStringLiteral("stageNote"), optionalValue(stageNote)},
        {QStringLiteral("assignedTo"), optionalValue(assignedTo)},
        {QStringLiteral("assignedToName"), optionalValue(assignedToName)},
        {QStringLiteral("status"), status},
        {QStringLiteral("city"), optionalValue(city)},
        {QStringLiteral("isWorker"), isWorker},
        {QStringLiteral("aiMuted"), aiMuted},
        {QStringLiteral("blocked"), blocked},
        {QStringLiteral("invalidPhone"), invalidPhone},
        {QStringLiteral("rawPhone"), rawPhone},
        {QStringLiteral("referralJson"), optionalValue(referralJson)},
        {QStringLiteral("freeWindowExpiresAt"), optionalValue(freeWindowExpiresAt)},
        {QStringLiteral("externalOriginJson"), optionalValue(externalOriginJson)},
        {QStringLiteral("businessJson"), businessJson},
        {QStringLiteral("followUpActive"), followUpActive},
        {QStringLiteral("followUpDueAt"), optionalValue(followUpDueAt)},
        {QStringLiteral("followUpStage"), followUpStage},
        {QStringLiteral("followUpStartedAt"), optionalValue(followUpStartedAt)},
        {QStringLiteral("followUpBlocked"), followUpBlocked},
        {QStringLiteral("serverUpdatedAt"), optionalValue(serverUpdatedAt)},
        {QStringLiteral("localDirty"), localDirty},
    };
}

QString ConversationRow::toString() const
{
    return recordString(QStringLiteral("ConversationRow"), conversationsTable(), toMap());
}

ConversationsCompanion ConversationsCompanion::insert(const QString& id, const QString& tenantId, qint64 lastMessageTime)
{
    ConversationsCompanion c;
    c.set(conversations::id, id);
    c.set(conversations::tenantId, tenantId);
    c.set(conversations::lastMessageTime, lastMessageTime);
    return c;
}

ConversationsCompanion ConversationsCompanion::stageChange(const models::StageChange& change, qint64 atMs)
{
    ConversationsCompanion c;
    c.set(conversations::stage, change.stage);
    c.set(conversations::stageAt, change.clears() ? std::nullopt : std::optional<qint64>(atMs));
    c.set(conversations::lostReason, change.lostReason);
    c.set(conversations::stageNote, change.note);
    return c;
}

} // namespace zerya::db
