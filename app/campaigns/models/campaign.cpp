/*
 * Builds a Campaign and its failure list from a cloud record, and picks the title to show for it.
 * Campaign::fromMap reads texts, counters and the date through the helpers below, which settle
 * what a null or mistyped value becomes: most mistakes give an empty value, a mistyped counter or
 * failure list throws FormatError. Nothing is returned from a read that throws, so callers never
 * see a half-filled campaign.
 */
#include "campaigns/models/campaign.h"

#include "base/values.h"
#include "common/models/record_reading.h"

namespace zerya::models {

namespace {

QString campaignText(const QVariantMap& data, const QString& key)
{
    const QVariant v = data.value(key);
    return reading::isNull(v) ? QString() : v.toString();
}

// Null counts as 0 and a real number loses its fraction, so 3.9 gives 3. Whatever is neither an
// integer nor a real throws, with the key named in the error.
qint64 campaignCount(const QVariantMap& data, const QString& key)
{
    const QVariant v = data.value(key);
    if (reading::isNull(v))
        return 0;
    if (values::isIntegerType(v.typeId()))
        return v.toLongLong();
    if (values::isRealType(v.typeId()))
        return values::truncatedToInt64(v.toDouble());
    throw FormatError(key, QStringLiteral("un nombre"));
}

std::optional<QDateTime> campaignDate(const QVariant& v)
{
    // A bare number is taken as seconds since the epoch, not milliseconds, and turned into local
    // time: 86400 is 2 January 1970, 00:00 UTC.
    if (values::isNumberType(v.typeId()))
        return QDateTime::fromSecsSinceEpoch(values::truncatedToInt64(v.toDouble())).toLocalTime();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    // Text is never parsed as a date; it gives no date instead of an error.
    if (v.typeId() == QMetaType::QString)
        return std::nullopt;
    return reading::cloudTimestamp(v);
}

// Appends to out without clearing it, so that calls for different keys add up in one list.
// Elements that are not maps are skipped; a value that is not a list throws.
void appendFailures(const QVariantMap& data, const QString& key, QList<CampaignFailure>& out)
{
    const QVariant v = data.value(key);
    if (reading::isNull(v))
        return;
    if (v.typeId() != QMetaType::QVariantList && v.typeId() != QMetaType::QStringList)
        throw FormatError(key, QStringLiteral("une liste"));
    for (const QVariant& element : v.toList()) {
        if (reading::isMap(element))
            out << CampaignFailure::fromMap(values::asMap(element));
    }
}

} // namespace

CampaignFailure CampaignFailure::fromMap(const QVariantMap& data)
{
    CampaignFailure f;
    const QString convId = campaignText(data, QStringLiteral("convId"));
    const QString name = campaignText(data, QStringLiteral("name"));
    // The conversation wins over the e-mail address. With no convId, no name and email "a@b", both
    // contact and label become "a@b".
    f.contact = convId.isEmpty() ? campaignText(data, QStringLiteral("email")) : convId;
    f.label = name.isEmpty() ? f.contact : name;
    f.error = campaignText(data, QStringLiteral("error"));
    return f;
}

Campaign Campaign::fromMap(const QString& id, const QVariantMap& data)
{
    Campaign c;
    c.id = id;
    c.channel = campaignText(data, QStringLiteral("channel"));
    c.templateName = campaignText(data, QStringLiteral("templateName"));
    c.subject = campaignText(data, QStringLiteral("subject"));
    c.audience = campaignText(data, QStringLiteral("audience"));
    c.city = campaignText(data, QStringLiteral("city"));
    c.recipients = campaignCount(data, QStringLiteral("recipients"));
    c.sent = campaignCount(data, QStringLiteral("sent"));
    c.delivered = campaignCount(data, QStringLiteral("delivered"));
    c.read = campaignCount(data, QStringLiteral("read"));
    c.failed = campaignCount(data, QStringLiteral("failed"));
    c.reactions = campaignCount(data, QStringLiteral("reactions"));
    c.noEmail = campaignCount(data, QStringLiteral("noEmail"));
    c.noIdm = campaignCount(data, QStringLiteral("noIdm"));
    c.noDate = campaignCount(data, QStringLiteral("noDate"));
    c.remaining = campaignCount(data, QStringLiteral("remaining"));
    // More lenient than the counters above: a value that is not a map is ignored, and emojis whose
    // count is zero, negative or not a number are left out.
    const QVariant emojis = data.value(QStringLiteral("reactionEmojis"));
    if (reading::isMap(emojis)) {
        const QVariantMap map = values::asMap(emojis);
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            // A count that is not a number counts for nothing.
            const qint64 count =
                values::isNumberType(it.value().typeId()) ? values::truncatedToInt64(it.value().toDouble()) : 0;
            if (count > 0)
                c.reactionEmojis.insert(it.key(), count);
        }
    }
    // Both keys feed the same list, "failedContacts" first. A recipient present under both appears
    // twice.
    appendFailures(data, QStringLiteral("failedContacts"), c.failures);
    appendFailures(data, QStringLiteral("failures"), c.failures);
    c.at = campaignDate(data.value(QStringLiteral("at")));
    c.byName = campaignText(data, QStringLiteral("byName"));
    return c;
}

QString Campaign::title() const
{
    if (!subject.isEmpty())
        return subject;
    if (!templateName.isEmpty())
        return templateName;
    return QStringLiteral("Campagne");
}

} // namespace zerya::models
