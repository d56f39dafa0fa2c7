#pragma once

// The newest local conversations an audience of the send sheet reaches, for
// its preview list: read once from the local store, never from the cloud.

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace zerya::db {
class AppDatabase;
}

namespace zerya::data {

struct LocalRecipient {
    QString label; // the contact name, else the conversation id
    QString phone; // digits without "+", else the conversation id
};

// The workspace's non-blocked conversations of the stage and branch (none:
// any), newest first; with an assignee, only that agent's (a sales agent's
// own clients). Null local: the sync coordinator's database.
QCoro::Task<QList<LocalRecipient>> recentRecipients(QString tenantId, std::optional<QString> stage,
                                                    std::optional<QString> city, int limit = 300,
                                                    std::shared_ptr<db::AppDatabase> local = nullptr,
                                                    std::optional<QString> assignee = std::nullopt);

} // namespace zerya::data
