/*
 * Runs the e-mail compose page against a cloud fixture and a fake functions server, and checks
 * what reaches each of them: drafts in the document store, send requests on the server. Time is
 * virtual, so the autosave wait passes when a test advances the clock. Saves, picks and sends end
 * later, through the event loop; the fixture counts their end signals, and the helpers note a
 * count, act, then wait for it to grow. open() comes first in the page tests, after any stored
 * data, server reply or file picker that the page has to meet.
 */
#include "mail/ui/email/email_compose_screen.h"

#include "base/clock.h"
#include "common/theme/zerya_theme.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/held_file.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <future>

using namespace zerya;
using test::FakeFunctionsServer;
using ui::EmailComposeScreen;

namespace {

class EmailComposeScreenTest : public ::testing::Test {
protected:
    // The user is signed in on `cloud`, which is therefore declared before `admin`.
    EmailComposeScreenTest() : admin(cloud.signInAs(QStringLiteral("tenant_admin")))
    {
        theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
        settings::AppSettings settings;
        // Has to be set before the cloud app is installed with these settings, or sends would not
        // reach the fake server.
        settings.functionsHost = server.url();
        cloud::installCloudApp(cloud.services(), settings);
        // The default answer is success; a test that needs another one registers its own for the
        // same function before it sends.
        server.on(QStringLiteral("sendEmailMessage"),
                  [](const FakeFunctionsServer::Request&) { return FakeFunctionsServer::Reply::ok(QVariantMap{}); });
        host.resize(700, 900);
        host.show();
    }

    ~EmailComposeScreenTest() override
    {
        // The order matters: the picker is global and may hold a test's data, the page still uses
        // the cloud app while it is destroyed, and the drained events let pending work end before
        // that app is reset.
        EmailComposeScreen::setFilePicker({});
        delete screen.data();
        test::drainEvents();
        cloud::resetCloudApp();
    }

    void put(const QString& path, const QVariantMap& data)
    {
        test::await(cloud.documents()->doc(path).set(data, true));
    }

    // The page as a window of its own over `host`; `closing`: its back arrow
    // closes it, as the application's page opener does.
    void open(EmailComposeScreen::Inputs inputs = {}, bool closing = false)
    {
        // A test may open several pages in turn. The earlier one goes here, but the counters run
        // on across pages.
        delete screen.data();
        EmailComposeScreen::Deps deps;
        deps.user = models::AppUser(admin.uid, QStringLiteral("Jo Kasongo"), admin.email, QStringLiteral("t1"),
                                    QStringLiteral("tenant_admin"));
        deps.repository =
            std::make_shared<data::EmailInboxRepository>(QStringLiteral("t1"), data::EmailCaller{admin.uid, true});
        deps.inputs = std::move(inputs);
        // Counts each request to go back. Unless `closing` is set the page stays, so a test can
        // still question it afterwards.
        deps.onBack = [this, closing] {
            ++backs;
            if (closing && screen)
                screen->close();
        };
        screen = new EmailComposeScreen(std::move(deps));
        // setParent() hides the widget, so show() has to come later. As a child of `host`, the
        // page leaves `host` behind when it closes, and a message shown at that moment can be
        // found from there.
        screen->setParent(&host, Qt::Window);
        // close() then deletes the page through the event loop, not on the spot: tests wait for
        // `screen` to become null.
        screen->setAttribute(Qt::WA_DeleteOnClose);
        // Connected before the page is shown, so no end signal is missed.
        connect(screen);
        screen->resize(700, 900);
        screen->show();
        // The sender addresses load after the page is built; before that, the sender choice cannot
        // be checked.
        ASSERT_TRUE(test::waitUntil([&] { return screen->sendersKnown(); }));
    }

    void connect(EmailComposeScreen* page)
    {
        // `page` is the context of these connections, so they end with it. The counters live in
        // the fixture and can be read once the page is gone.
        QObject::connect(page, &EmailComposeScreen::draftSaveEnded, page, [this] { ++saves; });
        QObject::connect(page, &EmailComposeScreen::pickEnded, page, [this] { ++picks; });
        QObject::connect(page, &EmailComposeScreen::sendEnded, page, [this] { ++sends; });
    }

