/*
 * Tests the follow-up reminders of conversations, whose state is kept both in a local database row
 * and in a cloud document. A test seeds rows, awaits start, markDone, snooze or stop, then reads
 * the row and the document back. The due list and its count are streams over the local rows, which
 * change when a row is written and when the day turns. Time comes from a virtual clock, set to 5
 * January 2026 at 10:00 unless a test moves it, and the expected due dates are worked out from it.
 */
#include "inbox/data/follow_up_repository.h"

#include "base/clock.h"
#include "common/models/conversation.h"
#include "platform/cloud/cloud_error.h"
#include "store/daos/conversation_dao.h"
#include "store/row_mappers.h"
#include "tests/common/db/db_fixture.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/stream_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using data::FollowUpRepository;
using test::await;
namespace followUpRows = db::conversations;

namespace {

// Local time, so the day boundaries are the device's.
QDateTime followUpAt(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 1, day), QTime(hour, minute));
}
qint64 followUpMs(int day, int hour, int minute = 0)
{
    return followUpAt(day, hour, minute).toMSecsSinceEpoch();
}

// scoped refers to clock and is declared after it, so it is destroyed first. The base SetUp runs
// before anything else so that db is ready for seed().
class FollowUpTest : public test::DbTest {
protected:
    void SetUp() override
    {
        test::DbTest::SetUp();
        cloud.signInAs(QStringLiteral("tenant_admin"));
        clock.setNow(followUpAt(5, 10)); // a Monday
    }

    // The tenant is given twice, inside the rows and as the batch argument. Rows for another
    // tenant need both, like the t2 row in the due list test.
    void seed(QList<db::ConversationsCompanion> rows, const QString& tenant = QStringLiteral("t1"))
    {
        await(db->conversationDao().upsertBatch(tenant, rows));
    }
    db::ConversationsCompanion due(const QString& id, std::optional<qint64> dueAt, bool active = true)
    {
        auto c = db::ConversationsCompanion::insert(id, "t1", 1);
        c.set(followUpRows::followUpActive, active).set(followUpRows::followUpDueAt, dueAt);
        return c;
    }
    db::ConversationRow row(const QString& id)
    {
        const auto r = test::firstValue(db->conversationDao().watchOne("t1", id));
        // EXPECT_TRUE fails the test without stopping it, so a missing row falls back to a default
        // one instead of reading an empty optional.
        EXPECT_TRUE(r.has_value());
        return r.value_or(db::ConversationRow{});
    }
    models::Conversation conversation(const QString& id) { return data::conversationFromRow(row(id)); }
    QVariantMap cloudDoc(const QString& id)
    {
        return await(cloud.documents()->doc("tenants/t1/conversations/" + id).get(cloud::Source::Server)).data;
    }
    static qint64 msOf(const QVariant& v)
    {
        // The cloud holds a date where the local row holds milliseconds. The type check catches a
        // plain number written to the document.
        EXPECT_EQ(v.typeId(), QMetaType::QDateTime);
        return v.toDateTime().toMSecsSinceEpoch();
    }
    static QStringList ids(const QList<models::Conversation>& list)
    {
        QStringList out;
        for (const auto& c : list)
            out << c.conversationId;
        return out;
    }

    VirtualClock clock;
    ScopedClock scoped{clock};
    test::CloudFixture cloud;
    // Each call builds a new repository, so nothing may depend on state kept in the object, and a
    // stream has to outlive the temporary it came from.
    FollowUpRepository repo() const { return FollowUpRepository(QStringLiteral("t1"), cloud.documents(), db); }
};

} // namespace

