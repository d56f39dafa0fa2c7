#include "attendance/services/lecteur_qr.h"

#include "base/background.h"

#include <zbar.h>

#include <vector>

namespace zerya::services {

namespace {

// One pass of zbar over an 8-bit grey picture.
QStringList lqScanner(const QImage& gris)
{
    const int w = gris.width();
    const int h = gris.height();
    // zbar wants the lines packed, without Qt's 4-byte line padding.
    std::vector<unsigned char> brut(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        std::copy_n(gris.constScanLine(y), w, brut.begin() + static_cast<std::ptrdiff_t>(y) * w);

    using namespace zbar; // the C interface, in a namespace for C++
    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    zbar_image_t* image = zbar_image_create();
    zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image, static_cast<unsigned>(w), static_cast<unsigned>(h));
    zbar_image_set_data(image, brut.data(), static_cast<unsigned long>(brut.size()), nullptr);
    QStringList textes;
    if (zbar_scan_image(scanner, image) > 0) {
        for (const zbar_symbol_t* s = zbar_image_first_symbol(image); s; s = zbar_symbol_next(s)) {
            const unsigned int n = zbar_symbol_get_data_length(s);
            textes << QString::fromUtf8(zbar_symbol_get_data(s), static_cast<qsizetype>(n));
        }
    }
    zbar_image_destroy(image);
    zbar_image_scanner_destroy(scanner);
    return textes;
}

} // namespace

QStringList textesQr(const QImage& image)
{
    if (image.isNull())
        return {};
    QImage gris = image.convertToFormat(QImage::Format_Grayscale8);
    QStringList textes = lqScanner(gris);
    if (!textes.isEmpty())
        return textes;
    // A code drawn to the picture's very edge has no quiet zone: read it
    // again inside a white band.
    QImage marge(gris.width() + 80, gris.height() + 80, QImage::Format_Grayscale8);
    marge.fill(255);
    for (int y = 0; y < gris.height(); ++y)
        std::copy_n(gris.constScanLine(y), gris.width(), marge.scanLine(y + 40) + 40);
    return lqScanner(marge);
}

QCoro::Task<QStringList> lireQr(QImage image)
{
    auto travail = [image = std::move(image)] { return textesQr(image); };
    co_return co_await inBackground(std::move(travail));
}

} // namespace zerya::services
