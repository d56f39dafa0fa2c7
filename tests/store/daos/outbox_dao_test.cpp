/*
 * Exercises the outbox DAO on the database supplied by the DbTest fixture, following operation
 * rows from queueing through the in-flight and failed states to deletion. Rows go in through the
 * queue helper or enqueue, the status methods move them, and nextBatch, the lookups, a count and a
 * watch stream show what each move left behind. The DAO calls are asynchronous, so await completes
 * one before the next begins. Tenant t1 owns the rows under test, and two tests add a t2 row to
 * show that a query stays within its tenant.
 */
#include "tests/common/db/db_fixture.h"

#include "base/clock.h"
#include "store/daos/outbox_dao.h"

using namespace zerya;
using namespace zerya::db;
using test::await;

namespace {

class OutboxDaoTest : public test::DbTest {
protected:
    OutboxDao& dao() { return db->outboxDao(); }

    // Ids run op1, op2 and so on in call order, starting afresh in each test because GoogleTest
    // builds a new fixture object every time. createdAt fills both time arguments of the row, and
    // a nullopt conv queues an operation that belongs to no conversation.
    QString queue(const QString& kind, qint64 createdAt, std::optional<QString> conv = "c1",
                  const QString& tenant = "t1", std::optional<QString> optimistic = std::nullopt)
    {
        const QString id = QStringLiteral("op%1").arg(++m_next);
        OutboxCompanion row = OutboxCompanion::insert(id, tenant, kind, "{}", createdAt, createdAt);
        row.set(outbox::conversationId, conv);
        row.set(outbox::optimisticMessageId, optimistic);
        await(dao().enqueue(row));
        return id;
    }

    static QStringList ids(const QList<OutboxRow>& rows)
    {
        QStringList out;
        for (const auto& r : rows)
            out << r.localId;
        return out;
    }

private:
    int m_next = 0;
};

} // namespace

TEST_F(OutboxDaoTest, StatusTransitions)
{
    VirtualClock clock;
    ScopedClock scope(clock);
    const QString id = queue(outbox_kind::sendText, 1);
    // value(0) yields a default-built row when the batch is empty, so a missing row shows up as a
    // failed comparison and not as an out-of-range access.
    OutboxRow row = await(dao().nextBatch("t1")).value(0);
    EXPECT_EQ(row.status, "pending");
    EXPECT_EQ(row.attempts, 0);
    EXPECT_FALSE(row.lastError.has_value());
    EXPECT_FALSE(row.localMediaPath.has_value());

    // The row was created with time 1. Moving the clock here lets the updatedAt check below tell
    // the stamp of a later change from that creation time.
    clock.advance(1000);
    EXPECT_EQ(await(dao().markInFlight("t1", id)), 1);
    EXPECT_TRUE(await(dao().nextBatch("t1")).isEmpty()) << "in-flight rows are not offered";
    EXPECT_EQ(await(dao().recordFailure("t1", id, 3, QString("unavailable"), outbox_status::failed)), 1);
    row = await(dao().nextBatch("t1")).value(0);
    EXPECT_EQ(row.status, "failed");
    EXPECT_EQ(row.attempts, 3);
    EXPECT_EQ(row.updatedAt, clock.nowMs());

    await(dao().relancerUne("t1", id));
    row = await(dao().nextBatch("t1")).value(0);
    EXPECT_EQ(row.attempts, 0);
    EXPECT_EQ(row.lastError, std::optional<QString>("unavailable")) << "relancerUne keeps the last error";
    // Unlike the call before it, this one also wipes the error, so "unavailable" is gone from the
    // row.
    await(dao().resetForRetry("t1", id));
    EXPECT_FALSE(await(dao().nextBatch("t1")).value(0).lastError.has_value());

    await(dao().markInFlight("t1", id));
    // Recording a failure with the inFlight status leaves the row in flight with attempts at 1,
    // which is the state resetInFlight must bring back to pending.
    await(dao().recordFailure("t1", id, 1, QString("x"), outbox_status::inFlight));
    EXPECT_EQ(await(dao().resetInFlight("t1")), 1);
    row = await(dao().nextBatch("t1")).value(0);
    EXPECT_EQ(row.status, "pending");
    EXPECT_EQ(row.attempts, 1) << "resetInFlight keeps attempts and error";

    EXPECT_EQ(await(dao().deleteOne("t1", id)), 1);
    EXPECT_EQ(await(dao().deleteOne("t1", id)), 0);
    EXPECT_THROW(await(dao().enqueue(OutboxCompanion())), InvalidDataError);
}

