/*
 * Tests hand-drawn signatures and the clearing of an image's background. The drawing tests open
 * the dialog, send mouse events to its area, press its buttons and await the stored task for the
 * PNG bytes. The background tests need no window: they encode small images, pass the bytes through
 * ui::detourerLeFond and compare the bytes or pixels that come back.
 */
#include "widgets/sheets/zone_de_signature.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPushButton>
#include <QTest>

using namespace zerya;
using ui::PaveSignatureDialog;
using ui::SignatureStroke;
using ui::ZoneDeSignature;

namespace {

// Needs at least one point, since the first and last are read without a check. With a single
// point, the press and release fall on the same spot, which makes a tap.
void signatureDrag(ZoneDeSignature* area, const QList<QPoint>& points)
{
    QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, points.first());
    for (qsizetype i = 1; i < points.size(); ++i)
        QTest::mouseMove(area, points.at(i));
    QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, points.last());
}

QByteArray signatureEncode(const QImage& image, const char* format = "PNG")
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

class SignaturePadTest : public ::testing::Test {
protected:
    SignaturePadTest()
    {
        host.resize(800, 600);
        host.show();
    }
    ~SignaturePadTest() override
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != &host && top->isVisible())
                top->close();
        test::drainEvents();
    }
    PaveSignatureDialog* open()
    {
        result.emplace(ui::dessinerUneSignature(&host));
        PaveSignatureDialog* dialog = nullptr;
        // The dialog is searched for beneath the host and must be visible, not merely created,
        // before a test uses it.
        EXPECT_TRUE(test::waitUntil([&] {
            dialog = host.findChild<PaveSignatureDialog*>();
            return dialog && dialog->isVisible();
        }));
        return dialog;
    }
    QPushButton* button(PaveSignatureDialog* dialog, const char* name)
    {
        return dialog->findChild<QPushButton*>(name);
    }

    QWidget host;
    // Declared after the host, so the task is destroyed before the window it was given.
    std::optional<QCoro::Task<std::optional<QByteArray>>> result;
};

} // namespace

TEST_F(SignaturePadTest, StrokesTapsAndClearing)
{
    PaveSignatureDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    ZoneDeSignature* area = dialog->area();
    EXPECT_EQ(area->size(), QSize(420, 190));
    EXPECT_FALSE(button(dialog, "signatureUse")->isEnabled());
    EXPECT_FALSE(button(dialog, "signatureClear")->isEnabled());

    signatureDrag(area, {{10, 10}, {50, 40}, {80, 20}});
    QTest::mouseMove(area, {300, 150}); // no button held: not drawn
    signatureDrag(area, {{200, 100}});
    const QList<SignatureStroke> expected{{{10, 10}, {50, 40}, {80, 20}}, {{200, 100}}};
    // The press opens a stroke and each move adds a point. The release at (80, 20) does not repeat
    // the last point, and the tap stays a stroke of one point.
    EXPECT_EQ(area->strokes(), expected);
    EXPECT_TRUE(button(dialog, "signatureUse")->isEnabled());

    QTest::mouseClick(button(dialog, "signatureClear"), Qt::LeftButton);
    EXPECT_TRUE(area->strokes().isEmpty());
    // Clearing returns both buttons to their state at opening, so an empty signature cannot be
    // used.
    EXPECT_FALSE(button(dialog, "signatureUse")->isEnabled());
    EXPECT_FALSE(button(dialog, "signatureClear")->isEnabled());

    QTest::mouseClick(button(dialog, "signatureCancel"), Qt::LeftButton);
    EXPECT_EQ(test::await(std::move(*result)), std::nullopt);
}

