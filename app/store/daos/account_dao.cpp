/*
 * Keeps one local_accounts row per normalised e-mail and reads the latest ones back. Both methods
 * await the database's ready() before they use the connection.
 */
#include "store/daos/account_dao.h"

#include "base/clock.h"
#include "common/db/connection.h"
#include "store/app_database.h"

namespace zerya::db {

QCoro::Task<QList<LocalAccountRow>> AccountDao::recent()
{
    co_await m_db.ready();
    const QVariantList args{kRecentLimit};
    const auto rows = co_await m_db.connection().select(
        QStringLiteral("SELECT * FROM local_accounts ORDER BY last_login_at DESC LIMIT ?"), args);
    QList<LocalAccountRow> out;
    for (const SqlRow& r : rows)
        out.append(LocalAccountRow::fromRow(r));
    co_return out;
}

QCoro::Task<void> AccountDao::remember(QString displayName, QString email, QString tenantId)
{
    const QString key = email.trimmed().toLower();
    if (key.isEmpty())
        co_return;
    LocalAccountsCompanion row = LocalAccountsCompanion::insert(key);
    row.set(localAccounts::displayName, displayName.trimmed());
    row.set(localAccounts::tenantId, tenantId);
    // Milliseconds since the epoch, the value recent() sorts by, so signing in again moves an
    // account to the top.
    row.set(localAccounts::lastLoginAt, zerya::now().toMSecsSinceEpoch());
    // A known e-mail meets its existing row here: the new name, tenant and time win.
    const auto [sql, args] = row.insertSql(Companion::OnConflict::Replace);
    co_await m_db.ready();
    co_await m_db.connection().execute(sql, args);
}

} // namespace zerya::db
