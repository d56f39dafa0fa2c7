// Qt Pdf stays out of the application library's start: it comes with
// libzerya_pdf.so, opened at the first PDF read or shown.

#include "platform/pdf/pdf_pages_view.h"
#include "platform/pdf/pdf_reading.h"

#include "tests/support/loaded_libraries.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPdfWriter>
#include <QTemporaryDir>

using namespace zerya;
using pdf::PdfError;
using pdf::PdfPagesView;

namespace {

// Two pages: an A5 one whose left half is black, then an A4 landscape one.
QByteArray twoPagesPdf()
{
    // Each object writes into the one declared before it: painter, writer, buffer, then these
    // bytes.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A5));
    // Without margins the writer's width is the full page width, so half of it is really half the
    // page.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    painter.fillRect(QRect(0, 0, writer.width() / 2, writer.height()), Qt::black);
    painter.drawText(QRect(writer.width() / 2, 0, writer.width() / 2, writer.height() / 4), QStringLiteral("Règlement intérieur"));
    // Size and orientation take effect at newPage(), so they are set before it; the first page
    // stays A5.
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(QPageLayout::Landscape);
    writer.newPage();
    painter.drawText(QRect(0, 0, writer.width(), writer.height() / 4), QStringLiteral("Article 2 — Horaires"));
    // Finishes the document. Until then its closing part is not written, and the bytes returned
    // would not be a complete PDF.
    painter.end();
    return bytes;
}

class PdfLibraryTest : public ::testing::Test {
protected:
    // Puts the bytes in the test's temporary folder and returns the path. The file is closed as
    // the function returns, so a reader finds all of it on disk.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir dir;
};

bool isDark(QRgb pixel)
{
    // The alpha is tested too because a fully transparent pixel of value 0 has gray 0 and would
    // otherwise pass for black.
    return qAlpha(pixel) > 128 && qGray(pixel) < 64;
}

} // namespace

TEST_F(PdfLibraryTest, TheApplicationLibraryLeavesQtPdfToThePdfLibrary)
{
    // The address of a function leads to the library that holds it, here the one whose
    // dependencies have to stay free of Qt Pdf.
    const QString application = test::libraryHolding(reinterpret_cast<const void*>(&pdf::openPdf));
    ASSERT_EQ(application, QStringLiteral("libzerya_app.so"));
    const QStringList needed = test::neededBy(application);
    // Shows that the list really names Qt libraries in this form; otherwise the absences checked
    // below would prove nothing.
    ASSERT_TRUE(needed.contains(QStringLiteral("libQt6Widgets.so.6"))) << needed.join(QLatin1Char(' ')).toStdString();
    for (const QString& library : needed) {
        // Qt Pdf Widgets too, and the JPEG 2000 decoder Qt Pdf brings.
        EXPECT_FALSE(library.contains(QLatin1String("Qt6Pdf"))) << library.toStdString();
        EXPECT_FALSE(library.contains(QLatin1String("openjp2"))) << library.toStdString();
    }

    // A document read and a pages view are made in libzerya_pdf.so.
    const pdf::OpenedPdf opened = pdf::openPdf(write(QStringLiteral("doc.pdf"), twoPagesPdf()));
    ASSERT_EQ(opened.error, PdfError::None);
    EXPECT_EQ(test::libraryThatMade(opened.document.get()), QStringLiteral("libzerya_pdf.so"));
    // Made without a parent widget, so the unique_ptr is the only owner.
    const std::unique_ptr<PdfPagesView> view(pdf::makePdfPagesView(nullptr));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(test::libraryThatMade(view.get()), QStringLiteral("libzerya_pdf.so"));
    const QStringList satellite = test::neededBy(QStringLiteral("libzerya_pdf.so"));
    EXPECT_TRUE(satellite.contains(QStringLiteral("libQt6Pdf.so.6"))) << satellite.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(satellite.contains(QStringLiteral("libQt6PdfWidgets.so.6")));
}

