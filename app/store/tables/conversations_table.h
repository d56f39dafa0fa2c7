#pragma once

// The table "conversations": one row per client conversation of a workspace. `stage`
// holds the sales stage's name.

#include "common/db/table.h"
#include "common/models/stage_change.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace zerya::db {

class SqlRow;

const TableDef& conversationsTable();

namespace conversations {
inline constexpr Column<QString> id{"id"};
inline constexpr Column<QString> tenantId{"tenant_id"};
inline constexpr Column<QString> contactName{"contact_name"};
inline constexpr Column<QString> contactNameLower{"contact_name_lower"};
inline constexpr Column<QString> phone{"phone"};
inline constexpr Column<QString> avatarUrl{"avatar_url"};
inline constexpr Column<QString> lastMessagePreview{"last_message_preview"};
inline constexpr Column<qint64> lastMessageTime{"last_message_time"};
inline constexpr Column<qint64> unreadCount{"unread_count"};
inline constexpr Column<bool> hasUnread{"has_unread"};
inline constexpr Column<bool> lastFromMe{"last_from_me"};
inline constexpr Column<qint64> windowExpiresAt{"window_expires_at"};
inline constexpr Column<QString> stage{"stage"};
inline constexpr Column<qint64> stageAt{"stage_at"};
inline constexpr Column<QString> lostReason{"lost_reason"};
inline constexpr Column<QString> stageNote{"stage_note"};
inline constexpr Column<QString> assignedTo{"assigned_to"};
inline constexpr Column<QString> assignedToName{"assigned_to_name"};
inline constexpr Column<QString> status{"status"};
inline constexpr Column<QString> city{"city"};
inline constexpr Column<bool> isWorker{"is_worker"};
inline constexpr Column<bool> aiMuted{"ai_muted"};
inline constexpr Column<bool> blocked{"blocked"};
inline constexpr Column<bool> invalidPhone{"invalid_phone"};
inline constexpr Column<QString> rawPhone{"raw_phone"};
inline constexpr Column<QString> referralJson{"referral_json"};
inline constexpr Column<qint64> freeWindowExpiresAt{"free_window_expires_at"};
inline constexpr Column<QString> externalOriginJson{"external_origin_json"};
inline constexpr Column<QString> businessJson{"business_json"};
inline constexpr Column<bool> followUpActive{"follow_up_active"};
inline constexpr Column<qint64> followUpDueAt{"follow_up_due_at"};
inline constexpr Column<qint64> followUpStage{"follow_up_stage"};
inline constexpr Column<qint64> followUpStartedAt{"follow_up_started_at"};
inline constexpr Column<bool> followUpBlocked{"follow_up_blocked"};
inline constexpr Column<qint64> serverUpdatedAt{"server_updated_at"};
inline constexpr Column<bool> localDirty{"local_dirty"};
} // namespace conversations

struct ConversationRow {
    QString id;
    QString tenantId;
    QString contactName;
    QString contactNameLower;
    QString phone;
    std::optional<QString> avatarUrl;
    QString lastMessagePreview;
    qint64 lastMessageTime = 0;
    qint64 unreadCount = 0;
    bool hasUnread = false;
    bool lastFromMe = false;
    std::optional<qint64> windowExpiresAt;
    std::optional<QString> stage;
    std::optional<qint64> stageAt;
    std::optional<QString> lostReason;
    std::optional<QString> stageNote;
    std::optional<QString> assignedTo;
    std::optional<QString> assignedToName;
    QString status = QStringLiteral("open");
    std::optional<QString> city;
    bool isWorker = false;
    bool aiMuted = false;
    bool blocked = false;
    bool invalidPhone = false;
    QString rawPhone;
    std::optional<QString> referralJson;
    std::optional<qint64> freeWindowExpiresAt;
    std::optional<QString> externalOriginJson;
    QString businessJson = QStringLiteral("{}");
    bool followUpActive = false;
    std::optional<qint64> followUpDueAt;
    qint64 followUpStage = 0;
    std::optional<qint64> followUpStartedAt;
    bool followUpBlocked = false;
    std::optional<qint64> serverUpdatedAt;
    bool localDirty = false;

    // `prefix`: the table alias and a dot, when the query used one.
    static ConversationRow fromRow(const SqlRow& row, const QString& prefix = {});
    QVariantMap toMap() const;
    QString toString() const;
    bool operator==(const ConversationRow&) const = default;
};

// A partial row of "conversations".
class ConversationsCompanion : public Companion {
public:
    ConversationsCompanion() : Companion(conversationsTable()) {}
    static ConversationsCompanion insert(const QString& id, const QString& tenantId, qint64 lastMessageTime);
    // The stage, its time (atMs, or none when cleared), reason and note.
    static ConversationsCompanion stageChange(const models::StageChange& change, qint64 atMs);
    QString toString() const { return Companion::toString(QStringLiteral("ConversationsCompanion")); }
};

} // namespace zerya::db
