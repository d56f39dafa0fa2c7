/*
 * Computes the totals of taxable lines per currency, and the VAT rate a line should carry.
 * calculerTotaux works in passes: it groups rounded line amounts by currency and rate, fixes each
 * currency's discount, then spreads that discount over the rates before splitting tax from net.
 * Line amounts, discounts and final figures are rounded to cents, while the sums in between keep
 * full precision.
 */
#include "common/models/tax_totals.h"

#include "base/values.h"
#include "common/models/invoice_settings.h"
#include "common/models/montant_saisi.h"
#include "common/models/record_reading.h"

#include <algorithm>
#include <cmath>

namespace zerya::models {

namespace {

// Both text conversions use this table, so a new discount type needs a row here to be stored and
// read back.
constexpr values::EnumName<RemiseType> kRemiseNames[] = {
    {RemiseType::aucune, "aucune"},
    {RemiseType::pourcentage, "pourcentage"},
    {RemiseType::montant, "montant"},
};

// One currency's amounts while grouping: its gross and its sums per rate.
struct TaxTotalsGroup {
    double brut = 0;
    QList<std::pair<double, double>> parTaux; // rate -> amount, in order met

    void add(double taux, double montant)
    {
        brut += montant;
        for (auto& [t, sum] : parTaux) {
            // Exact comparison is enough to merge lines carrying the same rate value; a rate that
            // differs at all gets its own entry, without changing the gross.
            if (t == taux) {
                sum += montant;
                return;
            }
        }
        parTaux.append({taux, montant});
    }
};

} // namespace

RemiseType fromText(QStringView text, RemiseType fallback)
{
    return values::enumFromText(kRemiseNames, text, fallback);
}

QString toText(RemiseType type)
{
    return values::enumToText(kRemiseNames, type);
}

TotauxDevise TotauxDevise::fromMap(const QVariantMap& data)
{
    const auto num = [&data](const QString& key) { return reading::number(data, key).value_or(0); };
    TotauxDevise t;
    t.brut = num(QStringLiteral("brut"));
    t.remise = num(QStringLiteral("remise"));
    t.ht = num(QStringLiteral("ht"));
    t.tva = num(QStringLiteral("tva"));
    t.ttc = num(QStringLiteral("ttc"));
    return t;
}

QVariantMap TotauxDevise::toMap() const
{
    return {
        {QStringLiteral("brut"), brut}, {QStringLiteral("remise"), remise}, {QStringLiteral("ht"), ht},
        {QStringLiteral("tva"), tva},   {QStringLiteral("ttc"), ttc},
    };
}

double arrondiCentimes(double x)
{
    // std::round takes halves away from zero.
    return std::round(x * 100) / 100;
}

double arrondiPrixUnitaire(double x)
{
    constexpr double kFacteur = 10'000; // 10^kDecimalesPrixUnitaire
    // Stops the build if the number of decimals changes without the factor above.
    static_assert(kDecimalesPrixUnitaire == 4);
    return std::round(x * kFacteur) / kFacteur;
}

TotauxParDevise calculerTotaux(const QList<LigneTaxable>& lignes, RemiseType remiseType, bool tvaIncluse,
                               double remiseValeur)
{
    OrderedMap<QString, TaxTotalsGroup> groupes;
    for (const LigneTaxable& l : lignes) {
        // A line's total is what the document prints and the client pays for
        // it: the sums add those, not unit prices kept beyond the cent.
        const double montant = arrondiCentimes(l.montant);
        // Skipped before the group is created, so a currency with only zero amounts does not
        // appear in the result.
        if (montant == 0)
            continue;
        groupes[l.devise].add(l.tauxTva, montant);
    }
    TotauxParDevise out;
    if (groupes.isEmpty())
        return out;

    QHash<QString, double> remises;
    if (remiseType == RemiseType::pourcentage && remiseValeur > 0) {
        // The clamp keeps a discount of 150 percent from exceeding the gross.
        const double p = std::clamp(remiseValeur, 0.0, 100.0) / 100;
        for (const QString& devise : groupes.keys())
            remises.insert(devise, arrondiCentimes(groupes.value(devise).brut * p));
    } else if (remiseType == RemiseType::montant && remiseValeur > 0) {
        // Currencies are added as plain numbers: the share follows the
        // figures, not their worth.
        double total = 0;
        for (const QString& devise : groupes.keys())
            total += groupes.value(devise).brut;
        // Avoids dividing by a zero total. A discount of 30 over grosses of 200 and 100 gives 20
        // and 10; one of 500 would give 333.33 for the first, so the minimum holds it at 200.
        if (total > 0) {
            for (const QString& devise : groupes.keys()) {
                const double brut = groupes.value(devise).brut;
                remises.insert(devise, arrondiCentimes(std::min(remiseValeur * brut / total, brut)));
            }
        }
    }

    for (const QString& devise : groupes.keys()) {
        const TaxTotalsGroup g = groupes.value(devise);
        const double remise = remises.value(devise, 0);
        // The share left after discount, applied alike to every rate: gross 200 less 20 gives 0.9.
        // A gross of 0 or less keeps its amounts unscaled and avoids the division.
        const double f = g.brut > 0 ? (g.brut - remise) / g.brut : 1;
        double ht = 0;
        double tva = 0;
        for (const auto& [taux, montant] : g.parTaux) {
            const double a = montant * f;
            if (!(taux > 0)) {
                ht += a;
            } else if (tvaIncluse) {
                // The tax is taken out of the amount: 118 at 18 percent gives a base of 100 and 18
                // of VAT. In the other branch 100 at 18 percent adds 18 on top.
                const double base = a / (1 + taux / 100);
                ht += base;
                tva += a - base;
            } else {
                ht += a;
                tva += a * taux / 100;
            }
        }
        // The amount with tax is rounded from the full sums, not from the rounded figures: 10.004
        // and 1.004 give 10.00, 1.00 and 11.01.
        out.insert(devise, TotauxDevise{arrondiCentimes(g.brut), arrondiCentimes(remise), arrondiCentimes(ht),
                                        arrondiCentimes(tva), arrondiCentimes(ht + tva)});
    }
    return out;
}

std::optional<double> tauxTvaFacture(const InvoiceSettings& settings, std::optional<double> tauxArticle)
{
    // This comes first, so an article's own rate has no effect while the default rate is 0.
    if (!settings.tvaEnabled || !(settings.tvaPercent > 0))
        return std::nullopt;
    // Tests that a rate is present, not that it is above 0, so an exempt article returns 0 and not
    // the default.
    if (settings.tvaMode == QStringLiteral("produit") && tauxArticle)
        return tauxArticle;
    return settings.tvaPercent;
}

} // namespace zerya::models
