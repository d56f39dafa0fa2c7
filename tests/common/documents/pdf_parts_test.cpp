/*
 * Joins small PDFs written on the spot by QPdfWriter and reads the result back with QPdfDocument.
 * Every page carries its part's name and page number, so the extracted text shows both which pages
 * arrived and their order. The failure test builds on the same helper: one intact part is joined
 * with a bad one and must give an empty result.
 */
#include "common/documents/pdf_parts.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>

#include <gtest/gtest.h>

using namespace zerya::documents;

namespace {

// A part as QPdfWriter writes it: `pages` pages, each with its own text.
QByteArray pdfPartsWrite(const QString& name, int pages, const QString& title)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setTitle(title);
    QPainter painter(&writer);
    painter.setFont(QFont(QStringLiteral("Helvetica"), 12));
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            writer.newPage();
        painter.drawText(QPointF(100, 100), QStringLiteral("%1 page %2").arg(name).arg(i + 1));
    }
    // Ending the painting writes the closing tables of the PDF into bytes. Left to the destructor,
    // that could come after the return value is made.
    painter.end();
    return bytes;
}

TEST(PdfParts, TheJoinedDocumentHasEveryPartsPagesInOrderUnderTheFirstsTitle)
{
    const QByteArray joined = joinPdfParts({pdfPartsWrite(QStringLiteral("Premier"), 2, QStringLiteral("Rapport")),
                                            pdfPartsWrite(QStringLiteral("Deuxième"), 1, QStringLiteral("Autre")),
                                            pdfPartsWrite(QStringLiteral("Troisième"), 3, QStringLiteral("Autre"))});
    ASSERT_FALSE(joined.isEmpty());
    QBuffer buffer;
    buffer.setData(joined);
    buffer.open(QIODevice::ReadOnly);
    // The document reads from the buffer, which is declared first and so outlives it.
    QPdfDocument pdf(nullptr);
    pdf.load(&buffer);
    ASSERT_EQ(pdf.status(), QPdfDocument::Status::Ready);
    EXPECT_EQ(pdf.metaData(QPdfDocument::MetaDataField::Title).toString(), QStringLiteral("Rapport"));
    const QStringList expected{QStringLiteral("Premier page 1"),   QStringLiteral("Premier page 2"),
                               QStringLiteral("Deuxième page 1"),  QStringLiteral("Troisième page 1"),
                               QStringLiteral("Troisième page 2"), QStringLiteral("Troisième page 3")};
    ASSERT_EQ(pdf.pageCount(), expected.size());
    for (int page = 0; page < pdf.pageCount(); ++page)
        EXPECT_EQ(pdf.getAllText(page).text().trimmed(), expected.at(page)) << page;
}

TEST(PdfParts, APartNotWrittenByTheWriterJoinsNothing)
{
    const QByteArray good = pdfPartsWrite(QStringLiteral("Premier"), 1, QStringLiteral("Rapport"));
    QByteArray cut = good;
    // Half of a real part still begins like a PDF, but the cross-reference table and trailer at
    // its end are gone.
    cut.truncate(good.size() / 2);
    for (const QByteArray& bad : {QByteArray("pas un PDF"), cut})
        EXPECT_TRUE(joinPdfParts({good, bad}).isEmpty()) << bad.left(20).toStdString();
    EXPECT_EQ(joinPdfParts({good}), good);
}

} // namespace
