/*
 * Converts the cloud's loyalty report into typed structs, leniently for single values and strictly
 * for lists. The fr helpers only turn literal keys into strings and pass on to the reportReading
 * functions, which decide what counts as a number. FidelisationReport::fromMap drives everything,
 * and the row types' own fromMap functions are called through the rows template. isEmpty and
 * healthRate then work on the stored fields alone.
 */
#include "clientbase/models/fidelisation_report.h"

#include "base/values.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zerya::models {

namespace {

namespace frr = reportReading;

QString frText(const QVariantMap& map, const char* key)
{
    return values::text(map, QLatin1String(key));
}

int frInt(const QVariantMap& map, const char* key)
{
    return frr::count(map, QLatin1String(key));
}

// Narrows to int by stopping at its limits instead of wrapping: 3000000000 becomes 2147483647.
int frClamped(qint64 n)
{
    return int(std::clamp<qint64>(n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

template<class T>
QList<T> frRows(const QVariantMap& map, const char* key)
{
    return frr::rows<T>(map, QLatin1String(key));
}

} // namespace

namespace reportReading {

qint64 integer(const QVariant& v)
{
    if (values::isIntegerType(v.typeId()))
        return v.toLongLong();
    // A real loses its fraction, so 2.9 gives 2 and -2.9 gives -2. Text is not parsed: "12" falls
    // through to 0.
    if (values::isRealType(v.typeId()))
        return values::truncatedToInt64(v.toDouble());
    return 0;
}

int count(const QVariantMap& m, const QString& key)
{
    return frClamped(integer(m.value(key)));
}

std::optional<qint64> optionalInteger(const QVariantMap& m, const QString& key)
{
    const QVariant v = m.value(key);
    // Tested before the conversion because integer would turn a missing value into 0, and callers
    // need to tell the two apart. A value that is present but not a number still gives 0.
    if (reading::isNull(v))
        return std::nullopt;
    return integer(v);
}

std::optional<double> real(const QVariantMap& m, const QString& key)
{
    const QVariant v = m.value(key);
    if (!values::isNumberType(v.typeId()))
        return std::nullopt;
    return v.toDouble();
}

} // namespace reportReading

EchelonAbonnement EchelonAbonnement::fromMap(const QVariantMap& map)
{
    // The values follow the declaration order of the struct's members. All three are strings, so
    // swapping two would still compile.
    return {frText(map, "cle"), frText(map, "titre"), frText(map, "action")};
}

FidelisationRow FidelisationRow::fromMap(const QVariantMap& map)
{
    FidelisationRow r;
    r.id = frText(map, "id");
    r.name = frText(map, "name");
    r.entreprise = frText(map, "entreprise");
    r.fin = frText(map, "fin");
    r.days = frInt(map, "days");
    r.phone = frText(map, "phone");
    r.telAppel = frText(map, "telAppel");
    r.email = frText(map, "email");
    r.city = frText(map, "city");
    r.reason = frText(map, "reason");
    return r;
}

ProduitRevenue ProduitRevenue::fromMap(const QVariantMap& map)
{
    return {frText(map, "produit"), frInt(map, "count"), frr::real(map, QStringLiteral("revenue")).value_or(0)};
}

BrevloRow BrevloRow::fromMap(const QVariantMap& map)
{
    return {frText(map, "nom"), frText(map, "phone"), frText(map, "email"), frText(map, "depuis"),
            reading::isTrue(map.value(QStringLiteral("dosra")))};
}

FidelisationReport FidelisationReport::fromMap(const QVariantMap& map)
{
    FidelisationReport r;
    r.tracked = frInt(map, "tracked");
    r.aJour = frInt(map, "aJour");
    r.expireSoon = frInt(map, "expireSoon");
    r.expired = frInt(map, "expired");
    r.longExpired = frInt(map, "longExpired");
    r.expiringSoon = frRows<FidelisationRow>(map, "expiringSoon");
    r.recentlyExpired = frRows<FidelisationRow>(map, "recentlyExpired");
    r.lost = frInt(map, "lost");
    r.lostRows = frRows<FidelisationRow>(map, "lostRows");
    r.renewals = frInt(map, "renewals");
    r.renewalRevenue = frr::real(map, QStringLiteral("renewalRevenue")).value_or(0);
    r.byProduit = frRows<ProduitRevenue>(map, "byProduit");
    r.workersExcluded = frInt(map, "workersExcluded");
    r.brevloTotal = frInt(map, "brevloTotal");
    r.brevloAvecDosra = frInt(map, "brevloAvecDosra");
    r.brevloSansDosra = frInt(map, "brevloSansDosra");
    r.brevloRows = frRows<BrevloRow>(map, "brevloRows");
    r.echelons = frRows<EchelonAbonnement>(map, "echelons");
    const QString echeancierKey = QStringLiteral("echeancier");
    // A missing schedule is replaced by an empty map, so the loop simply does not run.
    const QVariantMap echeancier = reading::map(map, echeancierKey).value_or(QVariantMap());
    for (auto it = echeancier.cbegin(); it != echeancier.cend(); ++it) {
        // Read under its full name, so that a step that is not a list says where it is.
        const QString step = echeancierKey + QLatin1Char('.') + it.key();
        // Wrapping the step in a one-entry map lets rows apply its usual checks. A null step is
        // still inserted, with an empty list, and so the report no longer counts as empty.
        r.echeancier.insert(it.key(), frr::rows<FidelisationRow>({{step, it.value()}}, step));
    }
    r.exactRows = frRows<FidelisationRow>(map, "exactRows");
    // Stays unset when the key is missing or null, which keeps "no day asked" apart from day 0.
    if (const auto exact = frr::optionalInteger(map, QStringLiteral("exactDays")))
        r.exactDays = frClamped(*exact);
    return r;
}

bool FidelisationReport::isEmpty() const
{
    // A field added to the report needs its test here too, or a report holding only that field
    // passes for no report. exactDays takes no part: alone, it leaves the report empty.
    return tracked == 0 && aJour == 0 && expireSoon == 0 && expired == 0 && longExpired == 0 && lost == 0
        && renewals == 0 && renewalRevenue == 0 && workersExcluded == 0 && brevloTotal == 0
        && brevloAvecDosra == 0 && brevloSansDosra == 0 && expiringSoon.isEmpty() && recentlyExpired.isEmpty()
        && lostRows.isEmpty() && byProduit.isEmpty() && brevloRows.isEmpty() && echelons.isEmpty()
        && echeancier.isEmpty() && exactRows.isEmpty();
}

std::optional<double> FidelisationReport::healthRate() const
{
    // Avoids dividing by zero, and turns away a negative count as well.
    if (tracked < 1)
        return std::nullopt;
    // Rounds at tenths of a percent, then scales back: 5 of 7 gives 714.28, rounded to 714, hence
    // 71.4. The conversion to double comes before the division, which would otherwise drop the
    // fraction.
    return std::round(double(aJour + expireSoon) * 1000.0 / tracked) / 10.0;
}

} // namespace zerya::models
