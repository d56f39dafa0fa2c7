#pragma once

// The cover page: one A4 page in one of three models (see page_garde.h),
// and the drawing it shares with the sheet's previews, which draw the same
// blocks in millimetres of the page.

#include "common/documents/pdf_document.h"
#include "common/models/invoice_settings.h"
#include "common/models/palette.h"

#include <QByteArray>
#include <QColor>
#include <QDate>
#include <QImage>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QPainter;

namespace zerya::services {

// What a cover page shows.
struct ContenuPageGarde {
    QString modele; // any key other than "bandeau" and "laterale": "filet"
    models::InvoiceSettings reglages;
    QColor couleur;
    QString titre;
    QString sousTitre;
    QString mention;
    QImage logo; // null: none
    QDate date;  // of the edition line
};

// Draws the model over the whole page. The PDF works in points on a page
// of 595.28 x 841.89 with every text cleaned and wrapped in full; the
// preview (`apercu`) in millimetres on 210 x 297 with the texts as typed,
// cut with an ellipsis, and lines of frames and rules not scaled.
void dessinerPageDeGarde(QPainter& painter, const ContenuPageGarde& contenu, bool apercu);

class PageGardePdf {
public:
    // Logo none: fetched once more from the settings' `logoUrl`; bytes that
    // are not a picture leave the page without logo. Laid out off the UI
    // thread; the PDF bytes.
    static QCoro::Task<QByteArray> build(QColor couleur, std::optional<QByteArray> logo, QString mention,
                                         QString modele, models::InvoiceSettings reglages, QString sousTitre,
                                         QString titre);
    // The document itself, everything given.
    static documents::PdfDocument document(const ContenuPageGarde& contenu);
    static QString fileName(const QString& titre);
    // The logo of the settings, or none on any failure.
    static QCoro::Task<std::optional<QByteArray>> logoDe(models::InvoiceSettings reglages);
    // The screen's colour as the PDF draws it: each channel rounded to a
    // 255th, opaque.
    static QColor pdfDe(const QColor& couleur);
    // The workspace's brand colour, or the house red.
    static QColor couleurParDefaut() { return QColor::fromRgba(palette::kBrandRed); }
};

} // namespace zerya::services
