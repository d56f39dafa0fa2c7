/*
 * These tests check what CashRepository reads back from entries stored in a cloud fixture: period
 * pages, opening and current balances, live views, suggestions and categories. One fixture fills a
 * branch with 250 entries once and shrinks the read limits, so that the tests can land exactly on,
 * just under and well past each cap. The other starts every test with a fresh cloud and writes a
 * few entries by hand. Entry times are whole seconds after one fixed instant, which lets a test
 * name a period bound by an entry's number. Both fixtures sign in and install the cloud app before
 * a test reads, and reset the app afterwards.
 */
#include "cash/data/cash_repository.h"

#include "base/clock.h"
#include "base/subscription.h"
#include "common/models/cash_entry.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/cash/cash_flows_text.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/stream_support.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

using namespace zerya;
using data::CashPeriod;
using data::CashRepository;
using data::OpeningBalance;
using test::await;

namespace {

// Fixed and in UTC, so the bounds do not shift with the time zone of the machine. It also has to
// lie in the past for tests that read the current balance on the real clock.
const QDateTime kReadsStart(QDate(2025, 3, 1), QTime(8, 0), Qt::UTC);

QDateTime atSecond(int i)
{
    return kReadsStart.addSecs(i);
}

// A valid income of one dollar in mode 1, dated `i` seconds after the start. With one dollar per
// entry a balance is also a count of entries. Tests that need another shape overwrite single keys
// of the returned map.
QVariantMap entryData(const QString& city, int i, const QString& byUid = QStringLiteral("u-agent"))
{
    return {
        {"kind", "entree"},    {"city", city},      {"label", QStringLiteral("E%1").arg(i)},
        {"amountIn", 1.0},     {"deviseIn", "USD"}, {"amountOut", 0.0},
        {"deviseOut", ""},     {"mode", 1},         {"modeLabel", "Cash"},
        {"byUid", byUid},      {"at", atSecond(i)},
    };
}

// The caps shown on limits a hundred times smaller than the application's:
// live views and period pages of 30, opening pages of 50, reads stopped
// after 200 documents. Branch "Gros" holds 250 one-dollar entries a second
// apart, written once for the whole suite; ten of them (every 25th) are
// u-rare's.
constexpr int kGros = 250;

// The cloud is static and shared because its tests only read. A test that wrote to branch "Gros"
// would shift the counts the others expect.
class CashCapsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        cloud = std::make_unique<test::CloudFixture>();
        cloud->signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(cloud->services(), settings::AppSettings{});
        cloud::WriteBatch batch = cloud->documents()->batch();
        for (int i = 0; i < kGros; ++i) {
            const QString uid = i % 25 == 0 ? QStringLiteral("u-rare") : QStringLiteral("u-agent");
            // The number is padded to five digits, so that identifiers sort in the same order as
            // times: g00009 comes before g00010. The period test rebuilds the last identifier with
            // the same padding.
            batch.set(cloud->documents()->doc(QStringLiteral("tenants/t1/cashEntries/g%1").arg(i, 5, 10, QChar('0'))),
                      entryData(QStringLiteral("Gros"), i, uid));
        }
        // Awaited, so that all 250 entries are stored before the first test reads.
        await(batch.commit());
    }
    static void TearDownTestSuite()
    {
        // The app was installed from the services of this cloud, so it is reset before the cloud
        // is destroyed.
        cloud::resetCloudApp();
        cloud.reset();
    }

    static CashRepository limited()
    {
        CashRepository repository(QStringLiteral("t1"), cloud->documents());
        // The cap is looked at after whole pages. Opening pages of 50 meet 200 exactly after four,
        // while period pages of 30 pass it only at the seventh, with 210 documents.
        repository.setReadLimits({.live = 30, .openingPage = 50, .readCap = 200});
        return repository;
    }

    static inline std::unique_ptr<test::CloudFixture> cloud;
    // Built anew for each test. GoogleTest runs SetUpTestSuite before it constructs the first
    // fixture object, so `cloud` is already set here.
    CashRepository repository = limited();
};

} // namespace

