/*
 * Tests the mailbox repository against an emulated document store, file storage and a fake
 * functions server. Reads, drafts and read marks are checked by writing documents under the
 * tenant's emails collection and reading them back, while sending, synchronising and spam
 * operations are checked by the request the server received and the reply it was told to give. The
 * fixture supplies short helpers for storing a message, reading it back and turning a refusal into
 * its text. Access rules depend on the caller passed to each repository, so one test can act as a
 * member, an author or an administrator.
 */
#include "mail/data/email_inbox_repository.h"

#include "platform/cloud/cloud_app.h"
#include "platform/cloud/storage.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/fixtures/installed_app.h"
#include "tests/support/stream_support.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace zerya;
using data::EmailCaller;
using data::EmailInboxException;
using data::EmailInboxRepository;
using models::EmailMessage;
using test::FakeFunctionsServer;

namespace {

using Reply = FakeFunctionsServer::Reply;

// Minutes are counted from 08:00 UTC on a fixed day, so inboxAt(9) is 08:09 and a larger number
// means a newer message.
QDateTime inboxAt(int minutes)
{
    return QDateTime(QDate(2026, 3, 10), QTime(8, 0), Qt::UTC).addSecs(minutes * 60);
}

QStringList inboxIds(const QList<EmailMessage>& list)
{
    QStringList out;
    for (const EmailMessage& m : list)
        out << m.id;
    return out;
}

// The installed app refers to the fixture's services, so TearDown resets it before the members are
// destroyed. Each test starts with its own store and server.
class EmailInboxRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override { test::installSignedInApp(cloud, server, QStringLiteral("agent")); }
    void TearDown() override { cloud::resetCloudApp(); }

    // Builds a repository for the given caller. The uid and admin flag are independent of the
    // agent role signed in by SetUp, so the refusals tested here follow from what the caller
    // object says.
    EmailInboxRepository repository(const QString& uid = QStringLiteral("u1"), bool admin = false) const
    {
        return EmailInboxRepository(QStringLiteral("t1"), EmailCaller{uid, admin}, cloud.documents());
    }

    void put(const QString& id, const QVariantMap& data)
    {
        test::await(cloud.documents()->doc(QStringLiteral("tenants/t1/emails/") + id).set(data));
    }

    // No value means that the document does not exist, which lets a test tell a deleted message
    // from one stored without fields.
    std::optional<QVariantMap> stored(const QString& id)
    {
        const cloud::DocumentSnapshot snap =
            test::await(cloud.documents()->doc(QStringLiteral("tenants/t1/emails/") + id).get(cloud::Source::Server));
        return snap.exists ? std::optional(snap.data) : std::nullopt;
    }

    // Runs a task to its end and returns the refusal's text, or a fixed marker when it succeeded,
    // so both outcomes can be compared as strings. It is a template because the tasks passed in
    // have different result types. Another exception type is not caught here and fails the test.
    template<class Task>
    QString failure(Task task)
    {
        try {
            test::await(std::move(task));
        } catch (const EmailInboxException& e) {
            return e.message();
        }
        return QStringLiteral("(aucune erreur)");
    }

    // Body of the latest call made to the server. At least one request must have been received, as
    // last() needs a non-empty list.
    QVariantMap lastData() const { return server.requests().last().data.toMap(); }

    test::CloudFixture cloud;
    FakeFunctionsServer server;
};

TEST_F(EmailInboxRepositoryTest, EachFolderListsItsOwnNewestFirst)
{
    const QString draft = QStringLiteral("draft");
    put("in1", {{"folder", "in"}, {"date", inboxAt(1)}});
    put("in2", {{"folder", "in"}, {"date", inboxAt(3)}});
    put("in3", {{"folder", "in"}, {"date", inboxAt(2)}});
    // Has a newer date than the inbox messages yet appears in none of the lists: a message without
    // a folder is not treated as received.
    put("nofolder", {{"date", inboxAt(9)}});
    put("out1", {{"folder", "out"}, {"date", inboxAt(4)}});
    put("mine", {{"folder", draft}, {"byUid", "u1"}, {"date", inboxAt(5)}});
    put("theirs", {{"folder", draft}, {"byUid", "u2"}, {"date", inboxAt(6)}});
    // The two dates of each spam message are in opposite order: spam1 is the newer mail but spam2
    // was filed later, so the expected order reveals which field is used.
    put("spam1", {{"folder", "spam"}, {"date", inboxAt(9)}, {"spamAt", inboxAt(1)}});
    put("spam2", {{"folder", "spam"}, {"date", inboxAt(0)}, {"spamAt", inboxAt(2)}});

    const EmailInboxRepository repo = repository();
    EXPECT_EQ(inboxIds(test::firstValue(repo.watchInbox(10))), (QStringList{"in2", "in3", "in1"}));
    // The limit applies after sorting: from minutes 3, 2 and 1 the two newest are kept and in1
    // drops out.
    EXPECT_EQ(inboxIds(test::firstValue(repo.watchInbox(2))), (QStringList{"in2", "in3"}));
    EXPECT_EQ(inboxIds(test::firstValue(repo.watchSent(10))), QStringList{"out1"});
    EXPECT_EQ(inboxIds(test::firstValue(repo.watchDrafts(QStringLiteral("u1"), 10))), QStringList{"mine"});
    // By the moment of filing, not by the mail's own date.
    EXPECT_EQ(inboxIds(test::firstValue(repo.watchSpam(10))), (QStringList{"spam2", "spam1"}));
}

