#pragma once

// The receipt of a field operation on the 81 mm thermal roll, one page cut
// to the receipt's length. Its texts keep their accents: the PDF carries its
// own Latin-1 font, so the printer's fonts play no part.

#include "common/documents/pdf_document.h"
#include "common/models/field_operation.h"
#include "common/models/invoice_settings.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zerya::operations {

class ThermalReceiptPdf {
public:
    ThermalReceiptPdf() = delete;

    // The PDF bytes; `logo` none: fetched from the settings' logo URL. A
    // logo that cannot be fetched or read is left out; any other failure
    // reaches the caller.
    static QCoro::Task<QByteArray> build(models::FieldOperation operation, models::InvoiceSettings settings,
                                         QList<models::FieldOperation> dettes, bool duplicata = false,
                                         std::optional<QByteArray> logo = std::nullopt);
    // The receipt laid out, ready to build (any thread); `logo` may be null,
    // `printedAt` is the local time written at its foot.
    static documents::PdfDocument compose(const models::FieldOperation& operation,
                                          const models::InvoiceSettings& settings,
                                          const QList<models::FieldOperation>& dettes, bool duplicata,
                                          const QImage& logo, const QDateTime& printedAt);

    // invoiceNumber, "-duplicata" for a duplicate, then "-ticket.pdf".
    static QString fileName(const models::FieldOperation& operation, bool duplicata = false);
    // "FACTURE ACQUITTÉE", "FACTURE", "REÇU DE VENTE" or "REÇU D'AVANCE".
    static QString titre(const models::FieldOperation& operation);
};

} // namespace zerya::operations
