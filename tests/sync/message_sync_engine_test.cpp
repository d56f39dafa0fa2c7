/*
 * Drives the message and conversation sync engines against a simulated cloud and checks what they
 * leave in a local store. Documents are written to or removed from the cloud, a listening engine
 * handles the resulting snapshot, and the outcome is read back from the database. Snapshots arrive
 * asynchronously, so the steps wait on handledSnapshots(), a running count, before looking at the
 * store. The last test gives two devices their own stores and engines over one cloud.
 */
#include "sync/conversation_sync_engine.h"
#include "sync/message_sync_engine.h"
#include "sync_engines_fixture.h"

#include "platform/cloud/cloud_value.h"

using namespace zerya;
using namespace zerya::test;
using zerya::sync::ConversationSyncEngine;
using zerya::sync::MessageSyncEngine;

namespace {

QVariantMap message(qint64 ms, const QString& text = QStringLiteral("Bonjour"))
{
    return {{"text", text}, {"direction", "incoming"}, {"timestamp", atMs(ms)}};
}

// Works on conversation c1 alone: the helpers have that id built in, so an engine under test must
// be opened on c1 to see the messages put here.
class MessageSyncTest : public SyncEngineTest {
protected:
    void putMessage(const QString& id, qint64 ms) { put(messagePath("c1", id), message(ms)); }
    QStringList local() { return localMessageIds(*db, "c1"); }
};

} // namespace

TEST_F(MessageSyncTest, FollowsTheNewestWindowOfAWatchedConversation)
{
    for (int i = 1; i <= 3; ++i)
        putMessage(QStringLiteral("m%1").arg(i), i * 1000);
    MessageSyncEngine engine(db, "t1", "c1", cloud.documents());
    EXPECT_EQ(engine.limit(), 80);
    // The limit is 80 until start() is given another. Three messages fill a window of 3 exactly,
    // so the next write has to displace one.
    engine.start(3);
    EXPECT_EQ(engine.limit(), 3);
    ASSERT_TRUE(waitUntil([&] { return engine.handledSnapshots() >= 1; }));
    EXPECT_EQ(local(), (QStringList{"m1", "m2", "m3"}));

    // A newer message pushes the oldest out of the window.
    putMessage("m4", 4000);
    // With m4 at 4000 ms the three newest are m2, m3 and m4. m1 is still in the cloud, yet its
    // local row goes: the store mirrors the window, not the whole conversation.
    ASSERT_TRUE(waitUntil([&] { return engine.handledSnapshots() >= 2; }));
    EXPECT_EQ(local(), (QStringList{"m2", "m3", "m4"}));

    // A larger window brings the older ones back.
    engine.start(5);
    // Starting again replaces the window without a stop() in between, and the count goes on from 2
    // to 3 instead of restarting at zero.
    ASSERT_TRUE(waitUntil([&] { return engine.handledSnapshots() >= 3; }));
    EXPECT_EQ(local(), (QStringList{"m1", "m2", "m3", "m4"}));

    // Deleted in the cloud while watched: deleted here; once stopped: kept.
    remove(messagePath("c1", "m3"));
    ASSERT_TRUE(waitUntil([&] { return engine.handledSnapshots() >= 4; }));
    EXPECT_EQ(local(), (QStringList{"m1", "m2", "m4"}));
    engine.stop();
    remove(messagePath("c1", "m2"));
    // No further snapshot is expected, so there is no count to wait for. Running the pending
    // events gives a late delivery its chance to alter the store before the check.
    drainEvents();
    EXPECT_EQ(local(), (QStringList{"m1", "m2", "m4"}));
}

TEST_F(MessageSyncTest, TheCloudDocumentReplacesTheOptimisticRow)
{
    db::MessagesCompanion optimistic = db::MessagesCompanion::insert("opt1", "t1", "c1", "outgoing", "text", 500);
    optimistic.set(db::messages::status, QString("pending"));
    optimistic.set(db::messages::localDirty, true);
    optimistic.set(db::messages::localPath, QString("/tmp/ici.jpg"));
    await(db->messageDao().upsertBatch({optimistic}));

    MessageSyncEngine engine(db, "t1", "c1", cloud.documents());
    engine.start();
    // The snapshot of the still empty cloud has to be handled before the write below, so that the
    // second one counted is the one carrying opt1.
    ASSERT_TRUE(waitUntil([&] { return engine.handledSnapshots() >= 1; }));
    put(messagePath("c1", "opt1"), {{"text", "Salut"}, {"direction", "outgoing"}, {"status", "sent"},
                                    {"timestamp", cloud::FieldValue::serverTimestamp()}});
    ASSERT_TRUE(waitUntil([&] { return engine.handledSnapshots() >= 2; }));
    // The cloud document has the same id, opt1, so it overwrites the row instead of adding one:
    // the dirty mark and local path are cleared and the time changes from 500 to the server's.
    const auto rows = firstValue(db->messageDao().watchForConversation("t1", "c1", 10));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].status, "sent");
    EXPECT_FALSE(rows[0].localDirty);
    EXPECT_FALSE(rows[0].localPath.has_value());
    EXPECT_EQ(rows[0].timestamp, clock.nowMs());
}