    template<class W>
    W* find(const char* name) const
    {
        // Null once the page has closed. The lookup is made anew at each call, so to(), subject()
        // and body() follow the page opened last.
        return screen ? screen->findChild<W*>(QString::fromUtf8(name)) : nullptr;
    }
    QLineEdit* to() const { return find<QLineEdit>("composeTo"); }
    QLineEdit* subject() const { return find<QLineEdit>("composeSubject"); }
    QPlainTextEdit* body() const { return find<QPlainTextEdit>("composeBody"); }

    // Waits for one more save than those counted so far.
    void quietUntilSaved()
    {
        // The clock starts the save and the wait sees it end. A refused save ends too, so this
        // returns after a failure as well, and the caller has to check which it was.
        const int before = saves;
        clock.advance(EmailComposeScreen::kAutosaveMs);
        ASSERT_TRUE(test::waitUntil([&] { return saves > before; }));
    }

    QList<cloud::DocumentSnapshot> emails()
    {
        // Reads the store directly, so it shows what was written and not what the page believes.
        return test::await(cloud.documents()->collection(QStringLiteral("tenants/t1/emails")).get()).docs;
    }

    QList<QVariantMap> sent() const
    {
        // Keeps the data of the send requests and passes over calls to other functions.
        QList<QVariantMap> out;
        for (const auto& r : server.requests())
            if (r.function == QStringLiteral("sendEmailMessage"))
                out << r.data.toMap();
        return out;
    }

    void clickSend()
    {
        // sendEnded follows a refused send as well as an accepted one, so both kinds of test use
        // this.
        const int before = sends;
        find<QPushButton>("composeSend")->click();
        ASSERT_TRUE(test::waitUntil([&] { return sends > before; }));
    }

    QStringList chipNames() const
    {
        QStringList out;
        // A label holds the name and the size together, such as "liste.csv · 0 Ko".
        for (QLabel* l : screen->findChildren<QLabel*>(QStringLiteral("composeAttachmentName")))
            out << l->text();
        return out;
    }

    QString writeFile(const QString& name, qint64 size)
    {
        QFile file(files.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // Exactly `size` bytes, so tests can stand right on a limit. The file is closed when
        // `file` goes out of scope.
        file.write(QByteArray(size, 'z'));
        return file.fileName();
    }

    // The clock and its scope come first, so what is built after them runs on virtual time and is
    // destroyed before real time returns.
    VirtualClock clock{QDateTime(QDate(2026, 3, 18), QTime(15, 0), Qt::UTC)};
    ScopedClock scoped{clock};
    test::CloudFixture cloud;
    test::TestUser admin;
    FakeFunctionsServer server;
    QTemporaryDir files;
    QWidget host;
    // Becomes null by itself when the page is deleted on closing.
    QPointer<EmailComposeScreen> screen;
    int backs = 0;
    int saves = 0;
    int picks = 0;
    int sends = 0;
};

TEST_F(EmailComposeScreenTest, EmptyPageNeverMakesADraft)
{
    // The second round opens a page after one that was left empty; the checks after the loop cover
    // both.
    for (int round = 0; round < 2; ++round) {
        open();
        // Each field is changed and ends blank: text typed and erased, then spaces, then a line
        // break. A change alone is no reason to save; the trimmed content decides.
        subject()->setText(QStringLiteral("x"));
        subject()->clear();
        to()->setText(QStringLiteral("   "));
        body()->setPlainText(QStringLiteral(" \n "));
        body()->moveCursor(QTextCursor::Start);
        clock.advance(EmailComposeScreen::kAutosaveMs);
        // A second full wait shows that the save was dropped and not just put off.
        clock.advance(EmailComposeScreen::kAutosaveMs);
        screen->goBack();
        // A save started by goBack() would end here, before the next open() deletes the page.
        test::drainEvents();
    }
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(backs, 2);
    EXPECT_TRUE(emails().isEmpty());
}

TEST_F(EmailComposeScreenTest, OneLetterThenBackMakesADraft)
{
    open();
    QTest::keyClicks(body(), QStringLiteral("B"));
    // The clock has not moved, so it is going back that saves, without the autosave wait.
    screen->goBack();
    // The page asks to go back at once; the save ends later, which is why it is waited for below.
    EXPECT_EQ(backs, 1);
    ASSERT_TRUE(test::waitUntil([&] { return saves == 1; }));
    const auto docs = emails();
    ASSERT_EQ(docs.size(), 1);
    const QVariantMap d = docs.first().data;
    EXPECT_EQ(d.value("folder").toString(), QStringLiteral("draft"));
    EXPECT_EQ(d.value("text").toString(), QStringLiteral("B"));
    EXPECT_EQ(d.value("byUid").toString(), admin.uid);
    EXPECT_EQ(d.value("byName").toString(), QStringLiteral("Jo Kasongo"));
    // A new message belongs to no conversation, and the draft says so with a null.
    EXPECT_TRUE(d.value("conversationId").isNull());
    // The page takes over the id of the document it made, which lets later saves update it.
    EXPECT_EQ(screen->draftId(), docs.first().id);
}

TEST_F(EmailComposeScreenTest, QuietSavesOnceThenUpdatesTheSameDraft)
{
    open();
    QTest::keyClicks(subject(), QStringLiteral("Devis"));
    // One millisecond short of the wait. The space typed next starts it again, so the save comes 2
    // × kAutosaveMs - 1 after the first letters, not kAutosaveMs after them.
    clock.advance(EmailComposeScreen::kAutosaveMs - 1);
    test::drainEvents();
    EXPECT_EQ(saves, 0);
    QTest::keyClicks(subject(), QStringLiteral(" "));
    clock.advance(EmailComposeScreen::kAutosaveMs - 1);
    test::drainEvents();
    EXPECT_EQ(saves, 0); // each change starts the wait again
    clock.advance(1);
    ASSERT_TRUE(test::waitUntil([&] { return saves == 1; }));
    auto docs = emails();
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs.first().data.value("subject").toString(), QStringLiteral("Devis")); // trimmed
    EXPECT_EQ(screen->draftId(), docs.first().id);

