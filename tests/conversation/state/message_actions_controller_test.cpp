/*
 * Drives the message actions (resend, save, share, forward) and the search for a forwarding
 * target, then compares what the user would be told, text and duration together. Resend, save and
 * share run on a local store with a recorded cloud and a media server, while forward and search
 * use a chat repository whose cloud messages can be read back. Outcomes arrive as signals,
 * gathered by a follower connected before the action starts. The message controllers borrow the
 * chat controller and the cache, so the fixtures delete them before these go.
 */
#include "conversation/state/message_actions_controller.h"

#include "common/cloud/network_service.h"
#include "common/services/notification_service.h"
#include "conversation/data/media_cache.h"
#include "inbox/state/chat_controller.h"
#include "platform/files/save_dialog.h"
#include "store/daos/message_dao.h"
#include "tests/conversation/media_server.h"
#include "tests/conversation/sending_world.h"
#include "tests/fixtures/inbox_store.h"
#include "tests/fixtures/recording_save_dialog.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>

using namespace zerya;
using conversation::ForwardSearch;
using conversation::MessageActionsController;
using models::Message;
using models::MessageType;
using test::await;

namespace {

// The id is fixed at m1, which is what the resend test looks for in the recorded cloud call.
Message controllerMessage(MessageType type, QString text, std::optional<QString> url = {})
{
    Message m;
    m.id = QStringLiteral("m1");
    m.type = type;
    m.text = std::move(text);
    m.mediaUrl = std::move(url);
    return m;
}

// What a controller told, as "text (duration)", and where it saved.
struct ControllerTold {
    QStringList told;
    QList<services::RangementFichier> saved;

    // The lambdas keep this object's address, so it has to stay in place while the controller can
    // still emit. Assigning a fresh value to it, as make() does, clears the lists and leaves the
    // address valid. A connection ends with the controller or with the context, whichever goes
    // first.
    void follow(MessageActionsController* c, QObject* context)
    {
        QObject::connect(c, &MessageActionsController::told, context, [this](const QString& text, int ms) {
            told << text + QStringLiteral(" (") + QString::number(ms) + QStringLiteral(")");
        });
        QObject::connect(c, &MessageActionsController::saved, context,
                         [this](const services::RangementFichier& r) { saved << r; });
    }
};

// The inbox controller over the local store, its cloud side recorded.
class MessageActionsControllerTest : public ::testing::Test, protected test::LocalInboxWorld {
protected:
    // The contact's row is stored before the chat is built and selects it. The services are stubs:
    // the device is online, watching the cloud does nothing and a cloud function answers an empty
    // map. The save dialog is set for the whole process but points into this fixture, so the
    // destructor has to unset it.
    MessageActionsControllerTest()
    {
        test::storeInboxRows(*db, {test::InboxRow{kClient, 10, QStringLiteral("Ben")}});
        state::ChatControllerServices s;
        s.isOnline = [] { return true; };
        s.network = &network;
        s.notifications = &notifications;
        s.watchCloudMessages = [](const QString&) {};
        s.callFunction = [](QString, QVariantMap) -> QCoro::Task<QVariantMap> { co_return QVariantMap{}; };
        chat = std::make_unique<state::ChatController>(repo, false, QStringLiteral("u1"), nullptr, s);
        chat->select(kClient);
        files::setSaveDialog(&dialog);
    }
    // The controller holds a reference to the chat and must go first. If a test has already
    // deleted it, the QPointer reads null and the delete does nothing.
    ~MessageActionsControllerTest() override
    {
        delete controller.data();
        files::setSaveDialog(nullptr);
        chat.reset();
    }

    // Gives each case a new controller and an empty record. Deleting the old controller also drops
    // its connections, so nothing it had left to say can land in the next case's list, and the
    // tests can compare whole lists instead of last entries.
    MessageActionsController* make()
    {
        delete controller.data();
        controller = new MessageActionsController(*chat, cache, &owner);
        seen = {};
        seen.follow(controller, &owner);
        return controller;
    }

    static inline const QString kClient = QStringLiteral("243822222");
    services::NetworkService network;
    services::NotificationService notifications{nullptr, nullptr, {}};
    std::unique_ptr<state::ChatController> chat;
    test::MediaServer server;
    QTemporaryDir mediaDir;
    conversation::MediaCache cache{mediaDir.path()};
    test::RecordingSaveDialog dialog;
    QObject owner;
    QPointer<MessageActionsController> controller;
    ControllerTold seen;
};

} // namespace

