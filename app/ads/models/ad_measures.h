#pragma once

// What the profitability analysis, its chart, its table and its reading
// share: the measures with their units, the chart forms, the formats of a
// measure's value, the currencies of a report, the order of the lines shown
// and the investment total.

#include "ads/models/ad_perf.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zerya::models {

enum class Unite { argent, nombre, pourcent, ratio };

// In the order of the chips "Indicateur".
enum class Mesure { profit, roas, ca, depense, marge, coutContact, coutVente, panier, restantDu, contacts, ventes, conversion, attente };
inline constexpr Mesure kMesures[] = {Mesure::profit,      Mesure::roas,      Mesure::ca,        Mesure::depense, Mesure::marge,
                                      Mesure::coutContact, Mesure::coutVente, Mesure::panier,    Mesure::restantDu,
                                      Mesure::contacts,    Mesure::ventes,    Mesure::conversion, Mesure::attente};
QString cle(Mesure m);
QString libelle(Mesure m);
Unite unite(Mesure m);

// In the order of the chips "Graphique".
enum class Forme { barres, ligne, aires, secteurs };
inline constexpr Forme kFormes[] = {Forme::barres, Forme::ligne, Forme::aires, Forme::secteurs};
QString libelle(Forme f);

// The measure's value of a line in a currency; never none for the amounts
// ca, depense, marge and restantDu (0 when the currency is absent).
std::optional<double> valeur(const AdPerf& ligne, Mesure m, const QString& devise);

// A value of the measure in its unit: an amount ("1 500 USD"), a count,
// "25 %", "×1,50".
QString fmt(double valeur, Mesure m, const QString& devise);

// Every currency of the lines' spends, turnover, margin and collections, in
// code order.
QStringList devisesDuRapport(const QList<AdPerf>& lignes);
// The chosen currency kept when the report has it, else its first, else "USD".
QString deviseRetenue(const QString& choisie, const QStringList& devises);

// The lines of the chosen ad (all when none is chosen), the highest value of
// the measure first, lines without a value last.
QList<AdPerf> lignesAffichees(const QList<AdPerf>& lignes, const QString& sourceId, Mesure m, const QString& devise);

// The investment spends of every line, whatever the chosen ad.
double totalInvestissement(const QList<AdPerf>& lignes, const QString& devise);

} // namespace zerya::models