    QTest::keyClicks(body(), QStringLiteral("Bonjour  Awa"));
    quietUntilSaved();
    docs = emails();
    ASSERT_EQ(docs.size(), 1);
    // Trimming touches the ends only: the two spaces inside the text are kept.
    EXPECT_EQ(docs.first().data.value("text").toString(), QStringLiteral("Bonjour  Awa"));
    EXPECT_EQ(docs.first().data.value("subject").toString(), QStringLiteral("Devis"));
}

TEST_F(EmailComposeScreenTest, SendDeletesTheDraftClosesAndSaysSo)
{
    open({}, true);
    QTest::keyClicks(to(), QStringLiteral(" awa@boutique.cd "));
    QTest::keyClicks(subject(), QStringLiteral("Devis"));
    QTest::keyClicks(body(), QStringLiteral(" 40 sacs "));
    // Makes a draft first, so that the send has one to delete.
    quietUntilSaved();
    ASSERT_EQ(emails().size(), 1);

    find<QPushButton>("composeSend")->click();
    // Waits for the page to be gone rather than for the send, since closing is the last step. The
    // draft has been deleted by then: the check below does not wait for it.
    ASSERT_TRUE(test::waitUntil([&] { return screen.isNull(); }));
    EXPECT_EQ(backs, 1);
    EXPECT_TRUE(emails().isEmpty());
    const auto calls = sent();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls.first().value("to").toString(), QStringLiteral("awa@boutique.cd"));
    EXPECT_EQ(calls.first().value("subject").toString(), QStringLiteral("Devis"));
    EXPECT_EQ(calls.first().value("body").toString(), QStringLiteral("40 sacs"));
    // No sender address is stored in this test, so the request names none and the choice is left
    // to the server.
    EXPECT_FALSE(calls.first().contains("fromEmail"));
    // The message outlives the page, so it is looked up from `host`.
    ui::SnackBar* snack = ui::SnackBar::current(&host);
    ASSERT_NE(snack, nullptr);
    EXPECT_EQ(snack->message(), QStringLiteral("E-mail envoyé ✉️"));
}

