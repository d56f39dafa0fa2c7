/*
 * Runs the operation repository's reads, live views and branch change against a store filled once
 * for the whole suite. Records differ mainly by their second after a fixed start, and ids follow
 * the same order, so an expected first or last id shows both the sorting and the cut. Capped reads
 * give the newest first and say when something was left out, while a period's read is whole and
 * oldest first. Live views are awaited until the value looked for arrives, because several may
 * come before it. The cash-in feed is read through the session's notices, not the repository.
 */
#include "operations/data/operation_repository.h"

#include "common/models/record_reading.h"
#include "operations/register.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "session/home_notices.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/stream_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using data::OperationRepository;
using data::OperationsLues;
using models::FieldOperation;
using test::await;

namespace {

const QDateTime kQueriesT0(QDate(2026, 3, 2), QTime(8, 0), Qt::UTC);

QDateTime queriesAt(int second)
{
    // Negative seconds lie before the start: -3600 is 07:00 UTC.
    return kQueriesT0.addSecs(second);
}

QVariantMap queriesOperation(int second, const QString& uid)
{
    return {{"kind", "sale"}, {"userUid", uid}, {"devise", "USD"}, {"paid", 1.0}, {"due", 1.0},
            {"createdAt", queriesAt(second)}};
}

QStringList queriesIds(const QList<FieldOperation>& operations)
{
    // Keeps the order of the list, so comparing ids also checks the sorting.
    QStringList ids;
    for (const FieldOperation& op : operations)
        ids << op.id;
    return ids;
}

QString queriesId(int second)
{
    // Padding to four digits makes the order of the ids the order in time: 7 gives "a0007".
    return QStringLiteral("a%1").arg(second, 4, 10, QChar('0'));
}

// 1 600 sales of agent u1 a second apart ("a0000" … "a1599"), and a few of
// u2 an hour earlier; written once for the suite.
constexpr int kQueriesCount = 1600;

class OperationQueriesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        cloud = std::make_unique<test::CloudFixture>();
        cloud->signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(cloud->services(), settings::AppSettings{});
        // A batch takes at most kMaxBatchWrites writes, so the sales go in slices, and std::min
        // cuts the last slice at the count.
        for (int first = 0; first < kQueriesCount; first += cloud::kMaxBatchWrites) {
            cloud::WriteBatch batch = cloud->documents()->batch();
            for (int i = first; i < std::min(first + cloud::kMaxBatchWrites, kQueriesCount); ++i)
                batch.set(cloud->documents()->doc(QStringLiteral("tenants/t1/operations/") + queriesId(i)),
                          queriesOperation(i, QStringLiteral("u1")));
            await(batch.commit());
        }
        cloud::WriteBatch others = cloud->documents()->batch();
        // They stand at -3600, -3599 and -3598, which makes b2 the newest of them.
        for (int i = 0; i < 3; ++i)
            others.set(cloud->documents()->doc(QStringLiteral("tenants/t1/operations/b%1").arg(i)),
                       queriesOperation(-3600 + i, QStringLiteral("u2")));
        await(others.commit());
    }
    static void TearDownTestSuite()
    {
        // The installed services come from the fixture, so they are taken away before it is
        // destroyed.
        cloud::resetCloudApp();
        cloud.reset();
    }

    static inline std::unique_ptr<test::CloudFixture> cloud;
    // Made anew for each test, after the suite's store exists, so the administrator flag set in
    // one test does not reach another.
    OperationRepository repository{QStringLiteral("t1"), cloud->documents()};
};

} // namespace

TEST_F(OperationQueriesTest, AnAgentsReadKeepsTheNewestAndSaysWhenCapped)
{
    // All 1600 sales of u1 are in range and the cap lets 1500 through, so the hundred oldest,
    // a0000 to a0099, are dropped. The sales of u2 are in range too but belong to another agent.
    const OperationsLues full = await(repository.fetchForAgent("u1", queriesAt(-7200), queriesAt(kQueriesCount - 1)));
    ASSERT_EQ(full.operations.size(), OperationRepository::kAgentLimit);
    EXPECT_TRUE(full.tronque);
    EXPECT_EQ(full.operations.first().id, "a1599");
    EXPECT_EQ(full.operations.last().id, "a0100");

    // Bounds included; under the cap nothing is said.
    const OperationsLues under = await(repository.fetchForAgent("u1", queriesAt(0), queriesAt(1498)));
    ASSERT_EQ(under.operations.size(), 1499);
    EXPECT_FALSE(under.tronque);
    EXPECT_EQ(under.operations.first().id, "a1498");
    EXPECT_EQ(under.operations.last().id, "a0000");

    const OperationsLues other = await(repository.fetchForAgent("u2", queriesAt(-7200), queriesAt(0)));
    EXPECT_EQ(queriesIds(other.operations), (QStringList{"b2", "b1", "b0"}));
    EXPECT_FALSE(other.tronque);
}