TEST_F(CashCapsTest, OpeningBalanceStopsAtTheReadCap)
{
    // Entries 0..199 lie strictly before entry 200's time: four full pages.
    const OpeningBalance full = await(repository.openingBalance(atSecond(200), QStringLiteral("Gros")));
    // Exactly 200 entries match and all are counted, yet the result is flagged. A full last page
    // at the cap leaves open whether more follow, so the flag means that the cap was reached, not
    // that something is known to be missing.
    EXPECT_TRUE(full.tronque);
    EXPECT_EQ(full.soldes.value("USD"), (models::CashBalance{200, 0}));
    EXPECT_EQ(full.parVille.value("Gros").value("USD"), (models::CashBalance{200, 0}));
    EXPECT_EQ(full.split.entree("USD", 1), 200);

    // 199 entries: the fourth page holds 49 and the read ends there.
    const OpeningBalance under = await(repository.openingBalance(atSecond(199), QStringLiteral("Gros")));
    EXPECT_FALSE(under.tronque);
    EXPECT_EQ(under.soldes.value("USD"), (models::CashBalance{199, 0}))
        << "the entry at `before` itself is left out";

    // Cache first when the screen is opening: the same pages, the same cap.
    const OpeningBalance cached =
        await(repository.openingBalance(atSecond(199), QStringLiteral("Gros"), {}, true));
    EXPECT_FALSE(cached.tronque);
    EXPECT_EQ(cached.soldes.value("USD"), (models::CashBalance{199, 0}));
}

// The balance an amount is checked against is never cut: all 250 entries,
// past the 200 a report reads.
TEST_F(CashCapsTest, TheCurrentBalanceReadsPastTheCap)
{
    // No virtual clock is set, so "now" is the real time, later than all 250 entries. The second
    // call asks for the same balance with the flag set and must not be cut either.
    EXPECT_EQ(await(repository.currentBalance(QStringLiteral("Gros"))).value("USD"), (models::CashBalance{kGros, 0}));
    EXPECT_EQ(await(repository.currentBalance(QStringLiteral("Gros"), true)).value("USD"),
              (models::CashBalance{kGros, 0}));
}

// Six full pages give 180 documents, still under the cap of 200, so a seventh is read. It brings
// the total to 210 and ends the read.
TEST_F(CashCapsTest, FetchEntriesStopsAfterTheSeventhFullPage)
{
    struct Case {
        int last; // the period ends at this entry's time
        int expected;
        bool tronque;
    };
    // Up to entry 208 there are 209 entries: the seventh page holds 29, is not full, and nothing
    // is cut. Up to 209 it is full, so the flag is set although no entry is left. Up to 249 the
    // last 40 entries stay unread.
    for (const Case c : {Case{208, 209, false}, Case{209, 210, true}, Case{kGros - 1, 210, true}}) {
        const CashPeriod period = await(repository.fetchEntries(QStringLiteral("Gros"), atSecond(0), atSecond(c.last)));
        ASSERT_EQ(period.lignes.size(), c.expected) << c.last;
        EXPECT_EQ(period.tronque, c.tronque) << c.last;
        // Oldest first, in one run with no page read twice.
        EXPECT_EQ(period.lignes.first().id, "g00000");
        // A cut period loses its newest entries: with 210 lines the last one is g00209, whatever
        // the end asked for.
        EXPECT_EQ(period.lignes.last().id, QStringLiteral("g%1").arg(c.expected - 1, 5, 10, QChar('0')));
    }
}

// The author is sorted out after reading, so other people's entries use up the cap too. A filtered
// result can therefore be short and still be cut.
TEST_F(CashCapsTest, AnAuthorFilterStillCountsEveryDocumentRead)
{
    const CashPeriod mine = await(
        repository.fetchEntries(QStringLiteral("Gros"), atSecond(0), atSecond(kGros - 1), QStringLiteral("u-rare")));
    EXPECT_TRUE(mine.tronque);
    // u-rare's entries among the first 210 read: 0, 25, …, 200.
    ASSERT_EQ(mine.lignes.size(), 9);
    for (const auto& e : mine.lignes)
        EXPECT_EQ(e.byUid, "u-rare");

    // `before` lies one second after the last entry, so all 250 qualify and the cap stops the
    // read. Any 200 neighbouring entries hold eight of u-rare's, one in 25, hence 8 dollars.
    const OpeningBalance rare =
        await(repository.openingBalance(atSecond(kGros), QStringLiteral("Gros"), QStringLiteral("u-rare")));
    EXPECT_TRUE(rare.tronque);
    EXPECT_EQ(rare.soldes.value("USD").cash, 8) << "balances only of the 200 documents read";
}

