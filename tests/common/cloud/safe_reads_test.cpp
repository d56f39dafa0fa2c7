/*
 * Checks where reads get their data and how streams recover, using two devices on one in-process
 * server. The first device's cache holds the value 1 while the second writes newer ones, so the
 * value received tells cache from server. One-shot reads are tried offline, online and against a
 * silent server. Streams are mostly opened through a counting opener, with the virtual clock moved
 * to just before a delay ends and then onto it. Events must be drained after a clock step or a
 * fault before its effect can be asserted.
 */
#include "common/cloud/safe_reads.h"

#include "base/clock.h"
#include "platform/cloud/cloud_error.h"
#include "tests/common/services/services_fixture.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using namespace zerya::services;
using cloud::DocumentSnapshot;
using cloud::QuerySnapshot;
using test::await;
using test::drainEvents;
using test::waitUntil;

namespace {

const QString kItems = QStringLiteral("tenants/t1/items");
const QString kItemA = QStringLiteral("tenants/t1/items/a");

class SafeReadsTest : public ::testing::Test {
protected:
    SafeReadsTest()
    {
        put(kItemA, {{"v", 1}}); // written by this device: in its cache
    }
    ~SafeReadsTest() override
    {
        // Lets reads left waiting on a silent server finish.
        cloud.faults()->clear();
        drainEvents();
        // The handler is set through a free function and outlives a test. One test installs a
        // lambda holding a reference to its own local; left in place, a later refusal would call
        // it on a dead variable.
        setSurRefusServeur({});
    }

    void put(const QString& path, const QVariantMap& data) { await(cloud.documents()->doc(path).set(data)); }
    // A write by another device: this one's cache does not see it.
    void putElsewhere(const QString& path, const QVariantMap& data)
    {
        await(other->documents->doc(path).set(data));
    }
    void goOffline()
    {
        connectivity->report({network::LinkKind::None});
        drainEvents();
        ASSERT_FALSE(network.online());
    }

    VirtualClock clock;
    ScopedClock clockScope{clock};
    test::CloudFixture cloud;
    std::unique_ptr<test::CloudDevice> other = cloud.addDevice();
    std::shared_ptr<test::FakeConnectivity> connectivity = std::make_shared<test::FakeConnectivity>();
    NetworkService network{connectivity, cloud.documents()};
    // The read functions take no service argument; this scope makes network the one they consult.
    // Declared after network, it ends before network is destroyed.
    test::ScopedNetworkService networkScope{network};
    std::shared_ptr<cloud::DocumentStore> serverFirst = std::make_shared<test::ServerFirstStore>(cloud.documents());
};

// Waits for readiness without taking the result, so a read that never ends becomes a failed
// assertion instead of a blocked await.
template<class T>
bool settles(const QCoro::Task<T>& task)
{
    return waitUntil([&] { return task.isReady(); });
}

} // namespace

TEST_F(SafeReadsTest, OfflineReadsAnswerFromTheCacheWithoutTheServer)
{
    network.start();
    goOffline();
    putElsewhere(kItemA, {{"v", 2}});
    cloud.faults()->setUnreachable(true, /*hang=*/true); // any server read would never end

    auto doc = safeGetDoc(serverFirst->doc(kItemA));
    auto query = safeGet(serverFirst->collection(kItems));
    // Nothing was ever written there, yet a collection query gives an empty result from the cache,
    // not an error. A single unknown document does throw, as the eight-second test shows.
    auto empty = safeGet(serverFirst->collection("tenants/t1/jamais"));
    auto firstCache = cacheDabord(serverFirst->collection("tenants/t1/jamais"));
    // The clock has not moved, so no server wait can have run out: the four answers did not go
    // through a timeout.
    ASSERT_TRUE(settles(doc) && settles(query) && settles(empty) && settles(firstCache));

    const DocumentSnapshot d = await(std::move(doc));
    EXPECT_TRUE(d.metadata.fromCache);
    EXPECT_EQ(d.data.value("v"), QVariant(1));
    EXPECT_EQ(await(std::move(query)).size(), 1);
    const QuerySnapshot e = await(std::move(empty));
    EXPECT_TRUE(e.isEmpty());
    EXPECT_TRUE(e.metadata.fromCache);
    EXPECT_TRUE(await(std::move(firstCache)).isEmpty());
}

