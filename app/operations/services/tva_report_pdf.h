#pragma once

// The VAT report document handed over for the VAT return: the common
// report header, a warning when the read was capped, one row per article
// sold and the totals per currency, on A4 landscape.

#include "common/documents/pdf_document.h"
#include "common/models/invoice_settings.h"
#include "operations/models/tva_report.h"

#include <QImage>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zerya::operations {

// The document laid out, without writing it.
documents::PdfDocument tvaReportDocument(const std::optional<QImage>& logo, const QString& branchLabel,
                                         const QString& periodLabel, const TvaRapport& report,
                                         const models::InvoiceSettings& settings);

// Fetches the logo, builds the document and writes it to the temporary
// folder as "rapport_tva_<branch>_<yyyyMMdd>.pdf"; the path.
QCoro::Task<QString> tvaReportPdf(QString branchLabel, QString periodLabel, TvaRapport report,
                                  models::InvoiceSettings settings);

} // namespace zerya::operations
