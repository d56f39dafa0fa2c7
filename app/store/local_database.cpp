/*
 * Holds one process-wide shared database handle, opened at the default path on first request and
 * replaceable, and reports once its opening has ended what that opening left to say.
 */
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

QCoro::Task<std::optional<StoreNotice>> takeLocalStoreNotice()
{
    const std::shared_ptr<AppDatabase> database = localDatabase();
    bool failed = false;
    // The exception is kept only as a flag, so the notice text is still fetched after a failed
    // opening.
    try {
        co_await database->ready();
    } catch (...) {
        failed = true;
    }
    const QString text = database->takeNotice();
    if (text.isEmpty())
        co_return std::nullopt;
    co_return StoreNotice{text, failed};
}

} // namespace zerya::db
