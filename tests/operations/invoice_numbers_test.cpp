/*
 * Checks that invoice numbers stay unique and rising on one device and apart between devices. A
 * number is "F", a ten-digit counter that starts from the clock's seconds, and a three-digit
 * device tag. The fixture keeps preferences in a temporary folder and holds the clock still, so
 * that only the stored state can move the counter. One test also starts this very executable as a
 * second program on the same preferences and compares what both drew.
 */
#include "operations/data/operation_repository.h"

#include "base/clock.h"
#include "common/services/document_numbers.h"
#include "platform/prefs/preferences.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zerya;
using data::OperationRepository;

namespace {

// In F1772445600007 the first group is 1772445600 and the second 007.
const QRegularExpression kInvNumPattern(QStringLiteral("^F([0-9]{10})([0-9]{3})$"));
const QDateTime kInvNumAt(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC);
constexpr int kInvNumEach = 40;

qint64 invNumCounter(const QString& number)
{
    // Without a match the captured text is empty and the result is 0, below any counter drawn
    // here.
    return kInvNumPattern.match(number).captured(1).toLongLong();
}

QString invNumTag(const QString& number)
{
    return kInvNumPattern.match(number).captured(2);
}

class InvoiceNumbersTest : public ::testing::Test {
protected:
    InvoiceNumbersTest() { prefs::Preferences::useFile(prefsPath()); }
    // Preferences leave the temporary file before the folder, a member, is destroyed and deleted.
    ~InvoiceNumbersTest() override { prefs::Preferences::useFile(QString()); }
    QString prefsPath() const { return dir.filePath(QStringLiteral("prefs.ini")); }

    QTemporaryDir dir;
    VirtualClock clock{kInvNumAt};
    // Declared after the clock it refers to, so it is destroyed before it.
    ScopedClock scoped{clock};
};

} // namespace

// Run by the test below as a second program on the same device.
TEST(InvoiceNumbersChild, DISABLED_DrawsNumbersForTheOtherProgram)
{
    const QString path = qEnvironmentVariable("ZERYA_INVOICE_NUMBERS_PREFS");
    // Run by hand without the variable, the test stops here and draws nothing.
    ASSERT_FALSE(path.isEmpty());
    prefs::Preferences::useFile(path);
    VirtualClock clock(kInvNumAt);
    ScopedClock scoped(clock);
    for (int i = 0; i < kInvNumEach; ++i)
        std::printf("%s\n", qPrintable(OperationRepository::newInvoiceNumber()));
    // The other program reads these lines through a pipe, where output is buffered, so they are
    // pushed out at once.
    std::fflush(stdout);
    prefs::Preferences::useFile(QString());
}

