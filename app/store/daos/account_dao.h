#pragma once

// The accounts that signed in on this device, for the login screen.

#include "store/tables/local_accounts_table.h"

#include <qcoro/qcorotask.h>

namespace zerya::db {

class AppDatabase;

class AccountDao {
public:
    explicit AccountDao(AppDatabase& db) : m_db(db) {}

    static constexpr int kRecentLimit = 8;

    const TableDef& localAccounts() const { return localAccountsTable(); }

    // The 8 most recent sign-ins, most recent first.
    QCoro::Task<QList<LocalAccountRow>> recent();
    // One row per e-mail (trimmed, lower-cased); a blank e-mail writes nothing.
    QCoro::Task<void> remember(QString displayName, QString email, QString tenantId);

private:
    AppDatabase& m_db;
};

} // namespace zerya::db
