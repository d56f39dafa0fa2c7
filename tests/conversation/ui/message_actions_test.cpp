/*
 * Checks the menu of actions on a message: which entries it offers and what reply, copy, resend,
 * save, share and forward do. MessageActionsTest runs a controller over a local store with its
 * cloud calls recorded; MessageForwardTest runs a real one whose sends reach a test cloud. In
 * both, showMessageActions() returns a task that stays pending while a sheet waits for an answer,
 * so a test starts it, answers the sheet and then awaits it. Results are read from the snack bar,
 * the recorded calls, the outbox and the cloud.
 */
#include "conversation/ui/message_actions.h"

#include "base/clock.h"
#include "common/cloud/network_service.h"
#include "common/models/message_text_parts.h"
#include "common/services/notification_service.h"
#include "conversation/data/media_cache.h"
#include "conversation/ui/share_target.h"
#include "inbox/state/chat_controller.h"
#include "platform/files/save_dialog.h"
#include "store/daos/outbox_dao.h"
#include "tests/conversation/media_server.h"
#include "tests/conversation/sending_world.h"
#include "tests/fixtures/inbox_store.h"
#include "tests/fixtures/recording_save_dialog.h"
#include "tests/support/held_file.h"
#include "tests/support/hostile_labels.h"
#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/zerya_search_field.h"
#include "widgets/sheets/zerya_sheet.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace zerya;
using models::Message;
using models::MessageDirection;
using models::MessageStatus;
using models::MessageType;
using test::await;
using test::waitUntil;
using ui::ForwardPicker;
using ui::MessageActionSheet;

namespace {

Message actionMessage(MessageType type, QString text, std::optional<QString> url = {},
                      std::optional<QString> mime = {}, std::optional<QString> caption = {})
{
    // The id is fixed, and the resend test looks for it in the recorded call. Direction and status
    // keep their defaults; the tests set them where they matter.
    Message m;
    m.id = QStringLiteral("m1");
    m.type = type;
    m.text = std::move(text);
    m.mediaUrl = std::move(url);
    m.mimeType = std::move(mime);
    m.caption = std::move(caption);
    return m;
}

using ActionsSaveDialog = test::RecordingSaveDialog;

QString snackOver(const QWidget* window)
{
    // A window without a snack bar gives an empty text, which the tests use to check that nothing
    // was announced.
    auto* bar = ui::SnackBar::current(window);
    return bar ? bar->message() : QString();
}

// The controller over the local store with its cloud side recorded, and a
// bubble to open the sheet from.
class MessageActionsTest : public ::testing::Test, protected test::LocalInboxWorld, protected test::SheetHost {
protected:
    MessageActionsTest()
    {
        // The conversation has to be in the store before the controller selects it below.
        test::storeInboxRows(*db, {test::InboxRow{kClient, 10, QStringLiteral("Ben")}});
        // Stands in for the network: online at all times, no watching of cloud messages, and
        // function calls that return an empty map.
        state::ChatControllerServices s;
        s.isOnline = [] { return true; };
        s.network = &network;
        s.notifications = &notifications;
        s.watchCloudMessages = [](const QString&) {};
        s.callFunction = [](QString, QVariantMap) -> QCoro::Task<QVariantMap> { co_return QVariantMap{}; };
        chat = std::make_unique<state::ChatController>(repo, false, QStringLiteral("u1"), nullptr, s);
        chat->select(kClient);
        // The widget the sheet is opened from; its size comes back later as the anchor given to
        // the share sheet.
        bubble = new QWidget(&host);
        bubble->resize(200, 60);
        bubble->show();
    }
    ~MessageActionsTest() override
    {
        // Sheets go before the controller, since the actions behind them were started on it.
        closeSheets();
        conversation::ShareTarget::current() = {};
        files::setSaveDialog(nullptr);
        chat.reset();
    }

    // Opens the sheet for the message, chooses the entry and waits for the action.
    void run(const Message& message, const QString& key)
    {
        // Runs until the sheet waits for a choice. The callback counts replies, so a test can also
        // see that another entry did not call it.
        auto task = ui::showMessageActions(bubble, *chat, message, [this] { ++replies; }, &cache);
        auto* sheet = openedSheet<MessageActionSheet>();
        ASSERT_NE(sheet, nullptr);
        // Copied before the choice, which closes the sheet.
        shownTitles = sheet->titles();
        // choose() returns false for a key the sheet does not offer, so a wrong entry stops here
        // instead of waiting for an action that was not started.
        ASSERT_TRUE(sheet->choose(key)) << key.toStdString();
        await(std::move(task));
    }
    QString snack() const { return snackOver(&host); }