TEST_F(EmailInboxRepositoryTest, ADraftIsWrittenAsTheTableSaysThenUpdatedInPlace)
{
    data::EmailDraft draft;
    draft.byUid = QStringLiteral("u1");
    draft.byName = QStringLiteral("Awa Diop");
    draft.to = QStringLiteral("client@exemple.cd");
    draft.subject = QStringLiteral("Devis");
    // Leading blanks, line breaks, a tab and double spaces are deliberate: the text must be stored
    // untouched, while the snippet collapses each run of whitespace to one space and trims the
    // ends.
    draft.body = QStringLiteral("  Bonjour,\n\n  voici  le\tdevis. ");
    draft.contactName = QStringLiteral("Amani");
    models::EmailAttachment file;
    file.name = QStringLiteral("devis.pdf");
    file.url = QStringLiteral("https://x/devis.pdf");
    file.contentType = QStringLiteral("application/octet-stream");
    file.size = 2048;
    draft.attachments = {file};

    const EmailInboxRepository repo = repository();
    const QString id = test::await(repo.saveDraft(draft));
    ASSERT_FALSE(id.isEmpty());
    const QVariantMap doc = stored(id).value_or(QVariantMap());
    EXPECT_EQ(doc.value("folder"), QStringLiteral("draft"));
    EXPECT_EQ(doc.value("byUid"), QStringLiteral("u1"));
    EXPECT_EQ(doc.value("byName"), QStringLiteral("Awa Diop"));
    EXPECT_EQ(doc.value("fromName"), QStringLiteral("Awa Diop"));
    EXPECT_EQ(doc.value("from"), QString());
    EXPECT_EQ(doc.value("to"), QStringLiteral("client@exemple.cd"));
    EXPECT_EQ(doc.value("text"), draft.body);
    EXPECT_EQ(doc.value("snippet"), QStringLiteral("Bonjour, voici le devis."));
    // The count and the files are stored under separate keys: attachments is a number,
    // attachmentsList holds the full maps.
    EXPECT_EQ(doc.value("attachments").toLongLong(), 1);
    EXPECT_EQ(doc.value("attachmentsList").toList(), QVariantList{file.toMap()});
    // Both checks are needed: value() on a missing key also gives a null variant, so isNull alone
    // could not show that the key was written with an empty value.
    EXPECT_TRUE(doc.contains("conversationId"));
    EXPECT_TRUE(doc.value("conversationId").isNull());
    EXPECT_TRUE(doc.contains("inReplyToId"));
    EXPECT_TRUE(doc.value("inReplyToId").isNull());
    EXPECT_EQ(doc.value("read"), true);
    // The date has to be stored as a date-time and not as text, the same type the folder tests
    // store and sort by.
    EXPECT_EQ(doc.value("date").typeId(), QMetaType::QDateTime);

    // The reply link comes back with the draft.
    draft.draftId = id;
    draft.inReplyToId = QStringLiteral("m7");
    draft.conversationId = QStringLiteral("c1");
    draft.attachments.clear();
    // With a draftId set, saving returns the same id and rewrites the document. Clearing the
    // attachments must bring the stored count back to 0, and the draft list must still hold a
    // single entry.
    EXPECT_EQ(test::await(repo.saveDraft(draft)), id);
    const EmailMessage again = EmailMessage::fromDoc(id, stored(id).value_or(QVariantMap()));
    EXPECT_EQ(again.inReplyToId, QStringLiteral("m7"));
    EXPECT_EQ(again.conversationId, QStringLiteral("c1"));
    EXPECT_EQ(again.attachments, 0);
    EXPECT_EQ(inboxIds(test::firstValue(repo.watchDrafts(QStringLiteral("u1"), 10))), QStringList{id});
}

