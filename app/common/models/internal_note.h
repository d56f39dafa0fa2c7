#pragma once

// A note the agents leave each other on a conversation; the client never
// sees it. One document of "tenants/{tenantId}/conversations/{id}/notes".

#include <QDateTime>
#include <QString>

namespace zerya::models {

struct InternalNote {
    QString id;
    QString text;
    QString authorUid;
    QString authorName;
    QDateTime createdAt; // local time

    bool operator==(const InternalNote&) const = default;
};

} // namespace zerya::models
