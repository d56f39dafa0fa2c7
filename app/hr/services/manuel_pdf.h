#pragma once

// The whole procedures manual as one A4 document: the company's title block
// on the first page, the articles in the order given under their section
// headings, a band on the later pages and "n / N" in every footer.

#include "common/documents/pdf_document.h"
#include "common/models/invoice_settings.h"
#include "hr/models/article_procedure.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace zerya::services {

class ManuelPdf {
public:
    // Fetches the logo (an absent or unreadable one is left out), then lays
    // the document out off the UI thread; its bytes.
    static QCoro::Task<QByteArray> build(QList<models::ArticleProcedure> articles, models::InvoiceSettings reglages);
    // The document itself, logo given; a null image: none.
    static documents::PdfDocument document(const QList<models::ArticleProcedure>& articles,
                                           const models::InvoiceSettings& reglages, const QImage& logo = {});
    // The company's name; empty when it has none (the title block then
    // shows only the manual's title).
    static QString nomAffiche(const models::InvoiceSettings& reglages);
    // True when a section only repeats the manual's title or the company's
    // name, once both are folded (case, accents and punctuation ignored).
    static bool estLeTitreDuManuel(const QString& section, const QString& nomAffiche);
    static QString fileName() { return QStringLiteral("Manuel-des-procedures.pdf"); }
};

} // namespace zerya::services
