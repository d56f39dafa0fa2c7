/*
 * Checks how the message DAO stores batches, reports windows of recent messages and trims old
 * ones. Companions from the message helper go through upsertBatch, and the results are read back
 * with exists, the returned row counts or a watch subscription, which a test waits on until the
 * expected rows arrive. Two rules run through the tests: a batch is written whole or not at all,
 * and trimming spares rows marked as locally dirty.
 */
#include "tests/common/db/db_fixture.h"

#include "common/db/db_error.h"
#include "store/daos/message_dao.h"

using namespace zerya;
using namespace zerya::db;
using test::await;

namespace {

MessagesCompanion message(const QString& conv, const QString& id, qint64 ts, bool dirty = false)
{
    MessagesCompanion m = MessagesCompanion::insert(id, "t1", conv, "incoming", "text", ts);
    m.set(messages::messageText, QStringLiteral("texte %1").arg(id));
    m.set(messages::wamid, std::optional<QString>("wamid." + id));
    // The flag is set only when asked for; otherwise the column stays out of the companion and the
    // row takes its default.
    if (dirty)
        m.set(messages::localDirty, true);
    return m;
}

class MessageDaoTest : public test::DbTest {
protected:
    MessageDao& dao() { return db->messageDao(); }
};

} // namespace

TEST_F(MessageDaoTest, UpsertReplacesWholeRowsAndChecksFirst)
{
    MessagesCompanion optimistic = message("c1", "m1", 10, true);
    optimistic.set(messages::status, QStringLiteral("pending"));
    await(dao().upsertBatch({optimistic}));

    // This copy of m1 sets neither the text, the wamid nor the dirty flag. The upsert replaces the
    // row instead of merging it, so the values of the optimistic version must not survive.
    MessagesCompanion cloud = MessagesCompanion::insert("m1", "t1", "c1", "outgoing", "text", 11);
    cloud.set(messages::status, QStringLiteral("delivered"));
    await(dao().upsertBatch({cloud}));

    QList<MessageRow> rows;
    Subscription sub = dao().watchForConversation("t1", "c1", 10).listen([&](const QList<MessageRow>& r) { rows = r; });
    ASSERT_TRUE(test::waitUntil([&] { return rows.size() == 1; }));
    EXPECT_FALSE(rows[0].localDirty);
    EXPECT_EQ(rows[0].status, "delivered");
    EXPECT_FALSE(rows[0].wamid.has_value()) << "columns the cloud copy lacks fall back to null";

    // One bad row fails the whole batch before anything is written.
    MessagesCompanion bad;
    bad.set(messages::id, QStringLiteral("m9"));
    EXPECT_THROW(await(dao().upsertBatch({message("c1", "m2", 12), bad})), InvalidDataError);
    EXPECT_FALSE(await(dao().exists("t1", "c1", "m2")));
}