TEST_F(EmailComposeScreenTest, FailedSendKeepsPageAndDraftWithTheServersWords)
{
    // Replaces the fixture's answer; the refusal carries a text that the page has to show word for
    // word.
    server.on(QStringLiteral("sendEmailMessage"), [](const FakeFunctionsServer::Request&) {
        return FakeFunctionsServer::Reply::error(QStringLiteral("INVALID_ARGUMENT"),
                                                 QStringLiteral("Indiquez au moins un destinataire."), 400);
    });
    open({}, true);
    QTest::keyClicks(subject(), QStringLiteral("Devis"));
    quietUntilSaved();
    auto* send = find<QPushButton>("composeSend");
    // Measured before any message is shown, to compare with the position while it is shown and
    // after it has gone.
    const QPoint sendAt = send->mapTo(screen, QPoint());
    clickSend();
    ASSERT_FALSE(screen.isNull());
    // A refusal does not ask to go back, so even with `closing` set the page stays open.
    EXPECT_EQ(backs, 0);
    EXPECT_EQ(screen->errorText(), QStringLiteral("Indiquez au moins un destinataire."));
    QLabel* error = find<QLabel>("composeError");
    EXPECT_TRUE(error->isVisibleTo(screen));
    EXPECT_EQ(error->text(), QStringLiteral("Indiquez au moins un destinataire."));
    EXPECT_EQ(emails().size(), 1);
    // The button is ready for another try and has its first text back.
    EXPECT_TRUE(send->isEnabled());
    EXPECT_EQ(send->text(), QStringLiteral("Envoyer"));
    // The message's line keeps its room: "Envoyer" stays under the pointer.
    test::drainEvents();
    EXPECT_EQ(send->mapTo(screen, QPoint()), sendAt);
    test::shootWidget(screen, QStringLiteral("email-compose-error"));

    // A refusal over the recipients goes once they are addresses, not before.
    QTest::keyClicks(to(), QStringLiteral("awa@boutique"));
    EXPECT_EQ(screen->errorText(), QStringLiteral("Indiquez au moins un destinataire."));
    // "awa@boutique" does not count as an address yet; with ".cd" it does, and the message goes at
    // that keystroke, without a new send.
    QTest::keyClicks(to(), QStringLiteral(".cd"));
    EXPECT_EQ(screen->errorText(), QString());
    EXPECT_TRUE(error->isHidden());
    test::drainEvents();
    EXPECT_EQ(send->mapTo(screen, QPoint()), sendAt);
}

TEST_F(EmailComposeScreenTest, ARefusalOverValidRecipientsStaysWhileTheyChange)
{
    server.on(QStringLiteral("sendEmailMessage"), [](const FakeFunctionsServer::Request&) {
        return FakeFunctionsServer::Reply::error(QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("L'objet est obligatoire."),
                                                 400);
    });
    EmailComposeScreen::Inputs in;
    // The recipients are valid when the refusal comes, so it cannot be about them. Adding a second
    // valid one gives no reason to take the message away.
    in.to = QStringLiteral("awa@boutique.cd");
    open(in, true);
    QTest::keyClicks(body(), QStringLiteral("40 sacs"));
    clickSend();
    EXPECT_EQ(screen->errorText(), QStringLiteral("L'objet est obligatoire."));
    QTest::keyClicks(to(), QStringLiteral(", ben@boutique.cd"));
    EXPECT_EQ(screen->errorText(), QStringLiteral("L'objet est obligatoire."));
}

TEST_F(EmailComposeScreenTest, FailedSaveIsShownAndTheNextChangeSavesAgain)
{
    open();
    // Refuses work on the collection that holds the drafts, so the first save fails and leaves no
    // document.
    cloud.faults()->refuse(QStringLiteral("permission-denied"), QStringLiteral("tenants/t1/emails"));
    QTest::keyClicks(subject(), QStringLiteral("Devis"));
    quietUntilSaved();
    EXPECT_TRUE(screen->errorText().startsWith(QStringLiteral("Brouillon non enregistré : "))) << screen->errorText().toStdString();
    EXPECT_TRUE(find<QLabel>("composeError")->isVisibleTo(screen));
    // Lifted before the read below, which goes to the same collection.
    cloud.faults()->clear();
    EXPECT_TRUE(emails().isEmpty());

    // A failed save is not tried again by itself here; this change starts a new wait, and its save
    // both writes the draft and clears the message.
    QTest::keyClicks(subject(), QStringLiteral("s"));
    quietUntilSaved();
    EXPECT_EQ(screen->errorText(), QString());
    const auto docs = emails();
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs.first().data.value("subject").toString(), QStringLiteral("Deviss"));
}

