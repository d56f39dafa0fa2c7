/*
 * Runs a SyncCoordinator on a database file and the test cloud, and checks what starting,
 * stopping, switching workspace and destroying it do to its watches, its outbox and its delayed
 * jobs. The outbox drain exists only while a started workspace and a configured one agree, so many
 * tests turn on the order of configureOutbox() and start(). Tests of delays install a virtual
 * clock before start(), then advance it and drain events so that resumed work can run. Two
 * counting stores stand between coordinator and cloud to show which requests were made.
 */
#include "sync/sync_coordinator.h"

#include "base/clock.h"
#include "common/db/connection.h"
#include "platform/cloud/cloud_app.h"
#include "platform/prefs/preferences.h"
#include "store/app_database.h"
#include "store/daos/message_dao.h"
#include "store/daos/outbox_dao.h"
#include "store/tables/messages_table.h"
#include "sync/conversation_backfill.h"
#include "sync/data/firestore_chat_repository.h"
#include "sync/file_argent.h"
#include "sync/outbox_drain.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/forwarding_store.h"
#include "tests/support/test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zerya;
using sync::SyncCoordinator;

namespace {

class SyncCoordinatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The cloud app is in place before the coordinator is built, and TearDown undoes the two
        // in reverse, so the coordinator never outlives it.
        cloud::installCloudApp(cloud.services(), settings::AppSettings());
        database = db::AppDatabase::open(dir.filePath(QStringLiteral("zerya.sqlite")));
        test::await(database->ready());
        sync = std::make_unique<SyncCoordinator>(database, cloud.documents());
    }

    void TearDown() override
    {
        sync.reset();
        cloud::resetCloudApp();
    }

    // Valid only while sync is set: a test that resets it early must not call this afterwards.
    SyncCoordinator& coordinator() { return *sync; }

    qint64 outboxRows()
    {
        return test::await(database->connection().selectOne(QStringLiteral("SELECT COUNT(*) AS n FROM outbox"), {}))
            ->value(QStringLiteral("n"))
            .toLongLong();
    }

    QTemporaryDir dir;
    test::CloudFixture cloud;
    std::shared_ptr<db::AppDatabase> database;
    // Last member, so it is also destroyed before the database and the cloud it was built on.
    std::unique_ptr<SyncCoordinator> sync;
};

TEST_F(SyncCoordinatorTest, OneWorkspaceAtATime)
{
    // With no workspace running, a fetch gives 0 and a watch is dropped, not kept for the next
    // start.
    EXPECT_EQ(test::await(coordinator().fetchOlderConversations(QDateTime::currentDateTimeUtc(), 50, std::nullopt)), 0);
    coordinator().watchConversationMessages(QStringLiteral("c1"));
    EXPECT_TRUE(coordinator().watchOrder().isEmpty()); // nothing runs yet

    coordinator().start(QStringLiteral("t1"), QStringLiteral("u1"));
    coordinator().watchConversationMessages(QStringLiteral("c1"));
    coordinator().start(QStringLiteral("t1"), QStringLiteral("u2")); // same workspace: untouched
    EXPECT_EQ(coordinator().watchOrder(), QStringList{QStringLiteral("c1")});

    // Another workspace replaces the running one, and the watches of the first go with it.
    coordinator().start(QStringLiteral("t2"), QStringLiteral("u1"));
    EXPECT_EQ(coordinator().runningTenant(), QStringLiteral("t2"));
    EXPECT_TRUE(coordinator().watchOrder().isEmpty());
}

TEST_F(SyncCoordinatorTest, EightWatchesLeastRecentGoesAndWindowsNeverShrink)
{
    coordinator().start(QStringLiteral("t1"), QStringLiteral("u1"));
    for (int i = 1; i <= 8; ++i)
        coordinator().watchConversationMessages(QStringLiteral("c%1").arg(i));
    // The order runs from least to most recent. Touching c1 turns c1..c8 into c2..c8, c1; adding
    // c9 then pushes out c2 and leaves c3..c8, c1, c9. The request for 50 keeps the window of 200.
    coordinator().watchConversationMessages(QStringLiteral("c1"), 200); // most recent again, wider
    coordinator().watchConversationMessages(QStringLiteral("c1"), 50);  // never narrower
    coordinator().watchConversationMessages(QStringLiteral("c9"));
    EXPECT_EQ(coordinator().watchOrder().size(), 8);
    EXPECT_FALSE(coordinator().watchOrder().contains(QStringLiteral("c2")));
    EXPECT_EQ(coordinator().watchOrder().first(), QStringLiteral("c3"));
    EXPECT_EQ(coordinator().watchLimit(QStringLiteral("c1")), 200);
}