TEST_F(FollowUpTest, CadenceCountsFromTheStartThenStopsAfterTheLastStage)
{
    seed({db::ConversationsCompanion::insert("c1", "t1", 1)});
    // -1 is no possible count, so waiting for 0 proves that the stream has emitted.
    int count = -1;
    Subscription sub = repo().watchDueCount().listen([&](int n) { count = n; });

    await(repo().start("c1"));
    db::ConversationRow r = row("c1");
    EXPECT_TRUE(r.followUpActive);
    EXPECT_EQ(r.followUpStartedAt, followUpMs(5, 10));
    EXPECT_EQ(r.followUpStage, 0);
    EXPECT_EQ(r.followUpDueAt, followUpMs(6, 10));
    EXPECT_TRUE(r.localDirty);
    QVariantMap doc = cloudDoc("c1");
    EXPECT_EQ(doc.value("followUpActive"), true);
    EXPECT_EQ(msOf(doc.value("followUpStartedAt")), followUpMs(5, 10));
    EXPECT_EQ(doc.value("followUpStage").toLongLong(), 0);
    EXPECT_EQ(msOf(doc.value("followUpDueAt")), followUpMs(6, 10));
    ASSERT_TRUE(test::waitUntil([&] { return count == 0; })); // due tomorrow

    // Late on Thursday: the next date is still start + 3 days, already due.
    clock.setNow(followUpAt(8, 15));
    struct Step {
        int stage;
        qint64 dueAt;
    };
    // The dates are 3, 7 and 14 days after the start on the 5th at 10:00, not after the moment of
    // marking, the 8th at 15:00.
    for (const Step& step : {Step{1, followUpMs(8, 10)}, Step{2, followUpMs(12, 10)}, Step{3, followUpMs(19, 10)}}) {
        // The conversation is read again at each step, so markDone is given the stage and start
        // date just stored.
        await(repo().markDone(conversation("c1")));
        r = row("c1");
        EXPECT_EQ(r.followUpStage, step.stage);
        EXPECT_EQ(r.followUpDueAt, step.dueAt);
        doc = cloudDoc("c1");
        EXPECT_EQ(doc.value("followUpStage").toLongLong(), step.stage);
        EXPECT_EQ(msOf(doc.value("followUpDueAt")), step.dueAt);
        if (step.stage == 1) { // already due: in Thursday's list at once
            // A fresh subscription takes its day from the clock, now Thursday. The one opened on
            // Monday keeps Monday's limit until its timer runs.
            EXPECT_EQ(test::firstValue(repo().watchDueCount()), 1);
        }
    }
    clock.advance(0); // the Monday stream passes its midnights
    ASSERT_TRUE(test::waitUntil([&] { return count == 0; })); // stage 3: due on the 19th

    // Stage 3 is the last: a fourth markDone clears the active flag and the due date, while the
    // stage and the start date stay.
    await(repo().markDone(conversation("c1")));
    r = row("c1");
    EXPECT_FALSE(r.followUpActive);
    EXPECT_EQ(r.followUpDueAt, std::nullopt);
    EXPECT_EQ(r.followUpStage, 3);
    EXPECT_EQ(r.followUpStartedAt, followUpMs(5, 10));
    doc = cloudDoc("c1");
    EXPECT_EQ(doc.value("followUpActive"), false);
    // value() also gives a null for a missing key, so contains() is needed to show that the date
    // is written as null, not removed.
    EXPECT_TRUE(doc.contains("followUpDueAt"));
    EXPECT_TRUE(doc.value("followUpDueAt").isNull());
    EXPECT_EQ(doc.value("followUpStage").toLongLong(), 3);
}

TEST_F(FollowUpTest, DoneWithoutStartCountsFromNow)
{
    seed({due("c2", followUpMs(5, 9))});
    models::Conversation c = conversation("c2");
    ASSERT_FALSE(c.followUpStartedAt);
    await(repo().markDone(c));
    // Three days from now, the 5th at 10:00. Counting from the old due date would give 09:00.
    EXPECT_EQ(row("c2").followUpDueAt, followUpMs(8, 10));
    EXPECT_EQ(row("c2").followUpStage, 1);
}

