// What the manual asks of the shared documents layer: extra space between
// lines, justified paragraphs, table rules of a chosen width.

#include "common/documents/pdf_document.h"

#include "tests/support/pdf_read_back.h"

#include <gtest/gtest.h>

using namespace zerya;
using documents::PdfDocument;
using documents::TextStyle;
using test::PdfReadBack;

namespace {

constexpr double kLayerTestMargin = 50;

PdfDocument layerTestDoc()
{
    return PdfDocument(documents::PageFormat::a4(QMarginsF(kLayerTestMargin, 40, kLayerTestMargin, 40)));
}

// Pixel rows whose rightmost dark pixel lies within 3 points of the right margin.
int layerTestRowsAtTheRightMargin(const QImage& page)
{
    const int edge = page.width() - int(kLayerTestMargin);
    int rows = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = edge + 1; x >= edge - 3; --x) {
            if (qGray(page.pixel(x, y)) < 128) {
                ++rows;
                break;
            }
        }
    }
    return rows;
}

} // namespace

TEST(DocumentsLayer, LeadingSpreadsTheLinesOfAText)
{
    const auto pages = [](double leading) {
        PdfDocument doc = layerTestDoc();
        TextStyle style{9};
        style.leading = leading;
        for (int i = 0; i < 120; ++i)
            doc.body().text(QStringLiteral("Ligne %1").arg(i), style);
        return PdfReadBack(doc.build()).pages();
    };
    const int serre = pages(0);
    EXPECT_GE(pages(6), serre + 1);
    EXPECT_GT(pages(12), pages(6));
}

TEST(DocumentsLayer, JustifiedLinesFillTheWidthButTheParagraphsLast)
{
    const QString paragraphe = QStringLiteral("Chaque agent respecte les horaires affichés et prévient son responsable "
                                              "avant toute absence, par écrit ou par message. ")
                                   .repeated(8) + QStringLiteral("Fin.");
    const auto page = [&](Qt::Alignment alignment) {
        PdfDocument doc = layerTestDoc();
        doc.body().text(paragraphe, TextStyle{11, false, false, alignment});
        return PdfReadBack(doc.build()).render(0);
    };
    const QImage justifie = page(Qt::AlignJustify);
    const QImage gauche = page(Qt::AlignLeft);
    // Several lines reach the margin, each some rows high; ragged lines rarely do.
    EXPECT_GT(layerTestRowsAtTheRightMargin(justifie), 30);
    EXPECT_LT(layerTestRowsAtTheRightMargin(gauche), 10);
    // The last line is drawn as it is, where the ragged version draws it.
    const auto finDuDernier = [](const QImage& img) {
        int bas = 0;
        for (int y = img.height() - 1; y >= 0 && !bas; --y)
            for (int x = int(kLayerTestMargin); x < img.width() - int(kLayerTestMargin) && !bas; ++x)
                if (qGray(img.pixel(x, y)) < 128)
                    bas = y;
        int droite = 0;
        for (int y = std::max(0, bas - 8); y <= bas; ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qGray(img.pixel(x, y)) < 128)
                    droite = std::max(droite, x);
        return droite;
    };
    ASSERT_GT(finDuDernier(gauche), 0);
    EXPECT_NEAR(finDuDernier(justifie), finDuDernier(gauche), 1);
    EXPECT_LT(finDuDernier(justifie), justifie.width() - int(kLayerTestMargin) - 20);
}

TEST(DocumentsLayer, TableRulesTakeTheirGivenWidth)
{
    const auto ink = [](double width) {
        PdfDocument doc = layerTestDoc();
        documents::PdfTable t;
        t.widths = {1, 1};
        t.gridColor = Qt::black;
        t.gridWidth = width;
        for (int i = 0; i < 20; ++i)
            t.addRow({QString(), QString()});
        doc.body().table(t);
        const QImage page = PdfReadBack(doc.build()).render(0, 3);
        qint64 sum = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                sum += 255 - qGray(page.pixel(x, y));
        return sum;
    };
    EXPECT_GT(ink(2), 3 * ink(0.5));
}