// The view's limit is 30. Seconds 0 to 29 hold exactly 30 entries and count as cut, since a full
// view cannot tell whether more exist. Seconds 1 to 29 hold 29 and do not.
TEST_F(CashCapsTest, ALiveViewAtItsLimitSaysItIsCut)
{
    const CashPeriod exact = test::firstValue(repository.watchEntries(QStringLiteral("Gros"), atSecond(0), atSecond(29)));
    EXPECT_EQ(exact.lignes.size(), 30);
    EXPECT_TRUE(exact.tronque);

    // Every entry in the branch is an income, so the kind filter removes none and the count
    // depends on the bounds alone.
    const CashPeriod under =
        test::firstValue(repository.watchByKind(QStringLiteral("Gros"), atSecond(1), models::CashKind::entree, atSecond(29)));
    EXPECT_EQ(under.lignes.size(), 29);
    EXPECT_FALSE(under.tronque);
}

// Small periods -------------------------------------------------------------------------

namespace {

// Each test writes its own entries, so each gets its own cloud, unlike the shared one above.
class CashReadsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(cloud.services(), settings::AppSettings{});
    }
    void TearDown() override { cloud::resetCloudApp(); }

    // Returns once the write is done, so a read that follows sees the entry.
    void put(const QString& id, const QVariantMap& data)
    {
        await(cloud.documents()->doc(QStringLiteral("tenants/t1/cashEntries/") + id).set(data));
    }

    test::CloudFixture cloud;
    // Declared after `cloud` because its initialiser calls cloud.documents(), and members are
    // built in the order of declaration.
    CashRepository repository{QStringLiteral("t1"), cloud.documents()};
};

// Keeps the order of the entries, so comparing the lists checks the sorting as well as the
// content.
QStringList idsOf(const QList<models::CashEntry>& entries)
{
    QStringList ids;
    for (const auto& e : entries)
        ids << e.id;
    return ids;
}

} // namespace

TEST_F(CashReadsTest, PeriodBoundsAreInclusiveAndTheOpeningBalanceStrict)
{
    for (int i = 0; i < 5; ++i)
        put(QStringLiteral("e%1").arg(i), entryData(QStringLiteral("Kin"), i * 60));
    put("other", entryData(QStringLiteral("Goma"), 60));
    // An expense of 4 dollars at the very time of e2. The income side is set to 0 because
    // entryData fills in 1. With equal times, e2b is expected right after e2.
    QVariantMap expense = entryData(QStringLiteral("Kin"), 120);
    expense.insert("kind", "depense");
    expense.insert("amountIn", 0.0);
    expense.insert("amountOut", 4.0);
    expense.insert("deviseOut", "USD");
    put("e2b", expense);

    // from = e1's time, to = e3's time.
    const CashPeriod period = await(repository.fetchEntries(QStringLiteral("Kin"), atSecond(60), atSecond(180)));
    EXPECT_EQ(idsOf(period.lignes.toList()), (QStringList{"e1", "e2", "e2b", "e3"}));
    EXPECT_FALSE(period.tronque);

    const CashPeriod expenses = await(
        repository.fetchEntries(QStringLiteral("Kin"), atSecond(0), atSecond(240), {}, models::CashKind::depense));
    EXPECT_EQ(idsOf(expenses.lignes.toList()), (QStringList{"e2b"}));

    // With `from` equal to `to` the period is a single instant, and it still holds the two entries
    // dated then.
    const CashPeriod everyBranch = await(repository.fetchEntries(QStringLiteral("  "), atSecond(60), atSecond(60)));
    EXPECT_EQ(idsOf(everyBranch.lignes.toList()), (QStringList{"e1", "other"})) << "a blank branch means every branch";

    const CashPeriod live = test::firstValue(repository.watchEntries(QStringLiteral("Kin"), atSecond(60), atSecond(180)));
    EXPECT_EQ(idsOf(live.lignes.toList()), (QStringList{"e1", "e2", "e2b", "e3"}));

    // before = e2's time: e0 and e1 only, per branch.
    const OpeningBalance opening = await(repository.openingBalance(atSecond(120), QString()));
    EXPECT_EQ(opening.soldes.value("USD"), (models::CashBalance{3, 0}));
    EXPECT_EQ(opening.parVille.value("Kin").value("USD"), (models::CashBalance{2, 0}));
    EXPECT_EQ(opening.parVille.value("Goma").value("USD"), (models::CashBalance{1, 0}));
    EXPECT_FALSE(opening.tronque);

    // One second later the bound takes in e2 and e2b: e0, e1 and e2 bring in 3, the expense takes
    // 4, which leaves -1. A balance may go below zero.
    const OpeningBalance withExpense = await(repository.openingBalance(atSecond(121), QStringLiteral("Kin")));
    EXPECT_EQ(withExpense.soldes.value("USD"), (models::CashBalance{-1, 0}));
    EXPECT_EQ(withExpense.split.sortie("USD", 1), 4);
}

