#pragma once

// The profitability chart and detail table of the ad analysis: which lines
// are drawn, how their names are cut under the axis, when a pie makes sense
// and its slices, the table's filter, cells and the note under it.

#include "ads/models/ad_measures.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zerya::models {

// The chart draws at most this many ads.
inline constexpr int kEntreesGraphiqueMax = 12;

struct EntreeGraphique {
    QString nom; // `nomAffiche`, uncut
    double valeur = 0;
    bool operator==(const EntreeGraphique&) const = default;
};

// The shown lines with a value of the measure, in their order, the first 12.
QList<EntreeGraphique> entreesGraphique(const QList<AdPerf>& affichees, Mesure m, const QString& devise);
// What stands in place of a chart without entries.
QString texteSansEntree(Mesure m);
// A name under the bottom axis: longer than 10 characters, its first 9 and "…".
QString etiquetteCourte(const QString& nom);
// The bottom axis title at a tick: the entry at that position (rounded), none elsewhere.
QString etiquetteGraduation(const QList<EntreeGraphique>& entrees, double position);
// The tooltip of a bar or point: the name, then the value.
QString bulleEntree(const EntreeGraphique& entree, Mesure m, const QString& devise);

// "#00897B"…: the palette of eight, again from the first after the eighth.
QString couleurPalette(int i);
QString couleurAccent(); // "#E4322B"
QString couleurBarre(int i, double valeur);

// Why no pie is drawn for a ratio or a percentage; none for amounts and counts.
std::optional<QString> refusSecteurs(Mesure m);
struct Secteur {
    QString nom;
    double valeur = 0;
    QString couleur;
    QString part; // "33%"
};
// The positive entries, coloured by their place among them.
QList<Secteur> secteurs(const QList<EntreeGraphique>& entrees);
QString texteRienDePositif();

// The detail table.
inline constexpr int kColonnesTableau = 13;
QString titreColonne(int colonne);
// A cell as shown; amounts in the currency, "—" where a figure has no sense.
QString cellule(const AdPerf& ligne, int colonne, const QString& devise);
// The net-profit cell is red only for a loss.
bool profitNegatif(const AdPerf& ligne, const QString& devise);
inline constexpr int kColonneAnnonce = 0;
inline constexpr int kColonneProfit = 8;
QString texteNonDeclaree();

// The filter as stored: trimmed and lower-cased.
QString filtreDe(const QString& saisie);
// What the filter is looked for in: name, title, branch and identifier, lower-cased.
QString texteFiltrable(const AdPerf& ligne);
// The positions of the texts that hold the filter (all of them when it is empty).
QList<qsizetype> filtrees(const QStringList& textes, const QString& filtre);
QList<AdPerf> filtrees(const QList<AdPerf>& affichees, const QString& filtre);
// Under the table, only with a filter; k rows out of n shown lines.
QString noteFiltre(qsizetype k, qsizetype n, const QString& filtre);

} // namespace zerya::models
