/*
 * Builds the VAT report as a landscape PDF and writes it out. tvaReportPdf waits for the logo, has
 * tvaReportDocument lay out the pages, then hands the document over for writing and returns the
 * path. The layout takes its rows from tvaPdfDetail and its sums from tvaPdfTotaux, which both
 * read the same TvaRapport and compute no tax themselves. A failure at any step goes up to the
 * caller.
 */
#include "operations/services/tva_report_pdf.h"

#include "common/documents/document_text.h"
#include "common/models/montant_texte.h"
#include "common/services/report_helpers.h"

namespace zerya::operations {

namespace {

using documents::printable;
using documents::TextStyle;

TextStyle tvaPdfStyle(double size, bool bold = false, QColor color = dashboard::kRapportTexteFonce)
{
    TextStyle style;
    style.size = size;
    style.bold = bold;
    style.color = color;
    return style;
}

// Converts headings the same way as the text cells, so that accented ones such as "Opérateur" get
// the same treatment in both tables.
QStringList tvaPdfTitres(const QStringList& titres)
{
    QStringList out;
    for (const QString& t : titres)
        out << printable(t);
    return out;
}

documents::PdfTable tvaPdfDetail(const TvaRapport& report)
{
    documents::PdfTable table;
    // Widths, alignments, headings and the cells of each row are matched by position, so a new
    // column has to be added to all four, and the 13 in the loop changed with them.
    table.widths = {7, 4.5, 8, 11, 9, 14, 4, 6.5, 6, 7, 9, 7, 4};
    // Columns 0 to 5, date to product, are left-aligned; 6 to 11, quantity to total, are
    // right-aligned so figures line up; 12, the currency, is centred.
    for (int i = 0; i < 13; ++i)
        table.alignments << (i < 6 ? Qt::AlignLeft : i < 12 ? Qt::AlignRight : Qt::AlignHCenter);
    table.heading = tvaPdfTitres({QStringLiteral("Date"), QStringLiteral("Heure"), QStringLiteral("Facture"),
                                  QStringLiteral("Client"), QStringLiteral("Opérateur"), QStringLiteral("Produit"),
                                  QStringLiteral("Qté"), QStringLiteral("P.U."), QStringLiteral("Remise"),
                                  QStringLiteral("H.T."), QStringLiteral("TVA"), QStringLiteral("Total"),
                                  QStringLiteral("Dev.")});
    table.headingStyle = dashboard::styleEnteteTableau(7);
    table.headingBackground = dashboard::kRapportRouge;
    table.style = tvaPdfStyle(7);
    for (const TvaLigne& l : report.lignes) {
        const QDateTime at = l.date.toLocalTime();
        // The rate is written beside the amount, as in 8 (16%) for a tax of 8 at rate 16. A rate
        // of zero gives a dash whatever the amount.
        const QString tva = l.taux > 0
                                ? models::montantTexte(l.tva) + QStringLiteral(" (") + models::montantTexte(l.taux) + QStringLiteral("%)")
                                : QStringLiteral("-");
        // Amounts carry no currency of their own, which is why the last cell names it. A discount
        // under one cent leaves its cell empty.
        table.addRow({dashboard::dateFr(at), dashboard::heureFr(at), printable(l.facture), printable(l.client),
                      printable(l.operateur), printable(l.produit), QString::number(l.qte), printable(models::prixUnitaireTexte(l.pu)),
                      l.remise > 0.009 ? models::montantTexte(l.remise) : QString(), models::montantTexte(l.ht), tva,
                      models::montantTexte(l.ttc), printable(l.devise)});
    }
    return table;
}

documents::PdfTable tvaPdfTotaux(const TvaRapport& report)
{
    documents::PdfTable table;
    table.widths = {1, 2, 2, 2};
    table.alignments = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignRight, Qt::AlignRight};
    table.heading = tvaPdfTitres({QStringLiteral("Devise"), QStringLiteral("Total hors taxes"), QStringLiteral("TVA"),
                                  QStringLiteral("Total TTC")});
    table.headingStyle = dashboard::styleEnteteTableau(9);
    table.headingBackground = dashboard::kRapportRouge;
    table.style = tvaPdfStyle(9);
    // One row per currency, with no grand total, since amounts in different currencies cannot be
    // added.
    for (const QString& devise : report.totaux.keys()) {
        const TvaTotal total = report.totaux.value(devise);
        table.addRow({printable(total.devise), models::montantTexte(total.ht), models::montantTexte(total.tva),
                      models::montantTexte(total.ttc)});
    }
    return table;
}

} // namespace

documents::PdfDocument tvaReportDocument(const std::optional<QImage>& logo, const QString& branchLabel,
                                         const QString& periodLabel, const TvaRapport& report,
                                         const models::InvoiceSettings& settings)
{
    documents::PdfDocument doc(documents::PageFormat::a4Landscape(QMarginsF(22, 22, 22, 22)));
    doc.setTitle(printable(QStringLiteral("Rapport de TVA - ") + settings.companyName));
    documents::PdfBlock& body = doc.body();
    body.keepTogether(dashboard::enteteRapport(logo, branchLabel, periodLabel, settings,
                                               QStringLiteral("RAPPORT DE TVA")));
    // An empty report is still a valid document: the header, then one sentence, with neither table
    // nor line count.
    if (report.estVide()) {
        body.text(printable(QStringLiteral("Aucune vente sur cette periode.")), tvaPdfStyle(10));
        return doc;
    }
    body.table(tvaPdfDetail(report));
    body.space(14);
    body.text(printable(QStringLiteral("Totaux par devise")), tvaPdfStyle(11, true));
    body.space(4);
    body.table(tvaPdfTotaux(report));
    body.space(6);
    // Counts report rows, not invoices: an invoice spread over three rows adds three.
    body.text(printable(QString::number(report.lignes.size()) + QStringLiteral(" ligne(s) de vente")), tvaPdfStyle(9));
    return doc;
}

QCoro::Task<QString> tvaReportPdf(QString branchLabel, QString periodLabel, TvaRapport report,
                                  models::InvoiceSettings settings)
{
    // The logo stays optional all the way: an empty result is passed on to the header as it is.
    const std::optional<QImage> logo = co_await dashboard::logoRapport(settings);
    documents::PdfDocument doc = tvaReportDocument(logo, branchLabel, periodLabel, report, settings);
    const QString titre = QStringLiteral("rapport_tva_") + branchLabel;
    const QString path = co_await dashboard::ecrireRapport(std::move(doc), titre);
    co_return path;
}

} // namespace zerya::operations