TEST_F(EmailInboxRepositoryTest, OthersMailAndDraftsAreRefused)
{
    put("in1", {{"folder", "in"}});
    put("out1", {{"folder", "out"}});
    put("theirs", {{"folder", "draft"}, {"byUid", "u2"}, {"subject", "à eux"}});
    put("mine", {{"folder", "draft"}, {"byUid", "u1"}});
    const QString adminOnly = QStringLiteral("Seul un administrateur peut supprimer ce message.");
    const QString othersDraft = QStringLiteral("Ce brouillon appartient à un autre utilisateur.");
    struct Case {
        const char* what;
        const char* id;
        bool admin;
        QString expected; // empty: deleted
    };
    // The order matters, since the rows share the stored messages. in1 is first refused to a
    // member and deleted in the last row by an administrator, while theirs and out1 must survive
    // for the saves that follow.
    const Case cases[] = {
        {"a member deleting received mail", "in1", false, adminOnly},
        {"a member deleting sent mail", "out1", false, adminOnly},
        {"an administrator deleting another's draft", "theirs", true, othersDraft},
        {"a member deleting another's draft", "theirs", false, othersDraft},
        {"the author deleting the draft", "mine", false, {}},
        {"an administrator deleting received mail", "in1", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString id = QString::fromLatin1(c.id);
        // A new repository per row, always as u1, with just the admin flag changing. Being an
        // administrator opens received mail but not another user's draft.
        const QString got = failure(repository(QStringLiteral("u1"), c.admin).deleteDraft(id));
        EXPECT_EQ(got, c.expected.isEmpty() ? QStringLiteral("(aucune erreur)") : c.expected);
        // A refusal must leave the document in place, and a success must remove it, so the message
        // text alone is not trusted.
        EXPECT_EQ(stored(id).has_value(), !c.expected.isEmpty());
    }

    data::EmailDraft draft;
    draft.body = QStringLiteral("texte");
    draft.byUid = QStringLiteral("u2"); // in another's name
    EXPECT_EQ(failure(repository().saveDraft(draft)), othersDraft);
    draft.byUid = QStringLiteral("u1");
    draft.draftId = QStringLiteral("theirs"); // over another's draft
    EXPECT_EQ(failure(repository().saveDraft(draft)), othersDraft);
    // The refused save must not have touched the stored draft: its subject is the one written at
    // the start.
    EXPECT_EQ(stored("theirs").value_or(QVariantMap()).value("subject"), QStringLiteral("à eux"));
    draft.draftId = QStringLiteral("out1"); // over sent mail
    EXPECT_EQ(failure(repository().saveDraft(draft)), QStringLiteral("Ce message n'est pas un brouillon."));

    EXPECT_EQ(failure(repository().emptySpam()), QStringLiteral("Seul un administrateur peut vider le spam."));
    // The refusal comes before the server is called, so the count stays at zero.
    EXPECT_EQ(server.callCount(QStringLiteral("emptyEmailSpam")), 0);
}

TEST_F(EmailInboxRepositoryTest, MarkReadMergesTheMark)
{
    // The subject is there to show that marking as read adds one field and does not replace the
    // document.
    put("in1", {{"folder", "in"}, {"subject", "Bonjour"}});
    test::await(repository().markRead(QStringLiteral("in1")));
    const QVariantMap doc = stored("in1").value_or(QVariantMap());
    EXPECT_EQ(doc.value("read"), true);
    EXPECT_EQ(doc.value("subject"), QStringLiteral("Bonjour"));
}

TEST_F(EmailInboxRepositoryTest, AnUploadIsNamedCleanUnderItsOwnFolder)
{
    // The folder must be a random, version 4 UUID in lower case; the group at the end captures the
    // file name for the comparison below.
    const QRegularExpression uuidPath(QStringLiteral(
        "^tenants/t1/emails/out/[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}/(.+)$"));
    struct Case {
        const char* given;
        const char* name;
        const char* type;
    };
    // Slashes and colons become underscores, since a slash would otherwise add a level to the
    // storage path. The type is recognised from the ending whatever its case for the image, while
    // the pdf gets the generic type.
    const Case cases[] = {
        {"devis/2026:mars.pdf", "devis_2026_mars.pdf", "application/octet-stream"},
        {"photo.PNG", "photo.PNG", "image/png"},
    };
    QStringList paths;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        // The content includes the given name, so each upload has different bytes and reading them
        // back shows that each path leads to its own file.
        const QByteArray bytes = QByteArray("contenu ") + c.given;
        const models::EmailAttachment a =
            test::await(repository().uploadAttachment(bytes, QString::fromUtf8(c.given)));
        EXPECT_EQ(a.name, QString::fromLatin1(c.name));
        EXPECT_EQ(a.contentType, QString::fromLatin1(c.type));
        EXPECT_EQ(a.size, bytes.size());
        const QString path = cloud.storage()->pathFromUrl(a.url);
        const QRegularExpressionMatch match = uuidPath.match(path);
        ASSERT_TRUE(match.hasMatch()) << path.toStdString();
        EXPECT_EQ(match.captured(1), a.name);
        EXPECT_EQ(test::await(cloud.storage()->getData(path, 1024)), bytes);
        paths << path;
    }
    // Counting from 0, part 4 of the path is the UUID, after tenants, t1, emails and out. Separate
    // folders keep files of the same name from overwriting each other.
    EXPECT_NE(paths.at(0).section(u'/', 4, 4), paths.at(1).section(u'/', 4, 4));
}

