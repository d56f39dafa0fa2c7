/*
 * Lays out a landscape A4 sales report in one of two forms: one row per operation with what was
 * collected and what remains, or one row per sold line with tax and, for an administrator, cost
 * and margin. Each form fills its table and sums its amounts in the same pass, then hands the sums
 * to a shared totals block. Sums are kept per currency and never converted or mixed.
 * salesReportDocument does the layout without waiting on anything, and salesReportPdf surrounds it
 * with the logo read and the file write.
 */
#include "operations/services/sales_report_pdf.h"

#include "common/documents/document_text.h"
#include "common/models/montant_texte.h"
#include "common/services/report_helpers.h"
#include "operations/models/tva_report.h"

#include <algorithm>

namespace zerya::operations {

namespace {

using documents::printable;
using documents::TextStyle;

TextStyle salesPdfStyle(double size, bool bold = false, QColor color = dashboard::kRapportTexteFonce)
{
    TextStyle style;
    style.size = size;
    style.bold = bold;
    style.color = color;
    return style;
}

QString salesPdfType(models::OperationKind kind)
{
    // Leaving out a default lets compilers warn when a new kind is added; until it is handled,
    // such a kind would print as "Démo".
    switch (kind) {
    case models::OperationKind::sale:
        return QStringLiteral("Vente");
    case models::OperationKind::invoice:
        return QStringLiteral("Facture");
    case models::OperationKind::demo:
        break;
    }
    return QStringLiteral("Démo");
}

QString salesPdfClient(const models::FieldOperation& op)
{
    // The company name comes first, then the contact's name, then the phone. A name made only of
    // spaces is skipped like an empty one.
    if (!op.client.entreprise.trimmed().isEmpty())
        return op.client.entreprise.trimmed();
    return op.contactName.trimmed().isEmpty() ? op.phone : op.contactName.trimmed();
}

documents::PdfTable salesPdfTable(const QList<double>& widths, const QStringList& heading, double size)
{
    // Headings are passed through printable here, so callers give them as plain text; cells are
    // not, and each caller converts its own.
    documents::PdfTable table;
    table.widths = widths;
    for (const QString& h : heading)
        table.heading << printable(h);
    table.headingStyle = dashboard::styleEnteteTableau(size);
    table.headingBackground = dashboard::kRapportRouge;
    table.style = salesPdfStyle(size);
    return table;
}

// One row of the totals block: its label and an amount per currency.
struct SalesPdfTotal {
    QString label;
    models::MontantsParDevise montants;
};

// Prints one column for each currency found in at least one row, so a currency present only in the
// discounts still gets its column.
void salesPdfTotaux(documents::PdfBlock& body, const QList<SalesPdfTotal>& rows)
{
    QStringList devises;
    for (const SalesPdfTotal& row : rows)
        for (const QString& d : row.montants.keys())
            if (!devises.contains(d))
                devises << d;
    // With no currency at all, even the block's title is left out.
    if (devises.isEmpty())
        return;
    // Sorting makes the column order independent of the order of the operations: CDF stands before
    // USD on every report.
    std::sort(devises.begin(), devises.end());
    QStringList heading{QString()};
    // Widths, headings and alignments each start with the label column and then grow together, one
    // entry per currency.
    QList<double> widths{3};
    QList<Qt::Alignment> alignments{Qt::AlignLeft};
    for (const QString& d : devises) {
        heading << d;
        widths << 2;
        alignments << Qt::AlignRight;
    }
    documents::PdfTable table = salesPdfTable(widths, heading, 9);
    table.alignments = alignments;
    for (const SalesPdfTotal& row : rows) {
        QStringList cells{printable(row.label)};
        for (const QString& d : devises) {
            // Rounded before the comparison with 0, so a residue of summing doubles, such as 0.1 +
            // 0.2 - 0.3, leaves a blank cell instead of a printed zero.
            const double v = models::arrondiCentimes(row.montants.value(d));
            cells << (v == 0 ? QString() : models::montantTexte(v));
        }
        table.addRow(cells);
    }
    body.text(printable(QStringLiteral("Totaux de la periode")), salesPdfStyle(11, true));
    body.space(4);
    body.table(table);
}

// Adds currency by currency; those that the added amounts lack keep their running sum.
void salesPdfAjouter(models::MontantsParDevise& into, const models::MontantsParDevise& amounts)
{
    for (const QString& d : amounts.keys())
        into[d] += amounts.value(d);
}

void salesPdfSynthese(documents::PdfBlock& body, const QList<models::FieldOperation>& operations)
{
    documents::PdfTable table = salesPdfTable(
        {10, 5, 8, 13, 9, 8, 9, 9, 9, 9},
        {QStringLiteral("Date"), QStringLiteral("Type"), QStringLiteral("Facture"), QStringLiteral("Client"),
         QStringLiteral("WhatsApp"), QStringLiteral("Paiement"), QStringLiteral("Encaissé"), QStringLiteral("Reste"),
         QStringLiteral("Enregistré par"), QStringLiteral("Validé par")},
        8);
    // Ten entries, matching the widths, the headings and the cells of each row; a new column has
    // to be added in all four places. Only the two amounts, seventh and eighth, are aligned right.
    table.alignments = {Qt::AlignLeft,  Qt::AlignLeft,  Qt::AlignLeft,  Qt::AlignLeft, Qt::AlignLeft,
                        Qt::AlignLeft,  Qt::AlignRight, Qt::AlignRight, Qt::AlignLeft, Qt::AlignLeft};
    models::MontantsParDevise encaisse;
    models::MontantsParDevise reste;
    models::MontantsParDevise remises;
    models::MontantsParDevise tva;
    for (const models::FieldOperation& op : operations) {
        const QDateTime at = op.createdAt.toLocalTime();
        const QString whatsapp = op.client.telWhatsapp.isEmpty() ? op.phone : op.client.telWhatsapp;
        // In the operation's main currency only. An overpayment, say 100 due and 120 paid, gives
        // -20 and prints as "-", like a settled operation.
        const double left = op.due - op.paid;
        table.addRow({dashboard::dateFr(at) + QLatin1Char(' ') + dashboard::heureFr(at),
                      printable(salesPdfType(op.kind)), printable(op.invoiceNumber), printable(salesPdfClient(op)),
                      printable(whatsapp), printable(op.paymentModeLabel),
                      printable(models::montantTexte(op.paid, op.devise)),
                      left > 0 ? printable(models::montantTexte(left, op.devise)) : QStringLiteral("-"),
                      printable(op.userName), printable(op.cashEnteredByName)});
        // The totals use the per-currency breakdowns rather than the two figures of the row, so an
        // operation paid in two currencies counts in both columns.
        salesPdfAjouter(encaisse, op.paidByCurrency());
        salesPdfAjouter(reste, op.remainingByCurrency());
        for (const QString& d : op.totalsDetail.keys()) {
            const models::TotauxDevise& t = op.totalsDetail.value(d);
            // Only positive amounts create an entry. A stored 0 would make the map non-empty and
            // bring an empty discount or VAT row into the totals.
            if (t.remise > 0)
                remises[d] += t.remise;
            if (t.tva > 0)
                tva[d] += t.tva;
        }
    }
    body.table(table);
    body.space(14);
    QList<SalesPdfTotal> rows{{QStringLiteral("Encaissé"), encaisse}, {QStringLiteral("Reste à percevoir"), reste}};
    if (!remises.isEmpty())
        rows.append({QStringLiteral("Remises accordées"), remises});
    if (!tva.isEmpty())
        rows.append({QStringLiteral("dont TVA"), tva});
    salesPdfTotaux(body, rows);
    body.space(6);
    body.text(QString::number(operations.size()) + QStringLiteral(" operation(s)"), salesPdfStyle(9));
}

void salesPdfDetail(documents::PdfBlock& body, const QList<models::FieldOperation>& operations, bool isAdmin)
{
    // The operations are split into sale lines with their tax, and everything below works on those
    // lines.
    const TvaRapport rapport = construireRapportTva(operations);
    // The caller has already handled an empty list of operations, but a list with operations can
    // still yield no sale line.
    if (rapport.lignes.isEmpty()) {
        body.text(printable(QStringLiteral("Aucun article vendu sur cette periode.")), salesPdfStyle(10));
        return;
    }
    QStringList heading{QStringLiteral("Date"), QStringLiteral("Heure"), QStringLiteral("Facture"),
                        QStringLiteral("Client"), QStringLiteral("Produit"), QStringLiteral("Qté")};
    QList<double> widths{6, 4, 7, 10, 12, 3};
    // Headings, widths and the row cells further down branch on isAdmin at the same positions.
    // They must change together, or the columns shift: 16 for an administrator, 13 for others.
    if (isAdmin) {
        heading << QStringLiteral("P. achat");
        widths << 5;
    }
    heading << QStringLiteral("P. vente");
    widths << 5;
    if (isAdmin) {
        heading << QStringLiteral("Marge unit.") << QStringLiteral("Marge tot.");
        widths << 5 << 6;
    }
    // The total of a line holds its VAT, while the totals below start before tax: said on the page.
    heading << QStringLiteral("Remise") << QStringLiteral("TVA") << QStringLiteral("Total TTC") << QStringLiteral("Dev.")
            << QStringLiteral("Enregistré par") << QStringLiteral("Validé par");
    widths << 5 << 5 << 6 << 3 << 8 << 8;
    documents::PdfTable table = salesPdfTable(widths, heading, 6.5);
    // "Qté" and every price up to the total on the right.
    for (qsizetype c = 0; c < heading.size(); ++c)
        table.alignments << (c >= 5 && c < heading.size() - 3 ? Qt::AlignRight : Qt::AlignLeft);

    models::MontantsParDevise ht;
    models::MontantsParDevise tva;
    models::MontantsParDevise remises;
    models::MontantsParDevise marge;
    for (const TvaLigne& l : rapport.lignes) {
        const QDateTime at = l.date.toLocalTime();
        // Both terms exclude VAT. Three units with 90 before tax and a cost of 20 each give 90 -
        // 60 = 30 in total, and 90 / 3 - 20 = 10 per unit in the row below.
        const double margeTotale = l.ht - l.prixAchat * double(l.qte);
        QStringList row{dashboard::dateFr(at), dashboard::heureFr(at), printable(l.facture), printable(l.client),
                        printable(l.produit), QString::number(l.qte)};
        if (isAdmin)
            row << models::montantTexte(l.prixAchat);
        row << printable(models::prixUnitaireTexte(l.pu));
        // A quantity of 0 gives a unit margin of 0 instead of a division by zero.
        if (isAdmin)
            row << models::montantTexte(l.qte != 0 ? l.ht / double(l.qte) - l.prixAchat : 0) << models::montantTexte(margeTotale);
        // A discount below one cent leaves the cell blank. The VAT cell depends on the rate, not
        // on the amount: a line without a rate shows "-", while a taxed line shows its figure even
        // if that is 0.
        row << (l.remise > 0.009 ? models::montantTexte(l.remise) : QString())
            << (l.taux > 0 ? models::montantTexte(l.tva) : QStringLiteral("-")) << models::montantTexte(l.ttc)
            << printable(l.devise) << printable(l.operateur) << printable(l.validePar);
        table.addRow(row);
        ht[l.devise] += l.ht;
        tva[l.devise] += l.tva;
        if (l.remise > 0)
            remises[l.devise] += l.remise;
        // Summed for every reader, but printed only when isAdmin allows the margin row below.
        marge[l.devise] += margeTotale;
    }
    body.table(table);
    body.space(14);
    QList<SalesPdfTotal> rows{{QStringLiteral("Hors taxes"), ht}};
    // An emptiness test is enough here, because only positive discounts were entered in the loop.
    if (!remises.isEmpty())
        rows.append({QStringLiteral("Remises accordées"), remises});
    // Every line enters its currency in this map, even with 0 VAT, so emptiness would prove
    // nothing. The amounts themselves are tested, and one currency with VAT is enough to show the
    // row.
    bool anyTva = false;
    for (const QString& d : tva.keys())
        anyTva = anyTva || tva.value(d) > 0.009;
    if (anyTva)
        rows.append({QStringLiteral("TVA"), tva});
    // Same condition as for the cost and margin columns, so the totals cannot reveal a margin that
    // the table leaves out.
    if (isAdmin)
        rows.append({QStringLiteral("Marge brute"), marge});
    salesPdfTotaux(body, rows);
    body.space(6);
    QString count = QString::number(rapport.lignes.size()) + QStringLiteral(" ligne(s) de vente");
    if (!isAdmin)
        count += QStringLiteral(" - le cout de revient et la marge ne figurent que sur le rapport de l'administrateur.");
    body.text(printable(count), salesPdfStyle(9));
}

} // namespace

documents::PdfDocument salesReportDocument(const std::optional<QImage>& logo, bool isAdmin, FormeRapportVente forme,
                                           const QList<models::FieldOperation>& operations, const QString& perimetre,
                                           const QString& sousTitre, const models::InvoiceSettings& settings)
{
    const QString heading =
        forme == FormeRapportVente::synthese ? QStringLiteral("ENCAISSEMENTS") : QStringLiteral("VENTES DETAILLEES");
    documents::PdfDocument doc(documents::PageFormat::a4Landscape(QMarginsF(22, 22, 22, 22)));
    doc.setTitle(printable(heading + QStringLiteral(" - ") + settings.companyName));
    documents::PdfBlock& body = doc.body();
    body.keepTogether(dashboard::enteteRapport(logo, perimetre, sousTitre, settings,
                                               heading + QStringLiteral(" - ") + settings.companyName));
    // The header is already in place, so an empty period still gives a complete document with one
    // sentence under it.
    if (operations.isEmpty()) {
        body.text(printable(QStringLiteral("Aucune operation sur cette periode.")), salesPdfStyle(10));
        return doc;
    }
    // isAdmin matters only to the detailed form; the summary has no cost or margin to withhold.
    if (forme == FormeRapportVente::synthese)
        salesPdfSynthese(body, operations);
    else
        salesPdfDetail(body, operations, isAdmin);
    return doc;
}

// The arguments are taken by value because the coroutine suspends twice, and references to a
// caller's temporaries could be dangling when it resumes.
QCoro::Task<QString> salesReportPdf(bool isAdmin, FormeRapportVente forme, QList<models::FieldOperation> operations,
                                    QString perimetre, QString sousTitre, models::InvoiceSettings settings)
{
    // Awaited before the layout starts, since salesReportDocument needs the picture at hand and
    // cannot wait for it.
    const std::optional<QImage> logo = co_await dashboard::logoRapport(settings);
    documents::PdfDocument doc =
        salesReportDocument(logo, isAdmin, forme, operations, perimetre, sousTitre, settings);
    const QString titre = (forme == FormeRapportVente::synthese ? QStringLiteral("encaissements_")
                                                                 : QStringLiteral("ventes_detail_")) +
                          perimetre;
    // The document is moved into the writer and must not be used after this call; the path
    // returned is the one the writer gives back.
    const QString path = co_await dashboard::ecrireRapport(std::move(doc), titre);
    co_return path;
}

} // namespace zerya::operations
