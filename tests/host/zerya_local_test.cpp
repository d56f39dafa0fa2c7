/*
 * Runs the ZERYA_LOCAL_PROGRAM executable as a child process and checks its exit code, its output
 * and the documents it leaves behind. Apart from the help test, a test works in a temporary data
 * folder of its own, passed with --data-dir, so separate runs of the tool share state through the
 * files there. One helper runs the tool and captures its streams; the stored documents are read by
 * opening the local-cloud store under the same folder once the tool has exited. The order of runs
 * matters: demo creates the workspace that later commands write to, and later table rows build on
 * what earlier ones stored.
 */
#include "platform/cloud/local/document_server.h"
#include "platform/cloud/local/local_backend.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <optional>

// --help is run alone, with no --data-dir, and must still exit with 0 and print to stdout. The
// text is decoded as UTF-8 because one of the strings looked for holds an accent.
TEST(ZeryaLocal, HelpNamesTheRolesTheRightsAndTheImportFormat)
{
    QProcess tool;
    tool.start(QStringLiteral(ZERYA_LOCAL_PROGRAM), {QStringLiteral("--help")});
    // False on a timeout or when the program cannot start. The assert ends the test there, since
    // an exit code read from a process that has not finished would mean nothing.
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
    // Names a subfolder that does not exist yet, so the tool has to cope with a missing data
    // folder. The temporary folder around it is removed when the test ends.
    const QString data = dir.filePath(QStringLiteral("data"));
    struct Case {
        QStringList arguments;
        int exitCode;
        QString output; // part of stdout, or of stderr on failure
    };
    // The order counts: the third row creates the demo workspace whose administrator the fourth
    // row lists. Both spellings of an option are covered, "--data-dir X" and "--data-dir=X". For
    // "--verbose=1" the message must name "--verbose" without its value.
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
        // The stream is chosen by the expected code, not the actual one, so a run that fails
        // unexpectedly is searched on stdout; both streams are printed to explain it.
        EXPECT_TRUE((c.exitCode == 0 ? out : err).contains(c.output)) << out.toStdString() << err.toStdString();
        // If an unknown option took the next word as its value, "--verbose demo" would leave no
        // command and the tool would complain of that instead of naming the option.
        EXPECT_FALSE(err.contains(u"aucune commande")) << err.toStdString();
    }
}

namespace {

// Result of one run. The exit code starts at -1, a value no test expects, so a run that never
// finished fails the comparison with 0, 1 or 2.
struct ZeryaLocalRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the tool to its end and decodes both streams as UTF-8. On a timeout or a failed start it
// returns the untouched result, code -1 and empty texts, and leaves it to the caller's exit code
// check to fail. A process still running is then killed by the QProcess destructor.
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

// Reads one document straight from the store, past the tool, so a test checks what was really
// written and not what the tool says. The read goes through runSync, which hands the backend to
// the lambda. The backend is opened anew for each call and its handle is gone on return, before
// the test starts the tool again.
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
    // Settings options have to come before the command, so this prefix is joined in front of each
    // command's own arguments.
    const QStringList base{QStringLiteral("--data-dir"), data};
    // The arguments are valid here and the refusal is about the state of the data, hence 1; a
    // malformed command line gives 2.
    ASSERT_EQ(zeryaLocalRun(base + QStringList{"receive", "--from", "243810000001", "--text", "Bonjour"}).exitCode, 1)
        << "no workspace yet";
    ASSERT_EQ(zeryaLocalRun(base + QStringList{"demo"}).exitCode, 0);

    ZeryaLocalRun first =
        zeryaLocalRun(base + QStringList{"receive", "--from", "+243 810 000 001", "--text", "Bonjour", "--name", "Awa"});
    EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
    // The number was typed with spaces and must be printed without them. The stored conversation
    // is found under the same digits, without the plus sign.
    EXPECT_TRUE(first.out.contains(u"+243810000001")) << first.out.toStdString();
    // The same client written without plus or spaces, and without --name. It must reach the
    // conversation made by the first message, not open another.
    ZeryaLocalRun second = zeryaLocalRun(base + QStringList{"receive", "--from", "243810000001", "--text", "Vous êtes là ?"});
    EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();

    const auto conversation = zeryaLocalStored(data, QStringLiteral("tenants/demo/conversations/243810000001"));
    ASSERT_TRUE(conversation.has_value());
    // The second message gave no name, so "Awa" must survive it.
    EXPECT_EQ(conversation->value(QStringLiteral("contactName")).toString(), QStringLiteral("Awa"));
    // One for each message accepted since demo. The attempt refused before the workspace existed
    // must not count, or this would be 3.
    EXPECT_EQ(conversation->value(QStringLiteral("unreadCount")).toInt(), 2);
    EXPECT_EQ(conversation->value(QStringLiteral("lastMessagePreview")).toString(), QStringLiteral("Vous êtes là ?"));
    // Checks that the window is still open, not how long it lasts. Both sides are compared as
    // moments in time, so the zone of the stored value does not matter.
    EXPECT_TRUE(conversation->value(QStringLiteral("windowExpiresAt")).toDateTime() > QDateTime::currentDateTimeUtc());

