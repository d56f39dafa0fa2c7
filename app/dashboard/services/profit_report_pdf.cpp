/*
 * Turns profit lines, each holding one day's amounts in one currency, into an A4 report and writes
 * it out. profitReportPdf waits for the logo, has profitReportDocument lay out the pages, then
 * waits for the file to be written and returns its path. The layout sums the lines per currency
 * for a first table, then prints the lines themselves in a second one. Amounts in different
 * currencies are never added together, and both margins are computed here from the sales, cost and
 * charges of the lines.
 */
#include "dashboard/services/profit_report_pdf.h"

#include "common/documents/document_text.h"
#include "common/models/montant_texte.h"
#include "common/services/report_helpers.h"

#include <QMap>

#include <algorithm>
#include <cmath>

namespace zerya::dashboard {

namespace {

using documents::TextStyle;

TextStyle profitPdfStyle(double size, bool bold = false, QColor color = kRapportTexteFonce)
{
    TextStyle style;
    style.size = size;
    style.bold = bold;
    style.color = color;
    return style;
}

// Treats anything under about a cent as nothing, so the rounding residue of summed doubles does
// not bring up a row or a cell: 0.004 gives false, 0.01 gives true. Negative amounts give false
// too.
bool profitPdfAuDessus(double montant)
{
    return montant > 0.009;
}

} // namespace

// Gives one table row: the label, then one amount per currency in the order of `devises`. That
// order must be the one used for the table's headings.
QStringList ligneTotal(const QString& label, const QStringList& devises, const std::function<double(const QString&)>& montant)
{
    QStringList cells{texteRapport(label)};
    for (const QString& d : devises)
        cells << models::montantTexte(montant(d));
    return cells;
}

documents::PdfDocument profitReportDocument(const std::optional<QImage>& logo, const QList<LigneProfit>& lignes,
                                            const QString& succursale, const QString& periode,
                                            const models::InvoiceSettings& settings, bool tronque)
{
    documents::PdfDocument doc(documents::PageFormat::a4(QMarginsF(26, 26, 26, 26)));
    doc.setTitle(texteRapport(QStringLiteral("Profit - ") + settings.companyName));
    documents::PdfBlock& body = doc.body();
    body.keepTogether(enteteRapport(logo, succursale, periode, settings, QStringLiteral("PROFIT")));
    // The warning comes before the empty check, so a truncated reading that yielded no lines still
    // shows it.
    if (tronque) {
        body.text(QStringLiteral("Periode trop large : tout n'a pas ete lu, les totaux sont incomplets. Resserrez les "
                                 "dates."),
                  profitPdfStyle(9, false, kRapportRouge));
        body.space(8);
    }
    if (lignes.isEmpty()) {
        body.text(QStringLiteral("Aucune vente ni depense sur cette periode."), profitPdfStyle(10));
        return doc;
    }

    // The first line of a currency creates its entry through operator[], and later ones add to it.
    // Lines of 100 and 50 in one currency and 30 in another give two entries, 150 and 30.
    QMap<QString, LigneProfit> totaux; // sorted by currency
    for (const LigneProfit& l : lignes) {
        LigneProfit& t = totaux[l.devise];
        t.devise = l.devise;
        t.ventes += l.ventes;
        t.cout += l.cout;
        t.charges += l.charges;
        t.investissements += l.investissements;
        t.remises += l.remises;
    }
    const QStringList devises = totaux.keys();
    bool remises = false;
    bool investissements = false;
    // An optional row appears as soon as one currency has an amount for it; the other currencies
    // then show theirs in the same row, even when zero.
    for (const LigneProfit& t : totaux) {
        remises = remises || profitPdfAuDessus(t.remises);
        investissements = investissements || profitPdfAuDessus(t.investissements);
    }

    body.text(QStringLiteral("Totaux de la periode"), profitPdfStyle(12, true));
    body.space(4);
    documents::PdfTable table;
    table.heading << QString();
    table.widths << 3;
    table.alignments << Qt::AlignLeft;
    // Heading, width and alignment grow together, one column per currency after the label column,
    // to match the cells of ligneTotal.
    for (const QString& d : devises) {
        table.heading << texteRapport(d);
        table.widths << 2;
        table.alignments << Qt::AlignRight;
    }
    table.headingStyle = styleEnteteTableau(9);
    table.headingBackground = kRapportRouge;
    table.style = profitPdfStyle(9);
    // Wraps a per-currency formula into the lookup ligneTotal expects. The formulas must capture
    // nothing, since they are passed as plain function pointers. The lookup holds `totaux` by
    // reference and is used at once; its keys come from that same map, so operator[] adds no
    // entry.
    const auto total = [&totaux](double (*f)(const LigneProfit&)) {
        return [&totaux, f](const QString& d) { return f(totaux[d]); };
    };
    // Deductions are negated for display only; the margins start again from the positive sums.
    // Sales 1000, cost 600 and charges 150 print as 1000, -600, 400, -150 and 250. Discounts and
    // investments are shown for information and enter neither margin.
    table.addRow(ligneTotal(QStringLiteral("Ventes hors taxes"), devises, total([](const LigneProfit& t) { return t.ventes; })));
    table.addRow(ligneTotal(QStringLiteral("Cout de la marchandise"), devises,
                            total([](const LigneProfit& t) { return -t.cout; })));
    table.addRow(ligneTotal(QStringLiteral("MARGE BRUTE"), devises,
                            total([](const LigneProfit& t) { return t.ventes - t.cout; })));
    if (remises)
        table.addRow(ligneTotal(QStringLiteral("dont remises accordees"), devises,
                                total([](const LigneProfit& t) { return -t.remises; })));
    table.addRow(ligneTotal(QStringLiteral("Charges"), devises, total([](const LigneProfit& t) { return -t.charges; })));
    table.addRow(ligneTotal(QStringLiteral("MARGE NETTE (brut - charges)"), devises,
                            total([](const LigneProfit& t) { return t.ventes - t.cout - t.charges; })));
    if (investissements)
        table.addRow(ligneTotal(QStringLiteral("Investissements (hors calcul)"), devises,
                                total([](const LigneProfit& t) { return t.investissements; })));
    body.table(table);

    body.space(16);
    body.text(QStringLiteral("Jour par jour"), profitPdfStyle(12, true));
    body.space(4);
    documents::PdfTable jours;
    jours.widths = {1.3, 0.8, 1.2, 1.2, 1.2, 1.2, 1.2, 1.2};
    for (const char* h : {"Date", "Devise", "Ventes H.T.", "Coût march.", "Marge brute", "Charges", "Marge nette",
                          "Investis."})
        jours.heading << texteRapport(QString::fromUtf8(h));
    jours.alignments = {Qt::AlignLeft,  Qt::AlignHCenter, Qt::AlignRight, Qt::AlignRight,
                        Qt::AlignRight, Qt::AlignRight,   Qt::AlignRight, Qt::AlignRight};
    jours.headingStyle = styleEnteteTableau(8);
    jours.headingBackground = kRapportRouge;
    jours.style = profitPdfStyle(8);
    jours.rows.reserve(lignes.size());
    // One row per line, in the order received, so a day with two currencies takes two rows. Cost
    // and charges stay positive here, unlike in the totals, and a negligible investment leaves its
    // cell blank.
    for (const LigneProfit& l : lignes)
        jours.addRow({dateFr(l.date), texteRapport(l.devise), models::montantTexte(l.ventes), models::montantTexte(l.cout),
                      models::montantTexte(l.ventes - l.cout), models::montantTexte(l.charges),
                      models::montantTexte(l.ventes - l.cout - l.charges),
                      profitPdfAuDessus(l.investissements) ? models::montantTexte(l.investissements) : QString()});
    body.table(jours);
    body.space(10);
    body.text(QStringLiteral("La TVA ne figure pas dans ces chiffres : elle est collectee pour l'Etat. Les "
                             "investissements sortent de l'argent sans appauvrir l'entreprise et ne sont donc pas "
                             "retranches."),
              profitPdfStyle(8));
    return doc;
}

QCoro::Task<QString> profitReportPdf(QList<LigneProfit> lignes, QString succursale, QString periode,
                                     models::InvoiceSettings settings, bool tronque)
{
    // The logo is fetched first because the layout itself cannot wait; having none is passed on as
    // an empty optional.
    const std::optional<QImage> logo = co_await logoRapport(settings);
    documents::PdfDocument doc = profitReportDocument(logo, lignes, succursale, periode, settings, tronque);
    const QString titre = QStringLiteral("profit_") + succursale;
    const QString path = co_await ecrireRapport(std::move(doc), titre);
    co_return path;
}

} // namespace zerya::dashboard
