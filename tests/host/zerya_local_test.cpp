#include "platform/cloud/local/document_server.h"
#include "platform/cloud/local/local_backend.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <optional>

TEST(ZeryaLocal, HelpNamesTheRolesTheRightsAndTheImportFormat)
{
    QProcess tool;
    tool.start(QStringLiteral(ZERYA_LOCAL_PROGRAM), {QStringLiteral("--help")});
    ASSERT_TRUE(tool.waitForFinished(zerya::test::patienceMs()));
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
        ASSERT_TRUE(tool.waitForFinished(zerya::test::patienceMs()));
        const QString out = QString::fromUtf8(tool.readAllStandardOutput());
        const QString err = QString::fromUtf8(tool.readAllStandardError());
        EXPECT_EQ(tool.exitCode(), c.exitCode) << err.toStdString();
        EXPECT_TRUE((c.exitCode == 0 ? out : err).contains(c.output)) << out.toStdString() << err.toStdString();
        EXPECT_FALSE(err.contains(u"aucune commande")) << err.toStdString();
    }
}

namespace {

struct ZeryaLocalRun {
    int exitCode = -1;
    QString out;
    QString err;
};

ZeryaLocalRun zeryaLocalRun(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral(ZERYA_LOCAL_PROGRAM), arguments);
    ZeryaLocalRun run;
    if (!tool.waitForFinished(zerya::test::patienceMs()))
        return run;
    run.exitCode = tool.exitCode();
    run.out = QString::fromUtf8(tool.readAllStandardOutput());
    run.err = QString::fromUtf8(tool.readAllStandardError());
    return run;
}

std::optional<QVariantMap> zeryaLocalStored(const QString& dataFolder, const QString& path)
{
    const auto backend = zerya::cloud::local::LocalBackend::open(QDir(dataFolder).filePath(QStringLiteral("local-cloud")));
    return backend->runSync([&](zerya::cloud::local::LocalBackend& b) { return b.documents().get(path); });
}

} // namespace

// A client's message comes in as the platform would bring it: the
// conversation is created, then counts a second unread message.
TEST(ZeryaLocal, ReceiveBringsAClientsMessageIntoTheWorkspace)
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    const QStringList base{QStringLiteral("--data-dir"), data};
    ASSERT_EQ(zeryaLocalRun(base + QStringList{"receive", "--from", "243810000001", "--text", "Bonjour"}).exitCode, 1)
        << "no workspace yet";
    ASSERT_EQ(zeryaLocalRun(base + QStringList{"demo"}).exitCode, 0);

    ZeryaLocalRun first =
        zeryaLocalRun(base + QStringList{"receive", "--from", "+243 810 000 001", "--text", "Bonjour", "--name", "Awa"});
    EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_TRUE(first.out.contains(u"+243810000001")) << first.out.toStdString();
    ZeryaLocalRun second = zeryaLocalRun(base + QStringList{"receive", "--from", "243810000001", "--text", "Vous êtes là ?"});
    EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();

    const auto conversation = zeryaLocalStored(data, QStringLiteral("tenants/demo/conversations/243810000001"));
    ASSERT_TRUE(conversation.has_value());
    EXPECT_EQ(conversation->value(QStringLiteral("contactName")).toString(), QStringLiteral("Awa"));
    EXPECT_EQ(conversation->value(QStringLiteral("unreadCount")).toInt(), 2);
    EXPECT_EQ(conversation->value(QStringLiteral("lastMessagePreview")).toString(), QStringLiteral("Vous êtes là ?"));
    EXPECT_TRUE(conversation->value(QStringLiteral("windowExpiresAt")).toDateTime() > QDateTime::currentDateTimeUtc());

    struct Case {
        QStringList arguments;
        int exitCode;
        const char* message;
    };
    const Case cases[] = {
        {{"receive", "--from", "12", "--text", "Bonjour"}, 1, "Numéro WhatsApp invalide"},
        {{"receive", "--from", "243810000001"}, 2, "option manquante : --text"},
        {{"receive", "--from", "243810000001", "--text", "Bonjour", "--workspace", "ailleurs"}, 1, "n'existe pas"},
    };
    for (const Case& c : cases) {
        const ZeryaLocalRun run = zeryaLocalRun(base + c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.message;
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.message))) << run.err.toStdString();
    }

    // Two workspaces: the tool does not guess which one.
    ASSERT_EQ(zeryaLocalRun(base + QStringList{"create-workspace", "--id", "autre", "--name", "Autre"}).exitCode, 0);
    const ZeryaLocalRun ambiguous =
        zeryaLocalRun(base + QStringList{"receive", "--from", "243810000001", "--text", "Bonjour"});
    EXPECT_EQ(ambiguous.exitCode, 2);
    EXPECT_TRUE(ambiguous.err.contains(u"--workspace")) << ambiguous.err.toStdString();
    EXPECT_EQ(zeryaLocalRun(base + QStringList{"receive", "--from", "243810000001", "--text", "Bonjour", "--workspace",
                                                "autre"})
                  .exitCode,
              0);
    EXPECT_TRUE(zeryaLocalStored(data, QStringLiteral("tenants/autre/conversations/243810000001")).has_value());
}

