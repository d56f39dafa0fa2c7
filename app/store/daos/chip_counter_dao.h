#pragma once

// The last snapshot of each cloud counters document, written by the
// counters sync.

#include "store/tables/chip_counters_table.h"

#include <qcoro/qcorotask.h>

namespace zerya::db {

class AppDatabase;

class ChipCounterDao {
public:
    explicit ChipCounterDao(AppDatabase& db) : m_db(db) {}

    // Insert, or replace counters_json and updated_at of the existing row.
    QCoro::Task<void> upsert(QString tenantId, QString docId, QString countersJson, qint64 updatedAt);
    QCoro::Task<QList<ChipCounterRow>> all(QString tenantId);

private:
    AppDatabase& m_db;
};

} // namespace zerya::db
