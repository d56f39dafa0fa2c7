#pragma once

// A zip written by hand from named parts, for workbooks the writer never
// produces (damaged, hostile or unusual ones).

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

} // namespace zerya::test
