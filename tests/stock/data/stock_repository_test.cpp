/*
 * Checks the stock repository by writing raw documents under one tenant, as the server would, and
 * reading them back through its one-off reads and its live streams. Stream tests keep the values
 * delivered and wait for a condition, because a first value may come before the data is complete.
 * Ages are counted back from one fixed moment, and tests whose result depends on age also set the
 * clock to it. A store that records its queries stands in front of the fixture's where the number
 * of reads matters.
 */
#include "stock/data/stock_repository.h"

#include "base/clock.h"
#include "common/models/record_reading.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/forwarding_store.h"
#include "tests/support/stream_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using data::StockRepository;
using models::PendingStockEntry;
using models::StockLevel;
using models::StockMove;
using models::StockSettings;
using test::await;

namespace {

constexpr qint64 kStockHourMs = 3600LL * 1000;
constexpr qint64 kStockDayMs = 24 * kStockHourMs;
// A fixed moment in UTC, so that ages and date order do not change with the day or the time zone
// of the run.
const QDateTime kStockNow(QDate(2025, 6, 10), QTime(12, 0), Qt::UTC);

// Counts the queries run once, for the chunked reads.
class QueryCounter final : public test::ForwardingStore {
public:
    using ForwardingStore::ForwardingStore;
    QList<cloud::QuerySpec> queries;

    QCoro::Task<cloud::QuerySnapshot> runQuery(cloud::QuerySpec query, cloud::Source source) override
    {
        // Recorded first, because the next line moves the query away.
        queries << query;
        return ForwardingStore::runQuery(std::move(query), source);
    }
};

class StockRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(cloud.services(), settings::AppSettings{});
    }
    void TearDown() override { cloud::resetCloudApp(); }

    // The path is relative to the tenant. The write is awaited, so it has completed before the
    // test goes on.
    void put(const QString& path, QVariantMap data)
    {
        await(cloud.documents()->doc("tenants/t1/" + path).set(std::move(data)));
    }

    // The latest list a stream delivered once `condition` holds for it.
    template<class T>
    T latestWhere(const Stream<T>& stream, const std::function<bool(const T&)>& condition)
    {
        std::optional<T> last;
        Subscription sub = stream.listen([&](const T& v) { last = v; });
        test::waitUntil([&] { return last && condition(*last); });
        // After a timeout this gives the last value seen, or a default one, so the caller's
        // comparison fails and shows what did arrive.
        return last.value_or(T{});
    }

    test::CloudFixture cloud;
    // Declared after the cloud because its initializer asks the cloud for its store, and members
    // are built in the order of declaration.
    StockRepository repository{QStringLiteral("t1"), cloud.documents()};
};

// Keeps the order of the list, so comparing the ids also checks the sort.
template<class R>
QStringList stockIdsOf(const QList<R>& list)
{
    QStringList ids;
    for (const auto& r : list)
        ids << r.id;
    return ids;
}

} // namespace

TEST_F(StockRepositoryTest, SettingsAreOffUntilWrittenThenReadBack)
{
    // With no settings document yet, both the read and the stream answer with the defaults instead
    // of failing or staying silent.
    EXPECT_EQ(await(repository.fetchSettings()), StockSettings{});
    EXPECT_EQ(test::firstValue(repository.watchSettings()), StockSettings{});

    StockSettings s;
    s.enabled = true;
    s.entryNeedsApproval = true;
    s.agentEntryProductIds = {"p1", "p2"};
    // A field the settings model does not write, stored first so that a save replacing the whole
    // document would be noticed.
    put("automations/stock", {{"note", "gardée"}});
    await(repository.saveSettings(s));
    const QVariantMap stored = await(cloud.documents()->doc("tenants/t1/automations/stock").get()).data;
    EXPECT_EQ(stored.value("note"), "gardée"); // merged
    EXPECT_TRUE(stored.contains("updatedAt"));
    EXPECT_EQ(await(repository.fetchSettings()), s);
    const auto enabled = [](const StockSettings& v) { return v.enabled; };
    // The condition passes over any value still switched off that the stream might give before the
    // saved one.
    EXPECT_EQ(latestWhere<StockSettings>(repository.watchSettings(), enabled), s);
}

