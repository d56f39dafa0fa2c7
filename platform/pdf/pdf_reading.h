#pragma once

// Reading a PDF's pages without holding Qt Pdf: it lives in libzerya_pdf.so
// beside libzerya_app.so, opened at the first PDF read or shown
// (platform/pdf/pdf_library.h). The start loads neither Qt Pdf nor the
// image codecs it brings.

#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <memory>

namespace zerya::pdf {

// Why a document could not be opened (Qt Pdf's reasons, in its order).
enum class PdfError {
    None,
    Unknown,
    DataNotYetAvailable,
    FileNotFound,
    InvalidFileFormat,
    IncorrectPassword,
    UnsupportedSecurityScheme,
};

// An open document, used from one thread at a time.
class PdfReading {
public:
    virtual ~PdfReading() = default;

    virtual int pageCount() const = 0;
    // Empty for a page the document does not have.
    virtual QSizeF pagePointSize(int page) const = 0;
    // The page drawn at `size` pixels, transparent where nothing is drawn.
    virtual QImage render(int page, QSize size) = 0;
    // All the page's text, in reading order.
    virtual QString pageText(int page) = 0;
};

struct OpenedPdf {
    std::unique_ptr<PdfReading> document; // set when error is None
    PdfError error = PdfError::Unknown;
};

// The document at `path`, its pages read as they are asked for. Unknown
// without libzerya_pdf.so. A well-formed document may have no page.
OpenedPdf openPdf(const QString& path);

} // namespace zerya::pdf