TEST_F(MessageActionsControllerTest, ResendTellsBothOutcomesForTheirTime)
{
    Message failed = controllerMessage(MessageType::Text, QStringLiteral("Bonjour"));
    failed.direction = models::MessageDirection::Outgoing;
    failed.status = models::MessageStatus::Failed;
    const struct {
        QString failWith;
        QString told;
    } cases[] = {
        {{}, "Message renvoyé. (2000)"},
        {"hors ligne", "Renvoi impossible pour l'instant. (4000)"},
    };
    // An empty failWith lets the fake cloud accept the call; any other text makes it fail. The
    // reason "hors ligne" does not reach the user, who gets a fixed sentence shown for 4000 ms
    // instead of 2000.
    for (const auto& c : cases) {
        fakeCloud->failWith = c.failWith;
        await(make()->resend(failed));
        EXPECT_EQ(seen.told, QStringList{c.told}) << c.failWith.toStdString();
    }
    EXPECT_TRUE(fakeCloud->calls.contains(QStringLiteral("resendMessage %1 m1").arg(kClient)));
}

TEST_F(MessageActionsControllerTest, SavingTellsThePreparationThenWhereOrWhyNot)
{
    QTemporaryDir target;
    const QString there = target.filePath(QStringLiteral("recu.jpg"));
    const struct {
        const char* name;
        QString path;
        std::optional<QString> answer;
        QStringList told;
        // Two levels of absence matter here: no value means the saved signal was not emitted,
        // while an empty string means it was emitted without a path, which is how a cancelled
        // dialog is reported.
        std::optional<QString> savedAt; // none: nothing saved told
    } cases[] = {
        {"cancelled", "recu", std::nullopt, {"Préparation du fichier… (2000)"}, QString()},
        {"saved", "recu", there, {"Préparation du fichier… (2000)"}, there},
        {"missing", "absent", there,
         {"Préparation du fichier… (2000)", "Enregistrement impossible : fichier introuvable. (0)"}, std::nullopt},
    };
    for (const auto& c : cases) {
        dialog.answer = c.answer;
        dialog.suggested.clear();
        await(make()->save(server.url(c.path), QStringLiteral("recu.jpg")));
        EXPECT_EQ(seen.told, c.told) << c.name;
        // Asserted rather than expected, because first() on an empty list below would be invalid.
        ASSERT_EQ(seen.saved.size(), c.savedAt ? 1 : 0) << c.name;
        if (c.savedAt) {
            EXPECT_EQ(seen.saved.first().chemin.value_or(QString()), *c.savedAt) << c.name;
        }
        // Both the saved and the cancelled case went through the dialog, with the name given to
        // save() as its suggestion.
        if (QString::fromLatin1(c.name) != "missing") {
            EXPECT_EQ(dialog.suggested, QStringList{"recu.jpg"}) << c.name;
        }
    }
    // The size of the served body shows that the downloaded bytes reached the chosen path, not
    // just that a path was announced.
    EXPECT_EQ(QFile(there).size(), test::MediaServer::kPhotoSize);
}

TEST_F(MessageActionsControllerTest, SharingHandsTheFetchedFileAndTellsWhenItCouldNot)
{
    QStringList handed;
    // Records the size of the file and not its path, so the check proves that the file was
    // complete on disk at the moment it was handed over. The returned flag plays the share sheet's
    // answer.
    const auto share = [&](bool accepts) {
        return std::function<bool(const QString&)>([&handed, accepts](const QString& path) {
            handed << QString::number(QFileInfo(path).size());
            return accepts;
        });
    };
    await(make()->shareFile(server.url(QStringLiteral("devis")), share(true)));
    EXPECT_EQ(handed, QStringList{QString::number(test::MediaServer::kPhotoSize)});
    EXPECT_TRUE(seen.told.isEmpty());

    // One sentence covers three causes: the sheet refuses, the file cannot be fetched, or the
    // share function is empty. A successful share tells nothing.
    const QString unshared = QStringLiteral("Partage indisponible sur cet appareil. (0)");
    await(make()->shareFile(server.url(QStringLiteral("devis")), share(false)));
    EXPECT_EQ(seen.told, QStringList{unshared}) << "the share sheet refused";

    // The refused share above was handed its file too, so the list is emptied before checking that
    // a failed download hands over nothing.
    handed.clear();
    await(make()->shareFile(server.url(QStringLiteral("absent")), share(true)));
    EXPECT_TRUE(handed.isEmpty());
    EXPECT_EQ(seen.told, QStringList{unshared}) << "no file to hand";

    await(make()->shareFile(server.url(QStringLiteral("devis")), {}));
    EXPECT_EQ(seen.told, QStringList{unshared}) << "no share sheet";
}

