#include "store/local_database.h"

#include "store/app_database.h"

namespace zerya::db {

namespace {

std::shared_ptr<AppDatabase>& slot()
{
    // Never destroyed: the database worker must not stop while the process ends.
    static auto* database = new std::shared_ptr<AppDatabase>();
    return *database;
}

} // namespace

std::shared_ptr<AppDatabase> localDatabase()
{
    if (!slot())
        slot() = AppDatabase::open(AppDatabase::defaultPath());
    return slot();
}

void setLocalDatabase(std::shared_ptr<AppDatabase> database)
{
    slot() = std::move(database);
}

} // namespace zerya::db