TEST_F(SafeReadsTest, ASilentServerGivesTheCacheAfterEightSeconds)
{
    putElsewhere(kItemA, {{"v", 2}});
    cloud.faults()->setUnreachable(true, /*hang=*/true);

    auto doc = safeGetDoc(serverFirst->doc(kItemA));
    auto query = safeGet(serverFirst->collection(kItems));
    auto count = safeCount(serverFirst->collection(kItems));
    auto unknown = safeGetDoc(serverFirst->doc("tenants/t1/items/jamais"));
    // Lets the reads reach their server wait before the clock moves; a wait begun later would end
    // later than the 8 s checked here.
    drainEvents();
    clock.advance(kServerWaitMs - 1);
    drainEvents();
    EXPECT_FALSE(doc.isReady() || query.isReady() || count.isReady());

    clock.advance(1);
    ASSERT_TRUE(settles(doc) && settles(query) && settles(count));
    const DocumentSnapshot d = await(std::move(doc));
    EXPECT_TRUE(d.metadata.fromCache);
    EXPECT_EQ(d.data.value("v"), QVariant(1));
    EXPECT_TRUE(await(std::move(query)).metadata.fromCache);
    // Counts need the server: no fallback.
    EXPECT_THROW(await(std::move(count)), DeadlineExceeded);
    // Only the cache's own failure reaches the caller.
    ASSERT_TRUE(settles(unknown));
    // The document is in neither place. The caller gets the cache's error, not the
    // DeadlineExceeded that led to it.
    EXPECT_THROW(await(std::move(unknown)), cloud::FirestoreException);
}

TEST_F(SafeReadsTest, OnlineReadsComeFromTheServer)
{
    putElsewhere(kItemA, {{"v", 2}});
    putElsewhere("tenants/t1/items/b", {{"v", 3}});

    const DocumentSnapshot d = await(safeGetDoc(serverFirst->doc(kItemA)));
    EXPECT_FALSE(d.metadata.fromCache);
    EXPECT_EQ(d.data.value("v"), QVariant(2));
    EXPECT_EQ(await(safeGet(serverFirst->collection(kItems))).size(), 2);
    EXPECT_EQ(await(safeCount(serverFirst->collection(kItems))), 2);
}

TEST_F(SafeReadsTest, CacheFirstReadsUseTheCacheWhenItHoldsTheAnswer)
{
    putElsewhere(kItemA, {{"v", 2}});
    cloud.faults()->setUnreachable(true, /*hang=*/true);

    auto doc = cacheDabordDoc(serverFirst->doc(kItemA));
    auto query = cacheDabord(serverFirst->collection(kItems));
    ASSERT_TRUE(settles(doc) && settles(query)); // no server wait
    // 1, although the server holds 2: a cache-first read accepts a stale value in exchange for not
    // waiting.
    EXPECT_EQ(await(std::move(doc)).data.value("v"), QVariant(1));
    EXPECT_EQ(await(std::move(query)).size(), 1);

    // Not in the cache: the safe read, here the server.
    cloud.faults()->clear();
    putElsewhere("tenants/t1/autres/x", {{"v", 9}});
    const DocumentSnapshot fetched = await(cacheDabordDoc(serverFirst->doc("tenants/t1/autres/x")));
    EXPECT_FALSE(fetched.metadata.fromCache);
    EXPECT_EQ(fetched.data.value("v"), QVariant(9));
    EXPECT_EQ(await(cacheDabord(serverFirst->collection("tenants/t1/autres"))).size(), 1);
}

// Resilient streams ---------------------------------------------------------------

namespace {

// The callbacks keep a pointer to this object, so it must not be copied or moved once listening.
// sub is the last member and is destroyed first, before the fields the callbacks write to.
struct Recorder {
    QList<QVariant> values; // field "v" of each snapshot
    int errors = 0;
    Subscription sub;

    void listen(const Stream<DocumentSnapshot>& stream)
    {
        sub = stream.listen([this](const DocumentSnapshot& s) { values << s.data.value("v"); },
                            [this](std::exception_ptr) { ++errors; });
    }
};

class ResilientStreamTest : public SafeReadsTest {
protected:
    // The document's stream, counting the live queries it opens.
    Stream<DocumentSnapshot> counted()
    {
        // Called once for each connection, so opens is 1 after the first listener and grows by 1
        // with each reconnection. It captures the fixture, which outlives the streams held by the
        // test bodies.
        std::function<Stream<DocumentSnapshot>()> opener = [this] {
            ++opens;
            return cloud.documents()->doc(kItemA).snapshots();
        };
        return resilientStream<DocumentSnapshot>(std::move(opener));
    }

