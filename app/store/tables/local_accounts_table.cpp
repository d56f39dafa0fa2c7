#include "store/tables/local_accounts_table.h"

#include "common/db/row_reader.h"

namespace zerya::db {

const TableDef& localAccountsTable()
{
    static const TableDef table{
        QStringLiteral("local_accounts"),
        {
            {QStringLiteral("email"), QStringLiteral("email"), SqlType::Text, false, {}},
            {QStringLiteral("display_name"), QStringLiteral("displayName"), SqlType::Text, false, QStringLiteral("''")},
            {QStringLiteral("tenant_id"), QStringLiteral("tenantId"), SqlType::Text, false, QStringLiteral("''")},
            {QStringLiteral("last_login_at"), QStringLiteral("lastLoginAt"), SqlType::Integer, false, QStringLiteral("0")},
        },
        {QStringLiteral("email")},
        {QStringLiteral("email")},
    };
    return table;
}

LocalAccountRow LocalAccountRow::fromRow(const SqlRow& sqlRow, const QString& prefix)
{
    const RowReader r(sqlRow, QStringLiteral("local_accounts"), prefix);
    LocalAccountRow row;
    row.email = r.text("email");
    row.displayName = r.text("display_name");
    row.tenantId = r.text("tenant_id");
    row.lastLoginAt = r.integer("last_login_at");
    return row;
}

QVariantMap LocalAccountRow::toMap() const
{
    return {
        {QStringLiteral("email"), email},
        {QStringLiteral("displayName"), displayName},
        {QStringLiteral("tenantId"), tenantId},
        {QStringLiteral("lastLoginAt"), lastLoginAt},
    };
}

QString LocalAccountRow::toString() const
{
    return recordString(QStringLiteral("LocalAccountRow"), localAccountsTable(), toMap());
}

LocalAccountsCompanion LocalAccountsCompanion::insert(const QString& email)
{
    LocalAccountsCompanion c;
    c.set(localAccounts::email, email);
    return c;
}

} // namespace zerya::db