TEST_F(SyncCoordinatorTest, DrainStartsWhenStartAndConfigurationMeet)
{
    auto cloudRepo = std::make_shared<data::FirestoreChatRepository>(QStringLiteral("t1"), QStringLiteral("Awa"));
    // Without a drain the request is refused with false and no row is written, so the caller knows
    // that nothing was queued.
    EXPECT_FALSE(test::await(coordinator().enqueueArgent(QStringLiteral("register_payment"), {{"paid", 10}})));
    EXPECT_EQ(outboxRows(), 0);

    coordinator().configureOutbox(QStringLiteral("t1"), cloudRepo);
    EXPECT_FALSE(coordinator().hasDrain()); // no sync yet
    coordinator().start(QStringLiteral("t1"), QStringLiteral("u1"));
    EXPECT_TRUE(coordinator().hasDrain());

    coordinator().stop();
    EXPECT_FALSE(coordinator().hasDrain());
    // The configured workspace must equal the started one: "autre" against "t1" gives no drain.
    coordinator().configureOutbox(QStringLiteral("autre"), cloudRepo);
    coordinator().start(QStringLiteral("t1"), QStringLiteral("u1"));
    EXPECT_FALSE(coordinator().hasDrain()); // configured for another workspace
}

TEST_F(SyncCoordinatorTest, QueuedMoneyRequestIsStoredForTheRunningWorkspace)
{
    // Never advanced here, so no delayed work falls due between the write and the read of the row.
    VirtualClock clock;
    ScopedClock scoped(clock);
    coordinator().configureOutbox(QStringLiteral("t1"),
                                  std::make_shared<data::FirestoreChatRepository>(QStringLiteral("t1"), QString()));
    coordinator().start(QStringLiteral("t1"), QStringLiteral("u1"));
    ASSERT_TRUE(test::await(coordinator().enqueueArgent(QStringLiteral("register_payment"), {{"paid", 10}})));
    const auto row = test::await(database->connection().selectOne(
        QStringLiteral("SELECT tenant_id, kind, conversation_id, payload_json FROM outbox"), {}));
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->value(QStringLiteral("tenant_id")).toString(), QStringLiteral("t1"));
    EXPECT_EQ(row->value(QStringLiteral("kind")).toString(), QStringLiteral("register_payment"));
    // A payment request belongs to no conversation, so the column is NULL and not an empty string.
    // The payload is stored as compact JSON.
    EXPECT_TRUE(row->value(QStringLiteral("conversation_id")).isNull());
    EXPECT_EQ(row->value(QStringLiteral("payload_json")).toString(), QStringLiteral("{\"paid\":10}"));
}

// Finishes at once. Keeping the coroutine out of the replay lambda lets that lambda stay a plain
// function: a lambda coroutine reaches its captures through the closure object, which may be gone
// when it resumes.
QCoro::Task<void> coordinatorTestReplayed()
{
    co_return;
}