    int opens = 0;
};

} // namespace

TEST_F(ResilientStreamTest, BacksOffOneTwoFourEightSixteenSecondsAndShowsErrorsFromTheThird)
{
    cloud.faults()->refuse("unavailable", "tenants/t1/items");
    Recorder r;
    r.listen(counted());
    drainEvents();
    ASSERT_EQ(opens, 1);

    // Doubles from 1 s to 16 s, then stays there: 1000 × 2^4 = 16000 for the fifth failure, and
    // the same for the sixth and seventh.
    const qint64 delays[] = {1000, 2000, 4000, 8000, 16000, 16000, 16000};
    int expectedErrors = 0;
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const int failures = i + 1;
        // The first two failures in a row stay hidden; from the third on, each reaches the
        // listener. Seven failures give counts of 0, 0, 1, 2, 3, 4, 5.
        expectedErrors = failures >= 3 ? expectedErrors + 1 : 0;
        EXPECT_EQ(r.errors, expectedErrors);
        EXPECT_EQ(resilientRetryDelayMs(failures, false), delays[i]);
        clock.advance(delays[i] - 1);
        drainEvents();
        EXPECT_EQ(opens, i + 1);
        clock.advance(1);
        drainEvents();
        EXPECT_EQ(opens, i + 2);
    }
    EXPECT_TRUE(r.values.isEmpty());

    // A value in between starts again at 1 s.
    cloud.faults()->clear();
    // The loop ended with an eighth connection that failed as well, so a 16 s wait is running and
    // must elapse before the value can arrive.
    clock.advance(16000);
    drainEvents();
    ASSERT_EQ(r.values, QList<QVariant>{1});
    const int opened = opens;
    cloud.faults()->refuse("unavailable", "tenants/t1/items");
    drainEvents();
    clock.advance(999);
    drainEvents();
    EXPECT_EQ(opens, opened);
    clock.advance(1);
    drainEvents();
    EXPECT_EQ(opens, opened + 1);
    EXPECT_EQ(r.values, QList<QVariant>{1}); // the last value stays
}

TEST_F(ResilientStreamTest, QuotaExhaustionWaitsTwoMinutesAndMore)
{
    // 2 min + 1.5 s after one failure, 2 min + 3 s after two; the true argument selects the quota
    // delays.
    EXPECT_EQ(resilientRetryDelayMs(1, true), 121500);
    EXPECT_EQ(resilientRetryDelayMs(2, true), 123000);

    cloud.faults()->refuse("resource-exhausted", "tenants/t1/items");
    Recorder r;
    r.listen(counted());
    drainEvents();
    clock.advance(121499);
    drainEvents();
    EXPECT_EQ(opens, 1);
    clock.advance(1);
    drainEvents();
    EXPECT_EQ(opens, 2);
    // The second wait starts at the second failure, not at the first: 121500 + 123000 = 244500 ms
    // in all before the third opening.
    clock.advance(122999);
    drainEvents();
    EXPECT_EQ(opens, 2);
    clock.advance(1);
    drainEvents();
    EXPECT_EQ(opens, 3);
}

TEST_F(ResilientStreamTest, ARefusalRenewsTheTokenFirstAndStaysHidden)
{
    int renewals = 0;
    // Holds the first renewal open until finish() is called. Once finished it stays so, and the
    // second renewal passes it without waiting.
    auto finished = std::make_shared<Completion>();
    setSurRefusServeur([&renewals, finished]() -> QCoro::Task<void> {
        ++renewals;
        co_await Completion::wait(finished);
        throw std::runtime_error("renouvellement impossible"); // ignored
    });
    test::LogCapture log;
    cloud.faults()->refuse("permission-denied", "tenants/t1/items");
    Recorder r;
    r.listen(counted());
    drainEvents();
    EXPECT_EQ(renewals, 1);
    EXPECT_EQ(log.linesWith("[FLUX] refus initial (session en cours de restauration) — jeton neuf demandé, "
                            "nouvelle tentative")
                  .size(),
              1);

    // No retry is scheduled before the renewal ends.
    clock.advance(5000);
    // 5 s is well past the 1 s delay of a first failure, so it is the unfinished renewal that
    // holds the retry back.
    drainEvents();
    EXPECT_EQ(opens, 1);
    finished->finish();
    drainEvents();
    // The 1 s counts from the end of the renewal, which here ends by throwing; the stream goes on
    // all the same.
    clock.advance(1000);
    drainEvents();
    EXPECT_EQ(opens, 2);

    // The second refusal in a row is a plain failure, and renews again.
    EXPECT_EQ(log.linesWith("[FLUX] échec 2 : [cloud_firestore/permission-denied]").size(), 1);
    EXPECT_EQ(renewals, 2);

    cloud.faults()->clear();
    clock.advance(2000);
    drainEvents();
    EXPECT_EQ(opens, 3);
    ASSERT_TRUE(waitUntil([&] { return r.values.size() == 1; }));
    EXPECT_EQ(r.values, QList<QVariant>{1});
    EXPECT_EQ(r.errors, 0);
}