// A seller's branch of attachment is given at creation or later, by the
// branch's identifier or name; a branch the workspace lacks is refused and
// nothing is written.
TEST(ZeryaLocal, ASellerIsGivenABranchOfAttachment)
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    const QStringList base{QStringLiteral("--data-dir"), data};
    ASSERT_EQ(zeryaLocalRun(base + QStringList{"demo"}).exitCode, 0);
    const QString cities = dir.filePath(QStringLiteral("cities.json"));
    {
        QFile file(cities);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"tenants/demo/cities/kin": {"name": "Kinshasa"}, "tenants/demo/cities/lub": {"name": "Lubumbashi"}})");
    }
    ASSERT_EQ(zeryaLocalRun(base + QStringList{"import", "--file", cities}).exitCode, 0);

    const auto cityOf = [&](const QString& email) {
        const auto backend =
            zerya::cloud::local::LocalBackend::open(QDir(data).filePath(QStringLiteral("local-cloud")));
        zerya::cloud::QuerySpec users;
        users.collectionPath = QStringLiteral("tenants/demo/users");
        return backend->runSync([&](zerya::cloud::local::LocalBackend& b) {
            for (const auto& row : b.documents().query(users))
                if (row.data.value(QStringLiteral("email")).toString() == email)
                    return row.data.value(QStringLiteral("cityId"), QStringLiteral("<absent>")).toString();
            return QStringLiteral("<aucun compte>");
        });
    };

    struct Case {
        QStringList arguments;
        int exitCode;
        const char* message; // part of stdout, or of stderr on failure
        const char* email;
        const char* cityId; // the profile's afterwards
    };
    const Case cases[] = {
        {{"create-user", "--workspace", "demo", "--email", "awa@demo.test", "--password", "secret1", "--branch",
          "kinshasa"},
         0, "succursale kinshasa", "awa@demo.test", "kin"},
        {{"create-user", "--workspace", "demo", "--email", "ali@demo.test", "--password", "secret1", "--branch",
          "goma"},
         1, "Aucune succursale « goma »", "ali@demo.test", "<aucun compte>"},
        {{"create-user", "--workspace", "demo", "--email", "eli@demo.test", "--password", "secret1"}, 0, "créé",
         "eli@demo.test", "<absent>"},
        {{"set-user", "--email", "eli@demo.test", "--branch", "lub"}, 0, "Succursale de rattachement : lub.",
         "eli@demo.test", "lub"},
        {{"set-user", "--email", "eli@demo.test", "--branch", "Kinshasa"}, 0, "Succursale de rattachement : kin.",
         "eli@demo.test", "kin"},
        {{"set-user", "--email", "eli@demo.test", "--branch", "goma"}, 1, "succursales : kin (Kinshasa), lub",
         "eli@demo.test", "kin"},
        {{"set-user", "--email", "awa@demo.test", "--branch", ""}, 0, "Succursale de rattachement retirée.",
         "awa@demo.test", ""},
        {{"set-user", "--email", "nobody@demo.test", "--branch", "kin"}, 1, "Aucun compte", "nobody@demo.test",
         "<aucun compte>"},
        {{"set-user", "--email", "eli@demo.test"}, 2, "option manquante : --branch", "eli@demo.test", "kin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const ZeryaLocalRun run = zeryaLocalRun(base + c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_TRUE((c.exitCode == 0 ? run.out : run.err).contains(QString::fromUtf8(c.message)))
            << run.out.toStdString() << run.err.toStdString();
        EXPECT_EQ(cityOf(QString::fromUtf8(c.email)), QString::fromUtf8(c.cityId));
    }
}
