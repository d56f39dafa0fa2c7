#pragma once

// A built PDF read back with QtPdf: its pages' texts, and the QR codes
// zbar finds on a page rendered to a picture.

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zbar.h>

#include <vector>

namespace zerya::test {

class OperationsPdfReadBack {
public:
    explicit OperationsPdfReadBack(const QByteArray& bytes)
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
    // Every page's text with its white space (line ends included) folded
    // into single spaces: the reader drops repeated spaces anyway.
    QString all() const { return m_texts.join(QLatin1Char(' ')).simplified(); }
    bool has(const QString& needle) const { return all().contains(needle.simplified()); }
    // Where the text first starts in the whole document; -1 when absent.
    qsizetype at(const QString& needle) const { return all().indexOf(needle.simplified()); }
    QString title() const { return m_doc.metaData(QPdfDocument::MetaDataField::Title).toString(); }
    QSizeF size(int page) const { return m_doc.pagePointSize(page); }

    // The texts of the QR codes on a page, rendered at `scale` pixels per point.
    QStringList qrCodes(int page, double scale = 4) const
    {
        const QSize size = (m_doc.pagePointSize(page) * scale).toSize();
        const QImage rendered = m_doc.render(page, size);
        QImage white(size, QImage::Format_RGB32);
        white.fill(Qt::white);
        {
            QPainter painter(&white);
            painter.drawImage(0, 0, rendered);
        }
        const QImage grey = white.convertToFormat(QImage::Format_Grayscale8);
        std::vector<unsigned char> raw(static_cast<size_t>(grey.width()) * static_cast<size_t>(grey.height()));
        for (int y = 0; y < grey.height(); ++y)
            std::copy_n(grey.constScanLine(y), grey.width(), raw.begin() + static_cast<std::ptrdiff_t>(y) * grey.width());

        using namespace zbar; // the C interface, wrapped in a namespace for C++
        zbar_image_scanner_t* scanner = zbar_image_scanner_create();
        zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
        zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
        zbar_image_t* image = zbar_image_create();
        zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
        zbar_image_set_size(image, static_cast<unsigned>(grey.width()), static_cast<unsigned>(grey.height()));
        zbar_image_set_data(image, raw.data(), static_cast<unsigned long>(raw.size()), nullptr);
        zbar_scan_image(scanner, image);
        QStringList found;
        for (const zbar_symbol_t* symbol = zbar_image_first_symbol(image); symbol; symbol = zbar_symbol_next(symbol))
            found << QString::fromUtf8(zbar_symbol_get_data(symbol));
        zbar_image_destroy(image);
        zbar_image_scanner_destroy(scanner);
        return found;
    }

private:
    QTemporaryDir m_dir;
    mutable QPdfDocument m_doc{nullptr}; // rendering is not const
    QStringList m_texts;
};

} // namespace zerya::test