// Rows of one batch carry different columns: each is written with its own
// columns, in the batch's order, and a failure anywhere writes nothing.
TEST_F(MessageDaoTest, MixedColumnSetsKeepOrderAndFailAsOne)
{
    MessagesCompanion bare = MessagesCompanion::insert("m1", "t1", "c1", "incoming", "text", 30);
    MessagesCompanion withStatus = message("c1", "m3", 5);
    withStatus.set(messages::status, QStringLiteral("read"));
    // m1 twice, with other columns: the later one wins, whole.
    await(dao().upsertBatch({message("c1", "m1", 10), message("c1", "m2", 20), bare, withStatus}));

    QList<MessageRow> rows;
    Subscription sub = dao().watchForConversation("t1", "c1", 10).listen([&](const QList<MessageRow>& r) { rows = r; });
    // Four companions give three rows because m1 appears twice. They arrive newest first: m1 at
    // 30, m2 at 20, m3 at 5, although m1 was first given time 10.
    ASSERT_TRUE(test::waitUntil([&] { return rows.size() == 3; }));
    EXPECT_EQ(rows[0].id, "m1");
    EXPECT_EQ(rows[0].timestamp, 30);
    EXPECT_EQ(rows[0].messageText, "");
    EXPECT_FALSE(rows[0].wamid.has_value());
    EXPECT_EQ(rows[1].wamid, std::optional<QString>("wamid.m2"));
    EXPECT_EQ(rows[2].status, "read");
    EXPECT_EQ(rows[2].messageText, "texte m3");

    MessagesCompanion nullDirection = message("c1", "m5", 50);
    nullDirection.set(messages::direction, std::optional<QString>());
    MessagesCompanion refusedBySqlite = message("c1", "m5", 50);
    // The value is set by column name and passes the DAO's own check, so it is SQLite that refuses
    // it, after the writing has begun.
    refusedBySqlite.setValue(QStringLiteral("reply_to_from_me"), qint64(2)); // outside the 0/1 check
    const struct {
        const char* what;
        MessagesCompanion bad;
        bool checkedFirst;
    } cases[] = {{"null in a not-null column", nullDirection, true},
                 {"a row SQLite refuses", refusedBySqlite, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The bad row sits between two good ones: m4 shows that earlier writes are undone, m6 that
        // later ones do not happen.
        const QList<MessagesCompanion> batch{message("c1", "m4", 40), c.bad, message("c1", "m6", 60)};
        if (c.checkedFirst)
            EXPECT_THROW(await(dao().upsertBatch(batch)), InvalidDataError);
        else
            EXPECT_THROW(await(dao().upsertBatch(batch)), DbError);
        EXPECT_FALSE(await(dao().exists("t1", "c1", "m4")));
        EXPECT_FALSE(await(dao().exists("t1", "c1", "m6")));
    }
}

TEST_F(MessageDaoTest, StatusExistsNewestAndDeletes)
{
    await(dao().upsertBatch({message("c1", "m1", 10), message("c1", "m2", 20, true)}));
    EXPECT_TRUE(await(dao().exists("t1", "c1", "m1")));
    EXPECT_FALSE(await(dao().exists("t1", "c1", "wamid.m1"))) << "looks at id, never wamid";
    EXPECT_EQ(await(dao().setLocalStatus("t1", "c1", "m2", "failed")), 1);
    EXPECT_EQ(await(dao().setLocalStatus("t1", "c1", "absent", "failed")), 0);
    EXPECT_EQ(await(dao().newestTimestamp("t1", "c1")), std::optional<qint64>(20));
    EXPECT_EQ(await(dao().newestTimestamp("t1", "vide")), std::nullopt);
    EXPECT_EQ(await(dao().deleteOne("t1", "c1", "m1")), 1);
    // Only m2 is left, and it is dirty: deleting a whole conversation removes such rows too,
    // unlike trimming.
    EXPECT_EQ(await(dao().deleteForConversation("t1", "c1")), 1);
}

TEST_F(MessageDaoTest, WindowOfTheNewestAndRetention)
{
    QList<MessagesCompanion> batch;
    for (int i = 0; i < 200; ++i)
        batch << message("c1", QStringLiteral("m%1").arg(i, 3, 10, QLatin1Char('0')), 1000 + i);
    batch << message("c1", "old-dirty", 1, true); // oldest, unconfirmed
    for (int i = 0; i < 50; ++i)
        batch << message("c2", QStringLiteral("n%1").arg(i), 1000 + i);
    await(dao().upsertBatch(batch));

    QList<MessageRow> window;
    Subscription sub = dao().watchForConversation("t1", "c1", 80).listen([&](const QList<MessageRow>& r) { window = r; });
    ASSERT_TRUE(test::waitUntil([&] { return window.size() == 80; }));
    // The window runs from newest to oldest, so 80 rows out of m000 to m199 span m199 down to
    // m120.
    EXPECT_EQ(window.first().id, "m199");
    EXPECT_EQ(window.last().id, "m120");

    // Of the 200 confirmed messages in c1 the newest 100 stay, m100 to m199, and m000 to m099 are
    // deleted. The dirty row is neither deleted nor counted, and c2 has only 50.
    EXPECT_EQ(await(dao().trimAll("t1")), 100);
    EXPECT_TRUE(await(dao().exists("t1", "c1", "old-dirty"))) << "unconfirmed messages are never deleted";
    EXPECT_TRUE(await(dao().exists("t1", "c1", "m100")));
    EXPECT_FALSE(await(dao().exists("t1", "c1", "m099")));
    EXPECT_TRUE(await(dao().exists("t1", "c2", "n0"))) << "a conversation under 100 keeps everything";
    ASSERT_TRUE(test::waitUntil([&] { return !window.isEmpty() && window.last().id == "m120"; }));
    // A second pass finds nothing more to delete, so trimming can be repeated without eating into
    // the 100 that are kept.
    EXPECT_EQ(await(dao().trimAll("t1")), 0);
}

TEST_F(MessageDaoTest, RetentionTrimsLongConversationsAcrossSeveralSteps)
{
    // More to delete than one step takes, around conversations that keep all.
    QList<MessagesCompanion> batch;
    for (int i = 0; i < 5000; ++i)
        batch << message("c2", QStringLiteral("b%1").arg(i, 4, 10, QLatin1Char('0')), 10'000 + i);
    // c1 and c3 sort on either side of the long c2 and hold exactly 100 confirmed messages each,
    // so a single deletion too many in a neighbour would show.
    for (const char* small : {"c1", "c3"}) {
        for (int i = 0; i < 100; ++i)
            batch << message(small, QStringLiteral("%1-%2").arg(small).arg(i), 1000 + i);
    }
    // With this row c3 holds 101 messages. If it counted towards the limit, c3-0, the oldest
    // confirmed one, would be deleted.
    batch << message("c3", "c3-dirty", 1, true);
    await(dao().upsertBatch(batch));

    // All the deletions come from c2: 5000 less the 100 kept, so b0000 to b4899 go and b4900 is
    // the oldest left.
    EXPECT_EQ(await(dao().trimAll("t1")), 4900);
    EXPECT_TRUE(await(dao().exists("t1", "c2", "b4900")));
    EXPECT_FALSE(await(dao().exists("t1", "c2", "b4899")));
    EXPECT_TRUE(await(dao().exists("t1", "c1", "c1-0")));
    EXPECT_TRUE(await(dao().exists("t1", "c3", "c3-0"))) << "the unconfirmed message does not count";
    EXPECT_TRUE(await(dao().exists("t1", "c3", "c3-dirty")));
}