TEST_F(StockRepositoryTest, LevelsOfABranchOrAllAndAWrongTypeFailsTheRead)
{
    put("stockLevels/kin_b", {{"cityId", "kin"}, {"productId", "b"}, {"productName", "riz"}, {"qte", 4}});
    put("stockLevels/kin_a", {{"cityId", "kin"}, {"productId", "a"}, {"productName", "Huile"}, {"qte", -2.5}});
    // This level has no quantity at all. That is accepted, and the read of all branches below
    // counts it, whereas a quantity of the wrong type is an error.
    put("stockLevels/goma_a", {{"cityId", "goma"}, {"productId", "a"}, {"productName", "Huile"}, {"devise", "CDF"}});

    const QList<StockLevel> kin = await(repository.fetchLevels("kin"));
    EXPECT_EQ(kin.size(), 2);
    // An empty branch id means every branch: two levels in kin and one in goma.
    EXPECT_EQ(await(repository.fetchLevels("")).size(), 3);

    const auto sorted = latestWhere<QList<StockLevel>>(repository.watchLevels("kin"),
                                                       [](const QList<StockLevel>& v) { return v.size() == 2; });
    ASSERT_EQ(sorted.size(), 2);
    EXPECT_EQ(sorted[0].productName, "Huile");
    EXPECT_EQ(sorted[0].qte, -2.5);
    EXPECT_EQ(sorted[1].productName, "riz");

    // One unreadable quantity fails the whole read instead of being skipped or taken as zero, so a
    // branch is never shown with a line silently missing.
    put("stockLevels/kin_c", {{"cityId", "kin"}, {"productId", "c"}, {"qte", "trois"}});
    EXPECT_THROW(await(repository.fetchLevels("kin")), models::FormatError);
    // A stream has no caller to throw to, so the same failure arrives through the error callback;
    // its text names the field at fault.
    std::optional<QString> error;
    Subscription sub = repository.watchLevels("kin").listen([](const QList<StockLevel>&) {},
                                                            [&](std::exception_ptr e) { error = errorText(e); });
    ASSERT_TRUE(test::waitUntil([&] { return error.has_value(); }));
    EXPECT_TRUE(error->contains("qte"));
}

// The levels of some products of a branch, read for the page that shows them.
TEST_F(StockRepositoryTest, LevelsOfSomeProductsInABranchOrAll)
{
    put("stockLevels/kin_a", {{"cityId", "kin"}, {"productId", "a"}, {"productName", "Huile"}, {"qte", 2}});
    put("stockLevels/kin_b", {{"cityId", "kin"}, {"productId", "b"}, {"productName", "riz"}, {"qte", 4}});
    put("stockLevels/goma_a", {{"cityId", "goma"}, {"productId", "a"}, {"productName", "Huile"}, {"qte", 6}});
    // Writes each level as "id=quantity" and sorts the result, since the order of this read is not
    // under test.
    const auto ids = [](const QList<data::StockLevelDoc>& docs) {
        QStringList out;
        for (const data::StockLevelDoc& d : docs)
            out << d.id + "=" + QString::number(d.level.qte);
        out.sort();
        return out;
    };
    // The product "x" has no level in the branch and is simply absent from the answer.
    EXPECT_EQ(ids(await(repository.fetchLevelsOf("kin", {"a", "x"}))), QStringList{"kin_a=2"});
    EXPECT_EQ(ids(await(repository.fetchLevelsOf("", {"a", "b"}))), (QStringList{"goma_a=6", "kin_a=2", "kin_b=4"}));
    // An empty list of products gives nothing, unlike an empty branch id, which widens the read to
    // all branches.
    EXPECT_TRUE(await(repository.fetchLevelsOf("kin", {})).isEmpty());
}

