/*
 * Turns the stored revenue map into a plain MrrReport and derives the month comparisons from it.
 * MrrReport::fromMap drives the reading: it hands each map of the series to MrrMonth::fromMap and
 * each sub-map to its own fromMap. The comparisons then use the filled struct alone: moisCourant
 * and moisPrecedent search `serie` from `year` and `month`, and both percentages build on these
 * two lookups. Nothing is cached, so a change to `serie`, `year` or `month` shows in the next
 * call.
 */
#include "clientbase/models/rapport_mrr.h"

#include "common/models/record_reading.h"

#include <algorithm>
#include <limits>

namespace zerya::models {

namespace {

qint64 mrrEntier(const QVariantMap& m, const QString& key)
{
    return reading::truncatedNumber(m, key).value_or(0);
}

double mrrReel(const QVariantMap& m, const QString& key)
{
    return reading::number(m, key).value_or(0.0);
}

// When the series holds the same month twice, the earlier entry wins. The result is a copy, so it
// outlives later changes to the series.
std::optional<MrrMonth> mrrPremierMois(const QList<MrrMonth>& serie, qint64 year, qint64 month)
{
    for (const MrrMonth& m : serie) {
        if (m.year == year && m.month == month)
            return m;
    }
    return std::nullopt;
}

} // namespace

MrrMonth MrrMonth::fromMap(const QVariantMap& data)
{
    MrrMonth m;
    m.year = mrrEntier(data, QStringLiteral("year"));
    m.month = mrrEntier(data, QStringLiteral("month"));
    m.mrr = mrrReel(data, QStringLiteral("mrr"));
    m.clients = mrrEntier(data, QStringLiteral("clients"));
    m.futur = reading::isTrue(data.value(QStringLiteral("futur")));
    return m;
}

AbonnementsEtat AbonnementsEtat::fromMap(const std::optional<QVariantMap>& data)
{
    AbonnementsEtat e;
    if (!data)
        return e;
    const QVariantMap& m = *data;
    // Every number is checked, even those the screens do not show.
    (void)reading::number(m, QStringLiteral("comptes"));
    e.actifs = mrrEntier(m, QStringLiteral("actifs"));
    (void)reading::number(m, QStringLiteral("actifsDosra"));
    e.montantDosra = mrrReel(m, QStringLiteral("montantDosra"));
    e.sansMontant = mrrEntier(m, QStringLiteral("sansMontant"));
    (void)reading::number(m, QStringLiteral("horsDosra"));
    (void)reading::number(m, QStringLiteral("horsDosraMontant"));
    return e;
}

ConversionReport ConversionReport::fromMap(const std::optional<QVariantMap>& data)
{
    ConversionReport c;
    if (!data)
        return c;
    const QVariantMap& m = *data;
    if (const std::optional<QVariantMap> annees = reading::map(m, QStringLiteral("parAnnee"))) {
        for (auto it = annees->cbegin(); it != annees->cend(); ++it) {
            bool ok = false;
            // Years are map keys, hence text: "2024" becomes 2024, while a key that is no whole
            // number, such as "2024a", is dropped with its counts.
            const qint64 annee = it.key().toLongLong(&ok, 10);
            if (!ok || !reading::isMap(it.value()))
                continue;
            const QVariantMap chiffres = it.value().toMap();
            c.parAnnee.append({annee, mrrEntier(chiffres, QStringLiteral("crees")),
                               mrrEntier(chiffres, QStringLiteral("convertis"))});
        }
        // The map runs through its keys in text order, where "10" comes before "9"; sorting on the
        // number puts the oldest first. Keys reading as the same year, such as "02024" and "2024",
        // both stay, in map order.
        std::stable_sort(c.parAnnee.begin(), c.parAnnee.end(),
                         [](const ConversionAnnee& a, const ConversionAnnee& b) { return a.annee < b.annee; });
    }
    c.total = mrrEntier(m, QStringLiteral("total"));
    c.convertis = mrrEntier(m, QStringLiteral("convertis"));
    return c;
}

MrrReport MrrReport::fromMap(const std::optional<QVariantMap>& data)
{
    MrrReport r;
    if (!data)
        return r;
    const QVariantMap& m = *data;
    const std::optional<QVariantMap> courant = reading::map(m, QStringLiteral("moisCourant"));
    for (const QVariant& item : reading::list(m, QStringLiteral("serie"))) {
        if (reading::isMap(item))
            r.serie.append(MrrMonth::fromMap(item.toMap()));
    }
    r.paiements = mrrEntier(m, QStringLiteral("paiements"));
    if (courant) {
        r.year = reading::truncatedNumber(*courant, QStringLiteral("year")).value_or(0);
        // Falls back to 1 where mrrEntier would give 0, in line with the field's default, so an
        // absent key still yields a month number.
        r.month = reading::truncatedNumber(*courant, QStringLiteral("month")).value_or(1);
    }
    r.abonnements = AbonnementsEtat::fromMap(reading::map(m, QStringLiteral("abonnements")));
    r.conversion = ConversionReport::fromMap(reading::map(m, QStringLiteral("conversion")));
    // The server notes here why it could not read Dosra; only its kind is checked.
    (void)reading::text(m, QStringLiteral("erreurDosra"));
    r.at = reading::timestamp(m, QStringLiteral("at"));
    return r;
}

std::optional<MrrMonth> MrrReport::moisCourant() const
{
    return mrrPremierMois(serie, year, month);
}

std::optional<MrrMonth> MrrReport::moisPrecedent() const
{
    // January steps back to December of the year before: 2025/1 looks for 2024/12, while 2025/3
    // looks for 2025/2. The two tests on the 64-bit minimum come before each subtraction because
    // signed overflow is undefined.
    if (month == 1) {
        if (year == std::numeric_limits<qint64>::min())
            return std::nullopt;
        return mrrPremierMois(serie, year - 1, 12);
    }
    if (month == std::numeric_limits<qint64>::min())
        return std::nullopt;
    return mrrPremierMois(serie, year, month - 1);
}

// With 200 the month before and 250 now, (250 - 200) * 100 / 200 gives 25. A current month absent
// from the series gives -100.
std::optional<double> MrrReport::deltaPct() const
{
    // A month missing from the series counts as nothing earned.
    const std::optional<MrrMonth> courant = moisCourant();
    const std::optional<MrrMonth> precedent = moisPrecedent();
    const double avant = precedent ? precedent->mrr : 0.0;
    // Written as a negation so that a NaN amount also ends here; `avant <= 0.0` would let it
    // through to the division.
    if (!(avant > 0.0))
        return std::nullopt;
    return ((courant ? courant->mrr : 0.0) - avant) * 100.0 / avant;
}

// Same computation as deltaPct on client counts: from 40 to 30 gives -25. A previous month that is
// missing, zero or negative gives none.
std::optional<double> MrrReport::deltaClientsPct() const
{
    const std::optional<MrrMonth> courant = moisCourant();
    const std::optional<MrrMonth> precedent = moisPrecedent();
    const qint64 avant = precedent ? precedent->clients : 0;
    if (avant <= 0)
        return std::nullopt;
    // In reals: counts near the 64-bit limit would overflow once multiplied.
    const double apres = courant ? static_cast<double>(courant->clients) : 0.0;
    return (apres - static_cast<double>(avant)) * 100.0 / static_cast<double>(avant);
}

// A series running 2025, 2024, 2025 gives 2024, 2025. The final sort is needed because the series
// keeps the order it was stored in.
QList<qint64> MrrReport::annees() const
{
    QList<qint64> out;
    for (const MrrMonth& m : serie) {
        if (!out.contains(m.year))
            out.append(m.year);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// A year the series lacks gives an empty list; a year taken from annees() has at least one month.
QList<MrrMonth> MrrReport::moisDe(qint64 annee) const
{
    QList<MrrMonth> out;
    for (const MrrMonth& m : serie) {
        if (m.year == annee)
            out.append(m);
    }
    return out;
}

} // namespace zerya::models