TEST_F(ResilientStreamTest, OneLiveQueryForAllListenersAndTheLastValueForLateOnes)
{
    const Stream<DocumentSnapshot> stream = counted();
    Recorder first;
    first.listen(stream);
    ASSERT_TRUE(waitUntil([&] { return first.values.size() == 1; }));

    Recorder late;
    late.listen(stream);
    ASSERT_TRUE(waitUntil([&] { return late.values.size() == 1; }));
    EXPECT_EQ(late.values.first(), QVariant(1));
    EXPECT_EQ(opens, 1);

    put(kItemA, {{"v", 2}});
    ASSERT_TRUE(waitUntil([&] { return first.values.size() == 2 && late.values.size() == 2; }));
    EXPECT_EQ(late.values, (QList<QVariant>{1, 2}));
    EXPECT_EQ(opens, 1);

    // A listener that cancels leaves the others be.
    late.sub.cancel();
    put(kItemA, {{"v", 3}});
    ASSERT_TRUE(waitUntil([&] { return first.values.size() == 3; }));
    EXPECT_EQ(late.values.size(), 2);
}

TEST_F(ResilientStreamTest, NoReconnectionWithoutListenersAndTheNextOneGetsTheLastValueFirst)
{
    const Stream<DocumentSnapshot> stream = counted();
    Recorder first;
    first.listen(stream);
    ASSERT_TRUE(waitUntil([&] { return first.values.size() == 1; }));

    cloud.faults()->refuse("unavailable", "tenants/t1/items");
    drainEvents();
    // A retry is pending when the last listener leaves. It must be cancelled along with it: 60 s
    // later nothing was opened and no timer is left.
    first.sub.cancel();
    clock.advance(60000);
    drainEvents();
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(clock.pendingTimers(), 0);

    cloud.faults()->clear();
    putElsewhere(kItemA, {{"v", 2}});
    Recorder next;
    next.listen(stream);
    // Checked before events are drained: listen() itself opens the connection and does not wait
    // for the former delay.
    EXPECT_EQ(opens, 2); // at once
    ASSERT_TRUE(waitUntil([&] { return next.values.size() == 2; }));
    EXPECT_EQ(next.values, (QList<QVariant>{1, 2}));
}

TEST_F(ResilientStreamTest, DocumentStreamsCanFollowMetadataChanges)
{
    QList<bool> fromCache;
    const Subscription sub = SafeDocSnapshots::safeSnapshots(cloud.documents()->doc(kItemA), true)
                                 .listen([&](const DocumentSnapshot& s) { fromCache << s.metadata.fromCache; });
    ASSERT_TRUE(waitUntil([&] { return fromCache.size() == 1; }));
    // The document keeps its data; its metadata alone goes from server to cache. The second
    // snapshot comes because the stream was asked, with true, to follow that.
    cloud.faults()->setUnreachable(true);
    ASSERT_TRUE(waitUntil([&] { return fromCache.size() == 2; }));
    EXPECT_EQ(fromCache, (QList<bool>{false, true}));

    QList<int> sizes;
    const Subscription q = SafeQuerySnapshots::safeSnapshots(cloud.documents()->collection(kItems))
                               .listen([&](const QuerySnapshot& s) { sizes << s.size(); });
    ASSERT_TRUE(waitUntil([&] { return sizes.size() == 1; }));
    EXPECT_EQ(sizes.first(), 1);
}