// The live levels as changes: the whole branch by name first, then only the
// documents that changed; put together in order, they are the branch as
// stored, through a burst too long to read on the calling thread. A stream
// of its own starts again from the whole branch.
TEST_F(StockRepositoryTest, LiveLevelChangesAddUpToTheBranch)
{
    put("stockLevels/kin_b", {{"cityId", "kin"}, {"productId", "b"}, {"productName", "riz"}, {"qte", 4}});
    put("stockLevels/kin_a", {{"cityId", "kin"}, {"productId", "a"}, {"productName", "Huile"}, {"qte", 2}});
    put("stockLevels/goma_a", {{"cityId", "goma"}, {"productId", "a"}, {"productName", "Huile"}, {"qte", 6}});
    QList<data::StockLevelChanges> got;
    Subscription sub = repository.watchLevelChanges("kin").listen([&](const data::StockLevelChanges& c) { got << c; });
    ASSERT_TRUE(test::waitUntil([&] { return !got.isEmpty(); }));
    ASSERT_TRUE(got.first().whole);
    ASSERT_EQ(got.first().set.size(), 2);
    EXPECT_EQ(got.first().set.at(0).id, "kin_a"); // "huile" before "riz"
    EXPECT_EQ(got.first().set.at(1).id, "kin_b");

    put("stockLevels/kin_a", {{"cityId", "kin"}, {"productId", "a"}, {"productName", "Huile"}, {"qte", 7}});
    // Exactly two messages: the first whole list, then one for this write. The stream must
    // therefore neither repeat itself nor split the change.
    ASSERT_TRUE(test::waitUntil([&] { return got.size() == 2; }));
    EXPECT_FALSE(got.last().whole);
    ASSERT_EQ(got.last().set.size(), 1);
    EXPECT_EQ(got.last().set.first().id, "kin_a");
    EXPECT_EQ(got.last().set.first().level.qte, 7);
    await(cloud.documents()->doc("tenants/t1/stockLevels/kin_b").remove());
    ASSERT_TRUE(test::waitUntil([&] { return got.size() == 3; }));
    // A removed document comes as its id alone, with nothing in the set list.
    EXPECT_EQ(got.last().removed, QStringList{"kin_b"});
    EXPECT_TRUE(got.last().set.isEmpty());

    // 300 levels in one commit, then one more change right behind it.
    cloud::WriteBatch batch = cloud.documents()->batch();
    // Quantities run from 0 to 299, so kin_n7 starts at 7; the write behind the batch makes it 70,
    // and a change applied out of order would leave the 7.
    for (int i = 0; i < 300; ++i)
        batch.set(cloud.documents()->doc(QStringLiteral("tenants/t1/stockLevels/kin_n%1").arg(i)),
                  {{"cityId", "kin"}, {"productId", QStringLiteral("n%1").arg(i)}, {"qte", i}});
    await(batch.commit());
    put("stockLevels/kin_n7", {{"cityId", "kin"}, {"productId", "n7"}, {"qte", 70}});
    QMap<QString, double> kept;
    // Replays all the messages from the start at each call, since more may have come since the
    // last one. A whole list discards what came before it, and removals are applied before sets,
    // so an id in both would be kept.
    const auto addUp = [&] {
        kept.clear();
        for (const data::StockLevelChanges& c : std::as_const(got)) {
            if (c.whole)
                kept.clear();
            for (const QString& id : c.removed)
                kept.remove(id);
            for (const data::StockLevelDoc& d : c.set)
                kept.insert(d.id, d.level.qte);
        }
        return kept;
    };
    // The size is 300 new levels plus kin_a, kin_b having been removed. addUp() must stand on the
    // left, because it fills the map that the right side reads.
    ASSERT_TRUE(test::waitUntil([&] { return addUp().size() == 301 && kept.value("kin_n7") == 70; }));
    // The reference is a plain query on the branch, which leaves goma_a out just as the stream
    // must.
    QMap<QString, double> stored;
    for (const cloud::DocumentSnapshot& doc :
         await(cloud.documents()->collection("tenants/t1/stockLevels").where("cityId", cloud::FilterOp::Equal, "kin").get()).docs)
        stored.insert(doc.id, doc.data.value("qte").toDouble());
    EXPECT_EQ(addUp(), stored);

    const data::StockLevelChanges again = test::firstValue(repository.watchLevelChanges("kin"));
    EXPECT_TRUE(again.whole);
    EXPECT_EQ(again.set.size(), 301);
}

