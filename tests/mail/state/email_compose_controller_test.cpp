/*
 * Drives EmailComposeController through autosaving, sending, picking attachments and taking up a
 * draft, against a cloud fixture and a fake functions server. Tests build the controller with
 * make(), hand it fields, and step a virtual clock by the autosave delay instead of sleeping.
 * Results are read from the counters fed by its signals, from the documents in the store and from
 * the requests the server recorded. Saving and sending are asynchronous, so these results are
 * waited for before they are compared.
 */
#include "mail/state/email_compose_controller.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>

using namespace zerya;
using state::EmailComposeController;
using test::FakeFunctionsServer;

namespace {

using Champs = EmailComposeController::Champs;

class EmailComposeControllerTest : public ::testing::Test {
protected:
    EmailComposeControllerTest() : admin(cloud.signInAs(QStringLiteral("tenant_admin")))
    {
        settings::AppSettings settings;
        // Sends the app's function calls to the fake server; this has to be set before the app is
        // installed with these settings.
        settings.functionsHost = server.url();
        cloud::installCloudApp(cloud.services(), settings);
        // The usual answer is an empty success; a test that needs another one registers it again
        // under the same name.
        server.on(QStringLiteral("sendEmailMessage"),
                  [](const FakeFunctionsServer::Request&) { return FakeFunctionsServer::Reply::ok(QVariantMap{}); });
    }
    ~EmailComposeControllerTest() override
    {
        // The controller goes first, while the app it uses is still installed. Events it left
        // behind are then run before the app is reset, so none of them finds it gone.
        c.reset();
        test::drainEvents();
        cloud::resetCloudApp();
    }

    // Without signedIn only the user is missing; the repository is still built for the admin's
    // account. May be called several times in a test: the new controller replaces the previous
    // one, while saves and sends go on counting.
    void make(EmailComposeController::Inputs inputs = {}, bool signedIn = true)
    {
        std::optional<models::AppUser> user;
        if (signedIn)
            user = models::AppUser(admin.uid, QStringLiteral("Jo Kasongo"), admin.email, QStringLiteral("t1"),
                                   QStringLiteral("tenant_admin"));
        c = std::make_unique<EmailComposeController>(
            user, std::make_shared<data::EmailInboxRepository>(QStringLiteral("t1"), data::EmailCaller{admin.uid, true}),
            std::move(inputs));
        // These connections end with the controller, their sender, so a destroyed page no longer
        // changes the counters.
        QObject::connect(c.get(), &EmailComposeController::draftSaveEnded, [this] { ++saves; });
        QObject::connect(c.get(), &EmailComposeController::sendEnded, [this](bool ok) { sends << ok; });
    }

    void quietUntilSaved()
    {
        // Noted before time moves, so a save counted earlier cannot end the wait.
        const int before = saves;
        clock.advance(EmailComposeController::kAutosaveMs);
        ASSERT_TRUE(test::waitUntil([&] { return saves > before; }));
    }