TEST_F(SignaturePadTest, ExportsOnlyTheStrokesAtTwiceTheSize)
{
    PaveSignatureDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    signatureDrag(dialog->area(), {{20, 30}, {120, 30}});
    signatureDrag(dialog->area(), {{300, 100}}); // a single tap
    QTest::mouseClick(button(dialog, "signatureUse"), Qt::LeftButton);
    const std::optional<QByteArray> png = test::await(std::move(*result));
    ASSERT_TRUE(png.has_value());
    ASSERT_TRUE(png->startsWith("\x89PNG"));

    const QImage image = QImage::fromData(*png).convertToFormat(QImage::Format_ARGB32);
    // Twice the 420 by 190 drawing area.
    EXPECT_EQ(image.size(), QSize(840, 380));
    // Coordinates double as well: the line at y 30 from x 20 to 120 runs at y 60 from x 40 to 240,
    // so (140, 60) is its middle.
    const QColor onLine = image.pixelColor(140, 60);
    EXPECT_EQ(onLine.alpha(), 255);
    EXPECT_EQ(onLine.rgb(), QColor(0x1A, 0x23, 0x7E).rgb());
    // The tap at (300, 100) lands on (600, 200). Ink must reach 3 pixels from that centre but not
    // 12, which bounds the size of the dot.
    EXPECT_GT(image.pixelColor(603, 200).alpha(), 0); // the tap leaves a dot of ink
    EXPECT_EQ(image.pixelColor(612, 200).alpha(), 0);
    EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0); // no paper, no border
    EXPECT_EQ(image.pixelColor(400, 300).alpha(), 0);
}

TEST(SignatureBackground, TooSmallOrUnreadableComesBackUnchanged)
{
    // One side of 11 pixels is enough to count as too small, even with the other at 500. The
    // comparison is on the bytes, so the input must come back without being encoded again.
    QImage narrow(11, 500, QImage::Format_RGB32);
    narrow.fill(Qt::white);
    const QByteArray narrowPng = signatureEncode(narrow);
    EXPECT_EQ(ui::detourerLeFond(narrowPng), narrowPng);
    const QByteArray text = "ceci n'est pas une image";
    EXPECT_EQ(ui::detourerLeFond(text), text);
    EXPECT_EQ(ui::detourerLeFond({}), QByteArray());
}

TEST(SignatureBackground, PlainBackgroundBecomesTransparent)
{
    QImage stamp(40, 30, QImage::Format_RGB32);
    stamp.fill(Qt::white);
    for (int x = 10; x < 20; ++x)
        stamp.setPixel(x, 15, qRgb(0, 0, 0));
    // Distances to white along the red channel.
    stamp.setPixel(25, 10, qRgb(225, 255, 255)); // 30: cleared
    stamp.setPixel(26, 10, qRgb(195, 255, 255)); // 60: kept
    // Alpha rises in a straight line between the distances 30 and 60: (45 − 30) / 30 × 255 =
    // 127.5.
    stamp.setPixel(27, 10, qRgb(210, 255, 255)); // 45: half
    // On the same slope, (50 − 30) / 30 × 255 = 170.
    stamp.setPixel(28, 10, qRgb(205, 255, 255)); // 50: two thirds

    // BMP keeps these pixel values exact, so the distances are not blurred by compression. The
    // result is read back explicitly as PNG, whatever format went in.
    const QByteArray out = ui::detourerLeFond(signatureEncode(stamp, "BMP"));
    const QImage image = QImage::fromData(out, "PNG").convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(image.size(), stamp.size());
    // ARGB32 is not premultiplied, so the white beneath a zero alpha can still be compared.
    EXPECT_EQ(image.pixel(0, 0), qRgba(255, 255, 255, 0)); // colour kept, alpha cleared
    EXPECT_EQ(image.pixel(30, 25), qRgba(255, 255, 255, 0));
    EXPECT_EQ(image.pixel(15, 15), qRgba(0, 0, 0, 255));
    EXPECT_EQ(qAlpha(image.pixel(25, 10)), 0);
    EXPECT_EQ(image.pixel(26, 10), qRgba(195, 255, 255, 255));
    EXPECT_EQ(qAlpha(image.pixel(27, 10)), 128); // 127.5 rounded up
    EXPECT_EQ(qAlpha(image.pixel(28, 10)), 170);
}
