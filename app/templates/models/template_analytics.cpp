/*
 * Reads a nested map of template results into typed records: overall counts, one point per day, a
 * cost and a few diagnostic values. The reader for the whole map drives the work and hands the
 * inner maps to the cost and daily readers, while two small helpers settle how numbers are read. A
 * FormatError thrown at any depth ends the whole reading, so no half-filled result is returned.
 */
#include "templates/models/template_analytics.h"

#include "base/values.h"
#include "common/models/record_reading.h"

namespace zerya::models {

namespace {

// Zero stands for a missing count as well as for a stored 0; callers cannot tell the two apart.
qint64 analyticsCount(const QVariantMap& map, const QString& key)
{
    return reading::truncatedNumber(map, key).value_or(0);
}

double analyticsReal(const QVariantMap& map, const QString& key)
{
    const QVariant v = map.value(key);
    // Tested before the type, so that an absent amount counts as zero and is not refused as a
    // non-number.
    if (reading::isNull(v))
        return 0;
    if (!values::isNumberType(v.typeId()))
        throw FormatError(key, QStringLiteral("un nombre"));
    return v.toDouble();
}

} // namespace

TemplateCost TemplateCost::fromMap(const QVariantMap& map)
{
    TemplateCost cost;
    cost.category = reading::text(map, QStringLiteral("category")).value_or(QString());
    cost.currency = reading::text(map, QStringLiteral("currency")).value_or(QString());
    cost.unit = analyticsReal(map, QStringLiteral("unit"));
    cost.estimated = analyticsReal(map, QStringLiteral("estimated"));
    cost.categoryCost = analyticsReal(map, QStringLiteral("categoryCost"));
    cost.categoryConversations = analyticsCount(map, QStringLiteral("categoryConversations"));
    return cost;
}

TemplateDailyPoint TemplateDailyPoint::fromMap(const QVariantMap& map)
{
    TemplateDailyPoint point;
    const std::optional<qint64> start = reading::truncatedNumber(map, QStringLiteral("start"));
    // The stored value is in seconds since the epoch: 86400 becomes 2 January 1970, 00:00 UTC,
    // then is moved to local time. Without a start the point takes the epoch's beginning as its
    // date, so its counts are kept.
    point.start = start ? QDateTime::fromSecsSinceEpoch(*start).toLocalTime() : reading::epochStart();
    point.sent = analyticsCount(map, QStringLiteral("sent"));
    point.delivered = analyticsCount(map, QStringLiteral("delivered"));
    point.read = analyticsCount(map, QStringLiteral("read"));
    point.clicked = analyticsCount(map, QStringLiteral("clicked"));
    return point;
}

TemplateAnalytics TemplateAnalytics::fromMap(const QVariantMap& map)
{
    TemplateAnalytics out;
    // Missing totals become an empty map, so the four counts below fall to zero without a branch
    // of their own.
    const QVariantMap totals = reading::map(map, QStringLiteral("totals")).value_or(QVariantMap());
    out.sent = analyticsCount(totals, QStringLiteral("sent"));
    out.delivered = analyticsCount(totals, QStringLiteral("delivered"));
    out.read = analyticsCount(totals, QStringLiteral("read"));
    out.clicked = analyticsCount(totals, QStringLiteral("clicked"));

    const QVariant daily = map.value(QStringLiteral("daily"));
    // Null or absent means no daily points. Otherwise one item that is not a map fails the whole
    // reading. Points keep the order of the stored list, since nothing sorts them here.
    if (!reading::isNull(daily)) {
        if (daily.typeId() != QMetaType::QVariantList)
            throw FormatError(QStringLiteral("daily"), QStringLiteral("une liste"));
        for (const QVariant& day : daily.toList()) {
            if (!reading::isMap(day))
                throw FormatError(QStringLiteral("daily"), QStringLiteral("une liste de tables"));
            out.daily << TemplateDailyPoint::fromMap(values::asMap(day));
        }
    }

    const QVariant cost = map.value(QStringLiteral("cost"));
    // More lenient than the daily list: a cost that is not a map is skipped and the member keeps
    // its initial value. A map holding an amount of the wrong kind still throws.
    if (reading::isMap(cost))
        out.cost = TemplateCost::fromMap(values::asMap(cost));

    const QVariantMap debug = reading::map(map, QStringLiteral("debug")).value_or(QVariantMap());
    out.series = analyticsCount(debug, QStringLiteral("series"));
    out.points = analyticsCount(debug, QStringLiteral("points"));
    // This text comes from the debug map, whereas activation is read from the top level. Neither
    // gets a fallback here, unlike the counts.
    out.notice = reading::text(debug, QStringLiteral("notice"));
    out.activation = reading::text(map, QStringLiteral("activation"));
    return out;
}

QString templateCategoryLabel(const QString& category)
{
    if (category == u"MARKETING")
        return QStringLiteral("marketing");
    if (category == u"UTILITY")
        return QStringLiteral("utilitaire");
    if (category == u"AUTHENTICATION")
        return QStringLiteral("authentification");
    // A category not listed above shows its own name in lower case, so "SERVICE" gives "service".
    // The comparisons are case-sensitive: "utility" in lower case ends here and stays "utility",
    // not "utilitaire".
    return category.toLower();
}

} // namespace zerya::models
