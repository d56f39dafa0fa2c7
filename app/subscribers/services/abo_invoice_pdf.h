#pragma once

// A composed period invoice drawn as an A4 document under the workspace's
// company header, and the name of its file.

#include "common/documents/pdf_document.h"
#include "common/models/invoice_settings.h"
#include "subscribers/models/facture_abo.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zerya::services {

class AboInvoicePdf {
public:
    // Fetches the logo (an unreadable or absent one is left out), then lays
    // the document out off the UI thread; its bytes.
    static QCoro::Task<QByteArray> build(models::Abonne abonne, models::FactureAbo facture,
                                         std::optional<models::FormuleAbo> formule, models::InvoiceSettings reglages);
    // The document itself, logo given; a null image: none.
    static documents::PdfDocument document(const models::Abonne& abonne, const models::FactureAbo& facture,
                                           const std::optional<models::FormuleAbo>& formule,
                                           const models::InvoiceSettings& reglages, const QImage& logo = {});
    // The invoice number and ".pdf".
    static QString fileName(const models::FactureAbo& facture);
};

} // namespace zerya::services
