/*
 * Prepares what the ad chart and its detail table show, without drawing anything. For the chart,
 * lines become entries through entreesGraphique, and these feed the axis labels, the tooltips and,
 * when refusSecteurs has no objection, the slices. For the table, filtreDe and texteFiltrable
 * bring both sides to lower case before filtrees compares them, and cellule words the figures.
 * Lines are taken in the order given, so sorting them is the caller's part.
 */
#include "ads/models/ad_chart.h"

#include "common/models/montant_texte.h"
#include "common/models/nombre_texte.h"
#include "common/models/palette.h"

#include <QColor>

#include <cmath>

namespace zerya::models {

QList<EntreeGraphique> entreesGraphique(const QList<AdPerf>& affichees, Mesure m, const QString& devise)
{
    QList<EntreeGraphique> out;
    for (const AdPerf& l : affichees) {
        // The limit counts entries kept, not lines read, so a line without a value takes no place.
        // These are the twelve highest only if the list is sorted by the same measure, as
        // lignesAffichees leaves it.
        if (out.size() == kEntreesGraphiqueMax)
            break;
        if (const std::optional<double> v = valeur(l, m, devise))
            out.append({l.nomAffiche(), *v});
    }
    return out;
}

QString texteSansEntree(Mesure m)
{
    if (m == Mesure::roas || m == Mesure::coutContact)
        return QStringLiteral("Aucune annonce n'a de budget saisi : cet indicateur se calcule à partir de la dépense. "
                              "Déclarez le budget de vos campagnes.");
    return QStringLiteral("Rien à représenter pour cet indicateur.");
}

QString etiquetteCourte(const QString& nom)
{
    // "Black Friday" has 12 characters and becomes "Black Fri…"; a name of exactly 10 stays whole,
    // so a cut label is never longer than an uncut one may be.
    return nom.size() > 10 ? nom.left(9) + QStringLiteral("…") : nom;
}

QString etiquetteGraduation(const QList<EntreeGraphique>& entrees, double position)
{
    // Rounds to the nearest entry, halves away from zero: 1.4 gives entry 1, 1.5 gives entry 2,
    // and -0.5 gives -1, which has no label.
    const long i = std::lround(position);
    if (i < 0 || i >= entrees.size())
        return {};
    return etiquetteCourte(entrees.at(i).nom);
}

QString bulleEntree(const EntreeGraphique& entree, Mesure m, const QString& devise)
{
    return entree.nom + QLatin1Char('\n') + fmt(entree.valeur, m, devise);
}

QString couleurPalette(int i)
{
    // The remainder of a negative number is negative in C++, hence the second step: -1 gives -1,
    // then 7, a valid index. 9 gives 1.
    return QColor::fromRgba(palette::kAdSeries[((i % 8) + 8) % 8]).name(QColor::HexRgb).toUpper();
}

QString couleurAccent()
{
    return QColor::fromRgba(palette::kBrandRed).name(QColor::HexRgb).toUpper();
}

QString couleurBarre(int i, double valeur)
{
    return valeur < 0 ? couleurAccent() : couleurPalette(i);
}

std::optional<QString> refusSecteurs(Mesure m)
{
    // Decided by unit, so a new measure follows its entry in unite. Today this turns away roas and
    // conversion.
    const Unite u = unite(m);
    if (u != Unite::pourcent && u != Unite::ratio)
        return std::nullopt;
    return QStringLiteral("Un camembert montre la part de chacun dans un total. « %1 » est un %2 : les additionner "
                          "ne voudrait rien dire. Choisissez les barres, ou un indicateur en argent.")
        .arg(libelle(m), u == Unite::ratio ? QStringLiteral("ratio") : QStringLiteral("pourcentage"));
}

QList<Secteur> secteurs(const QList<EntreeGraphique>& entrees)
{
    QList<Secteur> out;
    double total = 0;
    for (const EntreeGraphique& e : entrees) {
        if (e.valeur > 0) {
            // The size before the append is the slice's rank, so skipped entries use up no colour.
            // Values 30, -5 and 10 give two slices in the first two colours.
            out.append({e.nom, e.valeur, couleurPalette(int(out.size())), {}});
            total += e.valeur;
        }
    }
    // Needs the full total, hence a second pass: 30 and 10 out of 40 give 75% and 25%. The total
    // cannot be zero here, since a slice exists only for a positive value. Rounded parts may not
    // add up to 100.
    for (Secteur& s : out)
        s.part = fixe(s.valeur * 100 / total, 0) + QLatin1Char('%');
    return out;
}

QString texteRienDePositif()
{
    return QStringLiteral("Rien de positif à répartir sur cet indicateur.");
}

QString titreColonne(int colonne)
{
    // The order must match the cases of cellule, as well as kColonneAnnonce and kColonneProfit;
    // moving a title alone would put it over another column's figures.
    static const char* const titres[kColonnesTableau] = {
        "Annonce", "Succursale", "Dépense", "Contacts", "Ventes", "Conversion", "Chiffre d'affaires",
        "Marge",   "Profit net", "Retour",  "Coût/contact", "Panier", "Reste dû"};
    return colonne >= 0 && colonne < kColonnesTableau ? QString::fromUtf8(titres[colonne]) : QString();
}

QString cellule(const AdPerf& l, int colonne, const QString& c)
{
    const QString tiret = QStringLiteral("—");
    const double depense = AdPerf::montant(l.depense, c);
    const double ca = AdPerf::montant(l.ca, c);
    const double marge = AdPerf::montant(l.marge, c);
    switch (colonne) {
    case 0: return l.nomAffiche();
    case 1: return l.city.isEmpty() ? tiret : l.city;
    case 2: return montantTexte(depense, c);
    case 3: return QString::number(l.contacts);
    case 4: return QString::number(l.ventes);
    case 5:
        return l.contacts < 1 ? tiret : fixe(double(l.ventes) * 100 / double(l.contacts), 0) + QStringLiteral(" %");
    case 6: return montantTexte(ca, c);
    case 7: return montantTexte(marge, c);
    // No margin and no spend shows a dash rather than a profit of zero; a spend of 20 without
    // margin still shows as a loss of 20.
    case 8: return marge == 0 && depense == 0 ? tiret : montantTexte(marge - depense, c);
    case 9: return depense > 0 ? QStringLiteral("×") + fixe(ca / depense, 2) : tiret;
    case 10: return l.contacts > 0 && depense > 0 ? montantTexte(depense / double(l.contacts), c) : tiret;
    case 11: return l.ventes < 1 ? tiret : montantTexte(ca / double(l.ventes), c);
    case 12: return montantTexte(AdPerf::montant(l.restantDu, c), c);
    default: return {};
    }
}

bool profitNegatif(const AdPerf& l, const QString& c)
{
    // Same subtraction as the profit cell, strictly below zero, so neither a dash nor an exact
    // zero turns red.
    return AdPerf::montant(l.marge, c) - AdPerf::montant(l.depense, c) < 0;
}

QString texteNonDeclaree()
{
    return QStringLiteral("Campagne non déclarée : aucun budget connu");
}

QString filtreDe(const QString& saisie)
{
    return saisie.trimmed().toLower();
}

QString texteFiltrable(const AdPerf& l)
{
    // The fields are joined by a space, so a filter of several words can also match across the end
    // of one field and the start of the next.
    return QStringList{l.nom, l.titre, l.city, l.sourceId}.join(QLatin1Char(' ')).toLower();
}

// The comparison is case-sensitive: textes must come from texteFiltrable and filtre from filtreDe,
// or capitals in either would hide matches.
QList<qsizetype> filtrees(const QStringList& textes, const QString& filtre)
{
    QList<qsizetype> out;
    out.reserve(textes.size());
    for (qsizetype i = 0; i < textes.size(); ++i)
        if (filtre.isEmpty() || textes.at(i).contains(filtre))
            out.append(i);
    return out;
}

QList<AdPerf> filtrees(const QList<AdPerf>& affichees, const QString& filtre)
{
    QStringList textes;
    textes.reserve(affichees.size());
    for (const AdPerf& l : affichees)
        textes.append(texteFiltrable(l));
    QList<AdPerf> out;
    for (const qsizetype i : filtrees(textes, filtre))
        out.append(affichees.at(i));
    return out;
}

QString noteFiltre(qsizetype k, qsizetype n, const QString& filtre)
{
    if (filtre.isEmpty())
        return {};
    if (k == 0)
        return QStringLiteral("Aucune annonce ne correspond à « %1 ».").arg(filtre);
    return QStringLiteral("%1 annonce(s) sur %2 — les totaux et le graphique, eux, portent sur toute la période.")
        .arg(k)
        .arg(n);
}

} // namespace zerya::models
