/*
 * Runs the two conversation sync engines against a simulated cloud and a real local store, and
 * checks which cloud changes reach the local rows, the visibility tokens and the change callback.
 * ConversationSyncEngine follows a window of the newest conversations, ConversationDocSyncEngine a
 * single document. Both count the snapshots they have handled; the tests make one cloud change,
 * wait for the next count, then look at the store. A document that disappears from a snapshot is
 * deleted locally once the server confirms it is gone, so many waits also cover confirmations in
 * flight.
 */
#include "sync/conversation_sync_engine.h"
#include "sync_engines_fixture.h"

using namespace zerya;
using namespace zerya::test;
using zerya::sync::ConversationDocSyncEngine;
using zerya::sync::ConversationSyncEngine;

namespace {

QVariantMap conversation(qint64 lastMs, const QString& name = QStringLiteral("Client"))
{
    return {{"contactName", name}, {"lastMessageTime", atMs(lastMs)}, {"visibleTo", QVariantList{"u1"}}};
}

// The engine has handled `snapshots` snapshots and decided every removal.
bool settled(const ConversationSyncEngine& e, int snapshots)
{
    // The count is cumulative over the engine's life and includes the first snapshot after
    // start(), even an empty one. Waiting for the count alone would be too early after a removal,
    // since the row is deleted or kept only when its confirmation ends.
    return e.handledSnapshots() >= snapshots && e.confirmationsInFlight() == 0;
}

class ConversationSyncTest : public SyncEngineTest {
protected:
    // `count` conversations "c001"… whose last messages are 1…count seconds old.
    void seed(int count)
    {
        cloud::WriteBatch batch = cloud.documents()->batch();
        for (int i = 1; i <= count; ++i) {
            // c001 gets time 1000 ms and is the oldest; the highest number is the newest and the
            // last to leave the window.
            batch.set(cloud.documents()->doc(conversationPath(QStringLiteral("c%1").arg(i, 3, 10, QLatin1Char('0')))),
                      conversation(i * 1000));
        }
        await(batch.commit());
    }

    qint64 localCount() { return await(db->conversationDao().count(QStringLiteral("t1"))); }

    QList<QPair<QString, qint64>> changes;
    ConversationSyncEngine::ChangeCallback record = [this](const QString& id, qint64 ms) { changes << qMakePair(id, ms); };
};

} // namespace

TEST_F(ConversationSyncTest, MirrorsTheNewestConversationsWithTheirTokens)
{
    seed(3);
    ConversationSyncEngine engine(db, "t1", record, cloud.documents());
    engine.start();
    ASSERT_TRUE(waitUntil([&] { return settled(engine, 1); }));
    EXPECT_EQ(localCount(), 3);
    EXPECT_EQ(localConversation(*db, "c002")->lastMessageTime, 2000);
    EXPECT_EQ(await(db->conversationDao().visibilityTokens("t1", "c002")), QStringList{"u1"});
    // A small first load counts as small: each conversation is reported.
    EXPECT_EQ(changes.size(), 3);
    // Emptied so that the final check sees the callbacks of the second snapshot alone.
    changes.clear();

    // A local edit lasts until the cloud's next version of the row.
    db::ConversationsCompanion edit;
    edit.set(db::conversations::stage, QString("Client"));
    await(db->conversationDao().applyLocal("t1", "c002", edit));
    // Merged into the document, so its name and its time of 2000 remain. visibleTo is now a string
    // rather than a list, which the mapper reads as no tokens, and the stored ones must go.
    put(conversationPath("c002"), {{"lastMessagePreview", "Merci"}, {"visibleTo", "u1"}}, true);
    ASSERT_TRUE(waitUntil([&] { return settled(engine, 2); }));
    const auto row = localConversation(*db, "c002");
    EXPECT_EQ(row->lastMessagePreview, "Merci");
    // The cloud document has no stage, and the mapped row clears the column instead of leaving it
    // alone, so the local "Client" is overwritten.
    EXPECT_FALSE(row->stage.has_value());
    EXPECT_FALSE(row->localDirty);
    EXPECT_TRUE(await(db->conversationDao().visibilityTokens("t1", "c002")).isEmpty());
    EXPECT_EQ(changes, (QList<QPair<QString, qint64>>{{"c002", 2000}}));
}