// The live levels are read off the UI thread: each list is in name order
// (lower-cased, by character codes; equal names keep the answer's order),
// and after a burst of changes the last list is the branch as stored.
TEST_F(StockRepositoryTest, LiveLevelsStayInNameOrderThroughABurstOfChanges)
{
    const struct {
        const char* id;
        const char* name;
    } products[] = {{"a", "riz"}, {"b", "Huile"}, {"c", "RIZ"}, {"d", "éclair"}, {"e", "Zèbre"}, {"f", "huile"}};
    std::optional<QList<StockLevel>> last;
    Subscription sub = repository.watchLevels("kin").listen([&](const QList<StockLevel>& v) { last = v; });
    // Raised before each write, so the products get 1 to 6 in the order of the table; "a" starts
    // at 1 and becomes 40 below.
    double qte = 0;
    for (const auto& p : products)
        put(QStringLiteral("stockLevels/kin_%1").arg(p.id),
            {{"cityId", "kin"}, {"productId", p.id}, {"productName", p.name}, {"qte", ++qte}});
    put("stockLevels/kin_a", {{"cityId", "kin"}, {"productId", "a"}, {"productName", "riz"}, {"qte", 40}});
    // Index 2 is where "a" belongs, behind the two spellings of "huile", so the wait ends only on
    // a list holding all six products and the last change.
    ASSERT_TRUE(test::waitUntil([&] { return last && last->size() == 6 && last->at(2).qte == 40; }));
    QStringList order;
    for (const StockLevel& l : *last)
        order << QStringLiteral("%1:%2").arg(l.productId, l.productName);
    // Lower-cased, "Huile" equals "huile" and "riz" equals "RIZ", so b stays before f and a before
    // c. The code of "é" (U+00E9) is above that of "z" (U+007A), which puts "éclair" after
    // "Zèbre".
    EXPECT_EQ(order, QStringList({"b:Huile", "f:huile", "a:riz", "c:RIZ", "e:Zèbre", "d:éclair"}));
}

TEST_F(StockRepositoryTest, OpeningBalanceReadsBackPastAllocations)
{
    // newQte is the level after the move. agoMs counts back from the fixed moment, so a negative
    // value lies after it.
    const auto move = [&](const QString& id, const char* type, double newQte, qint64 agoMs) {
        put("stockMoves/" + id, {{"cityId", "kin"}, {"productId", "p1"}, {"type", type}, {"newQte", newQte},
                                 {"at", kStockNow.addMSecs(-agoMs)}});
    };
    // Only allocations before the date: nothing set the level.
    for (int i = 1; i <= 6; ++i)
        move(QStringLiteral("alloc%1").arg(i), i % 2 ? "affectation" : "retour_affectation", 100 + i, i * kStockHourMs);
    // The six moves, one to six hours back, alternate the two allocation types and carry 101 to
    // 106. None of these may be taken for the level, so the balance is zero.
    EXPECT_EQ(await(repository.fetchOpeningBalance(kStockNow, "kin", "p1")), 0.0);

    // Behind the six latest, and then behind a further full page of them.
    move("old_entry", "entree", 50, 10 * kStockDayMs);
    // The entry is ten days old, behind all six allocations, and is still found.
    EXPECT_EQ(await(repository.fetchOpeningBalance(kStockNow, "kin", "p1")), 50.0);
    // Adds 54 allocations between 7 h 07 min and 8 h back. With the first six, 60 of them now
    // stand between the date and the entry, so one short read of the latest moves would not reach
    // it.
    for (int i = 7; i <= 60; ++i)
        move(QStringLiteral("alloc%1").arg(i), "affectation", 100 + i, i * 60 * 1000 + 7 * kStockHourMs);
    EXPECT_EQ(await(repository.fetchOpeningBalance(kStockNow, "kin", "p1")), 50.0);

    // Half an hour back, this is now the latest move that sets a level, so its 42 replaces the 50.
    move("sale", "vente", 42, 30 * 60 * 1000);
    move("after", "entree", 99, -kStockHourMs); // after the date: not counted
    EXPECT_EQ(await(repository.fetchOpeningBalance(kStockNow, "kin", "p1")), 42.0);
}

