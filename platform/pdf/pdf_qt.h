#pragma once

// Inside libzerya_pdf.so: the Qt Pdf side of each piece, which
// pdf_reading_qt.cpp hands out through zerya_pdf_functions.

#include "platform/pdf/pdf_pages_view.h"
#include "platform/pdf/pdf_reading.h"

#include <QPdfDocument>

namespace zerya::pdf::qt {

PdfError fromQt(QPdfDocument::Error error);
PdfPagesView* makePagesView(QWidget* parent);

} // namespace zerya::pdf::qt
