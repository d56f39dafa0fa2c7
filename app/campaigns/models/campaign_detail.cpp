/*
 * Reads the reply about one campaign: the record goes through Campaign::fromMap, and the
 * platform's figures go through CampaignMeta::fromMap when the reply declares them available. A
 * FormatError from either one passes through to the caller, so a detail is returned whole or not
 * at all.
 */
#include "campaigns/models/campaign_detail.h"

#include "base/values.h"
#include "common/models/record_reading.h"

namespace zerya::models {

namespace {

QString detailText(const QVariantMap& map, const QString& key)
{
    const QVariant v = map.value(key);
    return reading::isNull(v) ? QString() : v.toString();
}

} // namespace

CampaignMeta CampaignMeta::fromMap(const QVariantMap& map)
{
    CampaignMeta meta;
    meta.sent = reading::truncatedNumber(map, QStringLiteral("sent")).value_or(0);
    meta.clicked = reading::truncatedNumber(map, QStringLiteral("clicked")).value_or(0);
    const QVariant series = map.value(QStringLiteral("series"));
    // No series is a normal answer: the two totals are returned with an empty list.
    if (reading::isNull(series))
        return meta;
    if (series.typeId() != QMetaType::QVariantList)
        throw FormatError(QStringLiteral("series"), QStringLiteral("une liste"));
    // Points that are not maps are dropped, so the list can be shorter than the one received.
    for (const QVariant& point : series.toList()) {
        if (reading::isMap(point))
            meta.series << TemplateDailyPoint::fromMap(values::asMap(point));
    }
    return meta;
}

CampaignDetail CampaignDetail::fromMap(const QVariantMap& result)
{
    CampaignDetail detail;
    const QVariant campaign = result.value(QStringLiteral("campaign"));
    // A missing campaign does not throw: the empty record gives a Campaign with an empty id and
    // zero counters.
    const QVariantMap record = reading::isMap(campaign) ? values::asMap(campaign) : QVariantMap();
    detail.campaign = Campaign::fromMap(detailText(record, QStringLiteral("id")), record);
    const QVariant meta = result.value(QStringLiteral("meta"));
    // Both the flag and a map are needed. Figures sent without the flag are ignored and meta stays
    // empty, the case that reason and reasonCode explain.
    if (reading::isTrue(result.value(QStringLiteral("metaAvailable"))) && reading::isMap(meta))
        detail.meta = CampaignMeta::fromMap(values::asMap(meta));
    detail.reason = detailText(result, QStringLiteral("reason"));
    detail.reasonCode = detailText(result, QStringLiteral("reasonCode"));
    return detail;
}

} // namespace zerya::models
