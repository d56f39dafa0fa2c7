#include "stock/state/stock_levels_feed.h"

#include "base/guarded_await.h"
#include "base/stream.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zerya;
using state::StockLevelsFeed;
using test::waitUntil;

namespace {

class StockLevelsFeedTest : public ::testing::Test {
protected:
    StockLevelsFeedTest()
    {
        cloud.signInAs(QStringLiteral("tenant_admin"), QStringLiteral("t1"));
        level("c1", "p1", 10);
        level("c1", "p2", 4);
        level("c2", "p1", 30);
        const Stream<QList<models::ArgentEnFile>> file = queue.stream();
        feed = std::make_unique<StockLevelsFeed>(data::StockRepository(QStringLiteral("t1"), cloud.documents()),
                                                 [file] { return file; });
        QObject::connect(feed.get(), &StockLevelsFeed::levelsChanged,
                         [this](const data::StockLevelChanges& c) { given.append(c); });
        feed->start();
    }

    void level(const QString& city, const QString& productId, double qte)
    {
        test::await(cloud.documents()
                        ->doc(QStringLiteral("tenants/t1/stockLevels/") + city + "_" + productId)
                        .set({{"cityId", city}, {"productId", productId}, {"productName", productId}, {"qte", qte}}));
    }
    // "productId=qte" of a change's levels.
    static QStringList levelsOf(const data::StockLevelChanges& c)
    {
        QStringList out;
        for (const data::StockLevelDoc& d : c.set)
            out << d.level.productId + "=" + QString::number(d.level.qte);
        out.sort();
        return out;
    }

    test::CloudFixture cloud;
    StreamController<QList<models::ArgentEnFile>> queue;
    std::unique_ptr<StockLevelsFeed> feed;
    QList<data::StockLevelChanges> given;
};

// A page asked in the turn of the branch is read before the whole branch,
// which then says what holds; without a page the whole branch comes alone.
TEST_F(StockLevelsFeedTest, APageIsReadBeforeTheWholeBranch)
{
    ASSERT_TRUE(feed->setBranch(QStringLiteral("c1")));
    EXPECT_FALSE(feed->setBranch(QStringLiteral("c1"))) << "the same branch is not listened to again";
    EXPECT_TRUE(feed->listening());
    test::await(feed->readPage({QStringLiteral("p1"), QStringLiteral("p9")}));
    ASSERT_FALSE(given.isEmpty());
    EXPECT_FALSE(given.first().whole);
    EXPECT_EQ(levelsOf(given.first()), QStringList{"p1=10"});
    ASSERT_TRUE(waitUntil([&] { return feed->wholeSeen(); }));
    EXPECT_TRUE(given.last().whole);
    EXPECT_EQ(levelsOf(given.last()), (QStringList{"p1=10", "p2=4"}));

    // Once the whole branch is in, a page read gives nothing more.
    const qsizetype before = given.size();
    test::await(feed->readPage({QStringLiteral("p2")}));
    EXPECT_EQ(given.size(), before);

    // Another branch, no page asked: its whole list after the turn.
    given.clear();
    ASSERT_TRUE(feed->setBranch(QStringLiteral("c2")));
    EXPECT_FALSE(feed->wholeSeen());
    ASSERT_TRUE(waitUntil([&] { return feed->wholeSeen(); }));
    ASSERT_EQ(given.size(), 1);
    EXPECT_EQ(levelsOf(given.first()), QStringList{"p1=30"});
}

// The page of a branch left while it was read is dropped.
TEST_F(StockLevelsFeedTest, APageOfABranchLeftIsDropped)
{
    feed->setBranch(QStringLiteral("c1"));
    auto page = feed->readPage({QStringLiteral("p1")});
    feed->setBranch(QStringLiteral("c2"));
    test::await(std::move(page));
    for (const data::StockLevelChanges& c : given)
        EXPECT_FALSE(levelsOf(c).contains("p1=10"));
    ASSERT_TRUE(waitUntil([&] { return feed->wholeSeen(); }));
    EXPECT_EQ(levelsOf(given.last()), QStringList{"p1=30"});
}

// The queue's moves of this branch correct the stored quantities; none
// count without a branch.
TEST_F(StockLevelsFeedTest, TheQueueCorrectsThisBranchOnly)
{
    int told = 0;
    QObject::connect(feed.get(), &StockLevelsFeed::queueChanged, [&] { ++told; });
    models::ArgentEnFile row;
    row.tenantId = QStringLiteral("t1");
    row.kind = QStringLiteral("register_stock_moves");
    row.stockType = QStringLiteral("entree");
    row.status = QStringLiteral("pending");
    row.quantities = {{QStringLiteral("p1"), 2}};
    QList<models::ArgentEnFile> rows;
    row.cityId = QStringLiteral("c1");
    rows << row;
    row.cityId = QStringLiteral("c2");
    row.quantities = {{QStringLiteral("p1"), 5}};
    rows << row;
    queue.add(rows);
    ASSERT_TRUE(waitUntil([&] { return told > 0; }));
    EXPECT_EQ(feed->queue().size(), 2);
    const QMap<QString, double> stored{{QStringLiteral("p1"), 10}};
    EXPECT_TRUE(feed->withQueue(stored).isEmpty());
    feed->setBranch(QStringLiteral("c1"));
    EXPECT_EQ(feed->withQueue(stored).value(QStringLiteral("p1")), 12);
    feed->setBranch(QStringLiteral("c2"));
    EXPECT_EQ(feed->withQueue(stored).value(QStringLiteral("p1")), 15);
}

// Destroyed while a page is read, the read ends without touching it.
TEST_F(StockLevelsFeedTest, DestroyedWhileReadingAPage)
{
    feed->setBranch(QStringLiteral("c1"));
    auto page = feed->readPage({QStringLiteral("p1")});
    feed.reset();
    EXPECT_THROW(test::await(std::move(page)), OwnerGone);
    EXPECT_TRUE(given.isEmpty());
}

} // namespace