TEST_F(OperationQueriesTest, APeriodsReadIsWholeAndOldestFirst)
{
    // Every agent, bounds included, oldest first.
    const OperationsLues some = await(repository.fetchPeriod(queriesAt(-3600), queriesAt(1)));
    EXPECT_EQ(queriesIds(some.operations), (QStringList{"b0", "b1", "b2", "a0000", "a0001"}));
    EXPECT_FALSE(some.tronque);
    // Several pages are read in the VAT report's tests.
    const OperationsLues all = await(repository.fetchPeriod(queriesAt(-7200), queriesAt(kQueriesCount)));
    // More records than an agent's read would return: the 1600 and the three of u2, with no cut.
    EXPECT_EQ(all.operations.size(), kQueriesCount + 3);
    EXPECT_EQ(all.operations.last().id, "a1599");
}

TEST_F(OperationQueriesTest, LiveViewsAreNewestFirstAndCapped)
{
    // The cap is 500 here, so seconds 1599 down to 1100 remain.
    const OperationsLues between =
        test::firstValue(repository.watchBetween(queriesAt(-7200), queriesAt(kQueriesCount - 1)));
    ASSERT_EQ(between.operations.size(), OperationRepository::kBetweenLimit);
    EXPECT_TRUE(between.tronque);
    EXPECT_EQ(between.operations.first().id, "a1599");
    EXPECT_EQ(between.operations.last().id, "a1100");

    const OperationsLues few = test::firstValue(repository.watchBetween(queriesAt(10), queriesAt(12)));
    EXPECT_EQ(queriesIds(few.operations), (QStringList{"a0012", "a0011", "a0010"}));
    EXPECT_FALSE(few.tronque);

    // Only what is created after `since`, the 15 newest.
    std::optional<QList<FieldOperation>> last;
    // The start itself is left out, unlike the bounds above: after 1590 come 1591 to 1599, nine
    // sales.
    Subscription sub = repository.watchSince(queriesAt(1590)).listen([&](const QList<FieldOperation>& v) { last = v; });
    ASSERT_TRUE(test::waitUntil([&] { return last.has_value(); }));
    EXPECT_EQ(last->size(), 9);
    EXPECT_EQ(last->first().id, "a1599");
    EXPECT_EQ(last->last().id, "a1591");

    for (int i = 1600; i < 1610; ++i)
        await(cloud->documents()->doc(QStringLiteral("tenants/t1/operations/n%1").arg(i)).set(
            queriesOperation(i, QStringLiteral("u3"))));
    // The ten sales are stored one at a time and may arrive in several values, so the wait is for
    // the last of them.
    ASSERT_TRUE(test::waitUntil([&] { return last && last->first().id == "n1609"; }));
    EXPECT_EQ(last->size(), OperationRepository::kWatchSinceLimit);
    // Fifteen places: the ten new sales take the first ones and a1599 to a1595 the rest.
    EXPECT_EQ(last->last().id, "a1595");
    // Cancelled before the clean-up, so the removals no longer reach the listener. The added sales
    // must go because later tests share the store.
    sub.cancel();
    for (int i = 1600; i < 1610; ++i)
        await(cloud->documents()->doc(QStringLiteral("tenants/t1/operations/n%1").arg(i)).remove());
}