    static inline const QString kClient = QStringLiteral("243822222");
    services::NetworkService network;
    services::NotificationService notifications{nullptr, nullptr, {}};
    std::unique_ptr<state::ChatController> chat;
    QPointer<QWidget> bubble;
    test::MediaServer server;
    QTemporaryDir mediaDir;
    conversation::MediaCache cache{mediaDir.path()};
    QStringList shownTitles;
    int replies = 0;
};

} // namespace

TEST(MessageActionEntries, FollowDirectionStatusTextAndMedia)
{
    const QString url = QStringLiteral("https://cdn.example/m");
    // Has no direction set and stands for an incoming message. Its failed status must not bring
    // the resend entry, which is for outgoing ones.
    Message failedIn = actionMessage(MessageType::Text, QStringLiteral("Bonjour"));
    failedIn.status = MessageStatus::Failed;
    Message failedOut = failedIn;
    failedOut.direction = MessageDirection::Outgoing;
    Message text = actionMessage(MessageType::Text, QStringLiteral("  Merci  "));
    text.direction = MessageDirection::Outgoing;

    const QString reply = QStringLiteral("Répondre"), copy = QStringLiteral("Copier le texte"),
                  fwd = QStringLiteral("Transférer"), save = QStringLiteral("Enregistrer le fichier"),
                  shareFile = QStringLiteral("Partager le fichier");
    struct Case {
        const char* name;
        Message message;
        QStringList titles;
        QString copyable;
        // Left empty where there is no file name to check; the loop then skips messageFileName().
        QString fileName;
    };
    // A caption is what gets copied, before the text. The text of a document is its file name, so
    // it is not copyable, whereas "sans point" has no dot and counts as words. Saving and sharing
    // a file need a URL that is not empty; without one, a photo keeps reply and forward. The
    // extension comes from the MIME type, and an unknown or absent type gives ".bin". A system
    // message has no entries at all.
    const QList<Case> cases{
        {"failed incoming", failedIn, {reply, copy, fwd, "Partager"}, "Bonjour", {}},
        {"failed outgoing", failedOut, {"Renvoyer", reply, copy, fwd, "Partager"}, "Bonjour", {}},
        {"text", text, {reply, copy, fwd, "Partager"}, "Merci", {}},
        {"voice note", actionMessage(MessageType::Audio, {}, url, "audio/ogg"), {reply, fwd, save, shareFile}, {},
         "audio.ogg"},
        {"document named", actionMessage(MessageType::Document, " devis-mars.pdf ", url, "application/pdf"),
         {reply, fwd, save, shareFile}, {}, "devis-mars.pdf"},
        {"document with caption", actionMessage(MessageType::Document, "devis.pdf", url, "application/pdf", " Voici "),
         {reply, copy, fwd, save, shareFile}, "Voici", "devis.pdf"},
        {"photo of unknown type", actionMessage(MessageType::Image, {}, url, "image/heic", "Le reçu"),
         {reply, copy, fwd, save, shareFile}, "Le reçu", "photo.bin"},
        {"video without type", actionMessage(MessageType::Video, "sans point", url), {reply, copy, fwd, save, shareFile},
         "sans point", "video.bin"},
        {"empty media URL", actionMessage(MessageType::Image, {}, QString(), "image/png"), {reply, fwd}, {}, {}},
        {"system", actionMessage(MessageType::System, "Conversation attribuée"), {}, "Conversation attribuée", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList titles;
        for (const ui::MessageActionEntry& entry : ui::messageActionEntries(c.message))
            titles << entry.title;
        EXPECT_EQ(titles, c.titles);
        // Checked apart from the entries: a system message has copyable text although its menu is
        // empty.
        EXPECT_EQ(ui::copyableText(c.message), c.copyable);
        if (!c.fileName.isEmpty()) {
            EXPECT_EQ(ui::messageFileName(c.message), c.fileName);
        }
    }
}

TEST(MessageActionEntries, FileNamesFromTheTextCannotLeaveTheChosenFolder)
{
    const QString url = QStringLiteral("https://cdn.example/m");
    const auto doc = [&](const QString& text) {
        return actionMessage(MessageType::Document, text, url, QStringLiteral("application/pdf"));
    };
    // Only the part after the last separator is kept, so the folders before it are lost.
    EXPECT_EQ(ui::messageFileName(doc(QStringLiteral("../../x.pdf"))), QStringLiteral("x.pdf"));
    // A backslash counts as a separator too, on whatever system the test runs.
    EXPECT_EQ(ui::messageFileName(doc(QStringLiteral("..\\..\\Windows\\x.pdf"))), QStringLiteral("x.pdf"));
    // Control characters are taken out and the pieces joined, so a line break cannot split the
    // name.
    EXPECT_EQ(ui::messageFileName(doc(QStringLiteral("fac\u0001tu\nre.pdf"))), QStringLiteral("facture.pdf"));
    // What remains here is "..", which is no file name, so the default name is used with the
    // extension of the MIME type.
    EXPECT_EQ(ui::messageFileName(doc(QStringLiteral("../.."))), QStringLiteral("fichier.pdf"));
}

TEST_F(MessageActionsTest, ReplyAndCopy)
{
    Message text = actionMessage(MessageType::Text, QStringLiteral("  Merci beaucoup \n"));
    run(text, QStringLiteral("reply"));
    EXPECT_EQ(shownTitles, QStringList({"Répondre", "Copier le texte", "Transférer", "Partager"}));
    EXPECT_EQ(replies, 1);
    EXPECT_TRUE(snack().isEmpty());

    run(text, QStringLiteral("copy"));
    // The text is trimmed at both ends, as copyableText() does, before it reaches the clipboard.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Merci beaucoup"));
    EXPECT_EQ(snack(), QStringLiteral("Texte copié ✅"));
    // Still one from the first run: copying must not call the reply callback.
    EXPECT_EQ(replies, 1);
}

TEST_F(MessageActionsTest, ResendGoesThroughTheControllerAndReportsBothOutcomes)
{
    Message failed = actionMessage(MessageType::Text, QStringLiteral("Bonjour"));
    failed.direction = MessageDirection::Outgoing;
    failed.status = MessageStatus::Failed;

    run(failed, QStringLiteral("resend"));
    EXPECT_EQ(shownTitles.value(0), QStringLiteral("Renvoyer"));
    // Both the selected conversation and the message id must reach the cloud call.
    EXPECT_TRUE(fakeCloud->calls.contains(QStringLiteral("resendMessage %1 m1").arg(kClient)));
    EXPECT_EQ(snack(), QStringLiteral("Message renvoyé."));

    // From here on the cloud call fails. The user gets a general sentence, not the text of the
    // failure.
    fakeCloud->failWith = QStringLiteral("hors ligne");
    run(failed, QStringLiteral("resend"));
    EXPECT_EQ(snack(), QStringLiteral("Renvoi impossible pour l'instant."));
}

TEST_F(MessageActionsTest, SavingProposesTheMessageFileName)
{
    ActionsSaveDialog dialog;
    files::setSaveDialog(&dialog);
    const Message photo =
        actionMessage(MessageType::Image, {}, server.url(QStringLiteral("recu")).toString(), QStringLiteral("image/jpeg"));

    // No answer is set on the dialog yet, which stands for the user closing it. The preparing
    // message then stays as the last one, since a cancelled save announces nothing.
    run(photo, QStringLiteral("save")); // cancelled
    // The URL ends in "recu", without an extension, so the name comes from the message's kind and
    // MIME type.
    EXPECT_EQ(dialog.suggested, QStringList{QStringLiteral("photo.jpg")});
    EXPECT_EQ(snack(), QStringLiteral("Préparation du fichier…"));

    QTemporaryDir target;
    dialog.answer = target.filePath(QStringLiteral("photo.jpg"));
    run(photo, QStringLiteral("save"));
    // The whole served file must be there, not just a file of the right name.
    EXPECT_EQ(QFile(*dialog.answer).size(), test::MediaServer::kPhotoSize);
    EXPECT_TRUE(snack().startsWith(QStringLiteral("Fichier enregistré"))) << snack().toStdString();

    Message missing = photo;
    missing.mediaUrl = server.url(QStringLiteral("absent")).toString();
    run(missing, QStringLiteral("save"));
    EXPECT_EQ(snack(), QStringLiteral("Enregistrement impossible : fichier introuvable."));
}

TEST_F(MessageActionsTest, SavingReadsTheCachedFileWhileTheWindowKeepsRunning)
{
    ActionsSaveDialog dialog;
    files::setSaveDialog(&dialog);
    QTemporaryDir target;
    dialog.answer = target.filePath(QStringLiteral("clip.mp4"));
    const QUrl url = server.url(QStringLiteral("clip"));
    const Message video = actionMessage(MessageType::Video, {}, url.toString(), QStringLiteral("video/mp4"));
    // The cached copy gives its bytes only when the test, on the UI thread, hands them over.
    test::HeldFile cached(cache.pathFor(url));
    ASSERT_TRUE(cached.made());

    // Done step by step and not through run(), which would await the action before the bytes are
    // handed over and so wait for ever.
    auto task = ui::showMessageActions(bubble, *chat, video, [] {}, &cache);
    auto* sheet = openedSheet<MessageActionSheet>();
    ASSERT_NE(sheet, nullptr);
    // Returns while the cached file still has no content. If the file were read on this thread,
    // the call would block here, because the same thread releases the bytes below.
    ASSERT_TRUE(sheet->choose(QStringLiteral("save")));
    const QByteArray bytes(200 * 1024, 'c');
    ASSERT_TRUE(cached.release(bytes));
    await(std::move(task));
    // All 200 × 1024 = 204800 bytes must have reached the chosen file.
    EXPECT_EQ(QFile(*dialog.answer).size(), bytes.size());
    EXPECT_TRUE(snack().startsWith(QStringLiteral("Fichier enregistré"))) << snack().toStdString();
}

TEST_F(MessageActionsTest, SharingHandsTheFileOrTheTextToTheShareSheet)
{
    const Message text = actionMessage(MessageType::Text, QStringLiteral(" Rendez-vous à 9 h "));
    run(text, QStringLiteral("share")); // the desktop has no share sheet
    EXPECT_EQ(snack(), QStringLiteral("Partage indisponible sur cet appareil."));

    QStringList shared;
    // Returning true tells the action that the share sheet took the text. The anchor must have the
    // size of the bubble the menu was opened from.
    conversation::ShareTarget::current().text = [&](const QString& t, QRect anchor) {
        shared << t;
        EXPECT_EQ(anchor.size(), bubble->size());
        return true;
    };
    conversation::ShareTarget::current().file = [&](const QString& path, const QString& mime, const QString& name,
                                                    QRect) {
        // Records the size of the file behind the path, which shows that it was fetched in full
        // before it was shared.
        shared << QString::number(QFileInfo(path).size()) << mime << name;
        return true;
    };
    run(text, QStringLiteral("share"));
    EXPECT_EQ(shared, QStringList{QStringLiteral("Rendez-vous à 9 h")});

    shared.clear();
    run(actionMessage(MessageType::Document, QStringLiteral("../devis.pdf"), server.url(QStringLiteral("devis")).toString(),
                      QStringLiteral("application/pdf")),
        QStringLiteral("share"));
    // "../devis.pdf" is shared as "devis.pdf": the name is cleaned for sharing just as it is for
    // saving.
    EXPECT_EQ(shared, QStringList({QString::number(test::MediaServer::kPhotoSize), "application/pdf", "devis.pdf"}));
}

namespace {

// Contact rows whose 24-hour window ends at `windowEnd` (none: never opened).
void forwardStoreRows(db::AppDatabase& database, const QList<test::InboxRow>& rows, std::optional<QDateTime> windowEnd,
                      bool blocked = false)
{
    QList<db::ConversationsCompanion> list;
    for (const test::InboxRow& row : rows) {
        db::ConversationsCompanion c = test::inboxCompanion(row);
        if (windowEnd)
            c.set(db::conversations::windowExpiresAt, windowEnd->toMSecsSinceEpoch());
        // Written for each row, also when false, while the window end is set only if one was
        // given.
        c.set(db::conversations::blocked, blocked);
        list << c;
    }
    // An upsert, so storing a conversation that is already there updates its row.
    await(database.conversationDao().upsertBatch(QStringLiteral("t1"), list));
}

// A real controller whose sends reach the cloud over the embedded backend.
class MessageForwardTest : public ::testing::Test, protected test::SendingWorld {
protected:
    MessageForwardTest()
    {
        // The contacts wrote within the day: free messages may go.
        forwardStoreRows(*db,
                         {test::InboxRow{kConversation, 10, QStringLiteral("Ben")},
                          test::InboxRow{QStringLiteral("243833333"), 20, QStringLiteral("Chris")},
                          test::InboxRow{QStringLiteral("243844444"), 30, QStringLiteral("Awa Diallo")}},
                         zerya::now().addSecs(3600));
        // Built after the contacts are stored, so the picker finds them whenever a test opens it.
        bubble = new QWidget(&host);
        bubble->resize(200, 60);
        bubble->show();
    }

    // Opens the picker for the message.
    ForwardPicker* forward(const Message& message)
    {
        // Replaces the task of an earlier call, which a test must have awaited by then. No cache
        // is passed, as forwarding works from the URL.
        task.emplace(ui::showMessageActions(bubble, *chat, message, {}));
        auto* sheet = openedSheet<MessageActionSheet>();
        if (!sheet || !sheet->choose(QStringLiteral("forward")))
            return nullptr;
        // A null result is left to the caller to check, since ASSERT_* cannot be used in a
        // function that returns a value.
        ForwardPicker* picker = openedSheet<ForwardPicker>();
        if (picker)
            waitUntil([&] { return !picker->isLoading(); });
        return picker;
    }
    static QStringList names(const ForwardPicker* picker)
    {
        // Read from the labels and not from results(), so the tests compare what is displayed.
        QStringList out;
        for (const auto* label : picker->findChildren<QLabel*>(QStringLiteral("forwardName")))
            out << label->text();
        return out;
    }

    QPointer<QWidget> bubble;
    // Kept here because the picker is still open when forward() returns. Tests move it out to
    // await it, and the next forward() puts a new one in its place.
    std::optional<QCoro::Task<void>> task;
};

} // namespace

TEST_F(MessageForwardTest, PickerSearchesContactsAndForwardsAVideoByUrl)
{
    Message video = actionMessage(MessageType::Video, {}, QStringLiteral("https://cdn.example/demo.mp4"),
                                  QStringLiteral("video/mp4"), QStringLiteral("Démo"));
    ForwardPicker* picker = forward(video);
    ASSERT_NE(picker, nullptr);
    // Sorted by name: the contact stored last, with the highest number, comes first.
    EXPECT_EQ(names(picker), QStringList({"Awa Diallo", "Ben", "Chris"}));
    EXPECT_TRUE(picker->statusText().isEmpty());

    QTest::keyClicks(picker->searchField()->lineEdit(), QStringLiteral("zzz"));
    ASSERT_TRUE(waitUntil([&] { return !picker->isLoading(); }));
    EXPECT_TRUE(picker->results().isEmpty());
    EXPECT_EQ(picker->statusText(), QStringLiteral("Aucun contact."));

    picker->searchField()->lineEdit()->clear();
    QTest::keyClicks(picker->searchField()->lineEdit(), QStringLiteral("ben"));
    // The last search left the list empty, so waiting for a row as well keeps the test from
    // reading that old result.
    ASSERT_TRUE(waitUntil([&] { return !picker->isLoading() && !picker->results().isEmpty(); }));
    // Unfiltered, the list starts with another contact, so this also shows that the search was
    // applied.
    ASSERT_EQ(picker->results().first().conversationId, kConversation);
    // Index 0 of the filtered list; further down the same contact is at index 1 of the full one.
    picker->choose(0);
    await(std::move(*task));

    const QList<QVariantMap> messages = cloudMessages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first().value("type"), "video");
    // The same URL as in the source message: the video is sent by reference and not uploaded
    // again.
    EXPECT_EQ(messages.first().value("mediaUrl"), "https://cdn.example/demo.mp4");
    EXPECT_EQ(messages.first().value("mimeType"), "video/mp4");
    EXPECT_EQ(messages.first().value("caption"), "Démo");
    EXPECT_EQ(snackOver(&host), QStringLiteral("Transféré à Ben ✅"));

    // Refuses writes below the conversations, so the send fails after the contact was chosen and
    // the user must be told.
    cloud.faults()->refuse(QStringLiteral("permission-denied"), QStringLiteral("tenants/t1/conversations"));
    picker = forward(video);
    ASSERT_NE(picker, nullptr);
    picker->choose(1); // Ben, in name order
    await(std::move(*task));
    EXPECT_EQ(snackOver(&host), QStringLiteral("Échec du transfert."));
}

