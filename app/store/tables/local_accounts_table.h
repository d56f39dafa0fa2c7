#pragma once

// The table "local_accounts": the accounts that signed in on this device.

#include "common/db/table.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace zerya::db {

class SqlRow;

const TableDef& localAccountsTable();

namespace localAccounts {
inline constexpr Column<QString> email{"email"};
inline constexpr Column<QString> displayName{"display_name"};
inline constexpr Column<QString> tenantId{"tenant_id"};
inline constexpr Column<qint64> lastLoginAt{"last_login_at"};
} // namespace localAccounts

struct LocalAccountRow {
    QString email;
    QString displayName;
    QString tenantId;
    qint64 lastLoginAt = 0;

    // `prefix`: the table alias and a dot, when the query used one.
    static LocalAccountRow fromRow(const SqlRow& row, const QString& prefix = {});
    QVariantMap toMap() const;
    QString toString() const;
    bool operator==(const LocalAccountRow&) const = default;
};

// A partial row of "local_accounts".
class LocalAccountsCompanion : public Companion {
public:
    LocalAccountsCompanion() : Companion(localAccountsTable()) {}
    static LocalAccountsCompanion insert(const QString& email);
    QString toString() const { return Companion::toString(QStringLiteral("LocalAccountsCompanion")); }
};

} // namespace zerya::db
