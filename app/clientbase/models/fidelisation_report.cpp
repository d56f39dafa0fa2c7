#include "clientbase/models/fidelisation_report.h"

#include "base/values.h"

#include <cmath>

namespace zerya::models {

namespace {

QString frText(const QVariantMap& map, const char* key)
{
    const QVariant v = map.value(QLatin1String(key));
    return v.isNull() ? QString() : values::asText(v);
}

int frInt(const QVariantMap& map, const char* key)
{
    return int(values::truncatedToInt64(values::asNumber(map.value(QLatin1String(key)))));
}

template<class T>
QList<T> frRows(const QVariant& raw)
{
    QList<T> out;
    for (const QVariant& entry : values::asList(raw)) {
        if (entry.typeId() == QMetaType::QVariantMap || entry.typeId() == QMetaType::QVariantHash)
            out.append(T::fromMap(values::asMap(entry)));
    }
    return out;
}

} // namespace

EchelonAbonnement EchelonAbonnement::fromMap(const QVariantMap& map)
{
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
    return {frText(map, "produit"), frInt(map, "count"), values::asNumber(map.value(QStringLiteral("revenue")))};
}

BrevloRow BrevloRow::fromMap(const QVariantMap& map)
{
    const QVariant dosra = map.value(QStringLiteral("dosra"));
    return {frText(map, "nom"), frText(map, "phone"), frText(map, "email"), frText(map, "depuis"),
            dosra.typeId() == QMetaType::Bool && dosra.toBool()};
}

FidelisationReport FidelisationReport::fromMap(const QVariantMap& map)
{
    FidelisationReport r;
    r.tracked = frInt(map, "tracked");
    r.aJour = frInt(map, "aJour");
    r.expireSoon = frInt(map, "expireSoon");
    r.expired = frInt(map, "expired");
    r.longExpired = frInt(map, "longExpired");
    r.expiringSoon = frRows<FidelisationRow>(map.value(QStringLiteral("expiringSoon")));
    r.recentlyExpired = frRows<FidelisationRow>(map.value(QStringLiteral("recentlyExpired")));
    r.lost = frInt(map, "lost");
    r.lostRows = frRows<FidelisationRow>(map.value(QStringLiteral("lostRows")));
    r.renewals = frInt(map, "renewals");
    r.renewalRevenue = values::asNumber(map.value(QStringLiteral("renewalRevenue")));
    r.byProduit = frRows<ProduitRevenue>(map.value(QStringLiteral("byProduit")));
    r.workersExcluded = frInt(map, "workersExcluded");
    r.brevloTotal = frInt(map, "brevloTotal");
    r.brevloAvecDosra = frInt(map, "brevloAvecDosra");
    r.brevloSansDosra = frInt(map, "brevloSansDosra");
    r.brevloRows = frRows<BrevloRow>(map.value(QStringLiteral("brevloRows")));
    r.echelons = frRows<EchelonAbonnement>(map.value(QStringLiteral("echelons")));
    const QVariantMap echeancier = values::asMap(map.value(QStringLiteral("echeancier")));
    for (auto it = echeancier.cbegin(); it != echeancier.cend(); ++it)
        r.echeancier.insert(it.key(), frRows<FidelisationRow>(it.value()));
    r.exactRows = frRows<FidelisationRow>(map.value(QStringLiteral("exactRows")));
    const QVariant exact = map.value(QStringLiteral("exactDays"));
    if (!exact.isNull() && values::isNumberType(exact.typeId()))
        r.exactDays = int(values::truncatedToInt64(exact.toDouble()));
    return r;
}

bool FidelisationReport::isEmpty() const
{
    return tracked == 0 && aJour == 0 && expireSoon == 0 && expired == 0 && longExpired == 0 && lost == 0
        && renewals == 0 && renewalRevenue == 0 && workersExcluded == 0 && brevloTotal == 0
        && brevloAvecDosra == 0 && brevloSansDosra == 0 && expiringSoon.isEmpty() && recentlyExpired.isEmpty()
        && lostRows.isEmpty() && byProduit.isEmpty() && brevloRows.isEmpty() && echelons.isEmpty()
        && echeancier.isEmpty() && exactRows.isEmpty();
}

std::optional<double> FidelisationReport::healthRate() const
{
    if (tracked < 1)
        return std::nullopt;
    return std::round(double(aJour + expireSoon) * 1000.0 / tracked) / 10.0;
}

} // namespace zerya::models