TEST_F(MessageForwardTest, AContactNameThatLooksLikeMarkupShowsAsTyped)
{
    test::storeInboxRows(*db, {test::InboxRow{QStringLiteral("243855555"), 40, test::kHostileMarkup}});
    ForwardPicker* picker = forward(actionMessage(MessageType::Text, QStringLiteral("Bonjour")));
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(names(picker).contains(test::kHostileMarkup));
    // A QLabel guesses by default whether its text is rich text, so a label showing a contact's
    // name has to be set to plain text.
    EXPECT_EQ(test::labelsRenderingMarkup(), QStringList());
    // Nothing is chosen here, and the task would stay pending as long as the picker is open.
    ui::ZeryaSheet::of(picker)->reject();
    await(std::move(*task));
}

TEST_F(MessageForwardTest, TemplatesGoAsPlainTextAndDismissingForwardsNothing)
{
    ForwardPicker* picker = forward(actionMessage(MessageType::Template, QStringLiteral("Votre commande est prête")));
    ASSERT_NE(picker, nullptr);
    ui::ZeryaSheet::of(picker)->reject();
    await(std::move(*task));
    EXPECT_TRUE(cloudMessages().isEmpty());
    // Dismissing the picker is no failure, so no message appears.
    EXPECT_TRUE(snackOver(&host).isEmpty());

    picker = forward(actionMessage(MessageType::Template, QStringLiteral("Votre commande est prête")));
    ASSERT_NE(picker, nullptr);
    // Found by conversation id, so the test does not depend on the sorting. It stays -1 if the
    // contact is not offered, which the assertion below catches.
    int ben = -1;
    for (int i = 0; i < picker->results().size(); ++i)
        if (picker->results().at(i).conversationId == kConversation)
            ben = i;
    ASSERT_GE(ben, 0);
    picker->choose(ben);
    await(std::move(*task));
    // A plain text goes through the outbox like any text typed.
    QList<db::OutboxRow> texts;
    // The outbox can hold other kinds of work, so only queued texts are counted.
    for (const db::OutboxRow& row : await(db->outboxDao().nextBatch(QStringLiteral("t1"))))
        if (row.kind == db::outbox_kind::sendText)
            texts << row;
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts.first().conversationId, kConversation);
    EXPECT_EQ(QJsonDocument::fromJson(texts.first().payloadJson.toUtf8())["text"].toString(),
              QStringLiteral("Votre commande est prête"));
    // Unlike the video, which is in the cloud once the task ends, the text is just queued. The
    // success message therefore appears as soon as it is in the outbox.
    EXPECT_TRUE(cloudMessages().isEmpty());
    EXPECT_EQ(snackOver(&host), QStringLiteral("Transféré à Ben ✅"));
}