TEST_F(ConversationSyncTest, CallsBackForSnapshotsOfAtMostTenChanges)
{
    ConversationSyncEngine engine(db, "t1", record, cloud.documents());
    engine.start();
    // The empty first snapshot has to be handled before anything is written; otherwise the first
    // ten documents could arrive in it and shift the counts below.
    ASSERT_TRUE(waitUntil([&] { return settled(engine, 1); }));

    const auto write = [&](int from, int count) {
        cloud::WriteBatch batch = cloud.documents()->batch();
        for (int i = from; i < from + count; ++i)
            batch.set(cloud.documents()->doc(conversationPath(QStringLiteral("n%1").arg(i))), conversation(i * 1000));
        // One commit makes one snapshot, so `count` is also the number of changes the engine sees
        // at once.
        await(batch.commit());
    };
    write(100, 10);
    ASSERT_TRUE(waitUntil([&] { return settled(engine, 2); }));
    EXPECT_EQ(changes.size(), 10);
    write(200, 11);
    ASSERT_TRUE(waitUntil([&] { return settled(engine, 3); }));
    EXPECT_EQ(changes.size(), 10) << "11 changes call nothing";
    // The limit silences the callback, not the write: 10 + 11 rows are stored.
    EXPECT_EQ(localCount(), 21);

    // A time the server has not resolved yet: written as 0, no callback.
    put(conversationPath("n999"), {{"contactName", "Sans heure"}, {"lastMessageTime", QVariant::fromValue(nullptr)}});
    ASSERT_TRUE(waitUntil([&] { return settled(engine, 4); }));
    EXPECT_EQ(localConversation(*db, "n999")->lastMessageTime, 0);
    EXPECT_EQ(changes.size(), 10);

    // After stop, nothing more is called.
    engine.stop();
    write(300, 1);
    // Nothing is expected to happen, so there is no condition to wait for; pending events are run
    // first to give a late callback its chance.
    drainEvents();
    EXPECT_EQ(changes.size(), 10);
}

TEST_F(ConversationSyncTest, OneMalformedDocumentDropsItsWholeSnapshot)
{
    // A few changes are read where they arrive, a large load on the thread pool.
    for (const int good : {1, 250}) {
        SCOPED_TRACE(good);
        LogCapture log;
        ConversationSyncEngine engine(db, "t1", record, cloud.documents());
        engine.start();
        ASSERT_TRUE(waitUntil([&] { return settled(engine, 1); }));
        cloud::WriteBatch batch = cloud.documents()->batch();
        for (int i = 0; i < good; ++i)
            batch.set(cloud.documents()->doc(conversationPath(QStringLiteral("ok%1").arg(i))), conversation(5000 + i));
        // A number as contactName makes the mapper throw FormatError.
        batch.set(cloud.documents()->doc(conversationPath("bad")), {{"contactName", 42}, {"lastMessageTime", atMs(6000)}});
        await(batch.commit());
        // A snapshot that fails is still counted as handled, so this wait ends.
        ASSERT_TRUE(waitUntil([&] { return settled(engine, 2); }));
        EXPECT_EQ(localCount(), 0);
        // With one good document the snapshot has 2 changes, under the limit of 10, yet nothing is
        // reported: the callback depends on the rows having been written.
        EXPECT_TRUE(changes.isEmpty());
        EXPECT_EQ(log.linesWith("[SYNC] conversations : échec d'écriture locale : ").size(), 1);
        // Stopped before the clean-up, which would otherwise reach this engine as removals. The
        // clean-up itself lets the next round's engine start from an empty first snapshot.
        engine.stop();
        cloud::WriteBatch clear = cloud.documents()->batch();
        for (int i = 0; i < good; ++i)
            clear.remove(cloud.documents()->doc(conversationPath(QStringLiteral("ok%1").arg(i))));
        clear.remove(cloud.documents()->doc(conversationPath("bad")));
        await(clear.commit());
        drainEvents();
    }
}

