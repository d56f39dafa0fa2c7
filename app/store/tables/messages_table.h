#pragma once

// The table "messages": the device's copy of the conversations' messages.

#include "common/db/table.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace zerya::db {

class SqlRow;

const TableDef& messagesTable();

namespace messages {
inline constexpr Column<QString> id{"id"};
inline constexpr Column<QString> tenantId{"tenant_id"};
inline constexpr Column<QString> conversationId{"conversation_id"};
inline constexpr Column<QString> direction{"direction"};
inline constexpr Column<QString> type{"type"};
inline constexpr Column<QString> messageText{"message_text"};
inline constexpr Column<qint64> timestamp{"timestamp"};
inline constexpr Column<QString> status{"status"};
inline constexpr Column<QString> mediaUrl{"media_url"};
inline constexpr Column<QString> mimeType{"mime_type"};
inline constexpr Column<QString> caption{"caption"};
inline constexpr Column<qint64> mediaSize{"media_size"};
inline constexpr Column<qint64> mediaDurationMs{"media_duration_ms"};
inline constexpr Column<QString> agentName{"agent_name"};
inline constexpr Column<QString> wamid{"wamid"};
inline constexpr Column<QString> replyToWamid{"reply_to_wamid"};
inline constexpr Column<QString> replyToText{"reply_to_text"};
inline constexpr Column<bool> replyToFromMe{"reply_to_from_me"};
inline constexpr Column<QString> templateHeader{"template_header"};
inline constexpr Column<QString> templateFooter{"template_footer"};
inline constexpr Column<QString> templateButtonsJson{"template_buttons_json"};
inline constexpr Column<QString> reaction{"reaction"};
inline constexpr Column<QString> localPath{"local_path"};
inline constexpr Column<QString> transcript{"transcript"};
inline constexpr Column<QString> transcriptStatus{"transcript_status"};
inline constexpr Column<qint64> serverUpdatedAt{"server_updated_at"};
inline constexpr Column<bool> localDirty{"local_dirty"};
} // namespace messages

struct MessageRow {
    QString id;
    QString tenantId;
    QString conversationId;
    QString direction;
    QString type;
    QString messageText;
    qint64 timestamp = 0;
    QString status = QStringLiteral("sent");
    std::optional<QString> mediaUrl;
    std::optional<QString> mimeType;
    std::optional<QString> caption;
    std::optional<qint64> mediaSize;
    std::optional<qint64> mediaDurationMs;
    std::optional<QString> agentName;
    std::optional<QString> wamid;
    std::optional<QString> replyToWamid;
    std::optional<QString> replyToText;
    std::optional<bool> replyToFromMe;
    std::optional<QString> templateHeader;
    std::optional<QString> templateFooter;
    std::optional<QString> templateButtonsJson;
    std::optional<QString> reaction;
    std::optional<QString> localPath;
    std::optional<QString> transcript;
    std::optional<QString> transcriptStatus;
    std::optional<qint64> serverUpdatedAt;
    bool localDirty = false;

    // `prefix`: the table alias and a dot, when the query used one.
    static MessageRow fromRow(const SqlRow& row, const QString& prefix = {});
    QVariantMap toMap() const;
    QString toString() const;
    bool operator==(const MessageRow&) const = default;
};

// A partial row of "messages".
class MessagesCompanion : public Companion {
public:
    MessagesCompanion() : Companion(messagesTable()) {}
    static MessagesCompanion insert(const QString& id, const QString& tenantId, const QString& conversationId, const QString& direction, const QString& type, qint64 timestamp);
    QString toString() const { return Companion::toString(QStringLiteral("MessagesCompanion")); }
};

} // namespace zerya::db