    QList<cloud::DocumentSnapshot> emails()
    {
        return test::await(cloud.documents()->collection(QStringLiteral("tenants/t1/emails")).get()).docs;
    }
    QList<QVariantMap> sent() const
    {
        QList<QVariantMap> out;
        // Keeps the order of arrival and leaves out calls to other functions.
        for (const auto& r : server.requests())
            if (r.function == QStringLiteral("sendEmailMessage"))
                out << r.data.toMap();
        return out;
    }
    QString writeFile(const QString& name, qint64 size)
    {
        QFile file(files.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // Really writes that many bytes, as the size is what the controller judges. The file is
        // closed when the QFile leaves its scope, before a test uses the path.
        file.write(QByteArray(size, 'z'));
        return file.fileName();
    }

    // The clock and its scope come first among the members, so virtual time is in force before the
    // cloud, the server and the controller exist, and until they are gone.
    VirtualClock clock{QDateTime(QDate(2026, 3, 18), QTime(15, 0), Qt::UTC)};
    ScopedClock scoped{clock};
    test::CloudFixture cloud;
    // Must stay after cloud, because the constructor fills it by signing in through that fixture.
    test::TestUser admin;
    FakeFunctionsServer server;
    QTemporaryDir files;
    std::unique_ptr<EmailComposeController> c;
    int saves = 0;
    QList<bool> sends;
};

} // namespace

TEST_F(EmailComposeControllerTest, APauseSavesOneDraftThatLaterSavesUpdate)
{
    make();
    c->edited({QString(), QStringLiteral(" Devis "), QString()});
    // The second edit comes 1 ms before the save is due and starts the pause again, though the
    // text is the same. After another kAutosaveMs - 1 nothing may be saved yet, although nearly
    // two pauses have passed since the first edit; the next millisecond saves.
    clock.advance(EmailComposeController::kAutosaveMs - 1);
    test::drainEvents();
    c->edited({QString(), QStringLiteral(" Devis "), QString()}); // a cursor move waits again
    clock.advance(EmailComposeController::kAutosaveMs - 1);
    test::drainEvents();
    EXPECT_EQ(saves, 0);
    clock.advance(1);
    ASSERT_TRUE(test::waitUntil([&] { return saves == 1; }));
    auto docs = emails();
    ASSERT_EQ(docs.size(), 1);
    // Stored without the spaces typed around it.
    EXPECT_EQ(docs.first().data.value("subject").toString(), QStringLiteral("Devis"));
    EXPECT_EQ(docs.first().data.value("byName").toString(), QStringLiteral("Jo Kasongo"));
    EXPECT_EQ(c->draftId(), docs.first().id);

    c->edited({QString(), QStringLiteral("Devis"), QStringLiteral("Bonjour")});
    // Saves without the clock moving. The document count must stay at one: the draft's id is
    // reused rather than a second document created.
    c->saveNow();
    ASSERT_TRUE(test::waitUntil([&] { return saves == 2; }));
    docs = emails();
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs.first().data.value("text").toString(), QStringLiteral("Bonjour"));
    clock.advance(EmailComposeController::kAutosaveMs);
    test::drainEvents();
    EXPECT_EQ(saves, 2) << "saved at once: the pending pause was dropped";
}

TEST_F(EmailComposeControllerTest, BlankFieldsOrNobodySignedInSaveNothing)
{
    for (const bool signedIn : {true, false}) {
        SCOPED_TRACE(signedIn ? "blank" : "nobody signed in");
        make({}, signedIn);
        // Spaces and line breaks alone count as blank. In the second round the subject is filled,
        // so only the missing user can prevent the save.
        c->edited(signedIn ? Champs{QStringLiteral("  "), QString(), QStringLiteral(" \n ")}
                           : Champs{QString(), QStringLiteral("Devis"), QString()});
        // Both ways of saving are tried, the elapsed pause and the direct call; the events are
        // then drained so that a save wrongly begun would show.
        clock.advance(EmailComposeController::kAutosaveMs);
        c->saveNow();
        test::drainEvents();
        EXPECT_EQ(saves, 0);
        EXPECT_TRUE(emails().isEmpty());
    }
}