TEST_F(StockRepositoryTest, MyEntriesHideApprovedDismissedAndOldRefusals)
{
    // The age of a refusal is measured against this clock; on the real date all the refusals here
    // would be too old.
    VirtualClock clock(kStockNow);
    ScopedClock scoped(clock);
    // A blank user id gives an empty list, not everyone's entries. The padded " u1 " further down
    // shows that the id is trimmed.
    EXPECT_TRUE(test::firstValue(repository.watchMyEntries("   ")).isEmpty());

    // Without an age, the "at" field is left out altogether and not stored as a null.
    const auto entry = [&](const QString& id, const char* status, std::optional<qint64> agoMs, bool dismissed = false) {
        QVariantMap d{{"byUid", "u1"}, {"status", status}};
        if (agoMs)
            d.insert("at", kStockNow.addMSecs(-*agoMs));
        if (dismissed)
            d.insert("dismissedAt", kStockNow);
        put("stockPendingEntries/" + id, d);
    };
    // The pair brackets the limit: a refusal 7 days and 23 hours old is still shown, one of
    // exactly 8 days is not.
    entry("refused_7d23h", "rejected", 7 * kStockDayMs + 23 * kStockHourMs);
    entry("refused_8d", "rejected", 8 * kStockDayMs);
    entry("refused_undated", "rejected", std::nullopt);
    entry("approved", "approved", kStockHourMs);
    // A dismissed entry is hidden even while its status is still pending.
    entry("pending_dismissed", "pending", kStockHourMs, true);
    entry("pending", "pending", 2 * kStockHourMs);
    entry("approving", "approving", kStockHourMs);
    put("stockPendingEntries/other", {{"byUid", "u2"}, {"status", "pending"}, {"at", kStockNow}});

    // The query orders by date: a record the server wrote without one is not read.
    const auto mine = latestWhere<QList<PendingStockEntry>>(
        repository.watchMyEntries(" u1 "), [](const QList<PendingStockEntry>& v) { return v.size() >= 3; });
    // Newest first: one hour, two hours, then nearly eight days. The wait accepts three or more,
    // so an entry that should have been hidden would appear in this comparison.
    EXPECT_EQ(stockIdsOf(mine), (QStringList{"approving", "pending", "refused_7d23h"}));
}

TEST_F(StockRepositoryTest, HandoversFilterOnTheAgentFirstAndKeepPendingOnes)
{
    // The server writes every hand-over with its status and date.
    put("stockHandovers/h1", {{"agentUid", "a1"}, {"cityId", "goma"}, {"status", "pending"}, {"at", kStockNow}});
    put("stockHandovers/h2",
        {{"agentUid", "a1"}, {"cityId", "kin"}, {"status", "pending"}, {"at", kStockNow.addDays(-1)}});
    put("stockHandovers/h3", {{"agentUid", "a2"}, {"cityId", "kin"}, {"status", "accepted"}, {"at", kStockNow}});
    put("stockHandovers/h4",
        {{"agentUid", "a2"}, {"cityId", "kin"}, {"status", "pending"}, {"at", kStockNow.addDays(-2)}});
    // When an agent is given the branch is ignored: h1 is in goma and is still listed although
    // "kin" was asked for.
    const auto agent = latestWhere<QList<models::StockHandover>>(
        repository.watchHandovers("a1", "kin"), [](const auto& v) { return v.size() == 2; });
    EXPECT_EQ(stockIdsOf(agent), (QStringList{"h1", "h2"}));
    // With no agent the branch decides: h1 drops out as goma's and h3 as already accepted, leaving
    // h2 from yesterday before h4 from the day before.
    const auto branch = latestWhere<QList<models::StockHandover>>(repository.watchHandovers("", "kin"),
                                                                  [](const auto& v) { return v.size() == 2; });
    EXPECT_EQ(stockIdsOf(branch), (QStringList{"h2", "h4"}));
}

