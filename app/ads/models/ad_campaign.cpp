/*
 * Converts campaigns and their spends between stored maps and structs, and gives platforms their
 * stored and shown names. Reading settles an unknown platform, a missing active flag and a spend
 * without a date on defaults instead of rejecting the record. Writing trims the typed texts. nom
 * and plateformeDepuis are two halves of one mapping: what the first writes, the second must find
 * again.
 */
#include "ads/models/ad_campaign.h"

#include "base/clock.h"
#include "base/values.h"
#include "common/models/record_reading.h"

namespace zerya::models {

using namespace values;

// These texts are what stored campaigns hold, so changing one makes the records already written
// with it read back as facebook.
QString nom(PlateformePub p)
{
    switch (p) {
    case PlateformePub::facebook: return QStringLiteral("facebook");
    case PlateformePub::instagram: return QStringLiteral("instagram");
    case PlateformePub::whatsapp: return QStringLiteral("whatsapp");
    case PlateformePub::tiktok: return QStringLiteral("tiktok");
    case PlateformePub::google: return QStringLiteral("google");
    case PlateformePub::autre: return QStringLiteral("autre");
    }
    return {};
}

QString libelle(PlateformePub p)
{
    switch (p) {
    case PlateformePub::facebook: return QStringLiteral("Facebook");
    case PlateformePub::instagram: return QStringLiteral("Instagram");
    case PlateformePub::whatsapp: return QStringLiteral("WhatsApp");
    case PlateformePub::tiktok: return QStringLiteral("TikTok");
    case PlateformePub::google: return QStringLiteral("Google");
    case PlateformePub::autre: return QStringLiteral("Autre");
    }
    return {};
}

PlateformePub plateformeDepuis(const QVariant& stored)
{
    // A value that is not a string skips the search instead of being converted. The match is
    // exact: "tiktok" is found, while "TikTok" falls through to facebook.
    if (stored.typeId() == QMetaType::QString) {
        for (const PlateformePub p : kPlateformesPub)
            if (nom(p) == stored.toString())
                return p;
    }
    return PlateformePub::facebook;
}

AdCampaign AdCampaign::fromMap(const QVariantMap& data)
{
    AdCampaign c;
    c.sourceId = text(data, QStringLiteral("sourceId"));
    c.name = text(data, QStringLiteral("name"));
    c.city = text(data, QStringLiteral("city"));
    c.platform = plateformeDepuis(data.value(QStringLiteral("platform")));
    c.objective = text(data, QStringLiteral("objective"));
    c.startAt = reading::cloudTimestamp(data.value(QStringLiteral("startAt")));
    c.endAt = reading::cloudTimestamp(data.value(QStringLiteral("endAt")));
    c.note = text(data, QStringLiteral("note"));
    // The type is tested because a missing value or a 0 would also convert to false; here both
    // leave the campaign active.
    const QVariant active = data.value(QStringLiteral("active"));
    c.active = !(active.typeId() == QMetaType::Bool && !active.toBool()); // stopped only by a stored false
    return c;
}

QVariantMap AdCampaign::toMap() const
{
    // A campaign without a date still writes the key, with a null value, unlike AdSpend::toMap,
    // which leaves endAt out.
    const auto moment = [](const std::optional<QDateTime>& at) { return at ? QVariant(*at) : QVariant(); };
    return {{QStringLiteral("sourceId"), sourceId.trimmed()},
            {QStringLiteral("name"), name.trimmed()},
            {QStringLiteral("city"), city.trimmed()},
            {QStringLiteral("platform"), nom(platform)},
            {QStringLiteral("objective"), objective.trimmed()},
            {QStringLiteral("startAt"), moment(startAt)},
            {QStringLiteral("endAt"), moment(endAt)},
            {QStringLiteral("note"), note.trimmed()},
            {QStringLiteral("active"), active}};
}

AdSpend AdSpend::fromMap(const QString& id, const QVariantMap& data)
{
    AdSpend s;
    s.id = id;
    // A spend must have a date, so one stored without it takes the moment of reading, which
    // differs from one reading to the next.
    s.at = reading::cloudTimestamp(data.value(QStringLiteral("at"))).value_or(zerya::now().toLocalTime());
    s.endAt = reading::cloudTimestamp(data.value(QStringLiteral("endAt")));
    s.categorie = text(data, QStringLiteral("categorie"));
    s.montant = number(data, QStringLiteral("montant"));
    // Upper-cased on reading as well as on writing, so a stored "usd" meets the same currency code
    // as "USD" when amounts are grouped.
    s.devise = currency(data, QStringLiteral("devise")).toUpper();
    s.note = text(data, QStringLiteral("note"));
    return s;
}

QVariantMap AdSpend::toMap() const
{
    QVariantMap m{{QStringLiteral("at"), at}};
    // The key is present only for a spend over a period; its absence is what reads back as a
    // single day.
    if (endAt)
        m.insert(QStringLiteral("endAt"), *endAt);
    m.insert(QStringLiteral("montant"), montant);
    m.insert(QStringLiteral("devise"), devise.trimmed().toUpper());
    m.insert(QStringLiteral("categorie"), categorie.trimmed());
    m.insert(QStringLiteral("note"), note.trimmed());
    return m;
}

} // namespace zerya::models
