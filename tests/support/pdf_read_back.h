#pragma once

// A built PDF read back with QtPdf: its pages' texts, where a text sits on a
// page, and its pages drawn as pictures. Header only: a suite that includes
// it links Qt6::Pdf (the fixtures do, publicly).

#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QRect>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace zerya::test {

class PdfReadBack {
public:
    explicit PdfReadBack(const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("doc.pdf"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        load(path);
    }
    struct FromFile {};
    PdfReadBack(FromFile, const QString& path) { load(path); }

    int pages() const { return static_cast<int>(m_texts.size()); }
    QString text(int page) const { return m_texts.value(page); }
    // The pages' texts, one after the other.
    QString all() const { return m_texts.join(QLatin1Char('\n')); }
    // Every run of white space (line breaks included) one space: the reader
    // breaks lines where the layout did.
    QString flat() const { return all().simplified(); }
    bool has(const QString& needle) const { return flat().contains(needle.simplified()); }
    // Where the text first starts in flat(); -1 when absent.
    qsizetype at(const QString& needle) const { return flat().indexOf(needle.simplified()); }
    int count(const QString& needle) const { return static_cast<int>(all().count(needle)); }
    // The first page holding the text, or -1.
    int pageOf(const QString& needle) const
    {
        for (int i = 0; i < pages(); ++i)
            if (text(i).contains(needle))
                return i;
        return -1;
    }
    QString title() const { return m_doc.metaData(QPdfDocument::MetaDataField::Title).toString(); }
    QSizeF size(int page) const { return m_doc.pagePointSize(page); }
    // The edges of the text's first occurrence on the page, in points; -1 when absent.
    double left(int page, const QString& needle) const { return bounds(page, needle, true); }
    double right(int page, const QString& needle) const { return bounds(page, needle, false); }

    // The page at `scale` pixels per point, on white (the page is transparent
    // where nothing is drawn).
    QImage render(int page, double scale = 1) const
    {
        const QImage picture = m_doc.render(page, (m_doc.pagePointSize(page) * scale).toSize());
        QImage out(picture.size(), QImage::Format_RGB32);
        out.fill(Qt::white);
        QPainter(&out).drawImage(0, 0, picture);
        return out;
    }
    // The page saved as "<name>.png" in the folder ZERYA_TEST_SHOTS names, when set.
    void shoot(int page, const QString& name, double scale = 1.5) const
    {
        const QString folder = qEnvironmentVariable("ZERYA_TEST_SHOTS");
        if (folder.isEmpty() || name.isEmpty())
            return;
        QDir().mkpath(folder);
        render(page, scale).save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }

private:
    void load(const QString& path)
    {
        EXPECT_EQ(m_doc.load(path), QPdfDocument::Error::None);
        for (int i = 0; i < m_doc.pageCount(); ++i)
            m_texts << m_doc.getAllText(i).text();
    }
    double bounds(int page, const QString& needle, bool leftEdge) const
    {
        const qsizetype found = text(page).indexOf(needle);
        if (found < 0)
            return -1;
        const QRectF box = m_doc.getSelectionAtIndex(page, static_cast<int>(found), static_cast<int>(needle.size()))
                               .boundingRectangle();
        return leftEdge ? box.left() : box.right();
    }

    QTemporaryDir m_dir;
    mutable QPdfDocument m_doc{nullptr}; // rendering and selecting are not const
    QStringList m_texts;
};

// Whether a pixel is this colour, give or take `tolerance` per channel.
inline bool pdfPixelIs(QRgb pixel, const QColor& color, int tolerance)
{
    return std::abs(qRed(pixel) - color.red()) <= tolerance && std::abs(qGreen(pixel) - color.green()) <= tolerance
           && std::abs(qBlue(pixel) - color.blue()) <= tolerance;
}

// The pixels of this colour inside `zone` (the whole picture when empty).
inline int pixelsOf(const QImage& image, const QColor& color, int tolerance = 6, const QRect& zone = {})
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const QRect r = zone.isNull() ? rgb.rect() : zone.intersected(rgb.rect());
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = r.left(); x <= r.right(); ++x)
            n += pdfPixelIs(line[x], color, tolerance) ? 1 : 0;
    }
    return n;
}

// The longest run of pixels of this colour on one row.
inline int longestRun(const QImage& image, const QColor& color, int row, int tolerance)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(row));
    int best = 0;
    int run = 0;
    for (int x = 0; x < rgb.width(); ++x) {
        run = pdfPixelIs(line[x], color, tolerance) ? run + 1 : 0;
        best = std::max(best, run);
    }
    return best;
}

// The rows holding a run of at least `run` pixels of this colour: a filled
// area, not the soft edge of a line.
inline int filledRows(const QImage& image, const QColor& color, int run = 100, int tolerance = 1)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    int rows = 0;
    for (int y = 0; y < rgb.height(); ++y)
        rows += longestRun(rgb, color, y, tolerance) >= run ? 1 : 0;
    return rows;
}

} // namespace zerya::test