TEST_F(EmailInboxRepositoryTest, TheSendRequestCarriesItsKeys)
{
    server.on("sendEmailMessage", [](const auto&) { return Reply::ok(QVariantMap{{"id", "e9"}}); });
    models::EmailAttachment file;
    file.name = QStringLiteral("devis.pdf");
    file.url = QStringLiteral("https://x/devis.pdf");
    file.size = 10;
    data::EmailToSend mail;
    mail.to = QStringLiteral("client@exemple.cd");
    mail.subject = QStringLiteral("Devis");
    mail.body = QStringLiteral("Bonjour");
    mail.attachments = {file};

    EXPECT_EQ(test::await(repository().send(mail)).value("id"), QStringLiteral("e9"));
    const QVariantMap bare = lastData();
    // QVariantMap keeps its keys sorted, hence the alphabetical list. The reply and conversation
    // keys are sent even when unset, but fromEmail is left out until a sender is chosen.
    EXPECT_EQ(bare.keys(), (QStringList{"attachments", "body", "contactName", "conversationId", "inReplyToId",
                                        "subject", "to"}));
    EXPECT_EQ(bare.value("conversationId"), QString());
    EXPECT_EQ(bare.value("attachments").toList(), QVariantList{file.toMap()});

    mail.fromEmail = QStringLiteral("vente@exemple.cd");
    mail.inReplyToId = QStringLiteral("m7");
    test::await(repository().send(mail));
    // Once set, the sender address travels under its own key next to the reply link.
    EXPECT_EQ(lastData().value("fromEmail"), QStringLiteral("vente@exemple.cd"));
    EXPECT_EQ(lastData().value("inReplyToId"), QStringLiteral("m7"));
}

TEST_F(EmailInboxRepositoryTest, CallsAnswerTheirCountsAndFailuresTheirMessage)
{
    // A fractional count is cut to a whole number, 3.7 giving 3, and a reply without a count is
    // read as 0 and not as a failure.
    server.on("syncEmailInbox", [](const auto&) { return Reply::ok(QVariantMap{{"imported", 3.7}}); });
    server.on("emptyEmailSpam", [](const auto&) { return Reply::ok(QVariantMap{}); });
    EXPECT_EQ(test::await(repository().refresh()), 3);
    EXPECT_EQ(lastData(), QVariantMap());
    // Uses an administrator, because a member would be refused before the call.
    EXPECT_EQ(test::await(repository(QStringLiteral("u1"), true).emptySpam()), 0);

    server.on("setEmailFolder", [](const auto&) { return Reply::ok(QVariantMap{}); });
    test::await(repository().setFolder(QStringLiteral("s1"), QStringLiteral("in")));
    EXPECT_EQ(lastData(), (QVariantMap{{"id", "s1"}, {"folder", "in"}}));

    // A refusal by the server has to reach the caller as an EmailInboxException with the server's
    // own sentence, since failure() catches no other type.
    server.on("sendEmailMessage",
              [](const auto&) { return Reply::error("INVALID_ARGUMENT", "Indiquez au moins un destinataire.", 400); });
    EXPECT_EQ(failure(repository().send({})), QStringLiteral("Indiquez au moins un destinataire."));

    // The token is refused and its renewal cannot reach the service: no
    // callable failure, the generic sentence.
    server.on("syncEmailInbox", [](const auto&) { return Reply::error("UNAUTHENTICATED", "Jeton expiré.", 401); });
    // Set as the last step: nothing in this test switches it back, so later calls would also run
    // with the service unreachable.
    cloud.faults()->setUnreachable(true);
    EXPECT_EQ(failure(repository().refresh()), QStringLiteral("Échec de l'opération. Réessayez."));
}

TEST_F(EmailInboxRepositoryTest, SpamCallsLetTheClientsFailureThrough)
{
    // Unlike send, setFolder does not turn the failure into an EmailInboxException, so this test
    // catches the callable one directly and does not use failure().
    server.on("setEmailFolder", [](const auto&) { return Reply::error("NOT_FOUND", "Message introuvable.", 404); });
    try {
        test::await(repository().setFolder(QStringLiteral("s1"), QStringLiteral("in")));
        // Without this line a call that raised nothing would pass, as the check on the message
        // sits inside the catch block.
        ADD_FAILURE() << "no failure";
    } catch (const data::CallableException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Message introuvable."));
    }
}

} // namespace
