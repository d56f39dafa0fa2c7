#pragma once

// What libzerya_pdf.so, the only code of the library linking Qt Pdf and Qt
// Pdf Widgets, gives through its one C entry point. libzerya_app.so opens it
// from beside itself at the first PDF read or shown (pdf_library.cpp).

#include "platform/pdf/pdf_pages_view.h"
#include "platform/pdf/pdf_reading.h"

class QWidget;

namespace zerya::pdf {

struct PdfFunctions {
    OpenedPdf (*openPdf)(const QString& path);
    PdfPagesView* (*makePagesView)(QWidget* parent);
};

// Opened once, at the first call; null when the library is missing (logged
// once).
const PdfFunctions* pdfLibrary();

} // namespace zerya::pdf

extern "C" const zerya::pdf::PdfFunctions* zerya_pdf_functions();
