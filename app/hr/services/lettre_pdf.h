#pragma once

// A staff letter on the workspace's letterhead: the date in words, the
// recipients, the subject, the justified body and the author's signature.
// Messages get no PDF.

#include "common/documents/pdf_document.h"
#include "common/models/invoice_settings.h"
#include "hr/models/lettre.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>

#include <qcoro/qcorotask.h>

namespace zerya::hr {

class LettrePdf {
public:
    LettrePdf() = delete;

    // The number made a safe file name, + ".pdf"; "Lettre.pdf" without number.
    static QString fileName(const models::Lettre& lettre);
    // "5 mars 2026" (models::dateEnLettres).
    static QString dateEnLettres(const QDateTime& at);
    // The PDF bytes, built off the UI thread. The logo and the signature
    // picture are fetched; one that cannot be fetched or read is left out.
    // Other failures reach the caller.
    static QCoro::Task<QByteArray> build(models::Lettre lettre, models::InvoiceSettings settings);
    // The document laid out (any thread); the pictures may be null.
    static documents::PdfDocument compose(const models::Lettre& lettre, const models::InvoiceSettings& settings,
                                          const QImage& logo, const QImage& signature);
};

} // namespace zerya::hr
