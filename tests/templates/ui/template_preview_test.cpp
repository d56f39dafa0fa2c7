/*
 * Checks that the preview decodes an image sample away from the UI thread, once per new sample,
 * and keeps the result through redraws. A probe in the picture service counts the decodes and
 * notes their thread, while the pixels shown tell when a decode has reached the label.
 */
#include "templates/ui/template_preview.h"

#include "common/services/picture_work.h"
#include "tests/support/test_support.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QScopeGuard>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

using namespace zerya;
using models::TypeEnTete;

namespace {

// One flat colour, and PNG loses nothing, so the centre pixel can be compared exactly after
// drawing.
QByteArray pngOf(const QColor& colour)
{
    QImage image(900, 600, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Gives an invalid colour while there is no picture label, so a wait on it simply goes on.
QColor shownColour(const ui::TemplatePreview& preview)
{
    const auto* label = preview.findChild<QLabel*>(QStringLiteral("previewImage"));
    if (!label)
        return {};
    const QImage drawn = label->pixmap().toImage();
    return drawn.pixelColor(drawn.rect().center());
}

TEST(TemplatePreview, AnImageSampleIsDecodedOnceOffTheUiThreadWhateverTheRedraws)
{
    // Atomic because the probe runs on whichever thread decodes, while the test reads the values
    // here.
    std::atomic<int> decodes{0};
    std::atomic<bool> onUiThread{false};
    QThread* const uiThread = QThread::currentThread();
    services::setPictureWorkProbe([&] {
        ++decodes;
        if (QThread::currentThread() == uiThread)
            onUiThread = true;
    });
    // The probe refers to locals of this test, so it is removed even when an ASSERT returns early.
    const auto unprobe = qScopeGuard([] { services::setPictureWorkProbe({}); });

    ui::TemplatePreview preview;
    preview.show();
    models::ApercuModele content;
    content.enTete = TypeEnTete::image;
    const QByteArray green = pngOf(Qt::green);
    preview.setContent(content, green);
    ASSERT_TRUE(test::waitUntil([&] { return shownColour(preview) == QColor(Qt::green); }));

    // Keystrokes: the same sample, shared or an equal copy, with new texts.
    for (const QString& body : {QStringLiteral("B"), QStringLiteral("Bo"), QStringLiteral("Bon")}) {
        content.corps = body;
        // "Bo" has size 2 and gets a deep copy: equal bytes at another address must count as the
        // same sample.
        preview.setContent(content, body.size() == 2 ? QByteArray(green.constData(), green.size()) : green);
        EXPECT_EQ(shownColour(preview), QColor(Qt::green)) << body.toStdString();
    }
    // Another header and back: still the kept picture.
    content.enTete = TypeEnTete::video;
    preview.setContent(content, green);
    EXPECT_EQ(preview.findChild<QLabel*>(QStringLiteral("previewImage")), nullptr);
    content.enTete = TypeEnTete::image;
    preview.setContent(content, green);
    EXPECT_EQ(shownColour(preview), QColor(Qt::green));
    EXPECT_EQ(decodes.load(), 1);

    // A new sample is decoded in its turn; one that is no picture leaves the plain band.
    preview.setContent(content, pngOf(Qt::blue));
    ASSERT_TRUE(test::waitUntil([&] { return shownColour(preview) == QColor(Qt::blue); }));
    EXPECT_EQ(decodes.load(), 2);
    const QByteArray fake("\x89PNG fake", 9);
    preview.setContent(content, fake);
    ASSERT_TRUE(test::waitUntil([&] { return decodes.load() == 3; }));
    preview.setContent(content, fake);
    // A failed decode is remembered as well: sending the same bytes again leaves the count at 3.
    EXPECT_EQ(decodes.load(), 3);
    EXPECT_EQ(preview.findChild<QLabel*>(QStringLiteral("previewImage")), nullptr);
    EXPECT_NE(preview.findChild<QWidget*>(QStringLiteral("previewMediaBand")), nullptr);
    EXPECT_FALSE(onUiThread.load());
}

} // namespace
