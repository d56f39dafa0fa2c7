#include <gtest/gtest.h>

#include <QProcess>

TEST(ZeryaLocal, HelpNamesTheRolesTheRightsAndTheImportFormat)
{
    QProcess tool;
    tool.start(QStringLiteral(ZERYA_LOCAL_PROGRAM), {QStringLiteral("--help")});
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 0);
    const QString help = QString::fromUtf8(tool.readAllStandardOutput());
    // The first and last of each list the backend accepts, and the import's keys.
    for (const char* part : {"tenant_admin", "commercial", "presence", "canRegisterSale", "canProductFollowup",
                             "inboxMineFirst", "\"path\"", "$timestamp", "$bytes", "$ref", "lastMessageTime",
                             "sans redémarrer"})
        EXPECT_TRUE(help.contains(QString::fromUtf8(part))) << part;
}