TEST_F(InvoiceNumbersTest, TwoProgramsOnOneDeviceNeverDrawTheSameNumberNorAnEarlierOneLater)
{
    QProcess other;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Sharing the preferences file is what makes the two programs one device.
    env.insert(QStringLiteral("ZERYA_INVOICE_NUMBERS_PREFS"), prefsPath());
    // The other program runs its one test whatever shard or report this one has.
    for (const char* name : {"GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS", "GTEST_SHARD_STATUS_FILE", "GTEST_OUTPUT",
                             "GTEST_FILTER"})
        env.remove(QString::fromLatin1(name));
    other.setProcessEnvironment(env);
    // A normal run skips the DISABLED_ test; the first option allows it and the filter leaves it
    // alone in the child.
    other.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=InvoiceNumbersChild.DISABLED_DrawsNumbersForTheOtherProgram")});
    ASSERT_TRUE(other.waitForStarted(test::patienceMs()));
    // Both programs draw at the same clock time, in whatever order they run.
    QStringList numbers;
    // The child has started, so its draws may fall between these; nothing below relies on an
    // order.
    for (int i = 0; i < kInvNumEach; ++i)
        numbers << OperationRepository::newInvoiceNumber();
    ASSERT_TRUE(other.waitForFinished(test::patienceMs()));
    ASSERT_EQ(other.exitCode(), 0) << other.readAllStandardError().toStdString();
    // GoogleTest prints its own report to the same output, so only lines shaped like a number are
    // kept.
    const QStringList theirs = QString::fromUtf8(other.readAllStandardOutput())
                                   .split(u'\n', Qt::SkipEmptyParts)
                                   .filter(kInvNumPattern);
    ASSERT_EQ(theirs.size(), kInvNumEach);
    numbers << theirs;

    QSet<QString> distinct;
    qint64 highest = 0;
    for (const QString& number : numbers) {
        ASSERT_TRUE(kInvNumPattern.match(number).hasMatch()) << number.toStdString();
        EXPECT_GE(invNumCounter(number), kInvNumAt.toSecsSinceEpoch());
        // With one tag for both programs the counter alone must tell numbers apart: 80 draws need
        // 80 counter values although the clock stands at one second.
        EXPECT_EQ(invNumTag(number), invNumTag(numbers.first())) << "one device, one tag";
        distinct.insert(number);
        highest = std::max(highest, invNumCounter(number));
    }
    EXPECT_EQ(distinct.size(), 2 * kInvNumEach);

    // With the clock an hour back and after a restart, still above them all.
    clock.setNow(kInvNumAt.addSecs(-3600));
    // Opening the file again plays the restart. The clock alone would now give a counter 3600
    // lower, so the stored one has to win.
    prefs::Preferences::useFile(prefsPath());
    const QString later = OperationRepository::newInvoiceNumber();
    EXPECT_GT(invNumCounter(later), highest) << later.toStdString();
    EXPECT_EQ(invNumTag(later), invNumTag(numbers.first()));
}

TEST_F(InvoiceNumbersTest, DevicesApartDrawApartAndTheClockLeadsWhenAhead)
{
    struct Device {
        const char* tag;
        const char* expected;
    };
    // The tag key is the device's own: written here as each device drew it.
    for (const Device& device : {Device{"7", "F1772445600007"}, Device{"815", "F1772445600815"}}) {
        // A folder for each device, so that no counter is carried from one to the next.
        QTemporaryDir own;
        prefs::Preferences::useFile(own.filePath(QStringLiteral("prefs.ini")));
        QFile numbers(services::documentNumbersFile());
        ASSERT_TRUE(numbers.open(QIODevice::WriteOnly));
        numbers.write(QByteArray("deviceTag=") + device.tag + '\n');
        numbers.close();
        EXPECT_EQ(OperationRepository::newInvoiceNumber(), device.expected);
        // Position 10 is the counter's last digit, after the "F" at 0: the second draw in the same
        // second ends in 601 where the first ended in 600.
        EXPECT_EQ(OperationRepository::newInvoiceNumber(), QString(device.expected).replace(10, 1, u'1'));
        // Two draws brought the counter to 1 past the start; a minute later the clock is ahead at
        // 60 and the counter follows it.
        clock.advance(60'000);
        EXPECT_EQ(invNumCounter(OperationRepository::newInvoiceNumber()), kInvNumAt.toSecsSinceEpoch() + 60);
        clock.setNow(kInvNumAt);
    }
    prefs::Preferences::useFile(prefsPath());
}

TEST_F(InvoiceNumbersTest, TheDeviceTagIsDrawnOnceAndKept)
{
    // No tag was written for this device, so the first draw has to make one and store it.
    const QString first = OperationRepository::newInvoiceNumber();
    prefs::Preferences::useFile(prefsPath());
    const QString second = OperationRepository::newInvoiceNumber();
    EXPECT_EQ(invNumTag(second), invNumTag(first));
    // The clock has not moved, so the counter goes up by exactly one.
    EXPECT_EQ(invNumCounter(second), invNumCounter(first) + 1);
}
