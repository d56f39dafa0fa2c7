#pragma once

// A zip written by hand from named parts, for workbooks the writer never
// produces (damaged, hostile or unusual ones), and one part of a zip read
// back as stored.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QList>
#include <QString>

#include <quazip.h>
#include <quazipfile.h>

#include <utility>

namespace zerya::test {

inline QByteArray zipParts(const QList<std::pair<QString, QByteArray>>& parts)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    EXPECT_TRUE(zip.open(QuaZip::mdCreate));
    for (const auto& [name, data] : parts) {
        QuaZipFile file(&zip);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly, QuaZipNewInfo(name)));
        file.write(data);
        file.close();
    }
    zip.close();
    return bytes;
}

// Empty when the zip or the part cannot be read.
inline QByteArray zipPart(const QByteArray& zipBytes, const QString& name)
{
    QByteArray copy = zipBytes;
    QBuffer buffer(&copy);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(name))
        return {};
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace zerya::test
