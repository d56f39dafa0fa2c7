#include "common/documents/qr_code.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace zerya::documents;

namespace {

TEST(QrCode, EncodesAtLevelHAndPaintsEveryDarkModule)
{
    EXPECT_FALSE(encodeQr(QString()).has_value());
    // Level H holds at most 1 273 bytes; beyond, no code.
    EXPECT_FALSE(encodeQr(QString(1400, QLatin1Char('a'))).has_value());

    const auto code = encodeQr(QStringLiteral("FAC-2025-0042"));
    ASSERT_TRUE(code.has_value());
    // 13 bytes at level H need version 2 (25 modules); at level L version 1 would do.
    EXPECT_EQ(code->size, 25);
    // The three finder patterns' corners are dark.
    EXPECT_TRUE(code->isDark(0, 0));
    EXPECT_TRUE(code->isDark(code->size - 1, 0));
    EXPECT_TRUE(code->isDark(0, code->size - 1));

    // One pixel per module: the picture is the matrix.
    QImage image(code->size, code->size, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        paintQr(painter, *code, QRectF(0, 0, code->size, code->size), Qt::black);
    }
    for (int y = 0; y < code->size; ++y)
        for (int x = 0; x < code->size; ++x)
            ASSERT_EQ(qGray(image.pixel(x, y)) < 128, code->isDark(x, y)) << x << "," << y;
}

} // namespace
