/*
 * Checks that one log call reaches both the sink and the log file, with a timestamp added only in
 * the file.
 */
#include "base/log.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace zerya;

TEST(Log, WritesTaggedLinesToTheSinkAndTheLogFile)
{
    QStringList lines;
    logging::setSink([&](const QString& line) { lines << line; });
    QTemporaryDir dir;
    const QString path = dir.filePath("zerya.log");
    ASSERT_TRUE(logging::setLogFile(path));

    zlog(LogTag::sync, QStringLiteral("écoute démarrée"));
    zlog("[OUTBOX]", QStringLiteral("3 opérations"));

    logging::setLogFile({});
    // The sink holds a reference to the local lines, so it must be removed before the test
    // returns.
    logging::setSink(nullptr);
    EXPECT_EQ(lines, (QStringList{"[SYNC] écoute démarrée", "[OUTBOX] 3 opérations"}));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList written = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(written.size(), 2);
    EXPECT_TRUE(written[0].endsWith("[SYNC] écoute démarrée"));
    // The first word of a written line is its time, in ISO form with milliseconds.
    EXPECT_TRUE(QDateTime::fromString(written[0].section(' ', 0, 0), Qt::ISODateWithMs).isValid());

    // The folder does not exist, and opening the log does not create it.
    EXPECT_FALSE(logging::setLogFile(dir.filePath("absent/zerya.log")));
}