TEST_F(CashReadsTest, TheCurrentBalanceCountsEverythingUpToNow)
{
    // Stops time at second 100, so that "past", "now" and "future" are fixed by the entries' own
    // seconds.
    VirtualClock clock(atSecond(100));
    ScopedClock scoped(clock);
    put("past", entryData(QStringLiteral("Kin"), 10));
    QVariantMap mobile = entryData(QStringLiteral("Kin"), 20, QStringLiteral("u-other"));
    mobile.insert("mode", 4);
    mobile.insert("amountIn", 2.5);
    put("mobile", mobile);
    // The current balance includes its upper bound, whereas the opening balance leaves out an
    // entry dated exactly at `before`.
    put("now", entryData(QStringLiteral("Kin"), 100)); // recorded in this very millisecond
    put("future", entryData(QStringLiteral("Kin"), 200));
    put("elsewhere", entryData(QStringLiteral("Goma"), 10));

    const models::CashBalances balances = await(repository.currentBalance(QStringLiteral("Kin")));
    // The first figure takes mode 1 ("past" and "now", 2 dollars), the second takes the mobile
    // entry of mode 4 (2.5). The author does not matter: "mobile" belongs to u-other.
    EXPECT_EQ(balances.value("USD"), (models::CashBalance{2, 2.5}));
}

// Texts that differ only in case are one suggestion, shown as last written, newest first. "Jean
// Mbala" from s3 thus replaces the forms of s1 and s2, and empty texts give nothing.
TEST_F(CashReadsTest, SuggestionsKeepTheNewestFormOfEachText)
{
    auto withTexts = [](int i, const QString& city, const QString& beneficiary, const QString& motif) {
        QVariantMap d = entryData(city, i);
        d.insert("beneficiary", beneficiary);
        d.insert("motif", motif);
        return d;
    };
    put("s1", withTexts(10, "Kin", "jean mbala", "Carburant"));
    put("s2", withTexts(20, "Kin", "JEAN MBALA", ""));
    put("s3", withTexts(30, "Kin", "Jean Mbala", "carburant"));
    put("s4", withTexts(40, "Kin", "", "Loyer"));
    put("s5", withTexts(50, "Kin", "Paul", "Loyer"));
    // The stored city ends with a space, so it is another branch than "Kin" and its texts must not
    // appear.
    put("s6", withTexts(60, "Kin ", "Autre tiroir", "x"));

    const data::CashSuggestions s = await(repository.suggestions(QStringLiteral("Kin")));
    EXPECT_EQ(s.beneficiaires, (QStringList{"Paul", "Jean Mbala"}));
    EXPECT_EQ(s.motifs, (QStringList{"Loyer", "carburant"}));
}