TEST_F(EmailComposeScreenTest, SenderChoiceOnlyWithTwoAddresses)
{
    const struct {
        QVariantList stored;
        bool shown;
        QString sentFrom; // empty: no fromEmail in the request
    } cases[] = {
        {{" Ventes@Boutique.cd "}, false, {}},
        {{"", " Ventes@Boutique.cd ", "contact@boutique.cd"}, true, QStringLiteral("ventes@boutique.cd")},
    };
    for (const auto& c : cases) {
        // Forgets the request of the previous case, so that exactly one is counted in each.
        server.clear();
        // Stored before open(), because the page reads the addresses as it opens.
        put(QStringLiteral("tenants/t1/automations/email"), {{"addresses", c.stored}});
        open();
        EXPECT_EQ(find<QComboBox>("composeFrom")->isVisibleTo(screen), c.shown);
        EXPECT_EQ(screen->chosenSender(), c.sentFrom);
        // The recipients stay empty and the request still goes out: the page leaves that check to
        // the server.
        subject()->setText(QStringLiteral("Devis"));
        clickSend();
        const auto calls = sent();
        ASSERT_EQ(calls.size(), 1);
        EXPECT_EQ(calls.first().contains("fromEmail"), !c.sentFrom.isEmpty());
        EXPECT_EQ(calls.first().value("fromEmail").toString(), c.sentFrom);
    }
}

TEST_F(EmailComposeScreenTest, TenMegabytesIsTheLastSizeAttached)
{
    ASSERT_TRUE(files.isValid());
    // One file at the limit, one a byte over and a small one. The refused file stands in the
    // middle to show that those after it are still attached.
    const QStringList chosen{writeFile(QStringLiteral("plans.pdf"), EmailComposeScreen::kMaxAttachmentBytes),
                             writeFile(QStringLiteral("video.bin"), EmailComposeScreen::kMaxAttachmentBytes + 1),
                             writeFile(QStringLiteral("liste.csv"), 500)};
    EmailComposeScreen::setFilePicker([chosen](QWidget*) { return chosen; });
    open();
    find<QPushButton>("composeAttach")->click();
    // pickEnded comes once for the whole choice, not once for each file.
    ASSERT_TRUE(test::waitUntil([&] { return picks == 1; }));
    ASSERT_EQ(screen->attachments().size(), 2);
    EXPECT_EQ(screen->attachments().at(0).name, QStringLiteral("plans.pdf"));
    EXPECT_EQ(screen->attachments().at(0).size, EmailComposeScreen::kMaxAttachmentBytes);
    EXPECT_EQ(screen->attachments().at(1).name, QStringLiteral("liste.csv"));
    EXPECT_EQ(screen->errorText(), QStringLiteral("« video.bin » dépasse 10 Mo et ne peut être joint."));
    // 500 bytes are less than half of 1024, hence "0 Ko".
    EXPECT_EQ(chipNames(), (QStringList{QStringLiteral("plans.pdf · 10,0 Mo"), QStringLiteral("liste.csv · 0 Ko")}));
    EXPECT_EQ(find<QPushButton>("composeAttach")->text(), QStringLiteral("Joindre"));
    EXPECT_FALSE(screen->isUploading());
    test::shootWidget(screen, QStringLiteral("email_compose_new"));

    // Attachments alone are worth a draft.
    quietUntilSaved();
    auto docs = emails();
    ASSERT_EQ(docs.size(), 1);
    // The draft keeps the number of attachments in this field, while a send request carries a list
    // under the same name.
    EXPECT_EQ(docs.first().data.value("attachments").toInt(), 2);

    // A chip taken away is saved too.
    screen->findChildren<QToolButton*>(QStringLiteral("composeAttachmentRemove")).first()->click();
    // The first button belongs to the first chip, so plans.pdf is the one that goes.
    EXPECT_EQ(chipNames(), QStringList{QStringLiteral("liste.csv · 0 Ko")});
    quietUntilSaved();
    docs = emails();
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs.first().data.value("attachments").toInt(), 1);
}