// Forwarding follows the target's composer: a blocked contact is not
// offered, a closed window refuses with the composer's own words.
TEST_F(MessageForwardTest, BlockedContactsAreNotOfferedAndAClosedWindowRefusesWithTheComposersWords)
{
    // The window is open for another hour, so it is the block alone that keeps this contact out of
    // the list.
    forwardStoreRows(*db, {test::InboxRow{QStringLiteral("243855555"), 40, QStringLiteral("Bloquée")}},
                     zerya::now().addSecs(3600), true);
    // The window closed a minute ago. This contact is still listed, and the refusal comes when it
    // is chosen.
    forwardStoreRows(*db, {test::InboxRow{QStringLiteral("243866666"), 50, QStringLiteral("Dan")}},
                     zerya::now().addSecs(-60));
    const Message text = actionMessage(MessageType::Text, QStringLiteral("Votre commande est prête"));
    const Message video = actionMessage(MessageType::Video, {}, QStringLiteral("https://cdn.example/demo.mp4"),
                                        QStringLiteral("video/mp4"), QStringLiteral("Démo"));
    // A text goes through the outbox and a video straight to the cloud, so both ways are tried
    // against the same rule.
    for (const Message& message : {text, video}) {
        ForwardPicker* picker = forward(message);
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(names(picker), QStringList({"Awa Diallo", "Ben", "Chris", "Dan"}));
        // The contact with the closed window is fourth in name order, hence index 3.
        picker->choose(3);
        await(std::move(*task));
        EXPECT_EQ(snackOver(&host), QStringLiteral("Fenêtre de 24h fermée : le client doit d'abord vous écrire, ou "
                                                   "envoyez un modèle approuvé."));
        // Takes a picture of the window with the refusal on it; no check depends on it.
        test::shootWidget(&host, "forward_refused_window_closed");
        EXPECT_TRUE(cloudMessages().isEmpty());
        for (const db::OutboxRow& row : await(db->outboxDao().nextBatch(QStringLiteral("t1"))))
            EXPECT_NE(row.kind, db::outbox_kind::sendText) << "nothing queued either";
    }
}

