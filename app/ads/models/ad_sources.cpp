/*
 * Works on the raw maps of received ads: it filters them by a search, tells whether unnamed ones
 * look alike, and words one ad's card. Text fields go through adSourcesField and identifiers
 * through adSourceId, so search and card see the same identifier. A card's texts rest on the
 * fields that AdSourceCard::of has filled, except reception, which reads the dates from the map it
 * is given; that map must be the one the card was made from.
 */
#include "ads/models/ad_sources.h"

#include "base/values.h"
#include "common/models/date_texte.h"

#include <QDateTime>
#include <QSet>
#include <QUrl>

#include <cmath>
#include <utility>

namespace zerya::models {

namespace {

QString adSourcesField(const QVariantMap& ad, const char* key)
{
    return values::asText(ad.value(QLatin1String(key)));
}

} // namespace

QString adSourcesQuery(const QString& text)
{
    return text.trimmed().toLower();
}

QString adSourceId(const QVariantMap& ad)
{
    const QVariant id = ad.value(QStringLiteral("sourceId"));
    // Meta's identifiers are long numbers; "1.2e+17" would name no ad.
    if (values::isRealType(id.typeId())) {
        const double d = id.toDouble();
        // The value must be finite, whole and below 9.2e18, just under the qint64 limit, or the
        // cast would be undefined. So 1.2e17 becomes "120000000000000000", while 1.5 is left to
        // asText.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18)
            return QString::number(static_cast<qint64>(d));
    }
    return values::asText(id);
}

QList<QVariantMap> adSourcesFiltrees(const QList<QVariantMap>& sources, const QString& query)
{
    // Without a query the list goes back untouched, without building any index.
    if (query.isEmpty())
        return sources;
    QList<QVariantMap> out;
    for (const QVariantMap& ad : sources) {
        // The fields are joined into one lower-case text, so a query in capitals would match
        // nothing, and a query with a space may span the end of one field and the start of the
        // next.
        const QString index = QStringList{adSourcesField(ad, "name"), adSourcesField(ad, "headline"),
                                          adSourcesField(ad, "body"), adSourcesField(ad, "city"), adSourceId(ad)}
                                  .join(u' ')
                                  .toLower();
        if (index.contains(query))
            out << ad;
    }
    return out;
}

bool adSourcesSosies(const QList<QVariantMap>& sources)
{
    QSet<std::pair<QString, QString>> seen;
    for (const QVariantMap& ad : sources) {
        // A name is enough to tell an ad apart, so a named ad neither matches nor is remembered.
        if (!adSourcesField(ad, "name").trimmed().isEmpty())
            continue;
        // Compared untrimmed and with case, unlike the search. Two unnamed ads with neither
        // headline nor body count as look-alikes.
        const std::pair<QString, QString> look{adSourcesField(ad, "headline"), adSourcesField(ad, "body")};
        if (seen.contains(look))
            return true;
        seen.insert(look);
    }
    return false;
}

QString adSourceJour(const QVariant& epochMs)
{
    const qint64 ms = values::asInteger(epochMs);
    if (ms == 0)
        return {};
    // Converted to local time first, because an arrival near midnight falls on another day in UTC.
    return jourMoisTexte(QDateTime::fromMSecsSinceEpoch(ms).toLocalTime());
}

AdSourceCard AdSourceCard::of(const QVariantMap& ad)
{
    AdSourceCard c;
    c.id = adSourceId(ad);
    // Trimming here lets titre and branche rely on a plain isEmpty: a field of spaces counts as
    // absent.
    c.name = adSourcesField(ad, "name").trimmed();
    c.headline = adSourcesField(ad, "headline").trimmed();
    c.body = adSourcesField(ad, "body").trimmed();
    c.link = adSourcesField(ad, "sourceUrl").trimmed();
    c.city = adSourcesField(ad, "city").trimmed();
    c.count = static_cast<int>(values::asInteger(ad.value(QStringLiteral("count"))));
    c.routed = static_cast<int>(values::asInteger(ad.value(QStringLiteral("routed"))));
    return c;
}

QString AdSourceCard::titre() const
{
    if (!name.isEmpty())
        return name;
    if (!headline.isEmpty())
        return headline;
    return QStringLiteral("Publicité sans titre");
}

QString AdSourceCard::badge() const
{
    return QStringLiteral("%1 contact").arg(count) + (count >= 2 ? QStringLiteral("s") : QString());
}

QString AdSourceCard::reception(const QVariantMap& ad) const
{
    const QString first = adSourceJour(ad.value(QStringLiteral("firstAt")));
    if (first.isEmpty())
        return {};
    const QString last = adSourceJour(ad.value(QStringLiteral("lastAt")));
    // The displayed days are compared, not the instants, so arrivals at 9:00 and 17:00 on one day
    // give the single-day wording.
    if (first == last)
        return QStringLiteral("Contacts reçus le ") + first;
    return QStringLiteral("Contacts reçus du %1 au %2").arg(first, last);
}

QString AdSourceCard::branche() const
{
    if (city.isEmpty())
        return QStringLiteral("Aucune succursale : ces contacts ne sont routés vers personne");
    return QStringLiteral("%1 · %2/%3 rattaché(s)").arg(city).arg(routed).arg(count);
}

bool AdSourceCard::lienOuvrable() const
{
    // Strict mode rejects a malformed address, where the default mode would try to correct it.
    const QUrl url(link, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // A host is required besides the scheme. A bare "exemple/page" parses as a relative path, with
    // neither, and is refused.
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QString adCityAgentsText(const QVariantMap& city)
{
    const qint64 agents = values::asInteger(city.value(QStringLiteral("agents")));
    // Zero and negative counts both lead to the warning.
    if (agents > 0)
        return QStringLiteral("%1 agent(s) de garde").arg(agents);
    return QStringLiteral("⚠️ aucun agent de garde : les contacts arriveront sans être confiés à personne");
}

} // namespace zerya::models