// The module's cash-in feed: the operations created after a time, as the
// home shell's notices read them, payments summed per currency in order.
TEST_F(OperationQueriesTest, TheCashInFeedTellsWhoCashedWhatFromWhom)
{
    // Connects the module to session::operationNotices, which is read below.
    registerOperations();
    // Placed at second 1700 and watched from 1650, past the suite's last sale at 1599, so it is
    // the only notice.
    QVariantMap sale = queriesOperation(kQueriesCount + 100, QStringLiteral("u7"));
    sale.insert("userName", "Awa");
    sale.insert("city", "Dakar");
    sale.insert("contactName", "Moussa");
    sale.insert("phone", "22177");
    // Company and contact name are both given; the notice carries them in separate fields and does
    // not choose between them.
    sale.insert("client", QVariantMap{{"entreprise", "Sodisen"}});
    sale.insert("payments", QVariantList{QVariantMap{{"amount", 1000.0}, {"devise", "USD"}},
                                         QVariantMap{{"amount", 2.5}, {"devise", "EUR"}},
                                         QVariantMap{{"amount", 500.0}, {"devise", "USD"}}});
    const QString path = QStringLiteral("tenants/t1/operations/cashin");
    await(cloud->documents()->doc(path).set(sale));

    const QList<session::OperationNotice> notices =
        test::firstValue(session::operationNotices.watch(QStringLiteral("t1"), queriesAt(kQueriesCount + 50)));
    ASSERT_EQ(notices.size(), 1);
    const session::OperationNotice& notice = notices.first();
    EXPECT_EQ(notice.id, "cashin");
    EXPECT_EQ(notice.userUid, "u7");
    EXPECT_EQ(notice.userName, "Awa");
    EXPECT_EQ(notice.city, "Dakar");
    EXPECT_EQ(notice.kind, "sale");
    EXPECT_EQ(notice.clientCompany, "Sodisen");
    EXPECT_EQ(notice.clientContactName, "Moussa");
    EXPECT_EQ(notice.clientPhone, "22177");
    // The two USD payments add up to 1500 although the EUR one lies between them, and USD leads
    // because it was paid first.
    const QList<QPair<QString, double>> paid{{"USD", 1500.0}, {"EUR", 2.5}};
    EXPECT_EQ(notice.paidByCurrency, paid);
    await(cloud->documents()->doc(path).remove());
}

TEST_F(OperationQueriesTest, AnUnreadableOperationFailsTheReadAndABadIdIsRefused)
{
    QVariantMap bad = queriesOperation(-5000, QStringLiteral("u9"));
    // Lines are expected as a list, so a text in their place cannot be read.
    bad.insert("lines", "Pain");
    await(cloud->documents()->doc(QStringLiteral("tenants/t1/operations/bad")).set(bad));
    // One unreadable record fails the whole read with an exception; it is not skipped in silence.
    // The range of two seconds and the agent u9 single it out.
    EXPECT_THROW(await(repository.fetchForAgent("u9", queriesAt(-5001), queriesAt(-4999))), models::FormatError);

    // Moving an operation to another branch is an administrator's act.
    repository.setAdministrateur(true);
    // The id becomes part of a document path, where a slash would point elsewhere, so it is
    // refused. Any exception type will do here.
    EXPECT_ANY_THROW(await(repository.updateCity("a0001/x", "Goma")));
    // The branch name is stored without its outer spaces.
    await(repository.updateCity("a0001", "  Goma "));
    const cloud::DocumentSnapshot snap =
        await(cloud->documents()->doc(QStringLiteral("tenants/t1/operations/a0001")).get());
    EXPECT_EQ(snap.data.value("city"), "Goma");
    EXPECT_EQ(snap.data.value("userUid"), "u1") << "merged, not replaced";
}

// A live value names what was added or changed since the one before, so that
// the list keeps what it knows of the rest.
TEST_F(OperationQueriesTest, LiveViewNamesWhatChanged)
{
    const auto doc = [](int i) {
        return cloud->documents()->doc(QStringLiteral("tenants/t1/operations/c%1").arg(i));
    };
    // About 28 hours before the start, outside the ranges the other tests ask for.
    for (int i = 0; i < 3; ++i)
        await(doc(i).set(queriesOperation(-100000 + i, QStringLiteral("u1"))));
    // Every value is kept, since the one that carries the change need not be the last.
    QList<OperationsLues> values;
    Subscription sub = repository.watchBetween(queriesAt(-100010), queriesAt(-99990))
                           .listen([&](const OperationsLues& v) { values << v; });
    // All three must have arrived before one is changed, or their arrival could be named together
    // with the change.
    ASSERT_TRUE(test::waitUntil([&] { return !values.isEmpty() && values.last().operations.size() == 3; }));
    QVariantMap paid = queriesOperation(-100000 + 1, QStringLiteral("u1"));
    paid.insert(QStringLiteral("paid"), 0.5);
    await(doc(1).set(paid));
    const auto changed = [&] {
        return std::find_if(values.cbegin(), values.cend(), [](const OperationsLues& v) {
            // Newest first puts c1 in the middle, at index 1, so its new paid amount is looked for
            // there.
            return v.operations.size() == 3 && v.operations.at(1).paid == 0.5;
        });
    };
    ASSERT_TRUE(test::waitUntil([&] { return changed() != values.cend(); }));
    EXPECT_EQ(queriesIds(changed()->operations), (QStringList{"c2", "c1", "c0"}));
    // Only c1 is named, though the value lists all three operations.
    EXPECT_EQ(changed()->changees, std::optional<QSet<QString>>(QSet<QString>{QStringLiteral("c1")}));
}