// A text WhatsApp would refuse in one piece goes in parts, in order, once agreed.
TEST_F(MessageForwardTest, ATextTooLongForOneMessageGoesInPartsOnceAgreed)
{
    // The sentence has 61 characters with its final space, so the loop stops after 82 of them, at
    // 5002 characters, which makes two parts.
    QString longText;
    while (longText.size() < 5000)
        longText += QStringLiteral("Votre commande est prête, passez au dépôt quand vous voulez. ");
    const Message message = actionMessage(MessageType::Text, longText);
    const auto chooseBen = [&](ForwardPicker* picker) {
        for (int i = 0; i < picker->results().size(); ++i)
            if (picker->results().at(i).conversationId == kConversation)
                picker->choose(i);
    };
    // The question is a window of its own, found by object name. It must also be visible, because
    // a sheet answered earlier may still exist for a while. Null means it is not up yet, which
    // lets waitUntil() poll.
    const auto question = [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* sheet = qobject_cast<ui::ZeryaSheet*>(top);
                sheet && sheet->isVisible() && sheet->objectName() == u"messageTropLong")
                return sheet;
        // The cast gives both returns the same type, which the lambda needs to have its return
        // type deduced.
        return static_cast<ui::ZeryaSheet*>(nullptr);
    };
    // Keeps the order of the batch, since the order of the parts is checked below.
    const auto queuedTexts = [&] {
        QStringList out;
        for (const db::OutboxRow& row : await(db->outboxDao().nextBatch(QStringLiteral("t1"))))
            if (row.kind == db::outbox_kind::sendText)
                out << QJsonDocument::fromJson(row.payloadJson.toUtf8())["text"].toString();
        return out;
    };

    ForwardPicker* picker = forward(message);
    ASSERT_NE(picker, nullptr);
    chooseBen(picker);
    // The task cannot end before the question is answered, so the test waits for the question and
    // not for the task.
    ASSERT_TRUE(waitUntil([&] { return question() != nullptr; }));
    EXPECT_EQ(question()->findChild<QPushButton*>("confirmYes")->text(), QStringLiteral("Envoyer en 2 messages"));
    // Declining stops the whole forward: not even the first part is queued, and no message is
    // shown.
    question()->findChild<QPushButton*>("confirmNo")->click();
    await(std::move(*task));
    EXPECT_TRUE(queuedTexts().isEmpty()) << "declined: nothing goes";
    EXPECT_TRUE(snackOver(&host).isEmpty());

    picker = forward(message);
    ASSERT_NE(picker, nullptr);
    chooseBen(picker);
    ASSERT_TRUE(waitUntil([&] { return question() != nullptr; }));
    question()->findChild<QPushButton*>("confirmYes")->click();
    await(std::move(*task));
    const QStringList parts = queuedTexts();
    ASSERT_EQ(parts.size(), 2);
    // Compared with the splitting function itself, so the test follows its rule; the count of two
    // and the final full stop are checked on their own.
    EXPECT_EQ(parts, models::splitForWhatsapp(longText)) << "in order, cut between two sentences";
    // The space after the sentence is gone, so the cut leaves no trailing blank on the first part.
    EXPECT_TRUE(parts.first().endsWith(u'.'));
    // The message is the same as for a single text, although two were queued.
    EXPECT_EQ(snackOver(&host), QStringLiteral("Transféré à Ben ✅"));
}
