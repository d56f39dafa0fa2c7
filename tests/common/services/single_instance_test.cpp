/*
 * Checks that one data folder admits one instance at a time: a second acquire() on it reports
 * AlreadyRunning and signals the first holder. A different folder, a released folder or one with a
 * stale lock file is acquired as First. Each test works in temporary folders of its own.
 */
#include "common/services/single_instance.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace zerya::services;

namespace {

TEST(SingleInstance, ASecondStartOnTheSameFolderAsksTheFirstToComeForward)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("donnees"));

    SingleInstance first(folder);
    ASSERT_EQ(first.acquire(), SingleInstance::Outcome::First);
    // Attached before the second acquire(), since a spy records only the signals emitted after it
    // is created.
    QSignalSpy asked(&first, &SingleInstance::activationRequested);

    SingleInstance second(folder);
    EXPECT_EQ(second.acquire(), SingleInstance::Outcome::AlreadyRunning);
    ASSERT_TRUE(asked.wait(zerya::test::patienceMs()));

    // Another folder is another program.
    SingleInstance elsewhere(dir.filePath(QStringLiteral("autre")));
    EXPECT_EQ(elsewhere.acquire(), SingleInstance::Outcome::First);
}

TEST(SingleInstance, TheFolderIsFreeOnceTheFirstStopsOrCrashed)
{
    QTemporaryDir dir;
    {
        // The inner scope destroys the holder, and its destructor alone must free the folder.
        SingleInstance first(dir.path());
        ASSERT_EQ(first.acquire(), SingleInstance::Outcome::First);
    }
    SingleInstance next(dir.path());
    EXPECT_EQ(next.acquire(), SingleInstance::Outcome::First);

    // A lock file left by a process that no longer runs.
    QTemporaryDir crashed;
    QFile stale(QDir(crashed.path()).filePath(QStringLiteral("zerya.lock")));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    // The host name is this machine's: a process id can only be checked on the computer it belongs
    // to.
    stale.write("2147483000\nzerya\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    stale.close();
    SingleInstance afterCrash(crashed.path());
    EXPECT_EQ(afterCrash.acquire(), SingleInstance::Outcome::First);
}

TEST(SingleInstance, ServerNamesAreShortAndDifferPerFolder)
{
    // The path has 306 characters, yet its name must fit in 40.
    const QString deep = QStringLiteral("/home/") + QString(300, QLatin1Char('x'));
    EXPECT_LE(SingleInstance::serverName(deep).size(), 40);
    EXPECT_NE(SingleInstance::serverName(QStringLiteral("/a")), SingleInstance::serverName(QStringLiteral("/b")));
    EXPECT_EQ(SingleInstance::serverName(QStringLiteral("/a/")), SingleInstance::serverName(QStringLiteral("/a")));
}

} // namespace
