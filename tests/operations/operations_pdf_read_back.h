#pragma once

// A built PDF read back with QtPdf: its pages' texts, and the QR codes
// zbar finds on a page rendered to a picture.

#include "tests/support/pdf_read_back.h"

#include <QImage>
#include <QStringList>

#include <zbar.h>

#include <vector>

namespace zerya::test {

// The shared reader, and the QR codes zbar finds on a page.
class OperationsPdfReadBack : public PdfReadBack {
public:
    using PdfReadBack::PdfReadBack;

    // The texts of the QR codes on a page, rendered at `scale` pixels per point.
    QStringList qrCodes(int page, double scale = 4) const
    {
        const QImage grey = render(page, scale).convertToFormat(QImage::Format_Grayscale8);
        std::vector<unsigned char> raw(static_cast<size_t>(grey.width()) * static_cast<size_t>(grey.height()));
        for (int y = 0; y < grey.height(); ++y)
            std::copy_n(grey.constScanLine(y), grey.width(), raw.begin() + static_cast<std::ptrdiff_t>(y) * grey.width());

        using namespace zbar; // the C interface, wrapped in a namespace for C++
        zbar_image_scanner_t* scanner = zbar_image_scanner_create();
        zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
        zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
        zbar_image_t* image = zbar_image_create();
        zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
        zbar_image_set_size(image, static_cast<unsigned>(grey.width()), static_cast<unsigned>(grey.height()));
        zbar_image_set_data(image, raw.data(), static_cast<unsigned long>(raw.size()), nullptr);
        zbar_scan_image(scanner, image);
        QStringList found;
        for (const zbar_symbol_t* symbol = zbar_image_first_symbol(image); symbol; symbol = zbar_symbol_next(symbol))
            found << QString::fromUtf8(zbar_symbol_get_data(symbol));
        zbar_image_destroy(image);
        zbar_image_scanner_destroy(scanner);
        return found;
    }
};

} // namespace zerya::test
