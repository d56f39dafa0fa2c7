#pragma once

// The device's local database: one per process, opened on first use and
// never closed. Every workspace session and the login screen share it.

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace zerya::db {

class AppDatabase;

std::shared_ptr<AppDatabase> localDatabase();
// Tests: the database later calls get; none: the default file, opened on next use.
void setLocalDatabase(std::shared_ptr<AppDatabase> database);

// What the opening of the local database must tell the person, in French:
// a damaged copy set aside, or no store at all (failure). Once its opening
// has ended; none when there is nothing to say or it was said already.
struct StoreNotice {
    QString text;
    bool failure = false;
};
QCoro::Task<std::optional<StoreNotice>> takeLocalStoreNotice();

} // namespace zerya::db