// Device A's agent answers; device B sees the message and the new preview
// in its own local store, through its own sync loops.
TEST_F(MessageSyncTest, AMessageWrittenOnOneDeviceReachesTheOthersLocalStore)
{
    put(conversationPath("c1"), {{"contactName", "Awa"}, {"lastMessageTime", atMs(1000)}});
    auto deviceB = cloud.addDevice();
    auto dbB = openLocalStore();

    QList<QPair<QString, qint64>> changedOnB;
    ConversationSyncEngine listA(db, "t1", {}, cloud.documents());
    ConversationSyncEngine listB(dbB, "t1", [&](const QString& id, qint64 ms) { changedOnB << qMakePair(id, ms); },
                                 deviceB->documents);
    MessageSyncEngine messagesA(db, "t1", "c1", cloud.documents());
    MessageSyncEngine messagesB(dbB, "t1", "c1", deviceB->documents);
    listA.start();
    listB.start();
    messagesA.start();
    messagesB.start();
    ASSERT_TRUE(waitUntil([&] {
        return listA.handledSnapshots() >= 1 && listB.handledSnapshots() >= 1 && messagesA.handledSnapshots() >= 1 &&
               messagesB.handledSnapshots() >= 1;
    }));
    ASSERT_TRUE(localConversation(*dbB, "c1").has_value());
    // Reports caused by the initial snapshots are dropped, because the final comparison expects
    // exactly one entry, the one for the new message.
    changedOnB.clear();

    clock.advance(60'000);
    // The clock stands still from here on, so the server time stamps of the message and of the
    // conversation both come out as sentAt.
    const qint64 sentAt = clock.nowMs();
    await(cloud.documents()->doc(messagePath("c1", "a1")).set({{"text", "Votre commande est prête"},
                                                                {"direction", "outgoing"},
                                                                {"status", "pending"},
                                                                {"agentName", "Awa"},
                                                                {"timestamp", cloud::FieldValue::serverTimestamp()}}));
    await(cloud.documents()->doc(conversationPath("c1")).set({{"lastMessagePreview", "Vous : Votre commande est prête"},
                                                               {"lastMessageTime", cloud::FieldValue::serverTimestamp()},
                                                               {"lastFromMe", true}},
                                                              true));
    // The two writes feed two different engines on B. Waiting for one count alone could leave the
    // other's row not yet stored.
    ASSERT_TRUE(waitUntil([&] { return messagesB.handledSnapshots() >= 2 && listB.handledSnapshots() >= 2; }));

    const auto onB = firstValue(dbB->messageDao().watchForConversation("t1", "c1", 10));
    ASSERT_EQ(onB.size(), 1);
    EXPECT_EQ(onB[0].id, "a1");
    EXPECT_EQ(onB[0].messageText, "Votre commande est prête");
    EXPECT_EQ(onB[0].direction, "outgoing");
    EXPECT_EQ(onB[0].agentName, QString("Awa"));
    EXPECT_EQ(onB[0].timestamp, sentAt);
    const auto conversationOnB = localConversation(*dbB, "c1");
    EXPECT_EQ(conversationOnB->lastMessagePreview, "Vous : Votre commande est prête");
    EXPECT_EQ(conversationOnB->lastMessageTime, sentAt);
    EXPECT_TRUE(conversationOnB->lastFromMe);
    EXPECT_EQ(changedOnB, (QList<QPair<QString, qint64>>{{"c1", sentAt}}));

    // The writer's own store follows the same way.
    ASSERT_TRUE(waitUntil([&] { return messagesA.handledSnapshots() >= 2; }));
    EXPECT_EQ(localMessageIds(*db, "c1"), QStringList{"a1"});
}
