/*
 * Loads a PDF from bytes or from a path and extracts the text of each page once, so that tests can
 * search it afterwards.
 */
#pragma once

// A built PDF read back with QtPdf: its pages' texts.

#include <QByteArray>
#include <QFile>
#include <QPdfDocument>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zerya::test {

class CashPdfReadBack {
public:
    explicit CashPdfReadBack(const QByteArray& bytes)
    {
        // The bytes go through a temporary file, closed before loading so that they are all on
        // disk.
        const QString path = m_dir.filePath(QStringLiteral("doc.pdf"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        load(path);
    }
    // Tag that tells a path apart from PDF bytes.
    struct FromFile {};
    CashPdfReadBack(FromFile, const QString& path) { load(path); }

    int pages() const { return static_cast<int>(m_texts.size()); }
    // Pages count from zero; one out of range gives an empty text.
    QString text(int page) const { return m_texts.value(page); }
    QString all() const { return m_texts.join(QLatin1Char('\n')); }
    bool has(const QString& needle) const { return all().contains(needle); }
    QString title() const { return m_doc.metaData(QPdfDocument::MetaDataField::Title).toString(); }

private:
    void load(const QString& path)
    {
        EXPECT_EQ(m_doc.load(path), QPdfDocument::Error::None);
        for (int i = 0; i < m_doc.pageCount(); ++i)
            m_texts << m_doc.getAllText(i).text();
    }

    // Declared before m_doc, so the folder is removed only after the document is destroyed.
    QTemporaryDir m_dir;
    QPdfDocument m_doc{nullptr};
    QStringList m_texts;
};

} // namespace zerya::test
