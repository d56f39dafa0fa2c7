/*
 * Turns a stored report into an AppReport, giving a missing status the value "open" so that the
 * report still counts as to handle.
 */
#include "users/models/app_report.h"

#include "base/values.h"

namespace zerya::models {

AppReport AppReport::fromDoc(const QString& id, const QVariantMap& data)
{
    AppReport r;
    r.id = id;
    r.conversationId = values::text(data, QStringLiteral("conversationId"));
    r.contactName = values::text(data, QStringLiteral("contactName"));
    r.motif = values::text(data, QStringLiteral("motif"));
    r.note = values::text(data, QStringLiteral("note"));
    r.reporterName = values::text(data, QStringLiteral("reporterName"));
    r.status = values::text(data, QStringLiteral("status"), QStringLiteral("open"));
    // Without a readable date createdAt stays empty, so screens must cope with a report that has
    // no time.
    if (const std::optional<QDateTime> at = values::optionalDate(data, QStringLiteral("createdAt")))
        r.createdAt = at->toLocalTime();
    return r;
}

} // namespace zerya::models
