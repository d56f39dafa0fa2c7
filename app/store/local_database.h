#pragma once

// The device's local database: one per process, opened on first use and
// never closed. Every workspace session and the login screen share it.

#include <memory>

namespace zerya::db {

class AppDatabase;

std::shared_ptr<AppDatabase> localDatabase();
// Tests: the database later calls get; none: the default file, opened on next use.
void setLocalDatabase(std::shared_ptr<AppDatabase> database);

} // namespace zerya::db
