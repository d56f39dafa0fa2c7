/*
 * Turns operations into a VAT report: one line per sold line with a non-zero amount, sorted by
 * date, then totals by currency. Discounts are stored per currency for a whole operation, so they
 * are first shared among its lines, and VAT is worked out on what remains. Whether prices already
 * held their VAT is inferred from the stored totals, and montantHtLigne() uses the same test so
 * that both agree.
 */
#include "operations/models/tva_report.h"

#include <algorithm>
#include <cmath>

namespace zerya::operations {

using models::arrondiCentimes;
using models::FieldOperation;
using models::OperationKind;
using models::OperationLine;
using models::TotauxDevise;

namespace {

QString tvaReportClient(const FieldOperation& op)
{
    const QString entreprise = op.client.entreprise.trimmed();
    if (!entreprise.isEmpty())
        return entreprise;
    const QString contact = op.contactName.trimmed();
    if (!contact.isEmpty())
        return contact;
    return op.phone;
}

// The stored totals show prices that already held their VAT: some VAT was
// charged and yet the amount with tax is the gross less the discount.
bool tvaReportInclusive(const TotauxDevise& stored)
{
    // Gross 118, no discount, VAT 18 and 118 with tax: inclusive. Gross 100, VAT 18 and 118 with
    // tax: not, the gap being 18. The margins absorb rounding.
    return stored.tva > 0.009 && std::abs(stored.ttc - (stored.brut - stored.remise)) < 0.02;
}

void tvaReportAddLines(const FieldOperation& op, QList<TvaLigne>& out)
{
    // Gross per currency over all the lines, needed before the first discount share can be
    // computed.
    OrderedMap<QString, double> bruts;
    for (const OperationLine& l : op.lines)
        bruts[l.devise] += l.pv * double(l.qte);

    const QString client = tvaReportClient(op);
    const QString validePar = op.cashEnteredByName.trimmed();
    for (const OperationLine& l : op.lines) {
        const double montant = double(l.qte) * l.pv;
        if (montant == 0)
            continue;
        const bool stored = op.totalsDetail.contains(l.devise);
        const TotauxDevise totaux = op.totalsDetail.value(l.devise);
        double remise = 0;
        if (stored) {
            const double brut = bruts.value(l.devise);
            // A discount of 10 on a gross of 200 gives a line of 50 a share of 2.5. Shares are
            // rounded one by one, so their sum can miss the stored discount by cents: 10 over
            // three equal lines gives 9.99. A gross of zero or less gets no share, which also
            // avoids dividing by zero.
            remise = arrondiCentimes(brut > 0 ? totaux.remise * montant / brut : 0);
        }
        const double taux = l.tvaPercent.value_or(0);
        const double net = montant - remise;
        double ht = net;
        double tva = 0;
        if (taux > 0) {
            if (stored && tvaReportInclusive(totaux)) {
                // At 18 %, a net of 118 splits into 100 and 18; in the other branch, a net of 100
                // stays whole and 18 is added.
                ht = net / (1 + taux / 100);
                tva = net - ht;
            } else {
                tva = net * taux / 100;
            }
        }
        TvaLigne ligne;
        ligne.prixAchat = l.pa;
        ligne.validePar = validePar;
        ligne.date = op.createdAt;
        ligne.facture = op.invoiceNumber;
        ligne.client = client;
        ligne.operateur = op.userName;
        ligne.produit = l.name;
        ligne.qte = l.qte;
        ligne.pu = l.pv;
        ligne.remise = remise;
        ligne.ht = arrondiCentimes(ht);
        ligne.taux = taux;
        ligne.tva = arrondiCentimes(tva);
        // Rounded from the exact sum, not from the two rounded columns.
        ligne.ttc = arrondiCentimes(ht + tva);
        ligne.devise = l.devise;
        out.append(ligne);
    }
}

} // namespace

// The line's amount without tax and before any discount, unlike `ht` in the report. Without stored
// totals for the currency, the price is taken as already free of tax.
double montantHtLigne(const FieldOperation& op, const OperationLine& line)
{
    const double montant = double(line.qte) * line.pv;
    const double taux = line.tvaPercent.value_or(0);
    if (taux > 0 && op.totalsDetail.contains(line.devise) && tvaReportInclusive(op.totalsDetail.value(line.devise)))
        return arrondiCentimes(montant / (1 + taux / 100));
    return montant;
}

TvaRapport construireRapportTva(const QList<FieldOperation>& operations)
{
    TvaRapport rapport;
    for (const FieldOperation& op : operations) {
        if (op.kind == OperationKind::demo)
            continue;
        tvaReportAddLines(op, rapport.lignes);
    }
    // Stable: the lines of one operation keep their recorded order.
    std::stable_sort(rapport.lignes.begin(), rapport.lignes.end(),
                     [](const TvaLigne& a, const TvaLigne& b) { return a.date < b.date; });

    OrderedMap<QString, std::pair<double, double>> sommes;
    for (const TvaLigne& l : rapport.lignes) {
        auto& [ht, tva] = sommes[l.devise];
        // Adds the rounded amounts, so that the totals match the lines as reported.
        ht += l.ht;
        tva += l.tva;
    }
    for (const QString& devise : sommes.keys()) {
        const auto [sommeHt, sommeTva] = sommes.value(devise);
        const double ht = arrondiCentimes(sommeHt);
        const double tva = arrondiCentimes(sommeTva);
        rapport.totaux.insert(devise, TvaTotal{devise, ht, tva, arrondiCentimes(ht + tva)});
    }
    return rapport;
}

} // namespace zerya::operations
