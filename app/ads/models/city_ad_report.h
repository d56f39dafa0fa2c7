#pragma once

// One branch's ad figures over a period, as the cloud's "cityAdReport"
// answers them: messages, calls, replies, unread messages, response times,
// and the promoted product's sales and demonstrations. A value of another
// type than its key holds makes the whole reading fail (FormatError).

#include "base/ordered_map.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

// Currency code -> amount, in the order the reply's map gives them.
using AdAmounts = OrderedMap<QString, double>;

struct AdProductStats {
    QString productId;
    QString productName;
    qint64 sales = 0;
    qint64 qte = 0;
    qint64 demos = 0;
    AdAmounts salesAmounts; // collected on those sales
    AdAmounts demoAmounts;
    qint64 salesAll = 0; // every sale of the branch
    qint64 demosAll = 0;

    // No map: the empty figures.
    static AdProductStats fromMap(const std::optional<QVariantMap>& data);
    // The amounts under a key: none gives an empty table, a null amount 0.
    static AdAmounts amounts(const QVariantMap& data, const QString& key);

    bool operator==(const AdProductStats&) const = default;
};

struct CityAdReport {
    QString city;
    qint64 conversations = 0;
    qint64 messagesIn = 0;
    qint64 callsIn = 0;
    qint64 callsAnswered = 0;
    qint64 callsMissed = 0;
    qint64 repliesOut = 0;  // by all staff of the branch
    qint64 repliesMine = 0; // by the agent the request names
    qint64 unreadMessages = 0;
    qint64 unreadConversations = 0;
    std::optional<qint64> responseAvgSec;
    std::optional<qint64> responseMedianSec;
    bool sampled = false; // volumes estimated on a sample of the discussions
    AdProductStats product;

    static CityAdReport fromMap(const QVariantMap& data);

    bool operator==(const CityAdReport&) const = default;
};

} // namespace zerya::models
