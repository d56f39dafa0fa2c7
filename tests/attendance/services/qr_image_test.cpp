/*
 * Proves that QR pictures can be read by a real decoder rather than comparing pixels. imageQr
 * draws the text, the helper copies the picture into a wider white frame and hands its grey bytes
 * to zbar, and the decoded texts are compared with the input.
 */
#include "attendance/services/qr_image.h"

#include "common/models/code_pointage.h"

#include <QStringList>

#include <gtest/gtest.h>
#include <zbar.h>

#include <vector>

using zerya::services::imageQr;

namespace {

// The texts of the QR codes zbar finds in the picture.
QStringList qrImageLus(const QImage& picture)
{
    // A white band around the picture, as the station's card gives it.
    QImage avecMarge(picture.width() + 80, picture.height() + 80, QImage::Format_Grayscale8);
    // The frame is 80 pixels larger each way and the picture is placed at 40, 40, so a white band
    // of 40 surrounds it. QR decoders need such a quiet zone to find the code.
    avecMarge.fill(Qt::white);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            avecMarge.setPixel(x + 40, y + 40, qGray(picture.pixel(x, y)) < 128 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    std::vector<unsigned char> brut(static_cast<size_t>(avecMarge.width()) * static_cast<size_t>(avecMarge.height()));
    // QImage pads its lines to multiples of four bytes, while zbar expects pixels without gaps. A
    // width of 381 takes 384 bytes per line, so copying the whole buffer at once would shift each
    // row by three.
    for (int y = 0; y < avecMarge.height(); ++y)
        std::copy_n(avecMarge.constScanLine(y), avecMarge.width(),
                    brut.begin() + static_cast<std::ptrdiff_t>(y) * avecMarge.width());

    using namespace zbar; // the C interface, wrapped in a namespace for C++
    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    // Order matters: ZBAR_NONE addresses all symbologies and switches them off, then QR alone is
    // switched on again.
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    zbar_image_t* image = zbar_image_create();
    zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image, static_cast<unsigned>(avecMarge.width()), static_cast<unsigned>(avecMarge.height()));
    // With no cleanup handler zbar does not free the bytes. They stay owned by brut, which must
    // outlive the image.
    zbar_image_set_data(image, brut.data(), static_cast<unsigned long>(brut.size()), nullptr);
    zbar_scan_image(scanner, image);
    QStringList lus;
    for (const zbar_symbol_t* s = zbar_image_first_symbol(image); s; s = zbar_symbol_next(s))
        lus << QString::fromUtf8(zbar_symbol_get_data(s));
    // The symbols belong to the image, so their texts are copied into QString before it goes.
    zbar_image_destroy(image);
    zbar_image_scanner_destroy(scanner);
    return lus;
}

} // namespace

TEST(QrImage, StationPayloadReadsBackFromThePicture)
{
    const QString charge = zerya::models::chargeQr(QStringLiteral("atelier-kin"), QStringLiteral("s3cr3t-poste"),
                                                   QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC));
    for (const int cote : {220, 301}) {
        const QImage image = imageQr(charge, cote);
        ASSERT_EQ(image.size(), QSize(cote, cote));
        // A QR code has a dark finder pattern in this corner, so a white pixel shows that the
        // picture carries its own margin.
        EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255)) << "drawn on white";
        EXPECT_EQ(qrImageLus(image), QStringList{charge}) << cote;
    }
}

TEST(QrImage, NothingToEncodeGivesAWhiteSquare)
{
    // Empty text still gives a picture of the size asked for, but a side of 0 gives a null image
    // even when there is text.
    const QImage image = imageQr(QString(), 120);
    ASSERT_EQ(image.size(), QSize(120, 120));
    EXPECT_TRUE(qrImageLus(image).isEmpty());
    EXPECT_TRUE(imageQr(QStringLiteral("x"), 0).isNull());
}
