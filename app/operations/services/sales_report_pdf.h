#pragma once

// The sales report of the collections screen: one row per operation
// ("ENCAISSEMENTS") or one row per article sold ("VENTES DETAILLEES", with
// purchase prices and margins for administrators only), then the totals
// per currency. Landscape A4, written to the temporary folder.

#include "common/documents/pdf_document.h"
#include "common/models/field_operation.h"
#include "common/models/invoice_settings.h"

#include <QImage>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zerya::operations {

enum class FormeRapportVente { synthese, detaille };

documents::PdfDocument salesReportDocument(const std::optional<QImage>& logo, bool isAdmin, FormeRapportVente forme,
                                           const QList<models::FieldOperation>& operations, const QString& perimetre,
                                           const QString& sousTitre, const models::InvoiceSettings& settings);

// The path of the written file. Failures reach the caller.
QCoro::Task<QString> salesReportPdf(bool isAdmin, FormeRapportVente forme, QList<models::FieldOperation> operations,
                                    QString perimetre, QString sousTitre, models::InvoiceSettings settings);

} // namespace zerya::operations
