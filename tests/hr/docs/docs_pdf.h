#pragma once

// A built PDF of human resources read back with QtPdf: its pages' texts and
// its pages drawn as pictures.

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zerya::test {

class DocsPdf {
public:
    explicit DocsPdf(const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("doc.pdf"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        EXPECT_EQ(m_doc.load(path), QPdfDocument::Error::None);
        for (int i = 0; i < m_doc.pageCount(); ++i)
            m_texts << m_doc.getAllText(i).text();
    }

    int pages() const { return static_cast<int>(m_texts.size()); }
    QString text(int page) const { return m_texts.value(page); }
    QString all() const { return m_texts.join(QLatin1Char('\n')); }
    // Every run of white space (line breaks included) one space.
    QString flat() const { return all().simplified(); }
    int count(const QString& needle) const { return static_cast<int>(all().count(needle)); }
    QString title() const { return m_doc.metaData(QPdfDocument::MetaDataField::Title).toString(); }
    QSizeF pageSize(int page) const { return m_doc.pagePointSize(page); }
    // The page at `scale` pixels per point, on white.
    QImage render(int page, double scale = 1) const
    {
        const QSize size = (m_doc.pagePointSize(page) * scale).toSize();
        QImage picture = const_cast<QPdfDocument&>(m_doc).render(page, size);
        QImage out(picture.size(), QImage::Format_RGB32);
        out.fill(Qt::white);
        QPainter p(&out);
        p.drawImage(0, 0, picture);
        return out;
    }
    // Pixels of this colour (give or take `tolerance` per channel).
    static int pixelsOf(const QImage& image, const QColor& color, int tolerance = 6)
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if (std::abs(qRed(line[x]) - color.red()) <= tolerance && std::abs(qGreen(line[x]) - color.green()) <= tolerance
                    && std::abs(qBlue(line[x]) - color.blue()) <= tolerance)
                    ++n;
            }
        }
        return n;
    }
    // The rows holding a run of at least `run` pixels of this colour: a
    // filled area, not the soft edge of a line.
    static int filledRows(const QImage& image, const QColor& color, int run = 100, int tolerance = 1)
    {
        int rows = 0;
        for (int y = 0; y < image.height(); ++y)
            rows += longestRun(image, color, y, tolerance) >= run ? 1 : 0;
        return rows;
    }
    static int longestRun(const QImage& image, const QColor& color, int row, int tolerance)
    {
        int best = 0;
        for (int y = row; y <= row; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            int run = 0;
            for (int x = 0; x < image.width(); ++x) {
                const bool same = std::abs(qRed(line[x]) - color.red()) <= tolerance
                                  && std::abs(qGreen(line[x]) - color.green()) <= tolerance
                                  && std::abs(qBlue(line[x]) - color.blue()) <= tolerance;
                run = same ? run + 1 : 0;
                best = std::max(best, run);
            }
        }
        return best;
    }
    // Saved as PNG under ZERYA_TEST_SHOTS, when set.
    void shoot(int page, const QString& name) const
    {
        const QString folder = qEnvironmentVariable("ZERYA_TEST_SHOTS");
        if (!folder.isEmpty())
            render(page, 1.5).save(QStringLiteral("%1/%2.png").arg(folder, name));
    }

private:
    QTemporaryDir m_dir;
    QPdfDocument m_doc{nullptr};
    QStringList m_texts;
};

} // namespace zerya::test