TEST_F(MessageActionsControllerTest, AFileBeingFetchedIsSharedOnceTheBubbleIsGone)
{
    QStringList handed;
    // Answers false on purpose: with a living controller this refusal would be told, so the
    // silence checked at the end means something.
    std::function<bool(const QString&)> share = [&](const QString& path) {
        handed << QFileInfo(path).fileName();
        return false;
    };
    // A QCoro task starts running as soon as it is called, so the fetch is under way when the
    // controller is deleted on the next line. The rest of the coroutine must then do without the
    // controller, yet still hand the file over once.
    QCoro::Task<void> sharing = make()->shareFile(server.url(QStringLiteral("clip")), std::move(share));
    delete controller.data();
    await(std::move(sharing));
    EXPECT_EQ(handed.size(), 1);
    EXPECT_TRUE(seen.told.isEmpty()) << "the refusal was the gone bubble's";
}

namespace {

// Contacts in the store with the real cloud chat repository behind.
class ForwardControllerTest : public ::testing::Test, protected test::SendingWorld {
protected:
    ForwardControllerTest()
    {
        test::storeInboxRows(*db, {test::InboxRow{QStringLiteral("243833333"), 20, QStringLiteral("Chris")}});
    }
    ~ForwardControllerTest() override { delete controller.data(); }

    QTemporaryDir mediaDir;
    conversation::MediaCache cache{mediaDir.path()};
    QObject owner;
    QPointer<MessageActionsController> controller;
};

// Sorted, so that the comparison does not depend on the order in which the search returns
// contacts.
QStringList namesOf(const QList<models::Conversation>& found)
{
    QStringList out;
    for (const models::Conversation& c : found)
        out << c.contactName;
    out.sort();
    return out;
}

} // namespace

TEST_F(ForwardControllerTest, ForwardIsJudgedOnTheOpenConversationsMessagesAndTellsItsOutcome)
{
    await(db->messageDao().upsertBatch(
        {db::MessagesCompanion::insert("m0", "t1", kConversation, "incoming", "text", 100000)}));
    // The write goes to the store and the chat picks it up later, so the test waits for the
    // message to appear before building on it.
    ASSERT_TRUE(test::waitUntil([&] { return chat->messages().size() == 1; }));
    controller = new MessageActionsController(*chat, cache, &owner);
    // value(0) gives a default message when the list is empty, so a failure shows as a wrong id
    // and not as a crash.
    EXPECT_EQ(controller->knownMessagesOf(kConversation).value(0).id, "m0");
    EXPECT_TRUE(controller->knownMessagesOf(QStringLiteral("243833333")).isEmpty())
        << "another conversation's window is its stored end";
    ControllerTold seen;
    seen.follow(controller, &owner);
    models::Conversation ben;
    ben.conversationId = kConversation;
    ben.contactName = QStringLiteral("Ben");
    Message video = controllerMessage(MessageType::Video, {}, QStringLiteral("https://cdn.example/demo.mp4"));
    video.mimeType = QStringLiteral("video/mp4");
    await(controller->forward(ben, video));
    ASSERT_EQ(cloudMessages().size(), 1);
    // The forwarded message carries the same URL as the original.
    EXPECT_EQ(cloudMessages().first().value("mediaUrl"), "https://cdn.example/demo.mp4");
    EXPECT_EQ(seen.told, QStringList{"Transféré à Ben ✅ (0)"});

    // From here the cloud refuses writes under the conversations path. The record is not cleared
    // between the two forwards, hence the check on its last entry.
    cloud.faults()->refuse(QStringLiteral("permission-denied"), QStringLiteral("tenants/t1/conversations"));
    await(controller->forward(ben, video));
    EXPECT_EQ(seen.told.last(), "Échec du transfert. (0)");
}

TEST_F(ForwardControllerTest, SearchLeavesBlockedContactsOutAndFailsWithoutTheInbox)
{
    db::ConversationsCompanion blocked =
        test::inboxCompanion(test::InboxRow{QStringLiteral("243855555"), 40, QStringLiteral("Bloquée")});
    blocked.set(db::conversations::blocked, true);
    await(db->conversationDao().upsertBatch(QStringLiteral("t1"), {blocked}));

    auto* search = new ForwardSearch(*chat, &owner);
    EXPECT_TRUE(search->loading()) << "loading until the first answer";
    int changes = 0;
    QObject::connect(search, &ForwardSearch::changed, &owner, [&] { ++changes; });
    await(search->search(QString()));
    // Counting starts after construction, and a single search is expected to emit changed twice by
    // the time its task ends.
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(search->loading());
    EXPECT_FALSE(search->failed());
    EXPECT_EQ(namesOf(search->results()), (QStringList{"Ben", "Chris"}));

    // A search without a match is an empty success, distinct from the failure below.
    await(search->search(QStringLiteral("zzz")));
    EXPECT_TRUE(search->results().isEmpty());
    EXPECT_FALSE(search->failed());

    // The search was built on this chat and outlives it here. It has to notice that the chat is
    // gone, report failure and keep no contacts from an earlier search.
    chat.reset();
    await(search->search(QStringLiteral("ben")));
    EXPECT_TRUE(search->failed());
    EXPECT_TRUE(search->results().isEmpty());
}