    // A client from a click-to-WhatsApp ad: the conversation keeps the ad.
    const ZeryaLocalRun fromAd = zeryaLocalRun(base + QStringList{"receive", "--from", "243810000002", "--text", "Prix ?",
                                                                 "--ad", "ad-77", "--ad-headline", "Soldes"});
    EXPECT_EQ(fromAd.exitCode, 0) << fromAd.err.toStdString();
    // The ad's details sit in a nested map of the conversation: --ad gives its sourceId and
    // --ad-headline its headline.
    const QVariantMap referral =
        zeryaLocalStored(data, QStringLiteral("tenants/demo/conversations/243810000002"))->value("referral").toMap();
    EXPECT_EQ(referral.value("sourceId").toString(), QStringLiteral("ad-77"));
    EXPECT_EQ(referral.value("headline").toString(), QStringLiteral("Soldes"));

    struct Case {
        QStringList arguments;
        int exitCode;
        const char* message;
    };
    // Code 1 is for a well-formed command whose value is refused, such as the number "12" or an
    // unknown workspace. Code 2 is for a command line that does not hold together: --text missing,
    // or --ad-headline without the --ad it belongs to.
    const Case cases[] = {
        {{"receive", "--from", "12", "--text", "Bonjour"}, 1, "Numéro WhatsApp invalide"},
        {{"receive", "--from", "243810000001"}, 2, "option manquante : --text"},
        {{"receive", "--from", "243810000001", "--text", "Bonjour", "--workspace", "ailleurs"}, 1, "n'existe pas"},
        {{"receive", "--from", "243810000001", "--text", "Bonjour", "--ad-headline", "Soldes"}, 2, "vont avec --ad"},
    };
    for (const Case& c : cases) {
        const ZeryaLocalRun run = zeryaLocalRun(base + c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.message;
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.message))) << run.err.toStdString();
    }

    // Two workspaces: the tool does not guess which one.
    ASSERT_EQ(zeryaLocalRun(base + QStringList{"create-workspace", "--id", "autre", "--name", "Autre"}).exitCode, 0);
    // The same arguments as before, which worked while demo was the sole workspace. With "autre"
    // beside it they give 2, and the message points to the option that settles it.
    const ZeryaLocalRun ambiguous =
        zeryaLocalRun(base + QStringList{"receive", "--from", "243810000001", "--text", "Bonjour"});
    EXPECT_EQ(ambiguous.exitCode, 2);
    EXPECT_TRUE(ambiguous.err.contains(u"--workspace")) << ambiguous.err.toStdString();
    EXPECT_EQ(zeryaLocalRun(base + QStringList{"receive", "--from", "243810000001", "--text", "Bonjour", "--workspace",
                                                "autre"})
                  .exitCode,
              0);
    // The client already has a conversation in demo; the same number gets a separate one under the
    // workspace that was named.
    EXPECT_TRUE(zeryaLocalStored(data, QStringLiteral("tenants/autre/conversations/243810000001")).has_value());
}