TEST_F(FollowUpTest, StartClearsABlock)
{
    auto blocked = due("c3", followUpMs(1, 9));
    blocked.set(followUpRows::followUpBlocked, true).set(followUpRows::followUpStage, qint64(2));
    seed({blocked});
    await(cloud.documents()
              ->doc("tenants/t1/conversations/c3")
              .set({{"followUpBlocked", true}, {"followUpBlockedReason", "Modèle refusé"}, {"contactName", "Ali"}}));

    await(repo().start("c3"));
    EXPECT_FALSE(row("c3").followUpBlocked);
    EXPECT_EQ(row("c3").followUpStage, 0);
    const QVariantMap doc = cloudDoc("c3");
    // The block fields are deleted from the document, unlike the due date of a finished cadence,
    // which stays as null.
    EXPECT_FALSE(doc.contains("followUpBlocked"));
    EXPECT_FALSE(doc.contains("followUpBlockedReason"));
    EXPECT_EQ(doc.value("contactName"), "Ali"); // merged, not replaced
}

TEST_F(FollowUpTest, DueListOverdueFirstAndSnoozeMovesToTomorrow)
{
    clock.setNow(followUpAt(5, 18));
    auto other = db::ConversationsCompanion::insert("x", "t2", 1);
    other.set(followUpRows::followUpActive, true).set(followUpRows::followUpDueAt, followUpMs(5, 8));
    seed({other}, QStringLiteral("t2"));
    // Due means before the day ends, not before the current time: at 18:00, lastSecond at 23:59
    // already counts. noDate, stopped and tomorrow are left out, which leaves three.
    seed({due("today", followUpMs(5, 12)), due("yesterday", followUpMs(4, 16)), due("noDate", std::nullopt),
          due("stopped", followUpMs(5, 9), false), due("tomorrow", followUpMs(6, 9)), due("lastSecond", followUpMs(5, 23, 59))});

    QStringList list;
    int count = -1;
    Subscription a = repo().watchDue().listen([&](const QList<models::Conversation>& v) { list = ids(v); });
    Subscription b = repo().watchDueCount().listen([&](int n) { count = n; });
    ASSERT_TRUE(test::waitUntil([&] { return count == 3; }));
    EXPECT_EQ(list, (QStringList{"yesterday", "today", "lastSecond"}));

    await(repo().snooze("today"));
    // One day from now, 18:00, and not from the old due time of 12:00.
    EXPECT_EQ(row("today").followUpDueAt, followUpMs(6, 18));
    EXPECT_EQ(msOf(cloudDoc("today").value("followUpDueAt")), followUpMs(6, 18));
    ASSERT_TRUE(test::waitUntil([&] { return count == 2; }));
    EXPECT_EQ(list, (QStringList{"yesterday", "lastSecond"}));

    // The next day's list, once subscribed again.
    clock.setNow(followUpAt(6, 8));
    // Sorted by due time: the snoozed row, due on the 6th at 18:00, comes after tomorrow at 09:00.
    EXPECT_EQ(ids(test::firstValue(repo().watchDue())),
              (QStringList{"yesterday", "lastSecond", "tomorrow", "today"}));
}

TEST_F(FollowUpTest, CloudFailureIsThrownAndTheLocalChangeStays)
{
    seed({due("c4", followUpMs(5, 9)), due("c5", followUpMs(5, 9))});
    // The refusal covers the conversations of t1, so the cloud half of stop fails. The local half
    // is not rolled back, as the row shows.
    cloud.faults()->refuse(QStringLiteral("permission-denied"), QStringLiteral("tenants/t1/conversations"));
    EXPECT_THROW(await(repo().stop("c4")), cloud::CloudException);
    EXPECT_FALSE(row("c4").followUpActive);
    EXPECT_EQ(row("c4").followUpDueAt, std::nullopt);

    // A conversation this device never synced: only the cloud changes.
    cloud.faults()->clear();
    await(repo().snooze("unknown"));
    EXPECT_EQ(msOf(cloudDoc("unknown").value("followUpDueAt")), followUpMs(6, 10));
    // Only c5 is left, since c4 was stopped locally although the cloud refused.
    EXPECT_EQ(test::firstValue(repo().watchDueCount()), 1);
}

