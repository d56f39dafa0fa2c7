/*
 * Declares the typed view of the outbox table: column constants for naming fields, OutboxRow for a
 * complete record and OutboxCompanion for a write that sets only some columns. Both record types
 * depend on the single definition returned by outboxTable().
 */
#pragma once

// The table "outbox": writes that wait for the network, oldest first.

#include "common/db/table.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace zerya::db {

class SqlRow;

const TableDef& outboxTable();

namespace outbox {
// Each constant pairs a SQL name with its C++ type, so set() gets both from one argument. The
// names must match those in outboxTable().
inline constexpr Column<QString> localId{"local_id"};
inline constexpr Column<QString> tenantId{"tenant_id"};
inline constexpr Column<QString> kind{"kind"};
inline constexpr Column<QString> conversationId{"conversation_id"};
inline constexpr Column<QString> payloadJson{"payload_json"};
inline constexpr Column<QString> localMediaPath{"local_media_path"};
inline constexpr Column<QString> status{"status"};
inline constexpr Column<qint64> attempts{"attempts"};
inline constexpr Column<QString> lastError{"last_error"};
inline constexpr Column<qint64> createdAt{"created_at"};
inline constexpr Column<qint64> updatedAt{"updated_at"};
inline constexpr Column<QString> optimisticMessageId{"optimistic_message_id"};
} // namespace outbox

struct OutboxRow {
    QString localId;
    QString tenantId;
    QString kind;
    std::optional<QString> conversationId;
    QString payloadJson;
    std::optional<QString> localMediaPath;
    // This default and the 0 for attempts repeat the table's own defaults, so a row built in
    // memory starts out like one inserted through OutboxCompanion::insert().
    QString status = QStringLiteral("pending");
    qint64 attempts = 0;
    std::optional<QString> lastError;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;
    std::optional<QString> optimisticMessageId;

    // `prefix`: the table alias and a dot, when the query used one.
    static OutboxRow fromRow(const SqlRow& row, const QString& prefix = {});
    QVariantMap toMap() const;
    QString toString() const;
    // Compares every member, so two rows that differ only in updatedAt are unequal.
    bool operator==(const OutboxRow&) const = default;
};

// A partial row of "outbox".
class OutboxCompanion : public Companion {
public:
    OutboxCompanion() : Companion(outboxTable()) {}
    static OutboxCompanion insert(const QString& localId, const QString& tenantId, const QString& kind, const QString& payloadJson, qint64 createdAt, qint64 updatedAt);
    QString toString() const { return Companion::toString(QStringLiteral("OutboxCompanion")); }
};

} // namespace zerya::db
