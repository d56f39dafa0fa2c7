#include "sync/message_prefetcher.h"

#include "sync_test_support.h"

#include "common/db/connection.h"
#include "store/daos/conversation_dao.h"
#include "store/daos/message_dao.h"
#include "sync/conversation_mapper.h"

using namespace zerya;
using sync::MessagePrefetcher;
using test::await;
using test::Running;

namespace {

const QString kPrefetchTenant = QStringLiteral("t1");
const QDateTime kPrefetchBase(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC);

class PrefetcherTest : public test::SyncTest {
protected:
    // A conversation known locally whose last message is `minutesAgo` old,
    // with `cloudMessages` messages in the cloud, the newest at that time.
    void conversation(const QString& id, int minutesAgo, bool unread, int cloudMessages)
    {
        const QDateTime last = kPrefetchBase.addSecs(-60 * minutesAgo);
        QList<db::ConversationsCompanion> rows{sync::conversationCompanionFromData(
            kPrefetchTenant, id, {{"lastMessageTime", last}, {"hasUnread", unread}})};
        await(db->conversationDao().upsertBatch(kPrefetchTenant, rows));
        auto batch = writer->documents->batch();
        for (int i = 0; i < cloudMessages; ++i) {
            batch.set(writer->documents->doc(QStringLiteral("tenants/t1/conversations/%1/messages/m%2").arg(id).arg(i)),
                      {{"text", QStringLiteral("message %1").arg(i)}, {"timestamp", last.addSecs(-i)}});
        }
        await(batch.commit());
    }
    // The local store already holds the conversation's newest message.
    void upToDate(const QString& id, int minutesAgo)
    {
        QList<db::MessagesCompanion> rows{sync::messageCompanionFromData(
            kPrefetchTenant, id, "m0", {{"timestamp", kPrefetchBase.addSecs(-60 * minutesAgo)}})};
        await(db->messageDao().upsertBatch(rows));
    }
    qint64 localMessages(const QString& id)
    {
        const auto row = await(db->connection().selectOne(
            "SELECT COUNT(*) AS n FROM messages WHERE tenant_id = ? AND conversation_id = ?", {kPrefetchTenant, id}));
        return row ? row->integer(u"n") : -1;
    }
    int fetchLogs(const QString& id) { return int(logLines(QStringLiteral("préchauffage %1 : ").arg(id)).size()); }

    std::unique_ptr<MessagePrefetcher> prefetcher = std::make_unique<MessagePrefetcher>(db, kPrefetchTenant, cloud.documents());
};

} // namespace

TEST_F(PrefetcherTest, WarmUpFetchesOnlyStaleConversationsPacedOnTheClock)
{
    conversation("old-unread", 500, true, 40); // unread and among the newest: in both lists
    conversation("fresh", 1, false, 5);
    upToDate("fresh", 1);
    conversation("stale", 2, false, 3);

    Running<void> warm(prefetcher->warmTop());
    // Unread first: fetched without advancing the clock, then a 250 ms pause.
    ASSERT_TRUE(pump([&] { return fetchLogs("old-unread") == 1; }, 0));
    EXPECT_EQ(localMessages("old-unread"), 30);
    EXPECT_EQ(localMessages("stale"), 0);
    clock.advance(249);
    test::drainEvents();
    EXPECT_EQ(localMessages("stale"), 0);
    // "fresh" is skipped without a pause: "stale" follows the first pause at once.
    clock.advance(1);
    ASSERT_TRUE(pump([&] { return fetchLogs("stale") == 1; }, 0));
    EXPECT_EQ(localMessages("stale"), 3);
    finish(warm, 250);

    EXPECT_EQ(localMessages("fresh"), 1);
    EXPECT_EQ(fetchLogs("old-unread"), 1); // unread and recent: fetched once
    EXPECT_EQ(logLines("préchauffage : 2 fiche(s) remplie(s)").size(), 1);
    EXPECT_TRUE(logLines("à sec").isEmpty());
    EXPECT_FALSE(prefetcher->warming());
}

TEST_F(PrefetcherTest, OfflineConversationsComeBackDryAndTheSummarySaysSo)
{
    conversation("cached", 1, false, 0);
    conversation("unseen", 2, false, 4);
    // This device saw "cached"'s messages once; it never saw "unseen"'s.
    await(cloud.documents()->doc("tenants/t1/conversations/cached/messages/m0").set({{"timestamp", kPrefetchBase}}));
    cloud.faults()->setUnreachable(true);

    Running<void> warm(prefetcher->warmTop());
    finish(warm, 250);
    EXPECT_EQ(localMessages("cached"), 1);
    EXPECT_EQ(localMessages("unseen"), 0);
    EXPECT_EQ(logLines("préchauffage : 1 fiche(s) remplie(s), 1 à sec (réseau) — reprendra").size(), 1);
}

TEST_F(PrefetcherTest, DisposeEndsAWarmUpBeforeItsNextConversation)
{
    conversation("a", 1, false, 2);
    conversation("b", 2, false, 2);

    Running<void> warm(prefetcher->warmTop());
    ASSERT_TRUE(pump([&] { return fetchLogs("a") == 1; }, 0));
    prefetcher->dispose();
    finish(warm, 250);
    EXPECT_EQ(localMessages("b"), 0);
    EXPECT_TRUE(logLines("préchauffage :").isEmpty());

    Running<void> refresh(prefetcher->refreshIfStale("b", kPrefetchBase.toMSecsSinceEpoch()));
    finish(refresh);
    EXPECT_EQ(localMessages("b"), 0);
}

TEST_F(PrefetcherTest, RefreshFetchesTheTenNewestOnlyWhenTheLocalStoreIsBehind)
{
    conversation("c", 0, false, 15);
    upToDate("c", 0);
    const qint64 current = kPrefetchBase.toMSecsSinceEpoch();

    // As recent as the reported time: nothing is read.
    Running<void> same(prefetcher->refreshIfStale("c", current));
    finish(same);
    EXPECT_EQ(localMessages("c"), 1);

    // A newer message reported: the ten newest come in; a second report
    // of the same change while the first runs is dropped.
    await(writer->documents->doc("tenants/t1/conversations/c/messages/new").set({{"timestamp", kPrefetchBase.addSecs(5)}}));
    Running<void> first(prefetcher->refreshIfStale("c", current + 5000));
    Running<void> second(prefetcher->refreshIfStale("c", current + 5000));
    EXPECT_TRUE(second.done());
    EXPECT_FALSE(first.done());
    finish(first);
    finish(second);
    EXPECT_EQ(localMessages("c"), 10); // "new" plus m0…m8, m0 already there
    EXPECT_TRUE(await(db->messageDao().exists(kPrefetchTenant, "c", "new")));
}
