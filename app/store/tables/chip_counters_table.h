#pragma once

// The table "chip_counters": the last snapshot of each cloud counters document.

#include "common/db/table.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace zerya::db {

class SqlRow;

const TableDef& chipCountersTable();

namespace chipCounters {
inline constexpr Column<QString> tenantId{"tenant_id"};
inline constexpr Column<QString> docId{"doc_id"};
inline constexpr Column<QString> countersJson{"counters_json"};
inline constexpr Column<qint64> updatedAt{"updated_at"};
} // namespace chipCounters

struct ChipCounterRow {
    QString tenantId;
    QString docId;
    QString countersJson = QStringLiteral("{}");
    std::optional<qint64> updatedAt;

    // `prefix`: the table alias and a dot, when the query used one.
    static ChipCounterRow fromRow(const SqlRow& row, const QString& prefix = {});
    QVariantMap toMap() const;
    QString toString() const;
    bool operator==(const ChipCounterRow&) const = default;
};

// A partial row of "chip_counters".
class ChipCountersCompanion : public Companion {
public:
    ChipCountersCompanion() : Companion(chipCountersTable()) {}
    static ChipCountersCompanion insert(const QString& tenantId, const QString& docId);
    QString toString() const { return Companion::toString(QStringLiteral("ChipCountersCompanion")); }
};

} // namespace zerya::db
