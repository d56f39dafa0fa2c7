/*
 * Opens the PDF library at the first call and forwards requests through its function table;
 * without that table, a read gives a default OpenedPdf and a view is null.
 */
#include "platform/pdf/pdf_library.h"

#include "base/native_library.h"
#include "platform/paths/standard_paths.h"

namespace zerya::pdf {

const PdfFunctions* pdfLibrary()
{
    // A null result is kept too, so a failed opening is not tried again.
    static const PdfFunctions* const functions = []() -> const PdfFunctions* {
        NativeLibrary library(paths::besideApplicationLibrary(QStringLiteral("libzerya_pdf.so")));
        const auto entry = library.function<const PdfFunctions*()>("zerya_pdf_functions");
        return entry ? entry() : nullptr;
    }();
    return functions;
}

OpenedPdf openPdf(const QString& path)
{
    const PdfFunctions* library = pdfLibrary();
    return library ? library->openPdf(path) : OpenedPdf{};
}

PdfPagesView* makePdfPagesView(QWidget* parent)
{
    const PdfFunctions* library = pdfLibrary();
    return library ? library->makePagesView(parent) : nullptr;
}

} // namespace zerya::pdf
