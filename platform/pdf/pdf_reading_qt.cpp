// libzerya_pdf.so: reading a document's pages on Qt Pdf, and the library's
// one entry point.

#include "platform/pdf/pdf_library.h"
#include "platform/pdf/pdf_qt.h"

#include <QPdfSelection>

namespace zerya::pdf {

namespace qt {

// Maps by name, not by number, so a change in the order of either enum cannot shift one reason
// onto another.
PdfError fromQt(QPdfDocument::Error error)
{
    switch (error) {
    case QPdfDocument::Error::None:
        return PdfError::None;
    case QPdfDocument::Error::DataNotYetAvailable:
        return PdfError::DataNotYetAvailable;
    case QPdfDocument::Error::FileNotFound:
        return PdfError::FileNotFound;
    case QPdfDocument::Error::InvalidFileFormat:
        return PdfError::InvalidFileFormat;
    case QPdfDocument::Error::IncorrectPassword:
        return PdfError::IncorrectPassword;
    case QPdfDocument::Error::UnsupportedSecurityScheme:
        return PdfError::UnsupportedSecurityScheme;
    // Takes in Qt's own Unknown and a value this switch does not name, so an error never turns
    // into None.
    default:
        return PdfError::Unknown;
    }
}

} // namespace qt

namespace {

class QtPdfReading final : public PdfReading {
public:
    // Runs before the other methods; qtOpenPdf() hands out a reading only when this gave None.
    PdfError load(const QString& path) { return qt::fromQt(m_document.load(path)); }
    int pageCount() const override { return m_document.pageCount(); }
    QSizeF pagePointSize(int page) const override { return m_document.pagePointSize(page); }
    QImage render(int page, QSize size) override { return m_document.render(page, size); }
    QString pageText(int page) override { return m_document.getAllText(page).text(); }

private:
    QPdfDocument m_document{nullptr};
};

OpenedPdf qtOpenPdf(const QString& path)
{
    auto reading = std::make_unique<QtPdfReading>();
    const PdfError error = reading->load(path);
    // On failure the reading is destroyed on return, so the caller gets a document exactly when
    // the error is None.
    if (error != PdfError::None)
        return {nullptr, error};
    return {std::move(reading), PdfError::None};
}

// Filled by position: the order here must follow the order of the members of PdfFunctions.
const PdfFunctions kFunctions{&qtOpenPdf, &qt::makePagesView};

} // namespace

} // namespace zerya::pdf

// C linkage keeps the symbol's name unmangled, so it can be looked up by this exact text. The
// table is static: the caller must not delete it.
extern "C" Q_DECL_EXPORT const zerya::pdf::PdfFunctions* zerya_pdf_functions()
{
    return &zerya::pdf::kFunctions;
}
