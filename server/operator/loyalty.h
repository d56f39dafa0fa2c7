#pragma once

// The loyalty figures of a workspace's subscribers, shared by the loyalty
// report and the analytics report.

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace zerya::server {

class ServerTransaction;

namespace loyalty {

// The `fidelisation` map: counts, rows, the reminder schedule, and the
// renewals booked from `renewalsSince` (to `renewalsUntil` when given). With
// `exactDays`, the subscribers exactly that many days from their end; with a
// city, that branch's clients only.
QVariantMap fidelisationFigures(ServerTransaction& tx, const QString& tenantId, int tzOffsetMinutes,
                                const QDateTime& renewalsSince, const std::optional<QDateTime>& renewalsUntil,
                                std::optional<int> exactDays = std::nullopt, const QString& city = {});

} // namespace loyalty

} // namespace zerya::server
