#pragma once

// The A4 document of a field operation: the receipt of an advance for a
// demo, the sales receipt for a sale, the invoice for an invoice. Printed,
// uploaded to the operation or saved on the device by its callers.

#include "common/documents/pdf_document.h"
#include "common/models/field_operation.h"
#include "common/models/invoice_settings.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zerya::operations {

struct InvoicePdfOptions {
    // The client's other open invoices, listed as the account's situation.
    QList<models::FieldOperation> dettesAnterieures = {};
    // None: fetched from the settings' logo URL.
    std::optional<QByteArray> logo = std::nullopt;
    // Replaces the state mark behind the pages ("DUPLICATA" on a reprint).
    std::optional<QString> watermarkText = std::nullopt;
};

class InvoicePdf {
public:
    InvoicePdf() = delete;

    // The PDF bytes. A logo that cannot be fetched or read leaves the
    // header without one; any other failure reaches the caller.
    static QCoro::Task<QByteArray> build(models::FieldOperation operation, models::InvoiceSettings settings,
                                         InvoicePdfOptions options = {});
    // The document laid out, ready to build (any thread); `logo` may be null.
    static documents::PdfDocument compose(const models::FieldOperation& operation,
                                          const models::InvoiceSettings& settings,
                                          const QList<models::FieldOperation>& dettesAnterieures, const QImage& logo,
                                          const std::optional<QString>& watermarkText);

    // invoiceNumber + ".pdf": the saved and uploaded copies' name, the print job's.
    static QString fileName(const models::FieldOperation& operation);
    // "FACTURE ACQUITTÉE", "FACTURE", "REÇU DE VENTE" or "REÇU D'AVANCE".
    static QString docLabel(const models::FieldOperation& operation);
    // The discount as its totals row names it: "12.50 %", "5000 USD", or
    // empty without a discount type.
    static QString remiseText(const models::FieldOperation& operation, const QString& currency);
    // The logo's picture, or a null image after writing `debugPrefix` and
    // the reader's error to the debug log.
    static QImage logoImage(const std::optional<QByteArray>& bytes, const QString& debugPrefix);
};

} // namespace zerya::operations
