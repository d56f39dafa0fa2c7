/*
 * Lists the name and phone of conversations in the local database that match a stage, a city and
 * an assignee, read once and not kept up to date.
 */
#include "templates/data/local_audience.h"

#include "base/tasks.h"
#include "store/app_database.h"
#include "store/daos/conversation_dao.h"
#include "store/local_database.h"

#include <stdexcept>

namespace zerya::data {

QCoro::Task<QList<LocalRecipient>> recentRecipients(QString tenantId, std::optional<QString> stage,
                                                    std::optional<QString> city, int limit,
                                                    std::shared_ptr<db::AppDatabase> local,
                                                    std::optional<QString> assignee)
{
    const std::shared_ptr<db::AppDatabase> database = local ? std::move(local) : db::localDatabase();
    db::ConversationFilter filter;
    filter.stage = std::move(stage);
    filter.city = std::move(city);
    filter.assignedTo = std::move(assignee);
    // Thrown inside the coroutine, so the caller meets it when awaiting the task.
    if (!database)
        throw std::runtime_error("base locale indisponible");
    Stream<QList<db::ConversationRow>> newest = database->conversationDao().watchFiltered(limit, tenantId, filter);
    // Takes the first list the watch delivers and ignores later changes.
    const QList<db::ConversationRow> rows = co_await firstOf(std::move(newest));
    QList<LocalRecipient> out;
    out.reserve(rows.size());
    // The row's id stands in for an empty name or phone, each on its own.
    for (const db::ConversationRow& row : rows)
        out << LocalRecipient{row.contactName.isEmpty() ? row.id : row.contactName,
                              row.phone.isEmpty() ? row.id : row.phone};
    co_return out;
}

} // namespace zerya::data
