#pragma once

// The last snapshot of each cloud counters document, written by the
// counters sync.

#include "store/tables/chip_counters_table.h"

#include "base/stream.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace zerya::db {

class AppDatabase;

class ChipCounterDao {
public:
    explicit ChipCounterDao(AppDatabase& db) : m_db(db) {}

    // Insert, or replace counters_json and updated_at of the existing row.
    QCoro::Task<void> upsert(QString tenantId, QString docId, QString countersJson, qint64 updatedAt);
    QCoro::Task<QList<ChipCounterRow>> all(QString tenantId);
    // The counters_json of one document, again after each change; none while it has no row.
    Stream<std::optional<QString>> watchJson(QString tenantId, QString docId);

private:
    AppDatabase& m_db;
};

} // namespace zerya::db