TEST_F(OutboxDaoTest, PendingRowsNeverWaitBehindFailedOnes)
{
    QStringList failed;
    // The failed rows take times 0 to 59 and the pending one takes 1000, so ordering by time alone
    // would put it last.
    for (int i = 0; i < 60; ++i) {
        failed << queue(outbox_kind::markRead, i);
        await(dao().recordFailure("t1", failed.last(), 8, QString("refus"), outbox_status::failed));
    }
    const QString fresh = queue(outbox_kind::sendText, 1000);
    queue(outbox_kind::sendText, 500, "c1", "t2"); // another workspace

    const QList<OutboxRow> batch = await(dao().nextBatch("t1"));
    ASSERT_EQ(batch.size(), OutboxDao::kBatchSize);
    EXPECT_EQ(batch.first().localId, fresh);
    EXPECT_EQ(batch.at(1).localId, failed.first()) << "then failed rows, oldest first";
    for (const auto& r : batch)
        EXPECT_EQ(r.tenantId, "t1");
}

TEST_F(OutboxDaoTest, MoneyQueriesAndOptimisticLookup)
{
    const QString sale = queue(outbox_kind::registerOperation, 1, std::nullopt);
    const QString clockIn = queue(outbox_kind::pointerPresence, 2, std::nullopt);
    const QString text = queue(outbox_kind::sendText, 3, "c1", "t1", "msg-1");
    // This row shares msg-1 with the previous one; the lookup below must return the earlier of the
    // two.
    queue(outbox_kind::sendText, 4, "c1", "t1", "msg-1");
    await(dao().recordFailure("t1", sale, 1, QString("x"), outbox_status::failed));
    // The clock-in fails as well, so its absence from argentEchoue shows that the kind is filtered
    // and not just the status.
    await(dao().recordFailure("t1", clockIn, 1, QString("x"), outbox_status::failed));

    EXPECT_EQ(ids(await(dao().argentEchoue("t1"))), QStringList{sale});
    const auto found = await(dao().findByOptimisticMessage("t1", "c1", "msg-1"));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->localId, text);
    EXPECT_FALSE(await(dao().findByOptimisticMessage("t1", "c1", "autre")).has_value());

    QList<OutboxRow> pointages;
    int deliveries = 0;
    // The callback writes to pointages and deliveries by reference. Both are declared before the
    // subscription, so it is destroyed first.
    Subscription sub = dao().watchPointages("t1").listen([&](const QList<OutboxRow>& r) {
        pointages = r;
        ++deliveries;
    });
    ASSERT_TRUE(test::waitUntil([&] { return deliveries == 1; }));
    EXPECT_EQ(ids(pointages), QStringList{clockIn});
    const QString manual = queue(outbox_kind::presenceManuelle, 5, std::nullopt);
    await(dao().markInFlight("t1", manual));
    ASSERT_TRUE(test::waitUntil([&] { return pointages.size() == 2; }));
    EXPECT_EQ(ids(pointages), (QStringList{clockIn, manual})) << "in-flight clock-ins are listed too";
}

TEST_F(OutboxDaoTest, RowsQueuedInTheSameMillisecondLeaveInQueueingOrderAcrossWindows)
{
    // Identifiers that sort against the queueing order, all at one time: only
    // the insertion order (rowid) tells them apart, also from one window to the next.
    const int count = OutboxDao::kBatchSize + 5;
    QStringList queued;
    for (int i = 0; i < count; ++i) {
        const QString id = QStringLiteral("op%1").arg(999 - i);
        OutboxCompanion row = OutboxCompanion::insert(id, "t1", outbox_kind::markRead, "{}", 1000, 1000);
        row.set(outbox::conversationId, std::optional<QString>("c1"));
        await(dao().enqueue(row));
        queued << id;
    }
    const QList<OutboxRow> first = await(dao().nextBatch("t1"));
    ASSERT_EQ(first.size(), OutboxDao::kBatchSize);
    // The second argument skips the rows of the first window. No row changes status between the
    // two reads, so this one returns the remaining five.
    const QList<OutboxRow> second = await(dao().nextBatch("t1", int(first.size())));
    EXPECT_EQ(ids(first) + ids(second), queued);
}

TEST_F(OutboxDaoTest, WaitingMessagesAreTheWorkspacesTextsNotYetGivenUp)
{
    const QString sent = queue(outbox_kind::sendText, 1);
    const QString onItsWay = queue(outbox_kind::sendText, 2);
    const QString givenUp = queue(outbox_kind::sendText, 3);
    queue(outbox_kind::markRead, 4);
    queue(outbox_kind::sendText, 5, "c9", "t2");
    await(dao().markInFlight("t1", onItsWay));
    await(dao().recordFailure("t1", givenUp, 8, QString("refusé"), outbox_status::failed));
    // The pending and the in-flight text count; the failed text, the markRead operation and the t2
    // text do not. Deleting the pending one then leaves 1.
    EXPECT_EQ(await(dao().countWaitingMessages("t1")), 2);
    await(dao().deleteOne("t1", sent));
    EXPECT_EQ(await(dao().countWaitingMessages("t1")), 1);
    EXPECT_EQ(await(dao().countWaitingMessages("t3")), 0);
}