// Repositories hold the queue, not the coordinator: what they hand it is
// sent through the kinds the coordinator was given, and once it has stopped
// or is gone the queue refuses, a row held for a direct call is released.
TEST_F(SyncCoordinatorTest, TheQueueHandedOutSendsThroughTheGivenKindsAndRefusesOnceStopped)
{
    QStringList replayed;
    sync::OutboxKind payment;
    payment.kind = QStringLiteral("register_payment");
    payment.replay = [&replayed](sync::OutboxRequest request) {
        replayed << request.payload.value(QStringLiteral("payId")).toString();
        return coordinatorTestReplayed();
    };
    // Given before start(), because the drain comes into being there and may begin to send.
    coordinator().setOutboxKinds(sync::OutboxKinds{payment});
    coordinator().configureOutbox(QStringLiteral("t1"),
                                  std::make_shared<data::FirestoreChatRepository>(QStringLiteral("t1"), QString()));
    coordinator().start(QStringLiteral("t1"), QStringLiteral("u1"));
    // Both handles are taken from a live coordinator and used again after it is destroyed, so they
    // must cope with its absence by themselves.
    const sync::MiseEnFileArgent file = sync::fileArgentDe(&coordinator());
    const sync::FileAvantAppel avantAppel = sync::fileAvantAppelDe(&coordinator());
    const QString kind = QStringLiteral("register_payment");
    const QVariantMap first{{QStringLiteral("payId"), QStringLiteral("P1")}};
    ASSERT_TRUE(test::await(file(kind, first)));
    // Replaying the request and deleting its row are separate steps, so each gets its own wait.
    ASSERT_TRUE(test::waitUntil([&] { return replayed == QStringList{QStringLiteral("P1")}; }));
    ASSERT_TRUE(test::waitUntil([&] { return outboxRows() == 0; }));

    const QVariantMap second{{QStringLiteral("payId"), QStringLiteral("P2")}};
    // Writes the row but holds it back from the sender, which is why P2 never reaches replayed.
    // The returned id is what releases it later.
    const std::optional<QString> held = test::await(avantAppel.ecrire(kind, second));
    ASSERT_TRUE(held.has_value());
    EXPECT_TRUE(sync::OutboxDrain::estTenue(*held));
    coordinator().stop();
    const QVariantMap third{{QStringLiteral("payId"), QStringLiteral("P3")}};
    EXPECT_FALSE(test::await(file(kind, third))) << "stopped: refused";

    sync.reset();
    EXPECT_FALSE(test::await(file(kind, third)));
    EXPECT_FALSE(test::await(avantAppel.ecrire(kind, third)).has_value());
    // Works with the coordinator gone: the hold ends but the row remains in the outbox.
    test::await(avantAppel.rayer(*held));
    EXPECT_FALSE(sync::OutboxDrain::estTenue(*held)) << "left to the next session's sender";
    // P1 was sent and removed, P2 is still stored, and both tries with P3 were refused without a
    // write.
    EXPECT_EQ(outboxRows(), 1);
    EXPECT_EQ(replayed, QStringList{QStringLiteral("P1")});
    EXPECT_FALSE(sync::fileArgentDe(nullptr)) << "no session, no queue";
}

TEST_F(SyncCoordinatorTest, RetentionRunsFortyFiveSecondsAfterStart)
{
    // 130 messages in one conversation, with timestamps 0 to 129, are 30 more than retention
    // keeps.
    QList<db::MessagesCompanion> rows;
    for (int i = 0; i < 130; ++i) {
        db::MessagesCompanion m = db::MessagesCompanion::insert(QStringLiteral("m%1").arg(i), QStringLiteral("t1"),
                                                                QStringLiteral("c1"), QStringLiteral("incoming"),
                                                                QStringLiteral("text"), i);
        rows << m;
    }
    test::await(database->messageDao().upsertBatch(rows));

    // Installed before start(), so that the 45 s delay is counted on this clock.
    VirtualClock clock;
    ScopedClock scoped(clock);
    coordinator().start(QStringLiteral("t1"), QStringLiteral("u1"));
    // One millisecond short of 45 s. Draining events gives a job that fired too early the time to
    // delete rows before the count is checked.
    clock.advance(44999);
    test::drainEvents();
    const auto count = [&] {
        return test::await(database->connection().selectOne(QStringLiteral("SELECT COUNT(*) AS n FROM messages"), {}))
            ->value(QStringLiteral("n"))
            .toLongLong();
    };
    EXPECT_EQ(count(), 130);
    clock.advance(1);
    // The deletion runs asynchronously, so the count is polled until it falls from 130 to 100.
    ASSERT_TRUE(test::waitUntil([&] { return count() == 100; }));
}

TEST(SyncCoordinatorRules, BackfillAttemptsSpreadOverTwentyMinutes)
{
    // Waits of 6 s, 30 s, 2 min, 5 min and 15 min, which add up to 1356 s, about 22.6 minutes.
    EXPECT_EQ(SyncCoordinator::backfillDelaysMs(), (QList<qint64>{6000, 30000, 120000, 300000, 900000}));
}

} // namespace