// Picked files are read off the UI thread: held files let the test's event
// loop run and hand them over. What was read is measured again: a file grown
// past the limit since it was measured (a pipe measures nothing) is refused.
TEST_F(EmailComposeScreenTest, PickedFilesAreReadOffTheUiThreadAndMeasuredAgain)
{
    ASSERT_TRUE(files.isValid());
    // Both files can be opened but give no content until release(), so the page is caught while it
    // is still reading.
    test::HeldFile small(files.filePath(QStringLiteral("devis.pdf")));
    test::HeldFile grown(files.filePath(QStringLiteral("film.mp4")));
    ASSERT_TRUE(small.made() && grown.made());
    const QStringList chosen{small.path(), grown.path()};
    EmailComposeScreen::setFilePicker([chosen](QWidget*) { return chosen; });
    open();
    find<QPushButton>("composeAttach")->click();
    // True within the click, before anything has been read.
    EXPECT_TRUE(screen->isUploading());
    const QByteArray pdf(300 * 1024, 'd'); // beyond a pipe's buffer
    ASSERT_TRUE(small.release(pdf));
    ASSERT_TRUE(grown.release(QByteArray(EmailComposeScreen::kMaxAttachmentBytes + 1, 'f')));
    ASSERT_TRUE(test::waitUntil([&] { return picks == 1; }));
    ASSERT_EQ(screen->attachments().size(), 1);
    EXPECT_EQ(screen->attachments().at(0).name, QStringLiteral("devis.pdf"));
    // The size is that of the bytes read, 300 × 1024 = 307200, as nothing could be measured
    // beforehand.
    EXPECT_EQ(screen->attachments().at(0).size, pdf.size());
    // The refusal after reading has the same words as the one made on the measured size.
    EXPECT_EQ(screen->errorText(), QStringLiteral("« film.mp4 » dépasse 10 Mo et ne peut être joint."));
    EXPECT_FALSE(screen->isUploading());
}

TEST_F(EmailComposeScreenTest, PickerFailureIsShown)
{
    EmailComposeScreen::setFilePicker([](QWidget*) -> QStringList {
        // The text of the exception is meant for the user: the page puts "Pièce jointe : " in
        // front and shows it.
        throw UserFacingError(QStringLiteral("le dossier est illisible"));
    });
    open();
    find<QPushButton>("composeAttach")->click();
    // pickEnded comes after a failure as well, and the button can then be used again.
    ASSERT_TRUE(test::waitUntil([&] { return picks == 1; }));
    EXPECT_EQ(screen->errorText(), QStringLiteral("Pièce jointe : le dossier est illisible"));
    EXPECT_TRUE(screen->attachments().isEmpty());
    EXPECT_TRUE(find<QPushButton>("composeAttach")->isEnabled());
}

TEST_F(EmailComposeScreenTest, TitleRecipientsAndFocusFollowTheKindOfPage)
{
    const struct {
        const char* contactName;
        const char* inReplyToId;
        const char* title;
    } cases[] = {
        {"Awa Mbuyi", "m1", "Répondre à Awa Mbuyi"},
        {"", "m1", "Répondre"},
        {"Awa Mbuyi", "", "Nouveau message"},
    };
    for (const auto& c : cases) {
        EmailComposeScreen::Inputs in;
        in.to = QStringLiteral("awa@boutique.cd");
        in.subject = QStringLiteral("Re: Devis");
        in.contactName = QString::fromUtf8(c.contactName);
        in.inReplyToId = QString::fromUtf8(c.inReplyToId);
        open(in);
        const bool reply = !in.inReplyToId.isEmpty();
        EXPECT_EQ(screen->title(), QString::fromUtf8(c.title));
        EXPECT_EQ(screen->findChild<ui::ZeryaAppBar*>()->title(), QString::fromUtf8(c.title));
        EXPECT_EQ(to()->text(), QStringLiteral("awa@boutique.cd"));
        // In a reply the recipients are fixed, so the focus goes to the body, the first thing left
        // to write.
        EXPECT_EQ(to()->isReadOnly(), reply) << c.title;
        // focusWidget() gives the child that holds the focus within this window, so the window
        // does not have to be the active one.
        EXPECT_EQ(screen->focusWidget() == body(), reply) << c.title;
        if (reply && in.contactName.isEmpty())
            test::shootWidget(screen, QStringLiteral("email_compose_reply"));
    }
}

