#pragma once

// The A4 document of a purchase order or a proforma, under the workspace's
// letterhead. Built once, when the document is created.

#include "common/documents/pdf_document.h"
#include "common/models/invoice_settings.h"
#include "trade/models/trade.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <qcoro/qcorotask.h>

namespace zerya::services {

class TradePdf {
public:
    TradePdf() = delete;

    // Fetches the logo (the shared cache), lays out and builds the PDF.
    // Builder failures reach the caller.
    static QCoro::Task<QByteArray> build(models::TradeDoc doc, models::InvoiceSettings settings);
    // The document without building it; a null logo leaves it out.
    static documents::PdfDocument compose(const models::TradeDoc& doc, const models::InvoiceSettings& settings,
                                          const QImage& logo);
};

} // namespace zerya::services
