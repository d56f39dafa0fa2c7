/*
 * Exercises a workspace's mail through a running server: spam clearing and expiry, moves back to
 * the inbox, access rules on mail documents, and filing of incoming messages. Most tests seed
 * documents under tenants/<tenant>/emails, act as a signed-in user or on the server itself, then
 * read the stored documents back. Refusals are compared as status strings, where an empty string
 * means the action went through. Spam age is set by back-dating spamAt, so no test has to wait out
 * the 24 hours. The case tables run top to bottom against one shared set of documents, so their
 * order matters.
 */
#include "tests/server/server_fixture.h"

#include "mail/data/email_inbox_repository.h"
#include "platform/cloud/cloud_error.h"
#include "server/mail/mailbox_in.h"
#include "tests/support/stream_support.h"

#include <QDir>
#include <QFile>
#include <QUrl>

namespace zerya::test {
namespace {

// Adds mail-shaped test data to the server fixture. The helpers that build maps are static and
// touch no server; storedFile() is the one that changes state, since it signs a user in.
class MailboxServerTest : public ServerTest {
protected:
    // Tenant t1 is the default; tests pass t2 to place a mail in the neighbouring workspace and
    // check that it is handled apart.
    static QString mailPath(const QString& id, const QString& tenant = QStringLiteral("t1"))
    {
        return QStringLiteral("tenants/%1/emails/%2").arg(tenant, id);
    }

    // Builds a spam document whose age is expressed by back-dating spamAt. Fractions of an hour
    // work because the product is turned into whole seconds: 23.5 gives -84600 s, half an hour
    // short of a day, and 24.1 gives about -86760 s, six minutes past it.
    static QVariantMap spamFiledHoursAgo(double hours, const QVariantList& attachments = {})
    {
        return {{QStringLiteral("folder"), QStringLiteral("spam")},
                {QStringLiteral("subject"), QStringLiteral("Undelivered Mail")},
                {QStringLiteral("spamReason"), QStringLiteral("bounce")},
                {QStringLiteral("spamAt"), QDateTime::currentDateTimeUtc().addSecs(qint64(-hours * 3600))},
                {QStringLiteral("attachmentsList"), attachments}};
    }

    static QVariantMap received()
    {
        return {{QStringLiteral("folder"), QStringLiteral("in")}, {QStringLiteral("subject"), QStringLiteral("Bonjour")}};
    }

    // A stored file of the backend, as the server would have kept it with a mail.
    QString storedFile(const QString& path)
    {
        // This replaces the current user with an administrator, so a test that needs another role
        // must sign in again after calling it.
        signInAs(QStringLiteral("tenant_admin"));
        return upload(path, "fichier");
    }

    // Yields an empty path when the URL is not a local file URL, and QFile::exists() is then
    // false. A check that a file is gone therefore means little without a companion check that
    // another file is still found.
    static QString fileOf(const QString& url) { return QUrl(url).toLocalFile(); }

