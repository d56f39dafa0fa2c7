/*
 * Finds the QR codes in a picture by handing zbar an 8-bit grey copy of it. textesQr() makes up to
 * two passes of lqScanner(): the picture as it is, then, if that found nothing, the same picture
 * inside a white band. Both passes take their zbar entry points from zbarFunctions(), which looks
 * them up once per process. lireQr() runs the same work in the background and gives the texts back
 * to the awaiting coroutine.
 */
#include "attendance/services/lecteur_qr.h"

#include "base/background.h"
#include "base/native_library.h"

#include <zbar.h>

#include <optional>
#include <vector>

namespace zerya::services {

namespace {

// zbar's functions, from the library opened at the first scan; none when
// it is missing (no code is then found).
struct Zbar {
    // Typed from zbar's own declarations, so a signature that changes in zbar.h changes here with
    // it. The header is needed to compile, while the functions themselves are looked up by name at
    // run time.
    decltype(&zbar::zbar_image_scanner_create) scannerCreate;
    decltype(&zbar::zbar_image_scanner_set_config) scannerSetConfig;
    decltype(&zbar::zbar_image_scanner_destroy) scannerDestroy;
    decltype(&zbar::zbar_image_create) imageCreate;
    decltype(&zbar::zbar_image_set_format) imageSetFormat;
    decltype(&zbar::zbar_image_set_size) imageSetSize;
    decltype(&zbar::zbar_image_set_data) imageSetData;
    decltype(&zbar::zbar_image_destroy) imageDestroy;
    decltype(&zbar::zbar_scan_image) scanImage;
    decltype(&zbar::zbar_image_first_symbol) firstSymbol;
    decltype(&zbar::zbar_symbol_next) nextSymbol;
    decltype(&zbar::zbar_symbol_get_data) symbolData;
    decltype(&zbar::zbar_symbol_get_data_length) symbolDataLength;
};

const Zbar* zbarFunctions()
{
    // A function-local static: the first caller does the lookup, and threads arriving meanwhile
    // wait for it. The outcome is kept for the life of the process, so a library missing at the
    // first scan is not looked for again.
    static const std::optional<Zbar> functions = []() -> std::optional<Zbar> {
        NativeLibrary library(QStringLiteral("libzbar.so.0"));
        Zbar z{};
        // The chain stops at the first name that cannot be resolved. A partly filled table is
        // never handed out, so lqScanner() needs one null test and none per function.
        const bool all = library.resolveInto(z.scannerCreate, "zbar_image_scanner_create") &&
                         library.resolveInto(z.scannerSetConfig, "zbar_image_scanner_set_config") &&
                         library.resolveInto(z.scannerDestroy, "zbar_image_scanner_destroy") &&
                         library.resolveInto(z.imageCreate, "zbar_image_create") &&
                         library.resolveInto(z.imageSetFormat, "zbar_image_set_format") &&
                         library.resolveInto(z.imageSetSize, "zbar_image_set_size") &&
                         library.resolveInto(z.imageSetData, "zbar_image_set_data") &&
                         library.resolveInto(z.imageDestroy, "zbar_image_destroy") &&
                         library.resolveInto(z.scanImage, "zbar_scan_image") &&
                         library.resolveInto(z.firstSymbol, "zbar_image_first_symbol") &&
                         library.resolveInto(z.nextSymbol, "zbar_symbol_next") &&
                         library.resolveInto(z.symbolData, "zbar_symbol_get_data") &&
                         library.resolveInto(z.symbolDataLength, "zbar_symbol_get_data_length");
        if (!all)
            return std::nullopt;
        return z;
    }();
    return functions ? &*functions : nullptr;
}

// One pass of zbar over an 8-bit grey picture.
QStringList lqScanner(const QImage& gris)
{
    const Zbar* z = zbarFunctions();
    if (!z)
        return {};
    const int w = gris.width();
    const int h = gris.height();
    // zbar wants the lines packed, without Qt's 4-byte line padding.
    std::vector<unsigned char> brut(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        std::copy_n(gris.constScanLine(y), w, brut.begin() + static_cast<std::ptrdiff_t>(y) * w);

    using namespace zbar; // the C interface, in a namespace for C++
    zbar_image_scanner_t* scanner = z->scannerCreate();
    // All symbologies are switched off first, then QR alone on. The order matters: the other way
    // round would switch QR off again.
    z->scannerSetConfig(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    z->scannerSetConfig(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    zbar_image_t* image = z->imageCreate();
    z->imageSetFormat(image, zbar_fourcc('Y', '8', '0', '0'));
    z->imageSetSize(image, static_cast<unsigned>(w), static_cast<unsigned>(h));
    // The null cleanup handler leaves the pixels with `brut`, which must therefore outlive the
    // image.
    z->imageSetData(image, brut.data(), static_cast<unsigned long>(brut.size()), nullptr);
    QStringList textes;
    if (z->scanImage(scanner, image) > 0) {
        for (const zbar_symbol_t* s = z->firstSymbol(image); s; s = z->nextSymbol(s)) {
            const unsigned int n = z->symbolDataLength(s);
            // The symbol's bytes belong to the image, so they are turned into a QString before
            // imageDestroy(). The explicit length keeps a text that holds a zero byte whole.
            textes << QString::fromUtf8(z->symbolData(s), static_cast<qsizetype>(n));
        }
    }
    z->imageDestroy(image);
    z->scannerDestroy(scanner);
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
    // The picture moves into the job, which owns it for as long as the background work lasts.
    auto travail = [image = std::move(image)] { return textesQr(image); };
    co_return co_await inBackground(std::move(travail));
}

} // namespace zerya::services
