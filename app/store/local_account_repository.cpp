/*
 * Passes sign-in records between callers and the local account table, turning database rows into
 * plain LocalAccount values; both calls are coroutines that suspend while the database answers.
 */
#include "store/local_account_repository.h"

#include "store/app_database.h"
#include "store/daos/account_dao.h"

namespace zerya::data {

LocalAccountRepository::LocalAccountRepository(std::shared_ptr<db::AppDatabase> database)
    : m_db(std::move(database))
{
}

QCoro::Task<QList<LocalAccount>> LocalAccountRepository::recent() const
{
    // A strong reference in the coroutine frame keeps the database object alive across the
    // suspension, even if this repository is destroyed meanwhile.
    const std::shared_ptr<db::AppDatabase> database = m_db;
    const QList<db::LocalAccountRow> rows = co_await database->accountDao().recent();
    QList<LocalAccount> out;
    out.reserve(rows.size());
    for (const db::LocalAccountRow& row : rows)
        out.append(LocalAccount{row.email, row.displayName, row.tenantId, row.lastLoginAt});
    co_return out;
}

QCoro::Task<void> LocalAccountRepository::remember(QString displayName, QString email, QString tenantId) const
{
    const std::shared_ptr<db::AppDatabase> database = m_db;
    co_await database->accountDao().remember(std::move(displayName), std::move(email), std::move(tenantId));
}

} // namespace zerya::data