    // One attachment entry in the shape of attachmentsList; the url is what links the mail to its
    // stored file.
    static QVariantList withFile(const QString& url)
    {
        return {QVariantMap{{QStringLiteral("name"), QStringLiteral("rapport.txt")}, {QStringLiteral("url"), url}}};
    }
};

TEST_F(MailboxServerTest, TheMailboxFetchIsUnavailableHere)
{
    // The user holds canEmailClient, and the fetch is still expected to answer UNAVAILABLE.
    signInAs(QStringLiteral("commercial"), QStringLiteral("t1"), {QStringLiteral("canEmailClient")});
    data::CallableClient client(server->url(), cloud.auth());
    try {
        await(client.call(QStringLiteral("syncEmailInbox")));
        // Reached only if the call returns normally; without it a fetch that succeeded would pass
        // unnoticed.
        ADD_FAILURE() << "no failure";
    } catch (const data::CallableException& e) {
        EXPECT_EQ(e.status(), QStringLiteral("UNAVAILABLE"));
        EXPECT_EQ(e.message(), QStringLiteral("La boîte de réception (IMAP) n'est pas joignable depuis ce poste."));
    }
}

TEST_F(MailboxServerTest, EmptyingTheSpamIsTheAdministratorsAndTakesItsFiles)
{
    // Two spam mails of t1 should go. The received mail of t1 and the spam of t2 are there to show
    // that neither another folder nor another workspace is touched.
    makeTwoWorkspaces();
    const QString own = storedFile(QStringLiteral("tenants/t1/emails/in/1/rapport.txt"));
    // This file is attached to a spam mail but lives outside the emails folder, so being
    // referenced by a purged mail must not be enough to delete it.
    const QString elsewhere = storedFile(QStringLiteral("tenants/t1/contracts/c1.pdf"));
    seed({{mailPath("s1"), spamFiledHoursAgo(1, withFile(own))},
          {mailPath("s2"), spamFiledHoursAgo(2, withFile(elsewhere))},
          {mailPath("in1"), received()},
          {mailPath("s9", QStringLiteral("t2")), spamFiledHoursAgo(1)}});

    // Needed after storedFile(), which left an administrator signed in. The mail right alone must
    // not allow emptying the spam.
    signInAs(QStringLiteral("commercial"), QStringLiteral("t1"), {QStringLiteral("canEmailClient")});
    EXPECT_EQ(refusal(QStringLiteral("emptyEmailSpam")), QStringLiteral("PERMISSION_DENIED"));
    // A refused call must also leave the documents in place, not merely report an error.
    EXPECT_TRUE(stored(mailPath("s1")).has_value());

    const TestUser admin = signInAs(QStringLiteral("tenant_admin"));
    const data::EmailInboxRepository repository(QStringLiteral("t1"), data::EmailCaller{admin.uid, true});
    // The result counts the mails removed: s1 and s2, but not s9 of the other workspace.
    EXPECT_EQ(await(repository.emptySpam()), 2);
    EXPECT_FALSE(stored(mailPath("s1")).has_value());
    EXPECT_FALSE(stored(mailPath("s2")).has_value());
    EXPECT_TRUE(stored(mailPath("in1")).has_value());
    EXPECT_TRUE(stored(mailPath("s9", QStringLiteral("t2"))).has_value());
    // The mailbox's own file goes; a file of the workspace elsewhere stays.
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(fileOf(own)); }));
    // Checked after the wait above, once the removal of attached files has been seen to take
    // effect; checked earlier, it could pass before any file was handled.
    EXPECT_TRUE(QFile::exists(fileOf(elsewhere)));
}