TEST_F(FollowUpTest, IdentifiersThatNameNoConversationAreRefusedBeforeAnyWrite)
{
    // Both ids are seeded so that a wrongful local write would find a row to change. A slash
    // alters the cloud path: a/b would end on a collection, while a/b/c names a valid document
    // deeper down, which is why its absence is checked at the end.
    seed({due("a/b", std::nullopt, false), due("a/b/c", std::nullopt, false)});
    // Returns the error code of a task, or a text that is no code if the task succeeds. The task
    // is moved in because QCoro tasks cannot be copied.
    const auto code = [](QCoro::Task<void>&& task) {
        try {
            await(std::move(task));
        } catch (const cloud::CloudException& e) {
            return e.code();
        }
        return QStringLiteral("(aucune erreur)");
    };
    for (const QString& id : {QString(), QStringLiteral("a/b"), QStringLiteral("a/b/c")}) {
        SCOPED_TRACE(id.toStdString());
        models::Conversation c;
        c.conversationId = id;
        EXPECT_EQ(code(repo().start(id)), "invalid-argument");
        EXPECT_EQ(code(repo().markDone(c)), "invalid-argument");
        EXPECT_EQ(code(repo().snooze(id)), "invalid-argument");
        EXPECT_EQ(code(repo().stop(id)), "invalid-argument");
    }
    for (const QString& id : {QStringLiteral("a/b"), QStringLiteral("a/b/c")}) {
        EXPECT_FALSE(row(id).followUpActive) << "the local row stays as it was";
        EXPECT_EQ(row(id).followUpDueAt, std::nullopt);
    }
    EXPECT_FALSE(await(cloud.documents()->doc("tenants/t1/conversations/a/b/c").get(cloud::Source::Server)).exists);
    EXPECT_EQ(await(cloud.documents()->collection("tenants/t1/conversations").count()), 0);
}

TEST_F(FollowUpTest, AnOpenDueListMovesToTheNewDayAtMidnight)
{
    clock.setNow(followUpAt(5, 23, 30));
    const int timersBefore = clock.pendingTimers();
    // No row is written after this, so later changes to the list can only come from the clock.
    seed({due("late", followUpMs(5, 23, 59)), due("morning", followUpMs(6, 8)), due("evening", followUpMs(6, 20)), due("nextDay", followUpMs(7, 0))});
    QStringList list;
    int count = -1;
    Subscription a = repo().watchDue().listen([&](const QList<models::Conversation>& v) { list = ids(v); });
    Subscription b = repo().watchDueCount().listen([&](int n) { count = n; });
    ASSERT_TRUE(test::waitUntil([&] { return count == 1; }));
    EXPECT_EQ(list, QStringList{"late"});

    struct Case {
        QDateTime advanceTo;
        QStringList expected;
    };
    // nextDay is due at 00:00 on the 7th: absent at 23:00 on the 6th, present at midnight, so a
    // day excludes the midnight that ends it. Passing a second midnight also shows that the timer
    // is set again after the first.
    const QList<Case> cases{
        {followUpAt(5, 23, 59), {"late"}}, // just before midnight: still Monday
        {followUpAt(6, 0, 0), {"late", "morning", "evening"}},
        {followUpAt(6, 23, 0), {"late", "morning", "evening"}},
        {followUpAt(7, 0, 0), {"late", "morning", "evening", "nextDay"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.advanceTo.toString(Qt::ISODate).toStdString());
        // advance takes a span, not a date: 23:30 to 23:59 is 1740000 ms, and the next step is
        // 60000.
        clock.advance(zerya::now().msecsTo(c.advanceTo));
        ASSERT_TRUE(test::waitUntil([&] { return list == c.expected && count == c.expected.size(); }))
            << list.join(',').toStdString() << " / " << count;
    }

    // Once nobody listens, no midnight timer is left behind.
    a.cancel();
    b.cancel();
    EXPECT_EQ(clock.pendingTimers(), timersBefore);
}
