#pragma once

// Totals of a sale, invoice or demo per currency: gross, discount, amount
// before tax, VAT and amount with tax, rounded to cents. An operation stores
// the same five figures per currency in its "totalsDetail".

#include "base/ordered_map.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

struct InvoiceSettings;

// How an operation's discount is given. Stored by name; anything unknown
// (or missing) is no discount.
enum class RemiseType { aucune, pourcentage, montant };

RemiseType fromText(QStringView text, RemiseType fallback);
QString toText(RemiseType type);

// One taxable amount: unit price × quantity, before discount and tax; the
// totals round it to cents first, the unit price being kept as typed.
struct LigneTaxable {
    QString devise;
    double montant = 0;
    double tauxTva = 0; // percent; 0 or less: no VAT on this amount

    bool operator==(const LigneTaxable&) const = default;
};

struct TotauxDevise {
    double brut = 0;
    double remise = 0;
    double ht = 0;
    double tva = 0;
    double ttc = 0;

    // Each key a number, or absent/null for 0; another type throws FormatError.
    static TotauxDevise fromMap(const QVariantMap& data);
    QVariantMap toMap() const;

    bool operator==(const TotauxDevise&) const = default;
};

// Currency code -> totals, in order of first appearance.
using TotauxParDevise = OrderedMap<QString, TotauxDevise>;

// To cents, halves away from zero: round(x × 100) / 100.
double arrondiCentimes(double x);
// A unit price to the digits it may be typed with (kDecimalesPrixUnitaire).
double arrondiPrixUnitaire(double x);

// Each line's amount is rounded to cents; lines of amount 0 are left out; no currency gives an empty map. A
// percentage is clamped to 0…100; a fixed amount is shared between the
// currencies in proportion to their gross (added as plain numbers) and never
// exceeds a currency's gross. With `tvaIncluse` the amounts already hold
// their VAT.
TotauxParDevise calculerTotaux(const QList<LigneTaxable>& lignes, RemiseType remiseType, bool tvaIncluse,
                               double remiseValeur);

// The VAT rate charged on an article under the workspace's settings: none
// when VAT is off or the default rate is not above 0; else the article's own
// rate in "produit" mode when it has one (0 included), else the default
// rate. The same value goes into the line's LigneTaxable (none counting as 0)
// and into the recorded line's `tvaPercent`, so that what was charged is
// what the VAT report reads back, whatever the mode.
std::optional<double> tauxTvaFacture(const InvoiceSettings& settings, std::optional<double> tauxArticle);

} // namespace zerya::models