TEST_F(CashReadsTest, CategoriesAreTrimmedSortedAndBlanksDropped)
{
    auto cat = [&](const QString& id, const QVariantMap& data) {
        await(cloud.documents()->doc("tenants/t1/expenseCategories/" + id).set(data));
    };
    cat("a", {{"name", " Transport "}});
    cat("b", {{"name", "   "}});
    cat("c", {{"name", "Loyer"}});
    cat("d", {{"nature", "charge"}});
    // The stored " Transport " begins with a space, which sorts before "L", so it precedes "Loyer"
    // even after trimming. The blank name and the document without a name give no category.
    EXPECT_EQ(await(repository.fetchCategories()), (QStringList{"Transport", "Loyer"}))
        << "ordered by the stored name, trimmed afterwards";
}

// The totals a live view keeps through additions, a change that moves an
// entry, a counter-entry and a deletion stay those of its entries counted
// again, for every author and for one.
TEST_F(CashReadsTest, ALiveViewKeepsItsTotalsEqualToAFullCount)
{
    data::CashPeriod last;
    int values = 0;
    Subscription sub = repository.watchEntries(QStringLiteral("Kin"), atSecond(0), atSecond(600))
                           .listen([&](const data::CashPeriod& p) {
                               last = p;
                               ++values;
                           });
    ASSERT_TRUE(test::waitUntil([&] { return values > 0; }));
    // Waits for a value newer than the change and for the expected number of lines. The count
    // skips values raised between the three additions; the newer value matters for the move, where
    // the count stays at 3. A failed ASSERT leaves this lambda only, not the test.
    const auto step = [&](const char* name, const std::function<void()>& change, int count) {
        SCOPED_TRACE(name);
        const int before = values;
        change();
        ASSERT_TRUE(test::waitUntil([&] { return values > before && last.lignes.size() == count; }));
        EXPECT_EQ(test::cashFlowsText(last.totaux.flows()), test::cashFlowsText(models::cashFlows(last.lignes.toList())));
        QList<models::CashEntry> mine;
        for (const auto& e : last.lignes)
            if (e.byUid == "u-b")
                mine << e;
        EXPECT_EQ(test::cashFlowsText(last.totaux.flows("u-b")), test::cashFlowsText(models::cashFlows(mine)));
    };
    QVariantMap a = entryData(QStringLiteral("Kin"), 10);
    a.insert("amountIn", 0.1);
    QVariantMap b = entryData(QStringLiteral("Kin"), 20, "u-b");
    b.insert("amountIn", 0.2);
    b.insert("mode", 2);
    QVariantMap c = entryData(QStringLiteral("Kin"), 30);
    c.insert("amountIn", 0.0);
    c.insert("amountOut", 12.35);
    c.insert("deviseOut", "CDF");
    step("added", [&] { put("a", a); put("b", b); put("c", c); }, 3);
    // Same identifier with a new amount and a later time: the old 0.2 has to leave the totals, and
    // the entry goes from the middle of the list to its end.
    QVariantMap moved = b;
    moved.insert("amountIn", 7.25);
    moved.insert("at", atSecond(40));
    step("changed and moved", [&] { put("b", moved); }, 3);
    EXPECT_EQ(idsOf(last.lignes.toList()), (QStringList{"a", "c", "b"}));
    // Mirrors `c`: the 12.35 CDF that went out comes in. Both sides of the flows grow, and nothing
    // is netted.
    QVariantMap counter = c;
    counter.insert("amountIn", 12.35);
    counter.insert("deviseIn", "CDF");
    counter.insert("amountOut", 0.0);
    counter.insert("deviseOut", "");
    counter.insert("at", atSecond(50));
    step("counter-entry", [&] { put("c-corr", counter); }, 4);
    step("deleted", [&] { await(cloud.documents()->doc("tenants/t1/cashEntries/a").remove()); }, 3);
    // Each currency shows what came in, then what went out, each as mode 1 / other modes, with "-"
    // for no movement. What remains is `c`, its counter-entry and the moved `b`, whose 7.25 is in
    // mode 2.
    EXPECT_EQ(test::cashFlowsText(last.totaux.flows()), "CDF 12.35/0.00 12.35/0.00; USD 0.00/7.25 -");
}
