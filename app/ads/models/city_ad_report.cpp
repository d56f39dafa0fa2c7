/*
 * Reads the cloud's reply about a branch into plain structs, one key at a time. Two small helpers
 * give an absent count 0 and an absent text the empty string, so that the structs need few
 * optionals. The response times bypass that default and stay empty when absent, since 0 seconds
 * would read as an instant answer. The product's figures sit in a nested map, read by
 * AdProductStats::fromMap through the same helpers.
 */
#include "ads/models/city_ad_report.h"

#include "base/values.h"
#include "common/models/record_reading.h"

namespace zerya::models {

namespace {

qint64 cityAdCount(const QVariantMap& data, const QString& key)
{
    return reading::truncatedNumber(data, key).value_or(0);
}

QString cityAdText(const QVariantMap& data, const QString& key)
{
    return reading::text(data, key).value_or(QString());
}

} // namespace

AdAmounts AdProductStats::amounts(const QVariantMap& data, const QString& key)
{
    AdAmounts out;
    const std::optional<QVariantMap> table = reading::map(data, key);
    if (!table)
        return out;
    // QVariantMap iterates by ascending key, so the currencies come out sorted by code. With
    // {"CDF": null, "USD": 12} the table holds CDF 0.0, then USD 12.0. A text "12" is not
    // converted: it throws, and the error names the full path, such as "salesAmounts.USD".
    for (auto it = table->cbegin(); it != table->cend(); ++it) {
        const QVariant& v = it.value();
        if (reading::isNull(v))
            out.insert(it.key(), 0.0);
        else if (values::isNumberType(v.typeId()))
            out.insert(it.key(), v.toDouble());
        else
            throw FormatError(key + u'.' + it.key(), QStringLiteral("un nombre"));
    }
    return out;
}

AdProductStats AdProductStats::fromMap(const std::optional<QVariantMap>& data)
{
    AdProductStats s;
    if (!data)
        return s;
    const QVariantMap& m = *data;
    s.productId = cityAdText(m, QStringLiteral("productId"));
    s.productName = cityAdText(m, QStringLiteral("productName"));
    s.sales = cityAdCount(m, QStringLiteral("sales"));
    s.qte = cityAdCount(m, QStringLiteral("qte"));
    s.demos = cityAdCount(m, QStringLiteral("demos"));
    s.salesAmounts = amounts(m, QStringLiteral("salesAmounts"));
    s.demoAmounts = amounts(m, QStringLiteral("demoAmounts"));
    s.salesAll = cityAdCount(m, QStringLiteral("salesAll"));
    s.demosAll = cityAdCount(m, QStringLiteral("demosAll"));
    return s;
}

CityAdReport CityAdReport::fromMap(const QVariantMap& data)
{
    CityAdReport r;
    r.city = cityAdText(data, QStringLiteral("city"));
    r.conversations = cityAdCount(data, QStringLiteral("conversations"));
    r.messagesIn = cityAdCount(data, QStringLiteral("messagesIn"));
    r.callsIn = cityAdCount(data, QStringLiteral("callsIn"));
    r.callsAnswered = cityAdCount(data, QStringLiteral("callsAnswered"));
    r.callsMissed = cityAdCount(data, QStringLiteral("callsMissed"));
    r.repliesOut = cityAdCount(data, QStringLiteral("repliesOut"));
    r.repliesMine = cityAdCount(data, QStringLiteral("repliesMine"));
    r.unreadMessages = cityAdCount(data, QStringLiteral("unreadMessages"));
    r.unreadConversations = cityAdCount(data, QStringLiteral("unreadConversations"));
    r.responseAvgSec = reading::truncatedNumber(data, QStringLiteral("responseAvgSec"));
    r.responseMedianSec = reading::truncatedNumber(data, QStringLiteral("responseMedianSec"));
    r.sampled = reading::isTrue(data.value(QStringLiteral("sampled")));
    // A reply without "product" passes an empty optional, which leaves the product's figures at
    // their defaults instead of failing the report.
    r.product = AdProductStats::fromMap(reading::map(data, QStringLiteral("product")));
    return r;
}

} // namespace zerya::models