TEST_F(MailboxServerTest, SetEmailFolderBringsSpamBackToTheInbox)
{
    // s1 is an hour old and can still be brought back; old is an hour past its day; in1 is not
    // spam at all.
    seed({{mailPath("s1"), spamFiledHoursAgo(1)},
          {mailPath("old"), spamFiledHoursAgo(25)},
          {mailPath("in1"), received()}});
    const QStringList mailer{QStringLiteral("canEmailClient")};
    struct Case {
        const char* what;
        const char* role;
        QStringList rights;
        QVariantMap data;
        // Status as refusal() returns it; the empty string stands for a call that succeeds.
        const char* status;
    };
    // The successful move comes last because it takes s1 out of the spam. Placed earlier, it would
    // leave the cases that reuse s1 facing a mail that is no longer spam. Each refusal changes a
    // single thing against that last case: the right, the target folder or the id.
    const QList<Case> cases{
        {"without the right", "commercial", {}, {{"id", "s1"}, {"folder", "in"}}, "PERMISSION_DENIED"},
        {"to another folder", "commercial", mailer, {{"id", "s1"}, {"folder", "out"}}, "INVALID_ARGUMENT"},
        {"without an id", "commercial", mailer, {{"folder", "in"}}, "INVALID_ARGUMENT"},
        {"a path for an id", "commercial", mailer, {{"id", "s1/x"}, {"folder", "in"}}, "INVALID_ARGUMENT"},
        {"an unknown mail", "commercial", mailer, {{"id", "nope"}, {"folder", "in"}}, "NOT_FOUND"},
        {"a mail that is not spam", "commercial", mailer, {{"id", "in1"}, {"folder", "in"}}, "FAILED_PRECONDITION"},
        {"spam past its 24 hours", "commercial", mailer, {{"id", "old"}, {"folder", "in"}}, "NOT_FOUND"},
        {"with the right", "commercial", mailer, {{"id", "s1"}, {"folder", "in"}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        signInAs(QString::fromLatin1(c.role), QStringLiteral("t1"), c.rights);
        EXPECT_EQ(refusal(QStringLiteral("setEmailFolder"), c.data), QString::fromLatin1(c.status));
    }
    // A missing document becomes an empty map, which would satisfy the two checks for absent
    // fields; the folder and subject checks are what prove that the mail is still there.
    const QVariantMap back = stored(mailPath("s1")).value_or(QVariantMap());
    EXPECT_EQ(back.value("folder"), QStringLiteral("in"));
    EXPECT_FALSE(back.contains("spamReason"));
    EXPECT_FALSE(back.contains("spamAt"));
    // The move edits the existing mail: the spam marks go, the rest of the content stays.
    EXPECT_EQ(back.value("subject"), QStringLiteral("Undelivered Mail"));
    // The expired mail was answered as NOT_FOUND, and its document must be gone as well.
    EXPECT_FALSE(stored(mailPath("old")).has_value());
}

TEST_F(MailboxServerTest, SpamGoesByItselfOnceItsDayIsOver)
{
    makeTwoWorkspaces();
    const QString own = storedFile(QStringLiteral("tenants/t2/emails/in/1/rapport.txt"));
    // Three mails around the limit: fresh has half an hour left, old is some six minutes over, and
    // in1 carries a spamAt three days back but sits in the inbox, so the folder has to count and
    // not the date alone.
    seed({{mailPath("fresh"), spamFiledHoursAgo(23.5)},
          {mailPath("old", QStringLiteral("t2")), spamFiledHoursAgo(24.1, withFile(own))},
          {mailPath("in1"), {{QStringLiteral("folder"), QStringLiteral("in")},
                             {QStringLiteral("spamAt"), QDateTime::currentDateTimeUtc().addDays(-3)}}}});
    // No call triggers the removal, hence the polling. The two mails that must survive are checked
    // only afterwards, when the expired one is known to have been handled.
    EXPECT_TRUE(waitUntil([&] { return !stored(mailPath("old", QStringLiteral("t2"))).has_value(); }));
    EXPECT_TRUE(stored(mailPath("fresh")).has_value());
    EXPECT_TRUE(stored(mailPath("in1")).has_value());
}

TEST_F(MailboxServerTest, TheRulesKeepDraftsToTheirAuthorAndMailToTheServer)
{
    makeTwoWorkspaces();
    // These accounts are created without signing in here; each case below signs its own user in on
    // a separate device.
    const TestUser agent = cloud.createUser(QStringLiteral("commercial"));
    const TestUser other = cloud.createUser(QStringLiteral("commercial"));
    const TestUser admin = cloud.createUser(QStringLiteral("tenant_admin"));
    const TestUser stranger = cloud.createUser(QStringLiteral("tenant_admin"), QStringLiteral("t2"));
    const QVariantMap draft{{"folder", "draft"}, {"byUid", agent.uid}, {"subject", "Devis"}};
    // Seeding plants received mail directly, a kind of write that the table below expects to be
    // refused to a client.
    seed({{mailPath("d1"), draft}, {mailPath("in1"), received()}, {mailPath("out1"), {{"folder", "out"}}}});

    enum class Op { Get, Set, Merge, Delete, Query };
    struct Case {
        const char* what;
        // Points at the users declared above, which outlive the table.
        const TestUser* who;
        Op op;
        // Left empty for queries, which address the whole collection instead of one document.
        QString id;
        QVariantMap data;            // written, or the query's filters (field → value)
        const char* expected;        // "" allowed
    };
    // State carries over from case to case. Marking in1 read precedes the attempt to mark it
    // unread, so that attempt really goes from true to false. The accepted deletions of out1 and
    // d1 come after the refused ones, which need those documents to exist. Queries are judged as a
    // whole: asking for all drafts is refused outright rather than trimmed to one's own, so a
    // caller must filter on byUid too.
    const QList<Case> cases{
        {"the author reads the draft", &agent, Op::Get, "d1", {}, ""},
        {"another reads the draft", &other, Op::Get, "d1", {}, "permission-denied"},
        {"an administrator reads another's draft", &admin, Op::Get, "d1", {}, "permission-denied"},
        {"a member reads received mail", &other, Op::Get, "in1", {}, ""},
        {"another workspace reads received mail", &stranger, Op::Get, "in1", {}, "permission-denied"},
        {"one's own drafts", &other, Op::Query, {}, {{"folder", "draft"}, {"byUid", other.uid}}, ""},
        {"the drafts of all", &other, Op::Query, {}, {{"folder", "draft"}}, "permission-denied"},
        {"every mail at once", &other, Op::Query, {}, {}, "permission-denied"},
        {"the received mail", &other, Op::Query, {}, {{"folder", "in"}}, ""},
        {"a draft in another's name", &other, Op::Set, "d2", {{"folder", "draft"}, {"byUid", agent.uid}}, "permission-denied"},
        {"a draft without an author", &other, Op::Set, "d2", {{"folder", "draft"}}, "permission-denied"},
        {"one's own new draft", &other, Op::Set, "d3", {{"folder", "draft"}, {"byUid", other.uid}}, ""},
        {"another changes the draft", &other, Op::Merge, "d1", {{"subject", "x"}}, "permission-denied"},
        {"the draft given away", &agent, Op::Merge, "d1", {{"byUid", other.uid}}, "permission-denied"},
        {"the author changes the draft", &agent, Op::Merge, "d1", {{"subject", "Devis 2"}}, ""},
        {"mail written by a client", &agent, Op::Set, "in2", {{"folder", "in"}}, "permission-denied"},
        {"a draft turned into sent mail", &agent, Op::Merge, "d1", {{"folder", "out"}}, "permission-denied"},
        {"received mail marked read", &agent, Op::Merge, "in1", {{"read", true}}, ""},
        {"received mail marked unread", &agent, Op::Merge, "in1", {{"read", false}}, "permission-denied"},
        {"received mail changed", &admin, Op::Merge, "in1", {{"subject", "x"}}, "permission-denied"},
        {"received mail turned into a draft", &agent, Op::Merge, "in1", {{"folder", "draft"}, {"byUid", agent.uid}},
         "permission-denied"},
        {"a member deletes received mail", &agent, Op::Delete, "in1", {}, "permission-denied"},
        {"a member deletes sent mail", &agent, Op::Delete, "out1", {}, "permission-denied"},
        {"another deletes the draft", &other, Op::Delete, "d1", {}, "permission-denied"},
        {"an administrator deletes another's draft", &admin, Op::Delete, "d1", {}, "permission-denied"},
        {"an administrator deletes sent mail", &admin, Op::Delete, "out1", {}, ""},
        {"the author deletes the draft", &agent, Op::Delete, "d1", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh device per case keeps the previous user's session and local data from
        // influencing the result.
        const std::unique_ptr<CloudDevice> device = cloud.addDevice();
        device->signIn(*c.who);
        const QString path = mailPath(c.id);
        // Stays empty when nothing is thrown, which is how an allowed operation matches the
        // expected "". Codes here are in lower case with a dash, unlike the PERMISSION_DENIED form
        // of the callable functions.
        QString got;
        try {
            switch (c.op) {
            case Op::Get:
                // Reading from the server matters: an answer from a local cache would not put the
                // rules to the test.
                await(device->documents->getDocument(path, cloud::Source::Server));
                break;
            case Op::Set:
                await(device->documents->commit({cloud::Write{cloud::WriteKind::Set, path, c.data}}));
                break;
            case Op::Merge:
                await(device->documents->commit({cloud::Write{cloud::WriteKind::Merge, path, c.data}}));
                break;
            case Op::Delete:
                await(device->documents->commit({cloud::Write{cloud::WriteKind::Delete, path, {}}}));
                break;
            case Op::Query: {
                cloud::Query query = device->documents->collection(QStringLiteral("tenants/t1/emails"));
                // Each map entry becomes one equality filter, and all must hold together; an empty
                // map leaves the query unfiltered, which is the "every mail at once" case.
                for (auto it = c.data.cbegin(); it != c.data.cend(); ++it)
                    query = query.where(it.key(), cloud::FilterOp::Equal, it.value());
                await(query.get(cloud::Source::Server));
                break;
            }
            }
        } catch (const cloud::FirestoreException& e) {
            got = e.code();
        }
        EXPECT_EQ(got, QString::fromLatin1(c.expected));
    }
}

TEST_F(MailboxServerTest, TheRepositoryWorksWithinTheRules)
{
    // An ordinary member with the mail right, not an administrator, so the repository's own writes
    // must fit what the rules grant to such a user.
    const TestUser agent = signInAs(QStringLiteral("commercial"), QStringLiteral("t1"), {QStringLiteral("canEmailClient")});
    seed({{mailPath("in1"), received()}});
    const data::EmailInboxRepository repository(QStringLiteral("t1"), data::EmailCaller{agent.uid, false});
    data::EmailDraft draft;
    draft.byUid = agent.uid;
    draft.body = QStringLiteral("Bonjour");
    // Saved without a draftId, the draft is created and its new id returned. Passing that id back
    // in the second save must update the same document, hence the equal id and the single draft
    // found afterwards.
    const QString id = await(repository.saveDraft(draft));
    draft.draftId = id;
    draft.subject = QStringLiteral("Devis");
    EXPECT_EQ(await(repository.saveDraft(draft)), id);
    const QList<models::EmailMessage> drafts = firstValue(repository.watchDrafts(agent.uid, 10));
    // Fatal on purpose: at(0) on an empty list is not allowed.
    ASSERT_EQ(drafts.size(), 1);
    EXPECT_EQ(drafts.at(0).subject, QStringLiteral("Devis"));
    await(repository.markRead(QStringLiteral("in1")));
    EXPECT_EQ(stored(mailPath("in1")).value_or(QVariantMap()).value("read"), true);
    await(repository.deleteDraft(id));
    EXPECT_FALSE(stored(mailPath(id)).has_value());
}

// Mail handed in is filed as a fetch of the mailbox would file it: the app's
// own reads show it, its file is reachable through the storage layer, and a
// known client's address ties it to that client.
TEST_F(MailboxServerTest, IncomingMailIsFiledAsTheMailboxShowsIt)
{
    makeTwoWorkspaces();
    seed({{conversationPath(QStringLiteral("c1")),
           {{QStringLiteral("contactName"), QStringLiteral("Awa Kabila")},
            {QStringLiteral("business"), QVariantMap{{QStringLiteral("email"), QStringLiteral("awa@client.cd")}}}}},
          {QStringLiteral("tenants/t1/serverSecrets/email"),
           {{QStringLiteral("senderEmail"), QStringLiteral("contact@boutique.cd")}}}});
    const QByteArray pdf("%PDF-1.4 devis");
    // The input is deliberately untidy: a quoted name with the address in brackets, a line break
    // inside the subject, and slashes in the file name. The checks further down state what each
    // must become.
    const server::FiledMail filed = onServer([&](server::ServerTransaction& tx) {
        return server::writeIncomingMail(
            tx, {QStringLiteral("t1"), QStringLiteral("\"Awa K.\" <Awa@Client.cd>"), QStringLiteral("Devis\r\nsigné"),
                 QStringLiteral("Bonjour,\n\nvoici le devis."), {{QStringLiteral("devis/../Devis 1.pdf"), pdf}}});
    });
    // A bounce from a mail daemon, with no attachment. It is filed in the same workspace, so the
    // inbox count below also shows that it was kept out of there.
    onServer([&](server::ServerTransaction& tx) {
        return server::writeIncomingMail(tx, {QStringLiteral("t1"), QStringLiteral("MAILER-DAEMON@mx.boutique.cd"),
                                              QStringLiteral("Undelivered Mail"), QStringLiteral("Échec"), {}});
    });
    EXPECT_EQ(filed.folder, QStringLiteral("in"));

    const TestUser agent =
        signInAs(QStringLiteral("commercial"), QStringLiteral("t1"), {QStringLiteral("canEmailClient")});
    const data::EmailInboxRepository repository(QStringLiteral("t1"), data::EmailCaller{agent.uid, false});
    const QList<models::EmailMessage> inbox = firstValue(repository.watchInbox(10));
    ASSERT_EQ(inbox.size(), 1);
    const models::EmailMessage& mail = inbox.at(0);
    EXPECT_EQ(mail.id, filed.id);
    EXPECT_TRUE(mail.isIncoming);
    EXPECT_FALSE(mail.read);
    // The sender is split into address and name, and the address keeps the case it was written in
    // even though matching ignores it.
    EXPECT_EQ(mail.from, QStringLiteral("Awa@Client.cd"));
    EXPECT_EQ(mail.fromName, QStringLiteral("Awa K."));
    EXPECT_EQ(mail.to, QStringLiteral("contact@boutique.cd"));
    // The CR LF pair of the subject becomes one space. The text keeps its blank line, while the
    // snippet folds it: "Bonjour,\n\nvoici" reads "Bonjour, voici".
    EXPECT_EQ(mail.subject, QStringLiteral("Devis signé"));
    EXPECT_EQ(mail.text, QStringLiteral("Bonjour,\n\nvoici le devis."));
    EXPECT_EQ(mail.snippet, QStringLiteral("Bonjour, voici le devis."));
    EXPECT_EQ(mail.conversationId, std::optional<QString>(QStringLiteral("c1")));
    // The contact name of the linked client wins over "Awa K.", the name given in the mail.
    EXPECT_EQ(mail.displayName(), QStringLiteral("Awa Kabila"));
    EXPECT_LE(mail.date.secsTo(QDateTime::currentDateTimeUtc()), 60);
    ASSERT_EQ(mail.attachments, 1);
    ASSERT_EQ(mail.attachmentsList.size(), 1);
    const models::EmailAttachment& file = mail.attachmentsList.at(0);
    // Each slash becomes an underscore, so "devis/../Devis 1.pdf" turns into "devis_.._Devis
    // 1.pdf" and can no longer be read as a path that climbs a folder.
    EXPECT_EQ(file.name, QStringLiteral("devis_.._Devis 1.pdf"));
    // No content type is handed in with the file, so the server has to supply it.
    EXPECT_EQ(file.contentType, QStringLiteral("application/pdf"));
    EXPECT_EQ(file.size, pdf.size());
    // The stored URL is turned back into a storage path and read through the storage layer, which
    // shows that the link in the document leads to the very bytes handed in.
    const QString path = cloud.storage()->pathFromUrl(file.url);
    EXPECT_TRUE(path.startsWith(QStringLiteral("tenants/t1/emails/in/"))) << path.toStdString();
    EXPECT_EQ(await(cloud.storage()->getData(path, 1024)), pdf);

    // A delivery-failure notice goes to the spam, which takes its day as any spam.
    const QList<models::EmailMessage> spam = firstValue(repository.watchSpam(10));
    ASSERT_EQ(spam.size(), 1);
    EXPECT_EQ(spam.at(0).spamReason, QStringLiteral("Avis de non-remise"));
    // Some moments have passed since filing, yet the count must still read a full 24 and not 23.
    EXPECT_EQ(spam.at(0).heuresAvantPurge(QDateTime::currentDateTimeUtc()), std::optional<int>(24));
    EXPECT_FALSE(spam.at(0).conversationId.has_value());
}

TEST_F(MailboxServerTest, IncomingMailRefusedLeavesNothing)
{
    makeTwoWorkspaces();
    // One byte over the limit for a single file, the smallest size that must be refused.
    const QByteArray big(int(server::kIncomingMailMaxFileBytes) + 1, 'x');
    // Below the 10 Mo limit on its own, so only the total can refuse it: two make 18 Mo and fit,
    // three make 27 Mo and pass the 25 Mo allowed.
    const QByteArray nine(9 * 1024 * 1024, 'x');
    struct Case {
        server::IncomingMail mail;
        const char* message;
    };
    // Blank input counts as missing, for the sender as for the text. A tenant id with a slash is
    // refused as malformed, before it could serve as a path. The oversized cases have an empty
    // text, yet the size is what must be reported.
    const Case cases[] = {
        {{"t1", "  ", "Objet", "Texte", {}}, "L'adresse de l'expéditeur est obligatoire."},
        {{"t1", "Awa <awa@>", "Objet", "Texte", {}}, "Adresse de l'expéditeur invalide : « awa@ »."},
        {{"ailleurs", "awa@client.cd", "Objet", "Texte", {}}, "L'entreprise « ailleurs » n'existe pas."},
        {{"t1/emails", "awa@client.cd", "Objet", "Texte", {}}, "Identifiant d'entreprise invalide"},
        {{"t1", "awa@client.cd", "Objet", " \n", {}}, "Le message est vide."},
        {{"t1", "awa@client.cd", "Objet", "", {{"gros.bin", big}}}, "« gros.bin » dépasse 10 Mo"},
        {{"t1", "awa@client.cd", "Objet", "", {{"a.bin", nine}, {"b.bin", nine}, {"c.bin", nine}}},
         "Les pièces jointes dépassent 25 Mo au total."},
    };
    for (const Case& c : cases) {
        // Remains empty if the mail is accepted, and an empty string contains none of the expected
        // messages, so a missing refusal fails the case.
        QString message;
        try {
            onServer([&](server::ServerTransaction& tx) { return server::writeIncomingMail(tx, c.mail); });
        } catch (const server::HttpsError& e) {
            message = e.message();
        }
        // A fragment is enough to match, which lets the table give only the telling part of a
        // longer message. The texts hold accents, hence fromUtf8 here.
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.message))) << c.message << " / " << message.toStdString();
    }
    // Checked once after all the refusals, so a document left by any of the t1 cases would show.
    EXPECT_TRUE(onServer([](server::ServerTransaction& tx) { return tx.list(QStringLiteral("tenants/t1/emails")); })
                    .isEmpty());
    // Not even the folder may exist: a refusal has to come before any attachment is written to
    // disk, as the first two 9 Mo files would otherwise remain.
    EXPECT_FALSE(QDir(cloud.backend->storageFolder()).exists(QStringLiteral("tenants/t1/emails")));
}

} // namespace
} // namespace zerya::test