// Falling out of the 300 newest is not a deletion; a document deleted in
// the cloud is.
TEST_F(ConversationSyncTest, KeepsConversationsThatLeaveTheWindowAndDeletesThoseGoneFromTheServer)
{
    seed(ConversationSyncEngine::kWindow);
    ConversationSyncEngine engine(db, "t1", record, cloud.documents());
    engine.start();
    ASSERT_TRUE(waitUntil([&] { return settled(engine, 1); }));
    ASSERT_EQ(localCount(), 300);

    // A newer conversation pushes c001 out of the window.
    put(conversationPath("c301"), conversation(301'000));
    ASSERT_TRUE(waitUntil([&] { return settled(engine, 2); }));
    EXPECT_EQ(localCount(), 301);
    EXPECT_TRUE(localConversation(*db, "c001").has_value());
    // The first load of 300 exceeds the callback limit and reported nothing, and c001 leaving the
    // window is not reported either.
    EXPECT_EQ(changes, (QList<QPair<QString, qint64>>{{"c301", 301'000}}));

    // Deleted in the cloud: c001 comes back into the window, c150 goes.
    remove(conversationPath("c150"));
    ASSERT_TRUE(waitUntil([&] { return settled(engine, 3); }));
    EXPECT_FALSE(localConversation(*db, "c150").has_value());
    EXPECT_TRUE(localConversation(*db, "c001").has_value());
    // 301 rows less c150. The cloud is down to 300 documents, so all of them fit the window again.
    EXPECT_EQ(localCount(), 300);
}

TEST_F(ConversationSyncTest, KeepsARemovedConversationUnlessTheServerConfirmsInTime)
{
    LogCapture log;
    auto store = std::make_shared<GatedReadStore>(cloud.documents());
    seed(2);
    ConversationSyncEngine engine(db, "t1", record, store);
    engine.start();
    ASSERT_TRUE(waitUntil([&] { return settled(engine, 1); }));
    // Closed after the first load, so that the server reads made to confirm removals stay
    // unanswered until the gate opens.
    store->gated = true;

    // The server does not answer within 8 s: the row stays.
    remove(conversationPath("c001"));
    // settled() would not do here, as the confirmation is meant to stay open. The read must be
    // under way before the clock moves, or the 8 s would not count against it.
    ASSERT_TRUE(waitUntil([&] { return engine.handledSnapshots() >= 2 && store->serverReads == 1; }));
    EXPECT_EQ(engine.confirmationsInFlight(), 1);
    clock.advance(8000);
    ASSERT_TRUE(waitUntil([&] { return engine.confirmationsInFlight() == 0; }));
    EXPECT_TRUE(localConversation(*db, "c001").has_value());
    EXPECT_EQ(log.linesWith("conversation c001 sortie de la liste, gardée").size(), 1);

    // The server says "gone", but the conversation came back meanwhile.
    remove(conversationPath("c002"));
    ASSERT_TRUE(waitUntil([&] { return engine.handledSnapshots() >= 3 && store->serverReads == 2; }));
    put(conversationPath("c002"), conversation(9000, "De retour"));
    // The return has to be handled before the gate opens; only then does the late answer meet a
    // row that is current again and must survive.
    ASSERT_TRUE(waitUntil([&] { return engine.handledSnapshots() >= 4; }));
    store->gate->finish();
    ASSERT_TRUE(waitUntil([&] { return engine.confirmationsInFlight() == 0; }));
    drainEvents();
    const auto back = localConversation(*db, "c002");
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->contactName, "De retour");
}

TEST_F(ConversationSyncTest, DocumentLoopDeletesOnlyOnTheServersWord)
{
    put(conversationPath("c1"), conversation(1000, "Awa"));
    // A row this device already holds, while it starts offline.
    // Rows this device already holds, while it starts offline; "c2" is
    // gone from the cloud.
    db::ConversationsCompanion c1 = db::ConversationsCompanion::insert("c1", "t1", 500);
    // Time 500 differs from the cloud's 1000 for c1, so the check below can tell the old local row
    // from the synced one.
    db::ConversationsCompanion c2 = db::ConversationsCompanion::insert("c2", "t1", 500);
    await(db->conversationDao().upsertBatch("t1", {c1, c2}));
    auto device = cloud.addDevice();
    // Cut off before start(), so the first snapshot comes from a cache that holds neither
    // document. That absence must not delete a row.
    device->faults->setUnreachable(true);

    ConversationDocSyncEngine engine(db, "t1", "c1", device->documents);
    ConversationDocSyncEngine gone(db, "t1", "c2", device->documents);
    engine.start();
    gone.start();
    ASSERT_TRUE(waitUntil([&] { return engine.handledSnapshots() >= 1 && gone.handledSnapshots() >= 1; }));
    EXPECT_TRUE(localConversation(*db, "c1").has_value()) << "the cache alone does not know the document";
    EXPECT_TRUE(localConversation(*db, "c2").has_value());

    device->faults->clear();
    ASSERT_TRUE(waitUntil([&] { return engine.handledSnapshots() >= 2 && gone.handledSnapshots() >= 2; }));
    EXPECT_EQ(localConversation(*db, "c1")->lastMessageTime, 1000);
    EXPECT_FALSE(localConversation(*db, "c2").has_value()) << "the server confirmed it missing";
    EXPECT_EQ(await(db->conversationDao().visibilityTokens("t1", "c1")), QStringList{"u1"});

    remove(conversationPath("c1"));
    ASSERT_TRUE(waitUntil([&] { return !localConversation(*db, "c1").has_value(); }));

    // Stopped: a new document no longer reaches the local store.
    engine.stop();
    // Read after stop(), so any further snapshot handled by the stopped engine would show as a
    // higher count.
    const int handled = engine.handledSnapshots();
    put(conversationPath("c1"), conversation(2000));
    drainEvents();
    EXPECT_EQ(engine.handledSnapshots(), handled);
    EXPECT_FALSE(localConversation(*db, "c1").has_value());
}
