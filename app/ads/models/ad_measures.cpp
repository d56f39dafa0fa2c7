/*
 * Defines how the ad analysis measures, formats and orders its lines. deviseRetenue settles the
 * currency from the list devisesDuRapport gathers, then lignesAffichees sorts the lines by valeur
 * in that currency, and fmt words a value by the unit of its measure. Amounts in different
 * currencies are never added or converted: each figure is read for one code. A value may be none,
 * which is not the same as zero and sorts after it.
 */
#include "ads/models/ad_measures.h"

#include "common/models/montant_texte.h"
#include "common/models/nombre_texte.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace zerya::models {

QString cle(Mesure m)
{
    switch (m) {
    case Mesure::profit: return QStringLiteral("profit");
    case Mesure::roas: return QStringLiteral("roas");
    case Mesure::ca: return QStringLiteral("ca");
    case Mesure::depense: return QStringLiteral("depense");
    case Mesure::marge: return QStringLiteral("marge");
    case Mesure::coutContact: return QStringLiteral("coutContact");
    case Mesure::coutVente: return QStringLiteral("coutVente");
    case Mesure::panier: return QStringLiteral("panier");
    case Mesure::restantDu: return QStringLiteral("restantDu");
    case Mesure::contacts: return QStringLiteral("contacts");
    case Mesure::ventes: return QStringLiteral("ventes");
    case Mesure::conversion: return QStringLiteral("conversion");
    case Mesure::attente: return QStringLiteral("attente");
    }
    return {};
}

QString libelle(Mesure m)
{
    switch (m) {
    case Mesure::profit: return QStringLiteral("Profit net");
    case Mesure::roas: return QStringLiteral("Retour sur dépense");
    case Mesure::ca: return QStringLiteral("Chiffre d'affaires");
    case Mesure::depense: return QStringLiteral("Dépense pub");
    case Mesure::marge: return QStringLiteral("Marge brute");
    case Mesure::coutContact: return QStringLiteral("Coût par contact");
    case Mesure::coutVente: return QStringLiteral("Coût par vente");
    case Mesure::panier: return QStringLiteral("Panier moyen");
    case Mesure::restantDu: return QStringLiteral("Reste dû");
    case Mesure::contacts: return QStringLiteral("Contacts");
    case Mesure::ventes: return QStringLiteral("Ventes");
    case Mesure::conversion: return QStringLiteral("Conversion %");
    case Mesure::attente: return QStringLiteral("En attente");
    }
    return {};
}

// The default makes a measure not listed here an amount of money, so a new count, ratio or
// percentage must be added by hand; otherwise fmt gives it a currency and refusSecteurs lets it
// into a pie.
Unite unite(Mesure m)
{
    switch (m) {
    case Mesure::roas: return Unite::ratio;
    case Mesure::contacts:
    case Mesure::ventes:
    case Mesure::attente: return Unite::nombre;
    case Mesure::conversion: return Unite::pourcent;
    default: return Unite::argent;
    }
}

QString libelle(Forme f)
{
    switch (f) {
    case Forme::barres: return QStringLiteral("Barres");
    case Forme::ligne: return QStringLiteral("Courbe");
    case Forme::aires: return QStringLiteral("Aires");
    case Forme::secteurs: return QStringLiteral("Secteurs");
    }
    return {};
}

// Amounts read straight from a line's totals and the plain counts always have a value; the
// calculated figures pass on whatever optional AdPerf returns. Callers must handle none: the chart
// skips such a line and the sort puts it last.
std::optional<double> valeur(const AdPerf& l, Mesure m, const QString& c)
{
    switch (m) {
    case Mesure::profit: return l.profitNet(c);
    case Mesure::roas: return l.roas(c);
    case Mesure::ca: return AdPerf::montant(l.ca, c);
    case Mesure::depense: return AdPerf::montant(l.depense, c);
    case Mesure::marge: return AdPerf::montant(l.marge, c);
    case Mesure::coutContact: return l.coutParContact(c);
    case Mesure::coutVente: return l.coutParVente(c);
    case Mesure::panier: return l.panierMoyen(c);
    case Mesure::restantDu: return AdPerf::montant(l.restantDu, c);
    case Mesure::contacts: return double(l.contacts);
    case Mesure::ventes: return double(l.ventes);
    case Mesure::conversion: return l.conversion();
    case Mesure::attente: return double(l.enAttente);
    }
    return std::nullopt;
}

QString fmt(double v, Mesure m, const QString& devise)
{
    switch (unite(m)) {
    case Unite::argent: return montantTexte(v, devise);
    case Unite::nombre: return n(v);
    // No multiplication by 100 here: the value must already be a percentage, 25 and not 0.25.
    case Unite::pourcent: return fixe(v, 0) + QStringLiteral(" %");
    case Unite::ratio: return QStringLiteral("×") + fixe(v, 2);
    }
    return {};
}

QStringList devisesDuRapport(const QList<AdPerf>& lignes)
{
    // The set removes the repeats between lines and between the four totals. restantDu and
    // investissement are not read, so a currency found in them alone is not listed.
    QSet<QString> codes;
    for (const AdPerf& l : lignes)
        for (const Montants* t : {&l.depense, &l.ca, &l.marge, &l.encaisse})
            for (auto it = t->cbegin(); it != t->cend(); ++it)
                codes.insert(it.key());
    QStringList out(codes.cbegin(), codes.cend());
    // A QSet has no fixed order; without the sort, the fallback to the first currency in
    // deviseRetenue could change from one run to the next.
    std::sort(out.begin(), out.end());
    return out;
}

QString deviseRetenue(const QString& choisie, const QStringList& devises)
{
    // With "CDF" and "USD" in the report, a chosen "USD" stays, while "EUR" or an empty choice
    // gives "CDF".
    if (!choisie.isEmpty() && devises.contains(choisie))
        return choisie;
    return devises.isEmpty() ? QStringLiteral("USD") : devises.first();
}

QList<AdPerf> lignesAffichees(const QList<AdPerf>& lignes, const QString& sourceId, Mesure m, const QString& devise)
{
    // A line without a value counts as far below any real one.
    constexpr double kSansValeur = -1e18;
    // Sorts pairs of value and position instead of the lines themselves, so valeur runs once per
    // line rather than at each comparison, and the lines are copied only at the end.
    QList<std::pair<double, qsizetype>> cles;
    for (qsizetype i = 0; i < lignes.size(); ++i) {
        // An empty sourceId means no choice, so lines whose own identifier is empty cannot be
        // singled out this way.
        if (!sourceId.isEmpty() && lignes.at(i).sourceId != sourceId)
            continue;
        cles.append({valeur(lignes.at(i), m, devise).value_or(kSansValeur), i});
    }
    // Compares values only, and the stable sort leaves equal ones in report order. Values 5, none,
    // 9 and 5 at positions 0 to 3 come out as positions 2, 0, 3, 1.
    std::stable_sort(cles.begin(), cles.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<AdPerf> out;
    out.reserve(cles.size());
    for (const auto& [v, i] : cles)
        out.append(lignes.at(i));
    return out;
}

// Takes the report's full list: passing the result of lignesAffichees would limit the total to the
// chosen ad. A line without investment in this currency adds 0.
double totalInvestissement(const QList<AdPerf>& lignes, const QString& devise)
{
    double total = 0;
    for (const AdPerf& l : lignes)
        total += AdPerf::montant(l.investissement, devise);
    return total;
}

} // namespace zerya::models