TEST_F(StockRepositoryTest, SalePartiesAreReadThirtyIdsAtATime)
{
    // Wraps the fixture's own store, so documents written with put() are visible through it.
    auto counter = std::make_shared<QueryCounter>(cloud.documents());
    const StockRepository counted(QStringLiteral("t1"), counter);
    put("operations/op7", {{"client", QVariantMap{{"entreprise", "ACME"}}}, {"userName", "Jean"}});

    // When no usable id is left, no query is sent at all.
    EXPECT_TRUE(await(counted.fetchSaleParties({"", ""})).isEmpty());
    EXPECT_TRUE(counter->queries.isEmpty());

    // Neither of these can name a document: one is empty, and the slash in the other would split
    // it into two path segments. With op0 to op60 and op7 repeated, 61 different ids remain, which
    // makes chunks of 30, 30 and 1.
    QStringList ids{"", "a/b"};
    for (int i = 0; i < 61; ++i)
        ids << QStringLiteral("op%1").arg(i);
    ids << "op7"; // twice
    const auto parties = await(counted.fetchSaleParties(ids));
    // Ids without an operation are left out of the map instead of being given an empty party.
    EXPECT_EQ(parties.keys(), QStringList{"op7"});
    EXPECT_EQ(parties.value("op7").name, "ACME");
    EXPECT_EQ(parties.value("op7").userName, "Jean");
    // One read per chunk (a cache read may follow a server read: counted once).
    QMap<QString, int> chunks;
    // Each chunk is keyed by its first id, so a second read of the same chunk falls on the same
    // key. Queries on another collection or without a list of ids are passed over.
    for (const auto& q : counter->queries) {
        const QVariantList chunk = q.filters.value(0).value.toList();
        if (q.collectionPath == "tenants/t1/operations" && !chunk.isEmpty())
            chunks.insert(chunk.first().toString(), int(chunk.size()));
    }
    QList<int> sizes = chunks.values();
    // Sorted because the map orders the sizes by first id, which says nothing about the sizes
    // themselves.
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (QList<int>{1, 30, 30}));
}

TEST_F(StockRepositoryTest, WaitingItemsAreFoundAmongManyReviewedOnes)
{
    // More closed records than any read window, all newer than the waiting ones.
    for (int i = 0; i < 230; ++i) {
        // One second apart, so all 230 lie within the last four minutes while the waiting ones are
        // three days old. A read of the latest records filtered afterwards would find only closed
        // ones.
        const QDateTime at = kStockNow.addSecs(-i);
        put(QStringLiteral("stockPendingEntries/done%1").arg(i),
            {{"byUid", "u1"}, {"status", i < 5 ? "rejected" : "approved"}, {"at", at}});
        put(QStringLiteral("stockHandovers/closed%1").arg(i),
            {{"agentUid", "a1"}, {"cityId", "kin"}, {"status", "accepted"}, {"at", at}});
    }
    const QDateTime old = kStockNow.addDays(-3);
    put("stockPendingEntries/w1", {{"byUid", "u1"}, {"status", "pending"}, {"at", old}});
    // A minute newer than w1, which fixes the order as w2 before w1. Both "pending" and
    // "approving" count as waiting.
    put("stockPendingEntries/w2", {{"byUid", "u1"}, {"status", "approving"}, {"at", old.addSecs(60)}});
    put("stockHandovers/open", {{"agentUid", "a1"}, {"cityId", "kin"}, {"status", "pending"}, {"at", old}});

    const auto waiting = latestWhere<QList<PendingStockEntry>>(repository.watchPendingEntries(),
                                                               [](const auto& v) { return v.size() == 2; });
    EXPECT_EQ(stockIdsOf(waiting), (QStringList{"w2", "w1"}));
    // The count comes from a stream of its own and must agree with the list above.
    EXPECT_EQ(latestWhere<int>(repository.watchPendingCount(), [](const int& n) { return n == 2; }), 2);
    const auto handovers = latestWhere<QList<models::StockHandover>>(repository.watchHandovers("a1"),
                                                                     [](const auto& v) { return v.size() == 1; });
    // Here no branch is given; the agent alone is enough to find the open one behind 230 accepted.
    EXPECT_EQ(stockIdsOf(handovers), QStringList{"open"});
    const auto branch = latestWhere<QList<models::StockHandover>>(repository.watchHandovers("", "kin"),
                                                                  [](const auto& v) { return v.size() == 1; });
    EXPECT_EQ(stockIdsOf(branch), QStringList{"open"});
    // The author's own: the waiting ones still come through, newest first.
    VirtualClock clock(kStockNow);
    // Set before the stream is opened, so that the five refusals are seconds old and stay visible.
    ScopedClock scoped(clock);
    // Seven are the five fresh refusals, done0 to done4, and the two waiting entries; the 225
    // approved ones are hidden.
    const auto mine = latestWhere<QList<PendingStockEntry>>(repository.watchMyEntries("u1"),
                                                            [](const auto& v) { return v.size() == 7; });
    EXPECT_EQ(stockIdsOf(mine), (QStringList{"done0", "done1", "done2", "done3", "done4", "w2", "w1"}));
}
