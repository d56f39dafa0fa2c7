/*
 * Exercises the message DAO against the fixture's database, blocking on each asynchronous call
 * with await. Small builders produce rows with chosen columns, the tests write them through
 * upsertBatch, and results are read back through the DAO's queries or a live subscription. The
 * cases cover whole-row replacement, all-or-nothing batches, status changes and deletes,
 * per-conversation retention, and text search whose index must stay in step with the table.
 * Expected ids and counts follow from the timestamps given to each row, so changing one usually
 * means recomputing the expectations below it.
 */
#include "tests/common/db/db_fixture.h"

#include "common/db/db_error.h"
#include "store/daos/message_dao.h"

using namespace zerya;
using namespace zerya::db;
using test::await;

namespace {

// The wamid is derived from the id but never equal to it ("m1" gives "wamid.m1"), which lets a
// test tell which of the two a query looks at. localDirty is set only when asked for, so clean and
// dirty rows carry different column sets.
MessagesCompanion message(const QString& conv, const QString& id, qint64 ts, bool dirty = false)
{
    MessagesCompanion m = MessagesCompanion::insert(id, "t1", conv, "incoming", "text", ts);
    m.set(messages::messageText, QStringLiteral("texte %1").arg(id));
    m.set(messages::wamid, std::optional<QString>("wamid." + id));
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

    // Same key as the optimistic row, but with no text, wamid or localDirty. An update that merged
    // columns would keep the old wamid and the dirty flag, and the expectations below would fail.
    MessagesCompanion cloud = MessagesCompanion::insert("m1", "t1", "c1", "outgoing", "text", 11);
    cloud.set(messages::status, QStringLiteral("delivered"));
    await(dao().upsertBatch({cloud}));

    // Declared before the subscription, so it is destroyed after it: the callback writes to this
    // list through a reference.
    QList<MessageRow> rows;
    Subscription sub = dao().watchForConversation("t1", "c1", 10).listen([&](const QList<MessageRow>& r) { rows = r; });
    // Rows arrive through the callback, so the test waits for them. The ASSERT also stops the test
    // before rows[0] is read from an empty list.
    ASSERT_TRUE(test::waitUntil([&] { return rows.size() == 1; }));
    EXPECT_FALSE(rows[0].localDirty);
    EXPECT_EQ(rows[0].status, "delivered");
    EXPECT_FALSE(rows[0].wamid.has_value()) << "columns the cloud copy lacks fall back to null";

    // One bad row fails the whole batch before anything is written.
    MessagesCompanion bad;
    // Only the id is set, so the required columns are absent. The valid m2 comes first in the
    // batch, which makes its absence afterwards proof that checking ends before writing starts.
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
    ASSERT_TRUE(test::waitUntil([&] { return rows.size() == 3; }));
    // Newest first: m1 at 30, m2 at 20, m3 at 5. Had the two m1 rows been merged, the text "texte
    // m1" and its wamid would still show here.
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
    refusedBySqlite.setValue(QStringLiteral("reply_to_from_me"), qint64(2)); // outside the 0/1 check
    // checkedFirst picks the expected exception: InvalidDataError when the batch check catches the
    // row, DbError when SQLite rejects it during the write.
    const struct {
        const char* what;
        MessagesCompanion bad;
        bool checkedFirst;
    } cases[] = {{"null in a not-null column", nullDirection, true},
                 {"a row SQLite refuses", refusedBySqlite, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The bad row sits in the middle: m4 would remain if earlier writes were not rolled back,
        // m6 if the batch carried on after the failure. Both cases reuse these ids, so the second
        // relies on the first leaving nothing behind.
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
    // The result is the number of rows changed, so an unknown id gives 0 and not an error.
    EXPECT_EQ(await(dao().setLocalStatus("t1", "c1", "m2", "failed")), 1);
    EXPECT_EQ(await(dao().setLocalStatus("t1", "c1", "absent", "failed")), 0);
    EXPECT_EQ(await(dao().newestTimestamp("t1", "c1")), std::optional<qint64>(20));
    EXPECT_EQ(await(dao().newestTimestamp("t1", "vide")), std::nullopt);
    EXPECT_EQ(await(dao().deleteOne("t1", "c1", "m1")), 1);
    // Only m2 is left, since m1 has just been deleted. It is dirty, yet an explicit delete removes
    // it, unlike trimAll.
    EXPECT_EQ(await(dao().deleteForConversation("t1", "c1")), 1);
}

TEST_F(MessageDaoTest, WindowOfTheNewestAndRetention)
{
    QList<MessagesCompanion> batch;
    // Ids are padded to three digits, m000 to m199, with timestamps 1000 to 1199.
    for (int i = 0; i < 200; ++i)
        batch << message("c1", QStringLiteral("m%1").arg(i, 3, 10, QLatin1Char('0')), 1000 + i);
    batch << message("c1", "old-dirty", 1, true); // oldest, unconfirmed
    for (int i = 0; i < 50; ++i)
        batch << message("c2", QStringLiteral("n%1").arg(i), 1000 + i);
    await(dao().upsertBatch(batch));

    QList<MessageRow> window;
    Subscription sub = dao().watchForConversation("t1", "c1", 80).listen([&](const QList<MessageRow>& r) { window = r; });
    ASSERT_TRUE(test::waitUntil([&] { return window.size() == 80; }));
    // The 80 newest of 200 run from m199 down to m120; the older dirty row falls outside the
    // window.
    EXPECT_EQ(window.first().id, "m199");
    EXPECT_EQ(window.last().id, "m120");

    // c1 keeps its 100 newest confirmed messages, m100 to m199, and loses m000 to m099. c2 has
    // only 50 and loses none, hence 100 in total.
    EXPECT_EQ(await(dao().trimAll("t1")), 100);
    EXPECT_TRUE(await(dao().exists("t1", "c1", "old-dirty"))) << "unconfirmed messages are never deleted";
    EXPECT_TRUE(await(dao().exists("t1", "c1", "m100")));
    EXPECT_FALSE(await(dao().exists("t1", "c1", "m099")));
    EXPECT_TRUE(await(dao().exists("t1", "c2", "n0"))) << "a conversation under 100 keeps everything";
    ASSERT_TRUE(test::waitUntil([&] { return !window.isEmpty() && window.last().id == "m120"; }));
    EXPECT_EQ(await(dao().trimAll("t1")), 0);
}

TEST_F(MessageDaoTest, RetentionTrimsLongConversationsAcrossSeveralSteps)
{
    // More to delete than one step takes, around conversations that keep all.
    QList<MessagesCompanion> batch;
    // These timestamps start at 10,000, above those of c1 and c3. A limit applied to the whole
    // workspace instead of each conversation would wipe out the two small ones.
    for (int i = 0; i < 5000; ++i)
        batch << message("c2", QStringLiteral("b%1").arg(i, 4, 10, QLatin1Char('0')), 10'000 + i);
    for (const char* small : {"c1", "c3"}) {
        for (int i = 0; i < 100; ++i)
            batch << message(small, QStringLiteral("%1-%2").arg(small).arg(i), 1000 + i);
    }
    // c3 now has 101 rows, 100 of them confirmed. If the excess were counted over all rows, one
    // confirmed message would have to go, and c3-0 is the oldest.
    batch << message("c3", "c3-dirty", 1, true);
    await(dao().upsertBatch(batch));

    // 5000 less the 100 kept: b0000 to b4899 go, and b4900 is the oldest survivor.
    EXPECT_EQ(await(dao().trimAll("t1")), 4900);
    EXPECT_TRUE(await(dao().exists("t1", "c2", "b4900")));
    EXPECT_FALSE(await(dao().exists("t1", "c2", "b4899")));
    EXPECT_TRUE(await(dao().exists("t1", "c1", "c1-0")));
    EXPECT_TRUE(await(dao().exists("t1", "c3", "c3-0"))) << "the unconfirmed message does not count";
    EXPECT_TRUE(await(dao().exists("t1", "c3", "c3-dirty")));
}

namespace {

MessagesCompanion spoken(const QString& tenant, const QString& conv, const QString& id, qint64 ts, const QString& text)
{
    MessagesCompanion m = MessagesCompanion::insert(id, tenant, conv, "incoming", "text", ts);
    m.set(messages::messageText, text);
    return m;
}

// Keeps the order of the hits, so comparing lists also checks newest first. A since of 0 lets
// every timestamp used here through.
QStringList foundIds(MessageDao& dao, const QString& tenant, const QString& text, qint64 since = 0)
{
    QStringList ids;
    for (const MessageTextHit& hit : await(dao.searchText(tenant, text, since, 50)))
        ids << hit.id;
    return ids;
}

} // namespace

// What messages say is found on the device: every word, as a prefix, case
// and accents folded, in the text, caption or transcript, newest first,
// within the workspace and the period; the triggers follow every write.
TEST_F(MessageDaoTest, TextSearchFindsWhatMessagesSayAndFollowsEveryWrite)
{
    // The message text is left empty, so a match on m3 can come only from the caption, and one on
    // m4 only from the transcript.
    MessagesCompanion photo = spoken("t1", "c2", "m3", 30, QString());
    photo.set(messages::caption, std::optional<QString>("Reçu de la FACTURE"));
    MessagesCompanion voice = spoken("t1", "c2", "m4", 40, QString());
    voice.set(messages::transcript, std::optional<QString>("la facture arrive demain"));
    await(dao().upsertBatch({spoken("t1", "c1", "m1", 10, "Votre facture est prête, avenue Kasa"),
                             spoken("t1", "c1", "m2", 20, "Merci pour l'été"), photo, voice,
                             spoken("t2", "c1", "m5", 50, "facture d'un autre espace")}));

    // m5 also contains "facture" and is newer than the rest, but belongs to t2: it would head the
    // lists if the workspace filter failed. "kasa facture" reverses the order of the words in m1,
    // and blank input finds nothing instead of everything.
    const struct {
        const char* typed;
        QStringList found;
    } cases[] = {
        {"facture", {"m4", "m3", "m1"}},
        {"FACTUR", {"m4", "m3", "m1"}},   // a prefix, any case
        {"ete", {"m2"}},                  // accents folded
        {"recu facture", {"m3"}},         // every word
        {"kasa facture", {"m1"}},
        {"introuvable", {}},
        {"  ", {}},
        {"\" OR 1=1 --", {}},             // typed text stays a search text
    };
    for (const auto& c : cases)
        EXPECT_EQ(foundIds(dao(), "t1", c.typed), c.found) << c.typed;
    EXPECT_EQ(foundIds(dao(), "t1", "facture", 25), (QStringList{"m4", "m3"})) << "within the period";
    const QList<MessageTextHit> hits = await(dao().searchText("t1", "recu", 0, 50));
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits.first().text, "Reçu de la FACTURE") << "a media message shows its caption";
    // Counts m2, m3 and m4 at 20, 30 and 40; m1 at 10 is too old and m5 is in the other workspace.
    EXPECT_EQ(await(dao().countSince("t1", 15)), 3);

    // Replaced whole (a new rowid), edited, deleted: the index follows.
    await(dao().upsertBatch({spoken("t1", "c1", "m1", 10, "Votre devis est prêt")}));
    EXPECT_EQ(foundIds(dao(), "t1", "facture"), (QStringList{"m4", "m3"}));
    EXPECT_EQ(foundIds(dao(), "t1", "devis"), QStringList{"m1"});
    // Plain SQL goes around the DAO, so only the triggers can bring the index up to date. The old
    // words must go as well, which the search for "ete" checks.
    await(db->connection().execute("UPDATE messages SET message_text = 'nouvelle facture' WHERE id = 'm2'"));
    EXPECT_EQ(foundIds(dao(), "t1", "facture"), (QStringList{"m4", "m3", "m2"}));
    EXPECT_TRUE(foundIds(dao(), "t1", "ete").isEmpty());
    await(dao().deleteForConversation("t1", "c2"));
    EXPECT_EQ(foundIds(dao(), "t1", "facture"), QStringList{"m2"});
    // A leftover index entry might not show up in a search, so the row counts are compared
    // directly. Both cover every workspace: m1, m2 and m5 remain.
    EXPECT_EQ(await(db->connection().selectOne("SELECT COUNT(*) AS n FROM messages_fts"))->integer(u"n"),
              await(db->connection().selectOne("SELECT COUNT(*) AS n FROM messages"))->integer(u"n"))
        << "no entry outlives its message";
}
