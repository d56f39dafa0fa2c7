#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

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

// Settings options come before the command, each with its value; an option
// that is none of them is named instead of swallowing the command.
TEST(ZeryaLocal, SettingsOptionsThenTheCommand)
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    struct Case {
        QStringList arguments;
        int exitCode;
        QString output; // part of stdout, or of stderr on failure
    };
    const Case cases[] = {
        {{"--data-dir", data, "--verbose", "demo"}, 2, "zerya-local : option inconnue : --verbose\n"},
        {{"--data-dir", data, "--verbose=1", "list-users"}, 2, "option inconnue : --verbose\n"},
        {{"--data-dir", data, "--backend", "local", "demo"}, 0, "Entreprise de démonstration créée."},
        {{"--data-dir=" + data, "--backend=local", "list-users"}, 0, "admin@demo.zerya.local"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QProcess tool;
        tool.start(QStringLiteral(ZERYA_LOCAL_PROGRAM), c.arguments);
        ASSERT_TRUE(tool.waitForFinished(60000));
        const QString out = QString::fromUtf8(tool.readAllStandardOutput());
        const QString err = QString::fromUtf8(tool.readAllStandardError());
        EXPECT_EQ(tool.exitCode(), c.exitCode) << err.toStdString();
        EXPECT_TRUE((c.exitCode == 0 ? out : err).contains(c.output)) << out.toStdString() << err.toStdString();
        EXPECT_FALSE(err.contains(u"aucune commande")) << err.toStdString();
    }
}
