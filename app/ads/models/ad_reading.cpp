/*
 * Puts the figures of the displayed ads into French for one currency: a summary with totals, and a
 * list of sentences. Both functions take amounts through AdPerf::montant, so an ad without that
 * currency adds 0, while contacts and sales are counted whatever the currency. lecture goes
 * through the ads once per topic and appends at most one sentence for each, so the order of its
 * blocks is the order on screen. Nothing is kept between calls.
 */
#include "ads/models/ad_reading.h"

#include "ads/models/ad_measures.h"
#include "common/models/montant_texte.h"
#include "common/models/nombre_texte.h"

#include <algorithm>

namespace zerya::models {

namespace {

QString adReadingPluriel(qint64 n, const QString& nom)
{
    // French takes the plural from 2 on: "0 contact", "1 contact", "2 contacts".
    return QStringLiteral("%1 %2%3").arg(n).arg(nom, n >= 2 ? QStringLiteral("s") : QString());
}

} // namespace

SyntheseAnnonces synthese(const QList<AdPerf>& affichees, const QString& c)
{
    SyntheseAnnonces s;
    double marge = 0;
    qint64 contacts = 0;
    qint64 ventes = 0;
    for (const AdPerf& l : affichees) {
        s.depense += AdPerf::montant(l.depense, c);
        s.ca += AdPerf::montant(l.ca, c);
        marge += AdPerf::montant(l.marge, c);
        contacts += l.contacts;
        ventes += l.ventes;
    }
    // Same rule as AdPerf::profitNet, applied to the totals: margins of 50 and -50 with no spend
    // leave the profit unset, although each ad has one of its own.
    if (marge != 0 || s.depense != 0)
        s.profit = marge - s.depense;
    QStringList items{adReadingPluriel(affichees.size(), QStringLiteral("annonce")),
                      adReadingPluriel(contacts, QStringLiteral("contact")),
                      adReadingPluriel(ventes, QStringLiteral("vente"))};
    // The ratio is left out without a positive spend, which also keeps the division away from
    // zero. Revenue 150 for a spend of 100 gives "retour ×1.50".
    if (s.depense > 0)
        items << QStringLiteral("retour ×") + fixe(s.ca / s.depense, 2);
    s.ligne = items.join(QStringLiteral(" · "));
    return s;
}

QStringList lecture(const QList<AdPerf>& affichees, const QString& c)
{
    QStringList out;
    if (affichees.isEmpty())
        return out;

    // 1 and 2: the lines that have a net profit, the most profitable first.
    QList<std::pair<double, const AdPerf*>> classement;
    // The ranking holds pointers into affichees, which must therefore stay unchanged until the
    // sentences about best and worst are built.
    for (const AdPerf& l : affichees)
        if (const std::optional<double> p = l.profitNet(c))
            classement.append({*p, &l});
    // Stability matters on ties: of two ads with equal profit, the one displayed first stays ahead
    // and is the one named.
    std::stable_sort(classement.begin(), classement.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    // The first entry has the highest profit, so when it is zero or less no ad earns anything and
    // no best one is named.
    if (!classement.isEmpty() && classement.first().first > 0) {
        const AdPerf& meilleure = *classement.first().second;
        const std::optional<double> roas = meilleure.roas(c);
        // The values go through a single arg call, which replaces the markers in one pass. With
        // chained calls, an ad name containing "%2" would be filled in by the next value.
        out << QStringLiteral("« %1 » est la plus rentable : %2 de profit net%3.")
                   .arg(meilleure.nomAffiche(), montantTexte(classement.first().first, c),
                        roas ? QStringLiteral(" (retour ×%1)").arg(fixe(*roas, 2)) : QString());
    }
    int pertes = 0;
    // An ad that exactly breaks even is not a loss.
    for (const auto& [p, l] : classement)
        pertes += p < 0 ? 1 : 0;
    if (pertes > 0) {
        // The order is descending, so the last entry is the largest loss, and a positive count
        // guarantees that the list is not empty. The amount is negated to be written without a
        // minus sign.
        const auto& [perte, pire] = classement.last();
        if (pertes == 1)
            out << QStringLiteral("« %1 » coûte %2 de plus qu'elle ne rapporte.").arg(pire->nomAffiche(), montantTexte(-perte, c));
        else
            out << QStringLiteral("%1 annonces sont à perte, dont « %2 » (%3).")
                       .arg(pertes)
                       .arg(pire->nomAffiche(), montantTexte(-perte, c));
    }

    // 3: contacts brought by an ad without a spend in the currency.
    int sansBudget = 0;
    // An ad may have a budget in another currency and still count here, since just the amount in c
    // is looked at.
    for (const AdPerf& l : affichees)
        sansBudget += l.contacts > 0 && AdPerf::montant(l.depense, c) == 0 ? 1 : 0;
    if (sansBudget > 0)
        out << QStringLiteral("%1 annonce%2 %3 amené des contacts sans budget saisi : leur rentabilité ne peut pas "
                              "être calculée. Ajoutez la dépense au registre des campagnes.")
                   .arg(sansBudget)
                   .arg(sansBudget >= 2 ? QStringLiteral("s") : QString(),
                        sansBudget >= 2 ? QStringLiteral("ont") : QStringLiteral("a"));

    // 4: the first ad whose contacts mostly reach no branch.
    for (const AdPerf& l : affichees) {
        // Ads with fewer than 3 contacts are passed over, which also rules out a division by zero
        // below.
        if (l.contacts < 3)
            continue;
        const double rattaches = double(l.contactsRoutes) * 100 / double(l.contacts);
        // With 7 of 10 contacts attached the share is 70, and the sentence speaks of 30 %. With 8
        // of 10 it is exactly 80 and nothing is said.
        if (rattaches < 80) {
            out << QStringLiteral("« %1 » : %2 % de ses contacts ne sont rattachés à aucune succursale — donc aucun "
                                  "agent de garde ne leur a été désigné.")
                       .arg(l.nomAffiche(), fixe(100 - rattaches, 0));
            // Stops at the first match in display order, which need not be the ad with the lowest
            // share.
            break;
        }
    }

    // 5 and 6: clients still waiting, sales without a purchase price.
    qint64 attente = 0;
    qint64 margesInconnues = 0;
    for (const AdPerf& l : affichees) {
        attente += l.enAttente;
        margesInconnues += l.margeInconnue;
    }
    if (attente > 0) {
        const QString s = attente >= 2 ? QStringLiteral("s") : QString();
        // The marker %2 stands twice in the text and one argument fills both, so "clients venus"
        // agrees throughout.
        out << QStringLiteral("%1 client%2 venu%2 de la publicité %3 encore une réponse. C'est de l'argent déjà payé "
                              "qui n'a pas encore servi.")
                   .arg(attente)
                   .arg(s, attente >= 2 ? QStringLiteral("attendent") : QStringLiteral("attend"));
    }
    if (margesInconnues > 0)
        out << QStringLiteral("%1 ligne%2 de vente %3 pas de prix d'achat : la marge — et donc le profit net — est "
                              "sous-estimée.")
                   .arg(margesInconnues)
                   .arg(margesInconnues >= 2 ? QStringLiteral("s") : QString(),
                        margesInconnues >= 2 ? QStringLiteral("n'ont") : QStringLiteral("n'a"));
    return out;
}

QString texteInvestissement(bool inclus, double total, const QString& devise)
{
    // The total is not used once the investments are included.
    if (inclus)
        return QStringLiteral("Investissements compris dans le profit");
    return QStringLiteral("%1 d'investissement sur la période, hors profit. Toucher pour l'inclure.")
        .arg(montantTexte(total, devise));
}

} // namespace zerya::models
