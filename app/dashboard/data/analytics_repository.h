#pragma once

// The analytics report of one scope (period, optionally one agent and one
// stage), asked of the function `analyticsReport`.

#include "common/cloud/callable_client.h"
#include "dashboard/models/analytics_report.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zerya::data {

class AnalyticsRepository {
public:
    explicit AnalyticsRepository(CallableClient client = CallableClient());

    // CallableException passes through; a reply of the wrong shape throws
    // models::FormatError (or std::range_error for an impossible time).
    QCoro::Task<models::AnalyticsReport> fetch(QDateTime from, QDateTime to,
                                               std::optional<QString> agentUid = std::nullopt,
                                               std::optional<QString> stage = std::nullopt) const;

    // The arguments as sent, in order: from, to (epoch ms, floored), tzOffset
    // (minutes east of UTC now), then agentUid and stage when given.
    static QVariantMap callArgs(const QDateTime& from, const QDateTime& to, const std::optional<QString>& agentUid,
                                const std::optional<QString>& stage);

private:
    CallableClient m_client;
};

} // namespace zerya::data
