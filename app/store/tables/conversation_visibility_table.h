#pragma once

// The table "conversation_visibility": the visibility tokens of each conversation.

#include "common/db/table.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace zerya::db {

class SqlRow;

const TableDef& conversationVisibilityTable();

namespace conversationVisibility {
inline constexpr Column<QString> tenantId{"tenant_id"};
inline constexpr Column<QString> conversationId{"conversation_id"};
inline constexpr Column<QString> token{"token"};
} // namespace conversationVisibility

struct ConversationVisibilityRow {
    QString tenantId;
    QString conversationId;
    QString token;

    // `prefix`: the table alias and a dot, when the query used one.
    static ConversationVisibilityRow fromRow(const SqlRow& row, const QString& prefix = {});
    QVariantMap toMap() const;
    QString toString() const;
    bool operator==(const ConversationVisibilityRow&) const = default;
};

// A partial row of "conversation_visibility".
class ConversationVisibilityCompanion : public Companion {
public:
    ConversationVisibilityCompanion() : Companion(conversationVisibilityTable()) {}
    static ConversationVisibilityCompanion insert(const QString& tenantId, const QString& conversationId, const QString& token);
    QString toString() const { return Companion::toString(QStringLiteral("ConversationVisibilityCompanion")); }
};

} // namespace zerya::db
