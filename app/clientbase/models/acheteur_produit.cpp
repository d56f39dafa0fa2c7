/*
 * Builds a buyer from the server's map and turns the text of the subscription end into a count of
 * days and a French phrase. The phrase rests on the count, and the count on the parsed date, so an
 * end that does not read gives none all the way up.
 */
#include "clientbase/models/acheteur_produit.h"

#include "base/values.h"
#include "common/models/record_reading.h"

namespace zerya::models {

namespace {

// An ISO 8601 date or date-time as a local calendar date.
std::optional<QDate> apDateFin(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const QDate date = QDate::fromString(t, Qt::ISODate);
    if (date.isValid())
        return date;
    const QDateTime moment = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!moment.isValid())
        return std::nullopt;
    return moment.toLocalTime().date();
}

} // namespace

AcheteurProduit AcheteurProduit::fromMap(const QVariantMap& map)
{
    AcheteurProduit a;
    a.conversationId = values::text(map, QStringLiteral("conversationId"));
    a.operationId = values::text(map, QStringLiteral("operationId"));
    a.name = values::text(map, QStringLiteral("name"));
    a.city = values::text(map, QStringLiteral("city"));
    a.phone = values::text(map, QStringLiteral("phone"));
    a.email = values::text(map, QStringLiteral("email"));
    a.callPhone = values::text(map, QStringLiteral("callPhone"));
    // Without a `qte` the default of 1 stays.
    if (const auto qte = reading::truncatedNumber(map, QStringLiteral("qte")))
        a.qte = int(*qte);
    // 0 or less is taken as not known, so `boughtAt` stays none instead of showing a date around
    // 1970.
    if (const auto ms = reading::truncatedNumber(map, QStringLiteral("boughtAtMs")); ms && *ms >= 1)
        a.boughtAt = QDateTime::fromMSecsSinceEpoch(*ms).toLocalTime();
    a.subscriptionEnd = values::text(map, QStringLiteral("subscriptionEnd"));
    a.idmClient = values::text(map, QStringLiteral("idmClient"));
    return a;
}

// Conversation "c1" and product "p9" give "c1__p9".
QString AcheteurProduit::cleSuivi(const QString& productId) const
{
    if (conversationId.isEmpty())
        return {};
    return conversationId + QStringLiteral("__") + productId;
}

std::optional<int> AcheteurProduit::joursAvantEcheance(const QDateTime& now) const
{
    const std::optional<QDate> fin = apDateFin(subscriptionEnd);
    if (!fin)
        return std::nullopt;
    // Dates are compared, not moments: at 23:50 on 1 March, an end on 2 March is 1 day away, not
    // 0.
    return int(now.toLocalTime().date().daysTo(*fin));
}

std::optional<QString> AcheteurProduit::echeance(const QDateTime& now) const
{
    const std::optional<int> jours = joursAvantEcheance(now);
    if (!jours)
        return std::nullopt;
    const int d = *jours;
    // `d` is negative once past, hence the sign change: -5 reads 5 jours.
    if (d < -1)
        return QStringLiteral("abonnement expiré depuis %1 jours").arg(-d);
    if (d == -1)
        return QStringLiteral("abonnement expiré hier");
    if (d == 0)
        return QStringLiteral("abonnement expire aujourd'hui");
    if (d == 1)
        return QStringLiteral("abonnement expire demain");
    // Up to 60 days the exact count shows. Beyond that, months of 30 days are used: 61 gives (61 +
    // 15) / 30 = 2 and 75 gives 3, so the text never says 1 month.
    if (d <= 60)
        return QStringLiteral("abonnement expire dans %1 jours").arg(d);
    // Halves up: 75 days read 3 months.
    return QStringLiteral("abonnement expire dans %1 mois").arg((d + 15) / 30);
}

} // namespace zerya::models
