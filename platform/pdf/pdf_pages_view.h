#pragma once

// A PDF's pages in a scrolled view, drawn by Qt Pdf's QPdfView inside
// libzerya_pdf.so (platform/pdf/pdf_library.h): a screen holds this
// interface and the start loads neither Qt Pdf nor its widgets.

#include "platform/pdf/pdf_reading.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

namespace zerya::pdf {

class PdfPagesView : public QWidget {
    Q_OBJECT
public:
    enum class PageMode { SinglePage, MultiPage };
    enum class ZoomMode { Custom, FitToWidth, FitInView };

    using QWidget::QWidget;

    // Shows the document at `path`; None once it is ready to show.
    virtual PdfError loadFile(const QString& path) = 0;
    // Shows the document in `bytes`, which the view keeps while it shows it.
    virtual void loadBytes(const QByteArray& bytes) = 0;
    virtual void setPageMode(PageMode mode) = 0;
    virtual void setZoomMode(ZoomMode mode) = 0;
    virtual qreal zoomFactor() const = 0;
    // Used in the Custom zoom mode.
    virtual void setZoomFactor(qreal factor) = 0;
    // The scrolled area under the pages, which receives the wheel.
    virtual QWidget* viewport() const = 0;
};

// A view without a document; null without libzerya_pdf.so.
PdfPagesView* makePdfPagesView(QWidget* parent);

} // namespace zerya::pdf