TEST_F(EmailComposeControllerTest, ASentMessagesDraftIsDeletedEvenOnceThePageIsGone)
{
    for (const bool stays : {true, false}) {
        SCOPED_TRACE(stays ? "page open" : "page gone");
        // Forgets the previous round's requests, since exactly one is expected below; the answer
        // is registered again after it.
        server.clear();
        server.on(QStringLiteral("sendEmailMessage"),
                  [](const FakeFunctionsServer::Request&) { return FakeFunctionsServer::Reply::ok(QVariantMap{}); });
        sends.clear();
        make();
        c->edited({QStringLiteral(" awa@boutique.cd "), QStringLiteral("Devis"), QStringLiteral(" 40 sacs ")});
        // The draft must be in the store before sending, or its absence afterwards would prove
        // nothing.
        quietUntilSaved();
        ASSERT_EQ(emails().size(), 1);
        // Kept rather than awaited, so that the controller can be destroyed while the send is
        // under way.
        auto sending = c->send();
        EXPECT_TRUE(c->isSending());
        if (!stays)
            c.reset();
        // Waits on effects seen outside the controller, the request received and the draft
        // deleted, because they must come about in both rounds.
        ASSERT_TRUE(test::waitUntil([&] { return sent().size() == 1 && emails().isEmpty(); }));
        bool ended = true;
        try {
            test::await(std::move(sending));
        } catch (const OwnerGone&) {
            ended = false; // the flow's own part ended with its owner
        }
        EXPECT_EQ(ended, stays);
        EXPECT_EQ(sent().first().value("to").toString(), QStringLiteral("awa@boutique.cd"));
        EXPECT_EQ(sent().first().value("body").toString(), QStringLiteral("40 sacs"));
        // Not compared with an empty list: Qt hands memcmp a null pointer then.
        if (stays) {
            EXPECT_EQ(sends, QList<bool>{true});
            EXPECT_FALSE(c->isSending());
        } else {
            // The signal's sender was destroyed, so no end was reported, although the message did
            // go out.
            EXPECT_TRUE(sends.isEmpty());
        }
    }
}

TEST_F(EmailComposeControllerTest, ARefusalOverRecipientsGoesOnlyOnceTheyAreAddresses)
{
    // The text may go only if the recipients were missing at the send and are addresses now. In
    // the first case "awa@boutique" is still not an address; in the last the recipient was already
    // one, so the refusal had another cause and a longer list does not settle it.
    const struct {
        const char* name;
        QString to;       // when sent
        QString retyped;  // then
        bool cleared;
    } cases[] = {
        {"no recipient, then not an address", {}, QStringLiteral("awa@boutique"), false},
        {"no recipient, then an address", {}, QStringLiteral("awa@boutique.cd"), true},
        {"an address refused for another reason", QStringLiteral("awa@boutique.cd"),
         QStringLiteral("awa@boutique.cd, ben@boutique.cd"), false},
    };
    // The same refusal whatever is sent, so the cases differ only by their recipients.
    server.on(QStringLiteral("sendEmailMessage"), [](const FakeFunctionsServer::Request&) {
        return FakeFunctionsServer::Reply::error(QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("Refusé."), 400);
    });
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        sends.clear();
        make();
        c->edited({k.to, QStringLiteral("Devis"), QString()});
        quietUntilSaved();
        test::await(c->send());
        EXPECT_EQ(sends, QList<bool>{false});
        EXPECT_FALSE(c->isSending());
        EXPECT_EQ(c->errorText(), QStringLiteral("Refusé."));
        EXPECT_EQ(emails().size(), 1) << "the draft stays";
        c->edited({k.retyped, QStringLiteral("Devis"), QString()});
        c->recipientsEdited(k.retyped);
        EXPECT_EQ(c->errorText(), k.cleared ? QString() : QStringLiteral("Refusé."));
        // Removes this round's draft, so that the count of one in the next round is its own.
        test::await(cloud.documents()->doc("tenants/t1/emails/" + c->draftId()).remove());
    }
}