TEST_F(EmailComposeScreenTest, DraftTakenUpKeepsItsLinks)
{
    // The stored document has to exist under the same id as the model below, so that the save can
    // be seen to update it rather than add another.
    put(QStringLiteral("tenants/t1/emails/d1"),
        {{"folder", "draft"}, {"byUid", admin.uid}, {"subject", "Devis"}, {"conversationId", "c7"},
         {"inReplyToId", "m1"}});
    models::EmailMessage draft;
    draft.id = QStringLiteral("d1");
    draft.isIncoming = false;
    draft.to = QStringLiteral("awa@boutique.cd");
    draft.subject = QStringLiteral("Devis");
    draft.text = QStringLiteral("Bonjour");
    draft.conversationId = QStringLiteral("c7");
    draft.inReplyToId = QStringLiteral("m1");
    draft.contactName = QStringLiteral("Awa");
    models::EmailAttachment pdf;
    pdf.name = QStringLiteral("devis.pdf");
    pdf.url = QStringLiteral("https://files.example.cd/devis.pdf");
    pdf.contentType = QStringLiteral("application/pdf");
    pdf.size = 2048;
    draft.attachmentsList = {pdf};
    EmailComposeScreen::Inputs in;
    // The links are given in the draft alone; the other inputs stay empty.
    in.draft = draft;
    open(in, true);
    EXPECT_EQ(screen->title(), QStringLiteral("Brouillon"));
    EXPECT_EQ(body()->toPlainText(), QStringLiteral("Bonjour"));
    // The attachment comes from the draft, with no file picked: 2048 / 1024 gives "2 Ko".
    EXPECT_EQ(chipNames(), QStringList{QStringLiteral("devis.pdf · 2 Ko")});
    EXPECT_EQ(screen->conversationId(), QStringLiteral("c7"));
    EXPECT_EQ(screen->inReplyToId(), QStringLiteral("m1"));

    QTest::keyClicks(body(), QStringLiteral(" Awa"));
    quietUntilSaved();
    auto docs = emails();
    ASSERT_EQ(docs.size(), 1);
    // One document, still "d1": the page took over the draft's id and both links survive the
    // update.
    EXPECT_EQ(docs.first().id, QStringLiteral("d1"));
    EXPECT_EQ(docs.first().data.value("inReplyToId").toString(), QStringLiteral("m1"));
    EXPECT_EQ(docs.first().data.value("conversationId").toString(), QStringLiteral("c7"));

    find<QPushButton>("composeSend")->click();
    ASSERT_TRUE(test::waitUntil([&] { return screen.isNull(); }));
    const auto calls = sent();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls.first().value("inReplyToId").toString(), QStringLiteral("m1"));
    EXPECT_EQ(calls.first().value("conversationId").toString(), QStringLiteral("c7"));
    // The draft's attachment is sent without being picked again.
    EXPECT_EQ(calls.first().value("attachments").toList().size(), 1);
    EXPECT_TRUE(emails().isEmpty());
}

TEST_F(EmailComposeScreenTest, DraftWithoutReplyLinkKeepsEditableRecipients)
{
    models::EmailMessage draft;
    draft.id = QStringLiteral("d2");
    draft.isIncoming = false;
    draft.to = QStringLiteral("awa@boutique.cd");
    EmailComposeScreen::Inputs in;
    in.draft = draft;
    // The draft has no conversation of its own, so the one given beside it is used.
    in.conversationId = QStringLiteral("c9");
    open(in);
    EXPECT_EQ(screen->title(), QStringLiteral("Brouillon"));
    // "Brouillon" is the title of any draft taken up here, reply or not; the recipients are locked
    // only by a link to the message answered.
    EXPECT_FALSE(to()->isReadOnly());
    EXPECT_EQ(screen->conversationId(), QStringLiteral("c9"));
    EXPECT_EQ(screen->inReplyToId(), QString());
}

