/*
 * Turns a server record of a rendering video into an AdVideo, and counts the clips that a duration
 * needs. Absent or null fields fall back to defaults, so a half-written record still gives a
 * usable object, while a number or date of the wrong kind ends the read with FormatError.
 */
#include "campaigns/models/ad_video.h"

#include "common/models/record_reading.h"

namespace zerya::models {

namespace {

QString adVideoText(const QVariantMap& data, const QString& key)
{
    const QVariant v = data.value(key);
    return reading::isNull(v) ? QString() : v.toString();
}

int adVideoNumber(const QVariantMap& data, const QString& key, int fallback)
{
    return int(reading::truncatedNumber(data, key).value_or(fallback));
}

} // namespace

AdVideo AdVideo::fromMap(const QVariantMap& data)
{
    AdVideo v;
    // Left untouched when null, so the struct's default "en_cours" stands and enCours() answers
    // true.
    const QVariant status = data.value(QStringLiteral("status"));
    if (!reading::isNull(status))
        v.status = status.toString();
    v.script = adVideoText(data, QStringLiteral("script"));
    v.url = adVideoText(data, QStringLiteral("url"));
    v.raison = adVideoText(data, QStringLiteral("raison"));
    v.duree = adVideoNumber(data, QStringLiteral("duree"), 0);
    v.plans = adVideoNumber(data, QStringLiteral("plans"), 1);
    v.planCourant = adVideoNumber(data, QStringLiteral("planCourant"), 0);
    v.format = adVideoText(data, QStringLiteral("format"));
    v.avecImage = reading::isTrue(data.value(QStringLiteral("avecImage")));
    v.avecSon = reading::isTrue(data.value(QStringLiteral("avecSon")));
    v.createdByName = adVideoText(data, QStringLiteral("createdByName"));
    // Checked but not kept: a present value that is no timestamp makes the whole read throw.
    const QVariant createdAt = data.value(QStringLiteral("createdAt"));
    if (!reading::isNull(createdAt) && !reading::cloudTimestamp(createdAt))
        throw FormatError(QStringLiteral("createdAt"), QStringLiteral("une date"));
    return v;
}

int adVideoClips(int dureeSeconds)
{
    // Rounds up to whole clips: 8 seconds give 15 / 8 = 1, 9 give 16 / 8 = 2. Zero or less gives
    // 0.
    return dureeSeconds <= 0 ? 0 : (dureeSeconds + 7) / 8;
}

} // namespace zerya::models
