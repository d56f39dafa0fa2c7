/*
 * Runs StockAllocations against a test document store and a fake functions server, covering the
 * lists it shows and the cancelling of a hand-over. The lists arrive some time after setBranch, so
 * the tests wait for them, while a search acts at once on what is loaded. Cancelling goes through
 * reserve, then annuler, which sends stockConfirmHandover and frees the hand-over when the call
 * ends.
 */
#include "stock/state/stock_allocations.h"

#include "base/guarded_await.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zerya;
using state::StockAllocations;
using test::await;
using test::waitUntil;
using Reply = test::FakeFunctionsServer::Reply;

namespace {

class StockAllocationsTest : public ::testing::Test {
protected:
    // The documents are written before StockAllocations exists. Branch c1 has two hand-overs and a
    // share of 3, plus a share of 0 that must not show; c2 has one hand-over and no share.
    StockAllocationsTest()
    {
        cloud.signInAs(QStringLiteral("tenant_admin"), QStringLiteral("t1"));
        // The server dates every hand-over; the list is in that order.
        const QDateTime at = QDateTime::currentDateTime();
        put("stockHandovers/h1", {{"status", "pending"}, {"at", at}, {"cityId", "c1"}, {"productName", "Savon"},
                                  {"qte", 2.5}, {"agentName", "Jean"}});
        put("stockHandovers/h2", {{"status", "pending"}, {"at", at}, {"cityId", "c1"}, {"productName", "Riz"}, {"qte", 1},
                                  {"agentName", "Paul"}});
        put("stockHandovers/h3", {{"status", "pending"}, {"at", at}, {"cityId", "c2"}, {"productName", "Sel"}, {"qte", 1},
                                  {"agentName", "Marc"}});
        put("stockAgents/a1", {{"cityId", "c1"}, {"uid", "u9"}, {"userName", "Jean"}, {"productName", "Savon"},
                               {"qte", 3}});
        put("stockAgents/a2", {{"cityId", "c1"}, {"uid", "u8"}, {"userName", "Marc"}, {"productName", "Sel"},
                               {"qte", 0}});
        allocations = std::make_unique<StockAllocations>(data::StockRepository(
            QStringLiteral("t1"), cloud.documents(), data::CallableClient(server.url(), nullptr)));
    }

    void put(const QString& path, const QVariantMap& data)
    {
        await(cloud.documents()->doc("tenants/t1/" + path).set(data, true));
    }
    // The three hand-overs carry the same date, so their order in the list says nothing; sorting
    // the ids makes the comparisons steady.
    QStringList handovers() const
    {
        QStringList out;
        for (const models::StockHandover& h : allocations->handovers())
            out << h.id;
        out.sort();
        return out;
    }

    // Members are destroyed in reverse order, so allocations goes before the server and the store
    // it was built on. Keep it declared last.
    test::CloudFixture cloud;
    test::FakeFunctionsServer server;
    std::unique_ptr<StockAllocations> allocations;
};

// The branch's hand-overs and shares, the search applied; a share of
// nothing is left out.
TEST_F(StockAllocationsTest, ListsFollowTheBranchAndTheSearch)
{
    int changes = 0;
    QObject::connect(allocations.get(), &StockAllocations::changed, [&] { ++changes; });
    allocations->setBranch(QStringLiteral("c1"));
    // Waits for both lists, as shares().first() below needs the share to have arrived.
    ASSERT_TRUE(waitUntil([&] { return handovers().size() == 2 && allocations->shares().size() == 1; }));
    EXPECT_GT(changes, 0);
    EXPECT_EQ(handovers(), (QStringList{"h1", "h2"}));
    EXPECT_EQ(allocations->shares().first().userName, "Jean");
    // Matches Riz whatever the case. The search covers the shares too, and Jean's Savon drops out.
    allocations->setQuery(QStringLiteral("riz"));
    EXPECT_EQ(handovers(), QStringList{"h2"});
    EXPECT_TRUE(allocations->shares().isEmpty());
    // The search must be cleared before changing branch: riz would hide h3, whose product is Sel.
    allocations->setQuery(QString());
    allocations->setBranch(QStringLiteral("c2"));
    ASSERT_TRUE(waitUntil([&] { return handovers() == QStringList{"h3"}; }));
    EXPECT_TRUE(allocations->shares().isEmpty());
}

// One request per hand-over: held while the user is asked and the call is
// out, free again after it, whether it succeeded or failed.
TEST_F(StockAllocationsTest, CancellingHoldsTheHandOverUntilTheCallEnds)
{
    server.on("stockConfirmHandover", [](const auto&) { return Reply::ok(QVariantMap{{"ok", true}}); });
    ASSERT_TRUE(allocations->reserve(QStringLiteral("h1")));
    EXPECT_FALSE(allocations->reserve(QStringLiteral("h1")));
    // Gives the hand-over back without a call, as when the user says no; the request count below
    // shows that nothing was sent for it.
    allocations->release(QStringLiteral("h1"));
    ASSERT_TRUE(allocations->reserve(QStringLiteral("h1")));
    auto call = allocations->annuler(QStringLiteral("h1"));
    EXPECT_FALSE(allocations->reserve(QStringLiteral("h1"))) << "while the call is out";
    const Attempt<QVariantMap> done = await(std::move(call));
    EXPECT_TRUE(done.ok());
    ASSERT_EQ(server.requests().size(), 1);
    const QVariantMap sent = server.requests().first().data.toMap();
    EXPECT_EQ(sent.value("handoverId").toString(), "h1");
    EXPECT_EQ(sent.value("verdict").toString(), "cancel");

    server.on("stockConfirmHandover",
              [](const auto&) { return Reply::error("FAILED_PRECONDITION", "Remise déjà confirmée.", 400); });
    ASSERT_TRUE(allocations->reserve(QStringLiteral("h1")));
    // A refusal by the server comes back as an Attempt holding the error; it is not thrown.
    const Attempt<QVariantMap> failed = await(allocations->annuler(QStringLiteral("h1")));
    EXPECT_FALSE(failed.ok());
    EXPECT_TRUE(failed.error());
    EXPECT_TRUE(allocations->reserve(QStringLiteral("h1")));
}

// Destroyed while the call is out, the cancelling ends without touching it.
TEST_F(StockAllocationsTest, DestroyedWhileCancelling)
{
    server.on("stockConfirmHandover", [](const auto&) { return Reply::ok(QVariantMap{{"ok", true}}); });
    allocations->reserve(QStringLiteral("h1"));
    auto call = allocations->annuler(QStringLiteral("h1"));
    // The server would answer ok, so the exception can only come from the owner being gone.
    allocations.reset();
    EXPECT_THROW(await(std::move(call)), OwnerGone);
}

} // namespace