TEST_F(EmailComposeControllerTest, PickedFilesAboveTenMegabytesAreRefusedAndAFailingPickerIsTold)
{
    ASSERT_TRUE(files.isValid());
    // Exactly the limit, one byte above it, and a file that does not exist. Only the first is
    // attached; the second is named in the error, and the third adds nothing to that text.
    const QStringList chosen{writeFile(QStringLiteral("plans.pdf"), EmailComposeController::kMaxAttachmentBytes),
                             writeFile(QStringLiteral("video.bin"), EmailComposeController::kMaxAttachmentBytes + 1),
                             files.filePath(QStringLiteral("absent.txt"))};
    make();
    c->setChamps({QString(), QStringLiteral("Plans"), QString()}); // not a change: no save of its own
    int picks = 0;
    QObject::connect(c.get(), &EmailComposeController::pickEnded, [&] { ++picks; });
    bool fails = false;
    // The picker reads fails and chosen by reference, so the same one succeeds first and throws
    // later. The uploading state must already be on while it runs.
    c->setDemandes({.choisirFichiers = [&]() -> QStringList {
        EXPECT_TRUE(c->isUploading());
        if (fails)
            throw UserFacingError(QStringLiteral("le dossier est illisible"));
        return chosen;
    }});
    test::await(c->pickFiles());
    EXPECT_EQ(picks, 1);
    ASSERT_EQ(c->attachments().size(), 1);
    EXPECT_EQ(c->attachments().at(0).name, QStringLiteral("plans.pdf"));
    EXPECT_EQ(c->errorText(), QStringLiteral("« video.bin » dépasse 10 Mo et ne peut être joint."));
    EXPECT_FALSE(c->isUploading());
    quietUntilSaved(); // the attachment is a change
    ASSERT_EQ(emails().size(), 1);
    // The document holds a number here: 1 now, and 0 once the attachment is removed below.
    EXPECT_EQ(emails().first().data.value("attachments").toInt(), 1);

    fails = true;
    test::await(c->pickFiles());
    // The end is signalled after a failure too, and the attachment picked earlier stays.
    EXPECT_EQ(picks, 2);
    EXPECT_EQ(c->errorText(), QStringLiteral("Pièce jointe : le dossier est illisible"));
    EXPECT_EQ(c->attachments().size(), 1);
    EXPECT_FALSE(c->isUploading());

    // Removing counts as a change as well, so a pause is enough to save it.
    c->removeAttachment(0);
    quietUntilSaved();
    EXPECT_EQ(emails().first().data.value("attachments").toInt(), 0);
}

TEST_F(EmailComposeControllerTest, ADraftTakenUpGivesItsFieldsAndKeepsItsLinks)
{
    models::EmailMessage draft;
    draft.id = QStringLiteral("d1");
    draft.isIncoming = false;
    draft.to = QStringLiteral("awa@boutique.cd");
    draft.subject = QStringLiteral("Devis");
    draft.text = QStringLiteral("Bonjour");
    draft.conversationId = QStringLiteral("c7");
    draft.inReplyToId = QStringLiteral("m1");
    draft.contactName = QStringLiteral("Awa");
    EmailComposeController::Inputs in;
    // The page's links differ from the draft's, c9 against c7 and m0 against m1, to show that the
    // draft's come first when it has them.
    in.conversationId = QStringLiteral("c9");
    in.inReplyToId = QStringLiteral("m0");
    in.draft = draft;
    make(in);
    EXPECT_TRUE(c->isDraft());
    EXPECT_EQ(c->champs().to, QStringLiteral("awa@boutique.cd"));
    EXPECT_EQ(c->champs().body, QStringLiteral("Bonjour"));
    EXPECT_EQ(c->draftId(), QStringLiteral("d1"));
    EXPECT_EQ(c->conversationId(), QStringLiteral("c7"));
    EXPECT_EQ(c->inReplyToId(), QStringLiteral("m1"));
    EXPECT_EQ(c->contactName(), QStringLiteral("Awa"));
    EXPECT_TRUE(c->isReply());

    // An id that is absent and one that is empty both count as no link.
    draft.conversationId.reset();
    draft.inReplyToId = QString();
    // The inputs hold their own copy of the draft, so the changed one has to be put in again.
    in.draft = draft;
    make(in);
    EXPECT_EQ(c->conversationId(), QStringLiteral("c9")) << "a draft without links keeps the page's";
    EXPECT_EQ(c->inReplyToId(), QStringLiteral("m0"));
}