TEST_F(EmailComposeScreenTest, NothingAnswersWhileSending)
{
    // Holds the server's answer back until set_value(). Should the test leave early, destroying
    // the promise also makes the future ready, so the handler does not wait for ever.
    auto release = std::make_shared<std::promise<void>>();
    // A shared future can be copied, which the handler needs since it is stored as a callable.
    std::shared_future<void> released = release->get_future().share();
    server.on(QStringLiteral("sendEmailMessage"), [released](const FakeFunctionsServer::Request&) {
        released.wait();
        return FakeFunctionsServer::Reply::ok(QVariantMap{});
    });
    // Two addresses and one attachment, so that the sender list and the remove button would be
    // usable if nothing were being sent.
    put(QStringLiteral("tenants/t1/automations/email"), {{"addresses", QVariantList{"a@b.cd", "c@d.cd"}}});
    const QStringList chosen{writeFile(QStringLiteral("note.txt"), 10)};
    EmailComposeScreen::setFilePicker([chosen](QWidget*) { return chosen; });
    open();
    find<QPushButton>("composeAttach")->click();
    ASSERT_TRUE(test::waitUntil([&] { return picks == 1; }));

    // clickSend() would wait for the end of the send, which cannot come before the promise is
    // kept.
    find<QPushButton>("composeSend")->click();
    // True as soon as click() returns, so no second click can slip in before the page is locked.
    ASSERT_TRUE(screen->isSending());
    EXPECT_EQ(find<QPushButton>("composeSend")->text(), QStringLiteral("Envoi…"));
    EXPECT_FALSE(find<QPushButton>("composeSend")->isEnabled());
    EXPECT_FALSE(find<QPushButton>("composeAttach")->isEnabled());
    EXPECT_FALSE(find<QComboBox>("composeFrom")->isEnabled());
    EXPECT_FALSE(find<QToolButton>("composeAttachmentRemove")->isVisibleTo(screen));
    // Has to come before the wait below, as the answer depends on it.
    release->set_value();
    ASSERT_TRUE(test::waitUntil([&] { return sends == 1; }));
    EXPECT_EQ(server.callCount(QStringLiteral("sendEmailMessage")), 1);
}

TEST_F(EmailComposeScreenTest, FactoryReadsTheNamedParams)
{
    ui::ScreenArgs args;
    args.showBack = true;
    // The parameters are matched by name. A contact together with an inReplyToId gives the title
    // of a reply.
    args.params = {{"to", "awa@boutique.cd"}, {"subject", "Re: Devis"}, {"conversationId", "c7"},
                   {"contactName", "Awa"}, {"inReplyToId", "m1"}, {"tenantId", "t1"}};
    // Built without a parent, so the pointer owns the page.
    std::unique_ptr<QWidget> page(ui::creerEmailComposeScreen(args, nullptr));
    auto* reply = qobject_cast<EmailComposeScreen*>(page.get());
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->title(), QStringLiteral("Répondre à Awa"));
    EXPECT_EQ(reply->conversationId(), QStringLiteral("c7"));
    EXPECT_EQ(reply->inReplyToId(), QStringLiteral("m1"));
    EXPECT_EQ(reply->findChild<QLineEdit*>(QStringLiteral("composeSubject"))->text(), QStringLiteral("Re: Devis"));

    models::EmailMessage draft;
    draft.id = QStringLiteral("d1");
    draft.subject = QStringLiteral("Relance");
    draft.inReplyToId = QStringLiteral("m2");
    // Replaces the whole map: the draft alone supplies the id and the reply link, and nothing is
    // left over from the first page.
    args.params = {{"draft", QVariant::fromValue(draft)}};
    // The new page is built before reset() deletes the old one.
    page.reset(ui::creerEmailComposeScreen(args, nullptr));
    auto* taken = qobject_cast<EmailComposeScreen*>(page.get());
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->title(), QStringLiteral("Brouillon"));
    EXPECT_EQ(taken->inReplyToId(), QStringLiteral("m2"));
    EXPECT_EQ(taken->draftId(), QStringLiteral("d1"));
    // Deleted here, and its pending events run, while the fixture's cloud app is still installed.
    page.reset();
    test::drainEvents();
}

} // namespace
