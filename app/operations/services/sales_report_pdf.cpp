#include "operations/services/sales_report_pdf.h"

#include "common/documents/document_text.h"
#include "dashboard/services/report_helpers.h"
#include "operations/models/tva_report.h"
#include "widgets/formatters.h"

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

QString salesPdfMontants(const models::MontantsParDevise& amounts)
{
    QStringList parts;
    for (const QString& devise : amounts.keys())
        parts << ui::formatMoney(amounts.value(devise), devise);
    return parts.isEmpty() ? QStringLiteral("-") : parts.join(QStringLiteral(" + "));
}

QString salesPdfType(models::OperationKind kind)
{
    switch (kind) {
    case models::OperationKind::sale:
        return QStringLiteral("Vente");
    case models::OperationKind::invoice:
        return QStringLiteral("Facture");
    case models::OperationKind::demo:
        break;
    }
    return QStringLiteral("Frais de démo");
}

QString salesPdfClient(const models::FieldOperation& op)
{
    if (!op.client.entreprise.trimmed().isEmpty())
        return op.client.entreprise.trimmed();
    return op.contactName.trimmed().isEmpty() ? op.phone : op.contactName.trimmed();
}

documents::PdfTable salesPdfTable(const QList<double>& widths, const QStringList& heading)
{
    documents::PdfTable table;
    table.widths = widths;
    for (const QString& h : heading)
        table.heading << printable(h);
    table.headingStyle = dashboard::styleEnteteTableau(7);
    table.headingBackground = dashboard::kRapportRouge;
    table.style = salesPdfStyle(7);
    return table;
}

documents::PdfTable salesPdfSynthese(const QList<models::FieldOperation>& operations)
{
    documents::PdfTable table = salesPdfTable(
        {7, 5, 8, 13, 9, 8, 10, 10, 9, 9},
        {QStringLiteral("Date"), QStringLiteral("Type"), QStringLiteral("Facture"), QStringLiteral("Client"),
         QStringLiteral("WhatsApp"), QStringLiteral("Paiement"), QStringLiteral("Encaissé"), QStringLiteral("Reste"),
         QStringLiteral("Enregistré par"), QStringLiteral("Validé par")});
    for (const models::FieldOperation& op : operations) {
        const QString whatsapp = op.client.telWhatsapp.isEmpty() ? op.phone : op.client.telWhatsapp;
        const models::MontantsParDevise left = op.remainingByCurrency();
        table.addRow({dashboard::dateFr(op.createdAt.toLocalTime()), printable(salesPdfType(op.kind)),
                      printable(op.invoiceNumber), printable(salesPdfClient(op)), printable(whatsapp),
                      printable(op.paymentModeLabel), printable(salesPdfMontants(op.paidByCurrency())),
                      printable(left.isEmpty() ? QStringLiteral("-") : salesPdfMontants(left)),
                      printable(op.userName), printable(op.cashEnteredByName)});
    }
    return table;
}

