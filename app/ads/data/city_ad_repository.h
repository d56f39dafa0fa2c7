#pragma once

// The ad report of one branch over a period ("cityAdReport"), for the
// agents' performance screen and its activity report.

#include "ads/models/city_ad_report.h"
#include "base/errors.h"
#include "common/cloud/callable_client.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>

namespace zerya::data {

// The one failure of the report: the server's message, or a fixed sentence
// for anything else (an unreadable reply included).
class CityAdException : public UserFacingError {
public:
    using UserFacingError::UserFacingError;
};

// What the report is asked for.
struct CityAdRequest {
    QString tenantId;
    QString city;
    QDateTime from;
    QDateTime to;
    QString productId; // empty when no product is promoted
    QString productName;
    QString agentName; // whose own replies repliesMine counts
    std::optional<int> startHour; // that agent's hours in the branch
    std::optional<int> endHour;
    int utcOffsetHours = 1;
};

// The arguments in the order they are sent.
using CityAdArgs = QList<std::pair<QString, QVariant>>;

class CityAdRepository {
public:
    explicit CityAdRepository(CallableClient client = CallableClient());

    // The hours only when given; the bounds as whole epoch milliseconds.
    static CityAdArgs fetchArgs(const CityAdRequest& request);
    // The reply as a report; an unreadable one throws CityAdException.
    static models::CityAdReport reportOf(const QVariantMap& reply);

    QCoro::Task<models::CityAdReport> fetch(CityAdRequest request) const;

private:
    CallableClient m_client;
};

} // namespace zerya::data
