/*
 * Turns operations into spreadsheet rows, a file name and the bytes of the workbook.
 * classeurOperations() takes its rows from lignesTableur() and names the amount columns by
 * position, so the headings, the values of each row and those positions must be changed together.
 * Nothing is kept between calls.
 */
#include "operations/ui/collections/operations_export.h"

#include "common/documents/spreadsheet_writer.h"
#include "common/models/client_phone.h"
#include "operations/ui/collections/operations_filters.h"

namespace zerya::operations {

namespace {

QString opsExportType(models::OperationKind kind)
{
    switch (kind) {
    case models::OperationKind::sale:
        return QStringLiteral("Vente");
    case models::OperationKind::invoice:
        return QStringLiteral("Facture");
    case models::OperationKind::demo:
        // Demo fees share the final return, which also answers for a value outside the
        // enumeration.
        break;
    }
    return QStringLiteral("Frais de démo");
}

} // namespace

QList<QVariantList> lignesTableur(const QList<models::FieldOperation>& operations)
{
    QList<QVariantList> rows;
    // Positions count from 0: "Qté" is 9, "Remise" 11 and "Reste" 16. The 21 headings match the 21
    // values of each row below.
    rows << QVariantList{QStringLiteral("Date"),         QStringLiteral("Heure"),     QStringLiteral("Type"),
                         QStringLiteral("Facture"),      QStringLiteral("Client"),    QStringLiteral("Téléphone"),
                         QStringLiteral("WhatsApp"),     QStringLiteral("Adresse"),   QStringLiteral("Produit"),
                         QStringLiteral("Qté"),          QStringLiteral("Devise"),    QStringLiteral("Remise"),
                         QStringLiteral("Hors taxes"),   QStringLiteral("TVA"),       QStringLiteral("Encaissé"),
                         QStringLiteral("Total dû"),     QStringLiteral("Reste"),     QStringLiteral("Échéance"),
                         QStringLiteral("Encaissé par"), QStringLiteral("Point de vente"), QStringLiteral("CRM")};
    for (const models::FieldOperation& op : operations) {
        QStringList names;
        qint64 qte = 0;
        // An operation stays on one row however many lines it has: 2 of A and 1 of B give "A + B"
        // and a quantity of 3.
        for (const models::OperationLine& line : op.lines) {
            names << line.name;
            qte += line.qte;
        }
        // Discount, pre-tax amount and VAT are those of the operation's own currency; entries
        // under other currencies do not reach the row.
        const models::TotauxDevise own = op.totalsDetail.value(op.devise);
        // Goes negative when more was paid than due: 100 due and 120 paid give -20, which the row
        // shows as 0.
        const double reste = op.due - op.paid;
        // Days and times are local. The company name gives way to the contact's when empty, and
        // the WhatsApp number to the operation's phone. Without a due date the value is an invalid
        // QVariant, not a made-up day.
        rows << QVariantList{op.createdAt.toLocalTime().date(),
                             heureTexte(op.createdAt),
                             opsExportType(op.kind),
                             op.invoiceNumber,
                             op.client.entreprise.isEmpty() ? op.contactName : op.client.entreprise,
                             op.client.telAppel,
                             models::telephoneAffiche(op.client.telWhatsapp.isEmpty() ? op.phone
                                                                                      : op.client.telWhatsapp),
                             op.client.adresse,
                             names.join(QStringLiteral(" + ")),
                             qte,
                             op.devise,
                             models::arrondiCentimes(own.remise),
                             models::arrondiCentimes(own.ht),
                             models::arrondiCentimes(own.tva),
                             models::arrondiCentimes(op.paid),
                             models::arrondiCentimes(op.due),
                             models::arrondiCentimes(reste > 0 ? reste : 0),
                             op.dueDate ? QVariant(op.dueDate->toLocalTime().date()) : QVariant(),
                             op.userName,
                             op.idSuc,
                             op.crmSynced ? QStringLiteral("Oui") : QStringLiteral("Non")};
    }
    return rows;
}

QString nomTableur(const QDate& start, const QDate& end)
{
    // With the year first in both days, names sorted as text follow the start date.
    return QStringLiteral("encaissements_") + jourFichier(start) + QLatin1Char('_') + jourFichier(end) +
           QStringLiteral(".xlsx");
}

QByteArray classeurOperations(const QList<models::FieldOperation>& operations)
{
    services::SpreadsheetSheet sheet;
    sheet.rows = lignesTableur(operations);
    // "Remise" to "Reste": summed and sorted in the spreadsheet program.
    sheet.amountColumns = {11, 12, 13, 14, 15, 16};
    return services::writeXlsx({sheet});
}

} // namespace zerya::operations
