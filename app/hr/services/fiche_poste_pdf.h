#pragma once

// The job description handed to a worker: the post's title, its sections
// cut from `fiche` and two signature boxes, on the workspace's letterhead.

#include "common/documents/pdf_document.h"
#include "common/models/invoice_settings.h"
#include "hr/models/poste.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>

#include <qcoro/qcorotask.h>

namespace zerya::hr {

class FichePostePdf {
public:
    FichePostePdf() = delete;

    // "fiche-poste-<title>.pdf" (models::nomFichierFichePoste).
    static QString fileName(const models::Poste& poste);
    // The PDF bytes, built off the UI thread. A logo that cannot be fetched
    // or read leaves the letterhead without one; other failures reach the caller.
    static QCoro::Task<QByteArray> build(models::Poste poste, models::InvoiceSettings settings);
    // The document laid out (any thread); `logo` may be null.
    static documents::PdfDocument compose(const models::Poste& poste, const models::InvoiceSettings& settings,
                                          const QImage& logo, const QDateTime& date);
};

} // namespace zerya::hr