// An e-mail comes into the shared mailbox with its file, as a fetch of the
// mailbox would file it; bad input is refused in French and files nothing.
TEST(ZeryaLocal, ReceiveMailFilesAnEmailInTheSharedMailbox)
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    const QStringList base{QStringLiteral("--data-dir"), data};
    ASSERT_EQ(zeryaLocalRun(base + QStringList{"demo"}).exitCode, 0);
    const QString devis = dir.filePath(QStringLiteral("Devis 12.pdf"));
    const QString notes = dir.filePath(QStringLiteral("notes.txt"));
    const QString big = dir.filePath(QStringLiteral("gros.bin"));
    for (const auto& [path, bytes] :
         {std::pair{devis, QByteArray("%PDF-1.4 devis")}, std::pair{notes, QByteArray("ok")}}) {
        // The file object lives for one turn of the loop, so it is flushed and closed before the
        // tool reads the file.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One byte over the limit: 10 * 1024 * 1024 + 1 = 10485761. Resizing sets the length
        // without having to build that much content in memory.
        ASSERT_TRUE(file.resize(10 * 1024 * 1024 + 1));
    }

    // The sender is given as a name with the address in angle brackets, the text holds a line
    // break, and --attach is repeated, once for each file.
    const ZeryaLocalRun run = zeryaLocalRun(base + QStringList{"receive-mail", "--from", "Awa Kabila <awa@client.cd>",
                                                                "--subject", "Devis", "--text", "Bonjour,\nle devis.",
                                                                "--attach", devis, "--attach", notes});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(u"boîte de réception avec 2 pièce(s) jointe(s)")) << run.out.toStdString();

    // Opens the store afresh at each call, so the count taken at the end sees whatever the refused
    // runs might have written.
    const auto mails = [&] {
        const auto backend =
            zerya::cloud::local::LocalBackend::open(QDir(data).filePath(QStringLiteral("local-cloud")));
        zerya::cloud::QuerySpec spec;
        spec.collectionPath = QStringLiteral("tenants/demo/emails");
        return backend->runSync([&](zerya::cloud::local::LocalBackend& b) { return b.documents().query(spec); });
    };
    const auto filed = mails();
    ASSERT_EQ(filed.size(), 1);
    // Refers into filed, which must therefore stay alive for as long as the mail is read.
    const QVariantMap& mail = filed.first().data;
    EXPECT_EQ(mail.value(QStringLiteral("folder")).toString(), QStringLiteral("in"));
    EXPECT_EQ(mail.value(QStringLiteral("from")).toString(), QStringLiteral("awa@client.cd"));
    EXPECT_EQ(mail.value(QStringLiteral("fromName")).toString(), QStringLiteral("Awa Kabila"));
    EXPECT_EQ(mail.value(QStringLiteral("text")).toString(), QStringLiteral("Bonjour,\nle devis."));
    // Compared as a QVariant and not through toBool(), which would also give false for a missing
    // field. The mail has to carry an explicit false.
    EXPECT_EQ(mail.value(QStringLiteral("read")), QVariant(false));
    const QVariantList files = mail.value(QStringLiteral("attachmentsList")).toList();
    ASSERT_EQ(files.size(), 2);
    // The attachments keep the order of the --attach options, and their names come without the
    // folder they were read from.
    EXPECT_EQ(files.at(0).toMap().value(QStringLiteral("name")).toString(), QStringLiteral("Devis 12.pdf"));
    EXPECT_EQ(files.at(1).toMap().value(QStringLiteral("name")).toString(), QStringLiteral("notes.txt"));
    // The stored url is a local file URL. Going through QUrl decodes it back to a path, which
    // matters for a name with a space such as "Devis 12.pdf".
    QFile stored(QUrl(files.at(0).toMap().value(QStringLiteral("url")).toString()).toLocalFile());
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly)) << stored.fileName().toStdString();
    EXPECT_EQ(stored.readAll(), QByteArray("%PDF-1.4 devis"));
    EXPECT_TRUE(stored.fileName().contains(u"/tenants/demo/emails/in/")) << stored.fileName().toStdString();

    struct Case {
        QStringList arguments;
        int exitCode;
        const char* message;
    };
    const QStringList mailArgs{"--subject", "Objet", "--text", "Texte"};
    // A missing --from is a command line error, code 2; the other rows are well formed and refused
    // for their content, code 1. A blank sender is told apart from one without "@", and an
    // attachment that does not exist from one that is a folder.
    const Case cases[] = {
        {QStringList{"receive-mail"} + mailArgs, 2, "option manquante : --from"},
        {QStringList{"receive-mail", "--from", " "} + mailArgs, 1, "L'adresse de l'expéditeur est obligatoire"},
        {QStringList{"receive-mail", "--from", "awa.client.cd"} + mailArgs, 1, "Adresse de l'expéditeur invalide"},
        {QStringList{"receive-mail", "--from", "awa@client.cd", "--attach", dir.filePath("absent.pdf")} + mailArgs, 1,
         "Impossible de lire"},
        {QStringList{"receive-mail", "--from", "awa@client.cd", "--attach", dir.path()} + mailArgs, 1,
         "ce n'est pas un fichier"},
        {QStringList{"receive-mail", "--from", "awa@client.cd", "--attach", big} + mailArgs, 1,
         "gros.bin dépasse 10 Mo"},
        {QStringList{"receive-mail", "--from", "awa@client.cd", "--workspace", "ailleurs"} + mailArgs, 1,
         "n'existe pas"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const ZeryaLocalRun refused = zeryaLocalRun(base + c.arguments);
        EXPECT_EQ(refused.exitCode, c.exitCode);
        EXPECT_TRUE(refused.err.contains(QString::fromUtf8(c.message))) << refused.err.toStdString();
    }
    // Still the one mail filed before the table: a refused command that had already written
    // something would show up here.
    EXPECT_EQ(mails().size(), 1);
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
        // The import format: each key is the full path of a document and its value holds the
        // fields. This gives demo two branches, kin and lub.
        file.write(R"({"tenants/demo/cities/kin": {"name": "Kinshasa"}, "tenants/demo/cities/lub": {"name": "Lubumbashi"}})");
    }
    ASSERT_EQ(zeryaLocalRun(base + QStringList{"import", "--file", cities}).exitCode, 0);

    // Tells three states apart: no account with this e-mail, an account whose profile has no
    // cityId, and a cityId that is there, even if empty. Without the two markers they would all
    // read as an empty string.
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
    // The rows run in order on the same accounts. For eli: created without a branch, so absent;
    // set to lub by identifier; to kin by the name Kinshasa; then "goma" and a missing --branch
    // are refused and kin stays. For awa, "kinshasa" in lower case finds kin, and an empty
    // --branch later leaves an empty cityId. The refused creation of ali must leave no account.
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
        // Read after refused commands too, which is how a failure that still changed the profile
        // would be caught.
        EXPECT_EQ(cityOf(QString::fromUtf8(c.email)), QString::fromUtf8(c.cityId));
    }
}