TEST_F(PdfLibraryTest, ReadsEachPagesSizePictureAndText)
{
    const pdf::OpenedPdf opened = pdf::openPdf(write(QStringLiteral("doc.pdf"), twoPagesPdf()));
    ASSERT_EQ(opened.error, PdfError::None);
    // Refers into `opened`, which has to stay alive as long as `doc` is used.
    pdf::PdfReading& doc = *opened.document;
    ASSERT_EQ(doc.pageCount(), 2);
    // Sizes are in points, 72 to the inch. A5 is 148 by 210 mm: 148 / 25.4 * 72 = 419.5 and 210 /
    // 25.4 * 72 = 595.3.
    EXPECT_NEAR(doc.pagePointSize(0).width(), 419.5, 1);
    EXPECT_NEAR(doc.pagePointSize(0).height(), 595.3, 1);
    // A4 lying down is 297 mm wide, 841.9 points, and 210 mm high, the same height as the A5 page;
    // the width is what tells the two apart.
    EXPECT_NEAR(doc.pagePointSize(1).width(), 841.9, 1);
    EXPECT_NEAR(doc.pagePointSize(1).height(), 595.3, 1);
    // Index 2 is one past the last page: the answer is an empty size, not an error.
    EXPECT_TRUE(doc.pagePointSize(2).isEmpty());

    // Keeps the A5 proportions: 100 * 595.3 / 419.5 is about 142.
    const QImage picture = doc.render(0, QSize(100, 142));
    ASSERT_EQ(picture.size(), QSize(100, 142));
    // Column 10 lies in the black left half and column 90 in the blank right one. Row 100 is well
    // below the text, which stays in the top quarter, rows 0 to 35.
    EXPECT_TRUE(isDark(picture.pixel(10, 100)));
    EXPECT_FALSE(isDark(picture.pixel(90, 100)));

    EXPECT_TRUE(doc.pageText(0).contains(QStringLiteral("Règlement intérieur"))) << doc.pageText(0).toStdString();
    EXPECT_TRUE(doc.pageText(1).contains(QStringLiteral("Article 2 — Horaires"))) << doc.pageText(1).toStdString();
    // The text is that of the page asked for, not of the whole document.
    EXPECT_FALSE(doc.pageText(0).contains(QStringLiteral("Article 2")));
}

TEST_F(PdfLibraryTest, SaysWhyADocumentDoesNotOpen)
{
    const struct {
        const char* name;
        QString path;
        PdfError error;
    } cases[] = {
        {"no such file", dir.filePath(QStringLiteral("absent.pdf")), PdfError::FileNotFound},
        {"not a PDF", write(QStringLiteral("note.pdf"), "ceci n'est pas un PDF"), PdfError::InvalidFileFormat},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const pdf::OpenedPdf opened = pdf::openPdf(c.path);
        EXPECT_EQ(opened.error, c.error);
        // A failed opening leaves no document, so `error` has to be looked at before `document` is
        // used.
        EXPECT_EQ(opened.document, nullptr);

        // The view reports the same reason as the plain reading for the same path.
        const std::unique_ptr<PdfPagesView> view(pdf::makePdfPagesView(nullptr));
        EXPECT_EQ(view->loadFile(c.path), c.error);
    }
}

TEST_F(PdfLibraryTest, ThePagesViewShowsAFileOrBytesAndZooms)
{
    const QByteArray bytes = twoPagesPdf();
    const std::unique_ptr<PdfPagesView> view(pdf::makePdfPagesView(nullptr));
    // Reaches the Qt widget inside the view, to check that the calls on the wrapper take effect
    // there.
    auto* pages = view->findChild<QPdfView*>();
    ASSERT_NE(pages, nullptr);
    // The document is there before anything is loaded; the lines below rely on it.
    ASSERT_NE(pages->document(), nullptr);

    ASSERT_EQ(view->loadFile(write(QStringLiteral("doc.pdf"), bytes)), PdfError::None);
    EXPECT_EQ(pages->document()->pageCount(), 2);
    view->setPageMode(PdfPagesView::PageMode::MultiPage);
    view->setZoomMode(PdfPagesView::ZoomMode::FitToWidth);
    EXPECT_EQ(pages->pageMode(), QPdfView::PageMode::MultiPage);
    EXPECT_EQ(pages->zoomMode(), QPdfView::ZoomMode::FitToWidth);
    // The factor counts only in Custom mode; in FitToWidth Qt derives the scale from the width of
    // the view.
    view->setZoomMode(PdfPagesView::ZoomMode::Custom);
    view->setZoomFactor(2.5);
    EXPECT_EQ(pages->zoomMode(), QPdfView::ZoomMode::Custom);
    EXPECT_DOUBLE_EQ(view->zoomFactor(), 2.5);
    EXPECT_EQ(view->viewport(), pages->viewport());

    // Bytes take the file's place; the view keeps them while it shows them.
    QByteArray onePage;
    {
        // The block ends the painter, the writer and the buffer in that order, which completes the
        // PDF before `onePage` is used.
        QBuffer buffer(&onePage);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        painter.drawText(QPointF(100, 100), QStringLiteral("Aperçu"));
    }
    view->loadBytes(onePage);
    // Empties the caller's array while the view may still be reading: the page shows only if the
    // view holds the bytes itself.
    onePage.clear();
    // Bytes may finish loading after loadBytes has returned, so the page count is read once the
    // status is Ready.
    ASSERT_TRUE(test::waitUntil([&] { return pages->document()->status() == QPdfDocument::Status::Ready; }));
    EXPECT_EQ(pages->document()->pageCount(), 1);

    // A view can go while it is loading its bytes.
    std::unique_ptr<PdfPagesView> another(pdf::makePdfPagesView(nullptr));
    another->loadBytes(bytes);
    // No event is processed between the load and this, so the view is destroyed with its loading
    // possibly unfinished; the test passes if nothing crashes.
    another.reset();
}