documents::PdfTable salesPdfDetail(const QList<models::FieldOperation>& operations, bool isAdmin)
{
    QStringList heading{QStringLiteral("Date"), QStringLiteral("Heure"), QStringLiteral("Facture"),
                        QStringLiteral("Client"), QStringLiteral("Produit"), QStringLiteral("Qté")};
    QList<double> widths{6, 4, 7, 10, 12, 3};
    if (isAdmin) {
        heading << QStringLiteral("P. achat");
        widths << 5;
    }
    heading << QStringLiteral("P. vente");
    widths << 5;
    if (isAdmin) {
        heading << QStringLiteral("Marge unit.") << QStringLiteral("Marge totale");
        widths << 5 << 6;
    }
    heading << QStringLiteral("Remise") << QStringLiteral("TVA") << QStringLiteral("Total") << QStringLiteral("Dev.")
            << QStringLiteral("Opérateur") << QStringLiteral("Caissier");
    widths << 5 << 5 << 6 << 3 << 8 << 8;
    documents::PdfTable table = salesPdfTable(widths, heading);
    const TvaRapport rapport = construireRapportTva(operations);
    for (const TvaLigne& l : rapport.lignes) {
        const QDateTime at = l.date.toLocalTime();
        QStringList row{dashboard::dateFr(at), dashboard::heureFr(at), printable(l.facture), printable(l.client),
                        printable(l.produit), QString::number(l.qte)};
        if (isAdmin)
            row << ui::formatMoney(l.prixAchat);
        row << ui::formatMoney(l.pu);
        if (isAdmin)
            row << ui::formatMoney(l.pu - l.prixAchat) << ui::formatMoney((l.pu - l.prixAchat) * double(l.qte));
        row << (l.remise > 0.009 ? ui::formatMoney(l.remise) : QString()) << ui::formatMoney(l.tva)
            << ui::formatMoney(l.ttc) << printable(l.devise) << printable(l.operateur) << printable(l.validePar);
        table.addRow(row);
    }
    return table;
}

documents::PdfTable salesPdfTotaux(const QList<models::FieldOperation>& operations)
{
    models::MontantsParDevise ventes;
    models::MontantsParDevise encaisse;
    models::MontantsParDevise reste;
    for (const models::FieldOperation& op : operations) {
        const models::MontantsParDevise total = op.totalsByCurrency();
        for (const QString& d : total.keys())
            ventes[d] += total.value(d);
        const models::MontantsParDevise paid = op.paidByCurrency();
        for (const QString& d : paid.keys())
            encaisse[d] += paid.value(d);
        if (op.kind == models::OperationKind::invoice && !op.settledAt) {
            const models::MontantsParDevise left = op.remainingByCurrency();
            for (const QString& d : left.keys())
                reste[d] += left.value(d);
        }
    }
    QStringList devises = ventes.keys();
    for (const QString& d : encaisse.keys() + reste.keys())
        if (!devises.contains(d))
            devises << d;
    documents::PdfTable table = salesPdfTable({1, 2, 2, 2}, {QStringLiteral("Devise"), QStringLiteral("Chiffre d'affaires"),
                                                             QStringLiteral("Encaissé"), QStringLiteral("Reste à percevoir")});
    table.headingStyle = dashboard::styleEnteteTableau(9);
    table.style = salesPdfStyle(9);
    table.alignments = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignRight, Qt::AlignRight};
    for (const QString& d : devises)
        table.addRow({printable(d), ui::formatMoney(ventes.value(d)), ui::formatMoney(encaisse.value(d)),
                      ui::formatMoney(reste.value(d))});
    return table;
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
    if (operations.isEmpty()) {
        body.text(printable(QStringLiteral("Aucune operation sur cette periode.")), salesPdfStyle(10));
        return doc;
    }
    body.table(forme == FormeRapportVente::synthese ? salesPdfSynthese(operations)
                                                    : salesPdfDetail(operations, isAdmin));
    body.space(14);
    body.text(printable(QStringLiteral("Totaux par devise")), salesPdfStyle(11, true));
    body.space(4);
    body.table(salesPdfTotaux(operations));
    return doc;
}

QCoro::Task<QString> salesReportPdf(bool isAdmin, FormeRapportVente forme, QList<models::FieldOperation> operations,
                                    QString perimetre, QString sousTitre, models::InvoiceSettings settings)
{
    const std::optional<QImage> logo = co_await dashboard::logoRapport(settings);
    documents::PdfDocument doc =
        salesReportDocument(logo, isAdmin, forme, operations, perimetre, sousTitre, settings);
    const QString titre = (forme == FormeRapportVente::synthese ? QStringLiteral("encaissements_")
                                                                 : QStringLiteral("ventes_detail_")) +
                          perimetre;
    const QString path = co_await dashboard::ecrireRapport(std::move(doc), titre);
    co_return path;
}

} // namespace zerya::operations