namespace {

// Counts the one-off queries: the backfill and the prefetch warm-up make them.
class QueryCounter final : public test::ForwardingStore {
public:
    using ForwardingStore::ForwardingStore;
    // Covers queries and single-document reads alike, and is raised before the call is forwarded,
    // so a request that fails counts too.
    int queries = 0;
    QCoro::Task<cloud::QuerySnapshot> runQuery(cloud::QuerySpec query, cloud::Source source) override
    {
        ++queries;
        return ForwardingStore::runQuery(std::move(query), source);
    }
    QCoro::Task<cloud::DocumentSnapshot> getDocument(QString path, cloud::Source source) override
    {
        ++queries;
        return ForwardingStore::getDocument(std::move(path), source);
    }
};

} // namespace

TEST_F(SyncCoordinatorTest, StoppingEndsTheDelayedJobsAtOnce)
{
    VirtualClock clock;
    ScopedClock scoped(clock);
    auto counter = std::make_shared<QueryCounter>(cloud.documents());
    {
        SyncCoordinator coordinator(database, counter);
        coordinator.start(QStringLiteral("t1"), QStringLiteral("u1"));
        // Lets the jobs begin and reach their delays, so there is something pending when the block
        // ends.
        test::drainEvents();
    } // destroyed with every delay still to come
    // Starting may already have made requests, so the test compares with this number and not with
    // zero.
    const int before = counter->queries;
    // 100 steps of 500 ms cover 50 s, past the first backfill delay of 6 s and the retention delay
    // of 45 s.
    for (int i = 0; i < 100; ++i) {
        clock.advance(500);
        test::drainEvents();
    }
    EXPECT_EQ(counter->queries, before);
}

namespace {

// Counts the pages the full conversation load asks for.
class BackfillPageCounter final : public test::ForwardingStore {
public:
    using ForwardingStore::ForwardingStore;
    int pages = 0;
    QCoro::Task<cloud::QuerySnapshot> runQuery(cloud::QuerySpec query, cloud::Source source) override
    {
        // The page size is what tells a backfill query from the others; a query with another limit
        // is forwarded uncounted.
        if (query.limit == sync::ConversationBackfill::kPageSize)
            ++pages;
        return ForwardingStore::runQuery(std::move(query), source);
    }
};

} // namespace

TEST_F(SyncCoordinatorTest, StopThenStartRunsOneCatchUp)
{
    // Offline, a catch-up asks three times, 5 s apart, then waits 30 s.
    QTemporaryDir prefsDir;
    prefs::Preferences::useFile(prefsDir.filePath(QStringLiteral("prefs.ini")));
    VirtualClock clock;
    ScopedClock scoped(clock);
    // Set before start(), so the first request already fails and the retries follow.
    cloud.faults()->setUnreachable(true);
    auto counter = std::make_shared<BackfillPageCounter>(cloud.documents());
    SyncCoordinator coordinator(database, counter);
    // Moves in steps of 500 ms and drains after each, so a new delay starts at the right virtual
    // time. A single jump of 40 s would start the second 5 s wait only at the end. Times that are
    // not multiples of 500 are rounded up.
    const auto runFor = [&](qint64 ms) {
        for (qint64 t = 0; t < ms; t += 500) {
            clock.advance(500);
            test::drainEvents();
        }
    };
    coordinator.start(QStringLiteral("t1"), QStringLiteral("u1"));
    // Ends between the request at 6 s and its retry at 11 s, so the catch-up is stopped in the
    // middle of its retries.
    runFor(7000);
    ASSERT_EQ(counter->pages, 1) << "the first catch-up asked once, at 6 s";

    coordinator.stop();
    coordinator.start(QStringLiteral("t1"), QStringLiteral("u1"));
    // The new catch-up asks at 6, 11 and 16 s, and its next round would come at 46 s, beyond the
    // 40 s run. A leftover retry of the stopped one would fall 4 s into this run and raise the
    // count above 4.
    runFor(40000);
    EXPECT_EQ(counter->pages, 1 + 3) << "the stopped catch-up asks no more; the new one three times";
    coordinator.stop();
    cloud.faults()->clear();
    // Leaves the temporary file before prefsDir deletes it.
    prefs::Preferences::useFile({});
}
