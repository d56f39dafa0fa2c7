/*
 * Tests how the remote document store joins its cache, its queue of pending writes and its Listen
 * streams, using a fake server in place of the network. Each device pairs a store with a fake
 * client on one common server, so a test can cut a link, hold calls back, or write as another
 * client. Tasks that cannot finish yet are started and tracked, not awaited, and snapshots are
 * gathered in lists. A virtual clock moves the retries forward. Restarts are played by dropping a
 * device and opening another on the same cache file.
 */
#include "platform/cloud/remote/remote_document_store.h"

#include "base/clock.h"
#include "platform/cloud/cloud_error.h"
#include "platform/cloud/remote/device_cache.h"

#include "tests/fixtures/fake_firestore_rpc.h"
#include "tests/fixtures/log_capture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QSemaphore>
#include <QTemporaryDir>

#include <atomic>

using namespace zerya;
using namespace zerya::cloud;
using cloud::remote::DeviceCache;
using cloud::remote::RemoteDocumentStore;
using test::FakeFirestoreRpc;
using test::FakeFirestoreServer;

namespace {

const QString kRemoteChats = QStringLiteral("tenants/t1/chats");

// Turns "c1" into "tenants/t1/chats/c1". The id is read as Latin-1, so it should stay plain ASCII.
QString remoteChat(const char* id)
{
    return kRemoteChats + QLatin1Char('/') + QLatin1String(id);
}

// What a task ended with, for tasks that must not be awaited yet.
struct RemoteOutcome {
    bool done = false;
    QString error; // the code, when it failed
};

// The task and the outcome are held by value in the coroutine's frame, so neither depends on the
// caller's scope. Since done is set last, a test that sees it true can read the error straight
// away.
QCoro::Task<void> remoteTrack(QCoro::Task<void> task, std::shared_ptr<RemoteOutcome> out)
{
    try {
        co_await std::move(task);
    } catch (const CloudException& e) {
        out->error = e.code();
    }
    out->done = true;
}

// The task that remoteTrack() returns is dropped on purpose: a QCoro task starts at once and
// carries on without its handle. The shared outcome is what the test keeps.
std::shared_ptr<RemoteOutcome> remoteStart(QCoro::Task<void> task)
{
    auto out = std::make_shared<RemoteOutcome>();
    remoteTrack(std::move(task), out); // runs on; the outcome tells its end
    return out;
}

// Gathers what a stream delivers. The callbacks hold this object's address, so it must not be
// copied or moved while subscribed. The subscription is declared last and is thus destroyed before
// the lists that the callbacks fill.
template<class T>
struct RemoteSeen {
    QList<T> snapshots;
    QStringList errors;
    bool closed = false;
    Subscription sub;

    explicit RemoteSeen(const Stream<T>& stream)
    {
        sub = stream.listen([this](const T& s) { snapshots.append(s); },
                            [this](std::exception_ptr e) {
                                try {
                                    // An exception_ptr cannot be inspected directly, so it is
                                    // thrown again to reach its code.
                                    std::rethrow_exception(e);
                                } catch (const CloudException& ex) {
                                    errors.append(ex.code());
                                }
                            },
                            [this] { closed = true; });
    }
    // Needs at least one snapshot: the tests wait for a non-empty list before they call it.
    const T& last() const { return snapshots.last(); }
};

// Writes the changes in a short form, in the order the snapshot gives them: "+x" for added, "-x"
// for removed and "~x" for modified.
QStringList remoteChanges(const QuerySnapshot& s)
{
    QStringList out;
    for (const DocumentChange& c : s.docChanges) {
        const char* kind = c.type == DocumentChangeType::Added ? "+" : c.type == DocumentChangeType::Removed ? "-" : "~";
        out << QLatin1String(kind) + c.doc.id;
    }
    return out;
}

QStringList remoteIds(const QuerySnapshot& s)
{
    QStringList out;
    for (const auto& d : s.docs)
        out << d.id;
    return out;
}

class RemoteStoreTest : public ::testing::Test {
protected:
    struct Device {
        std::shared_ptr<FakeFirestoreRpc> rpc;
        std::shared_ptr<RemoteDocumentStore> store;
    };

    // The order of the members matters. The clock is installed before any store exists, and the
    // server is declared before the device because device() uses it. Destruction runs backwards,
    // so the fixture's store goes while clock and server are still there.
    VirtualClock clock;
    ScopedClock scopedClock{clock};
    QTemporaryDir dir;
    std::shared_ptr<FakeFirestoreServer> server = std::make_shared<FakeFirestoreServer>();
    Device a = device();

    // Each device gets its own link to the common server, so one can be cut off while another
    // still writes. A file name instead of the default in-memory cache is what lets a later device
    // find what this one kept.
    Device device(const QString& cacheFile = QStringLiteral(":memory:"))
    {
        auto rpc = std::make_shared<FakeFirestoreRpc>(server);
        return Device{rpc, RemoteDocumentStore::create(rpc, DeviceCache::open(cacheFile))};
    }

    // Past every backoff: the store tries the network again.
    void retryNow() { clock.advance(2 * 60 * 1000); }

    static QString codeOf(const std::function<void()>& call)
    {
        try {
            call();
        } catch (const CloudException& e) {
            return e.code();
        }
        return {};
    }
};

TEST_F(RemoteStoreTest, ReadsFromTheServerFallBackToTheCacheByTheirSource)
{
    server->put(remoteChat("c1"), {{"n", 1}});
    const Query chats = a.store->collection(kRemoteChats);
    // Never read yet: the cache cannot answer.
    EXPECT_EQ(codeOf([&] { test::await(a.store->doc(remoteChat("c1")).get(Source::Cache)); }), "unavailable");
    EXPECT_EQ(test::await(chats.get(Source::Server)).size(), 1);
    // Changed on the server after the read above, so the cache still holds 1 while the server
    // holds 2. The value that comes back tells which of the two has answered.
    server->put(remoteChat("c1"), {{"n", 2}});

    struct Case {
        const char* name;
        Source source;
        bool reachable;
        bool networkEnabled;
        int expected; // the value read; 0: fails "unavailable"
        bool fromCache;
    };
    // The order of the cases matters. The first one brings 2 into the cache, and the later cases
    // that read the cache rely on it; run first, the "cache" case would still find 1.
    const Case cases[] = {
        {"server", Source::Server, true, true, 2, false},
        {"cache", Source::Cache, true, true, 2, true}, // the server read above was remembered
        {"server, cut off", Source::Server, false, true, 0, false},
        {"default, cut off", Source::Default, false, true, 2, true},
        {"default, network off", Source::Default, true, false, 2, true},
        {"server, network off", Source::Server, true, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        a.rpc->setReachable(c.reachable);
        // The cases share one device, so both the link and the network switch are set again each
        // time. The last case leaves the network off, which is why the count after the loop has to
        // fail.
        test::await(c.networkEnabled ? a.store->enableNetwork() : a.store->disableNetwork());
        DocumentSnapshot doc;
        QuerySnapshot list;
        const QString docError = codeOf([&] { doc = test::await(a.store->doc(remoteChat("c1")).get(c.source)); });
        const QString listError = codeOf([&] { list = test::await(chats.get(c.source)); });
        if (!c.expected) {
            EXPECT_EQ(docError, "unavailable");
            EXPECT_EQ(listError, "unavailable");
            continue;
        }
        ASSERT_TRUE(docError.isEmpty() && listError.isEmpty()) << qPrintable(docError + listError);
        EXPECT_EQ(doc.get("n").toInt(), c.expected);
        EXPECT_EQ(doc.metadata.fromCache, c.fromCache);
        ASSERT_EQ(list.size(), 1);
        EXPECT_EQ(list.docs[0].get("n").toInt(), c.expected);
        EXPECT_EQ(list.metadata.fromCache, c.fromCache);
    }
    // A count is the server's alone.
    EXPECT_EQ(codeOf([&] { test::await(chats.count()); }), "unavailable");
}

TEST_F(RemoteStoreTest, OwnWriteShowsAtOnceThenTurnsAcknowledged)
{
    RemoteSeen<QuerySnapshot> seen(a.store->collection(kRemoteChats).snapshots(true));
    // A slow machine may hear the empty cache before the server: the server's answer is the one awaited.
    ASSERT_TRUE(test::waitUntil([&] { return !seen.snapshots.isEmpty() && !seen.last().metadata.fromCache; }));
    EXPECT_TRUE(seen.last().isEmpty());
    // The number of snapshots so far is also the index of the next one. The check below uses it to
    // look at the first snapshot after the write, even if others have arrived since.
    const qsizetype before = seen.snapshots.size();

    // Holds the commit back, so the snapshot with c1 can come only from the local write and the
    // task must still be open.
    a.rpc->hold();
    auto written = remoteStart(a.store->doc(remoteChat("c1")).set({{"at", FieldValue::serverTimestamp()}}));
    ASSERT_TRUE(test::waitUntil([&] { return seen.snapshots.size() > before; }));
    const QuerySnapshot shown = seen.snapshots.at(before);
    EXPECT_EQ(remoteChanges(shown), QStringList{"+c1"});
    EXPECT_TRUE(shown.metadata.hasPendingWrites);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.docs[0].get("at").isNull()); // no server time yet
    EXPECT_FALSE(written->done);

    a.rpc->release();
    // Acknowledged, then shown by the listen stream with the server's time:
    // on a loaded machine the two may come as separate snapshots.
    ASSERT_TRUE(test::waitUntil([&] {
        return written->done && !seen.last().metadata.hasPendingWrites && seen.last().size() == 1;
    }));
    EXPECT_TRUE(written->error.isEmpty());
    EXPECT_FALSE(seen.last().metadata.fromCache);
    ASSERT_EQ(seen.last().size(), 1);
    // The virtual clock is not moved in this test, so the server's time can be compared exactly.
    EXPECT_EQ(seen.last().docs[0].get("at").toDateTime(), clock.now());
}

TEST_F(RemoteStoreTest, OwnIncrementToldByTheStreamBeforeItsAcknowledgementCountsOnce)
{
    server->put(remoteChat("c1"), {{"n", 1}});
    RemoteSeen<DocumentSnapshot> seen(a.store->doc(remoteChat("c1")).snapshots(true));
    ASSERT_TRUE(test::waitUntil([&] { return !seen.snapshots.isEmpty() && !seen.last().metadata.fromCache; }));

    // Unlike hold(), this lets the commit reach the server and keeps back its answer. The stream
    // can then report the new value while the write still counts as pending here.
    a.rpc->holdAcknowledgements();
    auto written = remoteStart(a.store->doc(remoteChat("c1")).update({{"n", FieldValue::increment(qint64(1))}}));
    ASSERT_TRUE(test::waitUntil([&] { return server->get(remoteChat("c1"))->value("n").toLongLong() == 2; }));
    test::drainEvents(); // the stream has told the device of its own write
    EXPECT_FALSE(written->done);
    // The server's value already contains the increment. Were the pending +1 still laid over it, 3
    // would show instead of 2.
    EXPECT_EQ(seen.last().get("n").toLongLong(), 2);
    EXPECT_TRUE(seen.last().metadata.hasPendingWrites);

    a.rpc->release();
    ASSERT_TRUE(test::waitUntil([&] { return written->done && !seen.last().metadata.hasPendingWrites; }));
    EXPECT_EQ(seen.last().get("n").toLongLong(), 2);
    // Looks through the whole history, since a 3 shown for a moment and then corrected would not
    // be visible in the last snapshot.
    for (const DocumentSnapshot& s : seen.snapshots)
        EXPECT_LE(s.get("n").toLongLong(), 2) << "the increment was shown twice";
    EXPECT_EQ(test::await(a.store->doc(remoteChat("c1")).get(Source::Cache)).get("n").toLongLong(), 2);
}

TEST_F(RemoteStoreTest, ItsCallersNeverWaitForTheDisk)
{
    auto cache = DeviceCache::open(QStringLiteral(":memory:"));
    // The store takes ownership of the cache just below, so this plain pointer is valid only while
    // the store lives.
    DeviceCache* held = cache.get();
    auto rpc = std::make_shared<FakeFirestoreRpc>(server);
    rpc->setReachable(false);
    const auto store = RemoteDocumentStore::create(rpc, std::move(cache));
    // With the network off as well as unreachable, the snapshot and the read can be answered from
    // nothing but the cache.
    test::await(store->disableNetwork());

    // The cache's thread is held until this thread lets it go: a caller that
    // waited for it would never get there, and the hold would end alone.
    QSemaphore gate;
    std::atomic<bool> heldToTheEnd = false;
    // Blocks the cache's thread inside its own job, so work queued after this waits behind it. If
    // no release comes within 60 seconds, tryAcquire() returns false, and the flag then tells that
    // the test's thread was itself stuck.
    held->rewrite({}, [&gate, &heldToTheEnd](const QList<cloud::remote::CachedDocument>&) {
        heldToTheEnd = gate.tryAcquire(1, 60 * 1000);
        return QList<cloud::remote::CachedDocument>();
    });
    RemoteSeen<QuerySnapshot> seen(store->collection(kRemoteChats).snapshots());
    auto written = remoteStart(store->doc(remoteChat("c1")).set({{"n", 1}}));
    std::optional<DocumentSnapshot> read;
    QString readError;
    // The lambda captures nothing and receives what it needs as parameters. Its closure is gone at
    // the end of this statement while the coroutine is still suspended, so captures would dangle;
    // parameters live in the coroutine's frame. The two references name locals that outlast the
    // read.
    [](std::shared_ptr<RemoteDocumentStore> s, std::optional<DocumentSnapshot>& out, QString& error) -> QCoro::Task<void> {
        try {
            out = co_await s->doc(remoteChat("c1")).get(Source::Cache);
        } catch (const CloudException& e) {
            error = e.code();
        }
    }(store, read, readError);
    // This point is reached while the disk is still held: the listen, the write and the read have
    // returned without a result, and the batch is counted as not yet stored.
    test::drainEvents();
    EXPECT_TRUE(seen.snapshots.isEmpty());
    EXPECT_FALSE(read.has_value());
    EXPECT_EQ(store->unstoredBatchCount(), 1);

    // The cache's thread goes on with what was queued, the write before the read, so the read
    // finds n = 1.
    gate.release();
    ASSERT_TRUE(test::waitUntil([&] { return read.has_value() || !readError.isEmpty(); }));
    EXPECT_TRUE(heldToTheEnd);
    ASSERT_TRUE(readError.isEmpty()) << qPrintable(readError);
    EXPECT_EQ(read->get("n").toInt(), 1); // the write made before it
    EXPECT_TRUE(read->metadata.hasPendingWrites);
    ASSERT_TRUE(test::waitUntil([&] { return !seen.snapshots.isEmpty(); }));
    EXPECT_EQ(remoteIds(seen.last()), QStringList{"c1"});
    ASSERT_TRUE(test::waitUntil([&] { return store->unstoredBatchCount() == 0; }));
    EXPECT_FALSE(written->done); // kept until the network is back
}

TEST_F(RemoteStoreTest, OfflineWritesAreSentOnceInOrderOneAtATime)
{
    a.rpc->setReachable(false);
    auto first = remoteStart(a.store->doc(remoteChat("c1")).set({{"n", 1}}));
    auto second = remoteStart(a.store->doc(remoteChat("c1")).update({{"n", 2}}));
    test::drainEvents();
    const DocumentSnapshot local = test::await(a.store->doc(remoteChat("c1")).get(Source::Cache));
    EXPECT_EQ(local.get("n").toInt(), 2);
    EXPECT_TRUE(local.metadata.hasPendingWrites);
    // The time to retry has come, but the server is still out of reach: the attempt must leave
    // both writes queued and fail neither.
    retryNow();
    test::drainEvents();
    EXPECT_FALSE(first->done);
    EXPECT_TRUE(server->commits().isEmpty());

    a.rpc->setReachable(true);
    // Set before the retry, so that the first commit is caught on its way and the test can see
    // whether a second one follows it.
    a.rpc->hold();
    retryNow();
    ASSERT_TRUE(test::waitUntil([&] { return a.rpc->heldCalls() == 1; }));
    test::drainEvents();
    EXPECT_EQ(a.rpc->heldCalls(), 1); // the second waits for the first's answer
    a.rpc->release();
    ASSERT_TRUE(test::waitUntil([&] { return first->done && second->done; }));
    EXPECT_TRUE(first->error.isEmpty() && second->error.isEmpty());
    // Both writes touch c1, so they go out as two commits, the set before the update. In the other
    // order the final value would be 1.
    ASSERT_EQ(server->commits().size(), 2);
    EXPECT_EQ(server->commits()[0][0].kind, WriteKind::Set);
    EXPECT_EQ(server->commits()[1][0].kind, WriteKind::Update);
    EXPECT_EQ(server->get(remoteChat("c1"))->value("n").toInt(), 2);
}

TEST_F(RemoteStoreTest, PendingWritesSurviveARestartAndAreSentOnce)
{
    const QString file = dir.filePath("device.sqlite");
    Device before = device(file);
    before.rpc->setReachable(false);
    auto lost = remoteStart(before.store->doc(remoteChat("c1")).set({{"n", 7}}));
    test::drainEvents();
    // Drops the store and its client before the file is opened again, as the end of a process
    // would. The write was never sent, so the cache file is the one place that still has it.
    before = Device{};
    ASSERT_TRUE(test::waitUntil([&] { return lost->done; })); // its task goes with its store
    EXPECT_TRUE(server->commits().isEmpty());

    test::LogCapture log;
    Device after = device(file);
    // Cut off from the start, so the first snapshot must come from the file: the value 7, still
    // marked as pending and from the cache.
    after.rpc->setReachable(false);
    RemoteSeen<DocumentSnapshot> seen(after.store->doc(remoteChat("c1")).snapshots(true));
    ASSERT_TRUE(test::waitUntil([&] { return !seen.snapshots.isEmpty(); }));
    EXPECT_EQ(seen.last().get("n").toInt(), 7);
    EXPECT_TRUE(seen.last().metadata.hasPendingWrites);
    EXPECT_TRUE(seen.last().metadata.fromCache);

    after.rpc->setReachable(true);
    retryNow();
    ASSERT_TRUE(test::waitUntil([&] { return !seen.last().metadata.hasPendingWrites && !seen.last().metadata.fromCache; }));
    EXPECT_EQ(seen.last().get("n").toInt(), 7);
    // Sent by the second store and by it alone: the first never reached the server, and the retry
    // must not send the batch twice.
    EXPECT_EQ(server->commitsTouching(remoteChat("c1")), 1);
    EXPECT_EQ(after.store->pendingBatchCount(), 0);
    EXPECT_FALSE(log.linesWith(QStringLiteral("[SYNC]")).isEmpty());
}

TEST_F(RemoteStoreTest, ARestartedListenerShowsItsKeptResultThenResumes)
{
    const QString file = dir.filePath("device.sqlite");
    server->put(remoteChat("x"), {{"n", 1}});
    {
        // The inner scope ends the first device's life. The listener is destroyed before the
        // device, the reverse of their declaration, and what it received stays in the file.
        Device before = device(file);
        RemoteSeen<QuerySnapshot> seen(before.store->collection(kRemoteChats).snapshots());
        ASSERT_TRUE(test::waitUntil([&] { return !seen.snapshots.isEmpty(); }));
    }
    // Written while no device runs on that file, so the next listener can learn of y from the
    // server alone.
    server->put(remoteChat("y"), {{"n", 2}});

    Device after = device(file);
    RemoteSeen<QuerySnapshot> seen(after.store->collection(kRemoteChats).snapshots());
    // Two snapshots are expected: the kept result with x, then the server's. The second reports
    // "+y" and not x again, because its changes are counted from the kept result.
    ASSERT_TRUE(test::waitUntil([&] { return seen.snapshots.size() == 2; }));
    EXPECT_TRUE(seen.snapshots[0].metadata.fromCache);
    EXPECT_EQ(remoteIds(seen.snapshots[0]), QStringList{"x"});
    EXPECT_FALSE(seen.snapshots[1].metadata.fromCache);
    EXPECT_EQ(remoteChanges(seen.snapshots[1]), QStringList{"+y"});
    // A token that is not empty shows that the listener asked to go on from where the first device
    // stopped, not to start over.
    EXPECT_FALSE(server->resumeTokens.last().isEmpty());
}

TEST_F(RemoteStoreTest, RefusedWriteFailsAndRollsListenersBack)
{
    server->put(remoteChat("c1"), {{"n", 1}});
    RemoteSeen<DocumentSnapshot> seen(a.store->doc(remoteChat("c1")).snapshots());
    ASSERT_TRUE(test::waitUntil([&] { return !seen.snapshots.isEmpty(); }));
    test::LogCapture log;
    // The next commit will be refused, so the local value 2 has to be taken back after it has been
    // shown.
    a.rpc->refuseNextCommit(QStringLiteral("permission-denied"));
    auto write = remoteStart(a.store->doc(remoteChat("c1")).set({{"n", 2}}));
    ASSERT_TRUE(test::waitUntil([&] { return write->done; }));
    EXPECT_EQ(write->error, "permission-denied");
    // The three snapshots are the server's 1, the pending 2, and 1 again once the refusal has
    // removed the write from the queue.
    ASSERT_TRUE(test::waitUntil([&] { return seen.snapshots.size() == 3; }));
    EXPECT_EQ(seen.snapshots[1].get("n").toInt(), 2); // shown while pending
    EXPECT_EQ(seen.last().get("n").toInt(), 1);
    EXPECT_FALSE(seen.last().metadata.hasPendingWrites);
    EXPECT_EQ(a.store->pendingBatchCount(), 0);
    EXPECT_FALSE(log.linesWith(QStringLiteral("[SYNC]")).isEmpty());
    // The next write is not held up behind it.
    test::await(a.store->doc(remoteChat("c1")).set({{"n", 3}}));
    EXPECT_EQ(server->get(remoteChat("c1"))->value("n").toInt(), 3);
}

TEST_F(RemoteStoreTest, ListenersFollowAnotherDeviceAndResumeAfterTheStreamDrops)
{
    // The same store serves both rounds, while the server tells removals differently in each.
    // Listeners must report the same changes either way.
    for (const bool resets : {false, true}) {
        SCOPED_TRACE(resets ? "removals told by a reset" : "removals told one by one");
        server->resetOnRemoval = resets;
        // Clears the document that the end of the previous round added, so that "y" is again new
        // when the stream resumes.
        server->remove(remoteChat("y"));
        Device b = device();
        server->put(remoteChat("z"), {{"n", 0}}); // stays through the reset
        RemoteSeen<QuerySnapshot> seen(a.store->collection(kRemoteChats).snapshots(true));
        // The result kept from the first round may show before the server's.
        ASSERT_TRUE(test::waitUntil([&] { return !seen.snapshots.isEmpty() && !seen.last().metadata.fromCache; }));

        // The write is kept as a function because a QCoro task starts when it is called. Stored as
        // tasks, the three writes would begin while the list is being built.
        struct Step {
            const char* name;
            std::function<QCoro::Task<void>()> write;
            QStringList changes;
        };
        const QList<Step> steps = {
            {"added", [&] { return b.store->doc(remoteChat("x")).set({{"n", 1}}); }, {"+x"}},
            {"modified", [&] { return b.store->doc(remoteChat("x")).update({{"n", 2}}); }, {"~x"}},
            {"removed", [&] { return b.store->doc(remoteChat("x")).remove(); }, {"-x"}},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            // Taken before the write, so the wait ends at a snapshot that came after it and not at
            // one left from the previous step.
            const qsizetype before = seen.snapshots.size();
            test::await(step.write());
            ASSERT_TRUE(test::waitUntil([&] { return seen.snapshots.size() > before; }));
            EXPECT_EQ(remoteChanges(seen.last()), step.changes);
            EXPECT_FALSE(seen.last().metadata.fromCache);
        }

        a.rpc->setReachable(false);
        ASSERT_TRUE(test::waitUntil([&] { return seen.last().metadata.fromCache; }));
        // Added while the stream is down: the listener can show it only by catching up after the
        // reconnection. x was removed by the last step, which leaves y and z.
        server->put(remoteChat("y"), {{"n", 5}});
        a.rpc->setReachable(true);
        retryNow();
        ASSERT_TRUE(test::waitUntil([&] { return !seen.last().metadata.fromCache; }));
        EXPECT_EQ(remoteIds(seen.last()), (QStringList{"y", "z"}));
        EXPECT_FALSE(server->resumeTokens.last().isEmpty());
    }
}

TEST_F(RemoteStoreTest, CountMismatchOnResumeListensAgainFromScratch)
{
    server->put(remoteChat("x"), {{"n", 1}});
    server->put(remoteChat("y"), {{"n", 2}});
    RemoteSeen<QuerySnapshot> seen(a.store->collection(kRemoteChats).snapshots());
    ASSERT_TRUE(test::waitUntil([&] { return !seen.snapshots.isEmpty(); }));
    EXPECT_EQ(remoteIds(seen.last()), (QStringList{"x", "y"}));

    a.rpc->setReachable(false);
    test::drainEvents(); // the store hears of the drop
    server->remove(remoteChat("x"));
    // Without its record of the deletion, the server cannot tell the resumed target that x is
    // gone. The device still holds two documents where the server has one, and that difference in
    // count is the sign it must act on.
    server->dropTombstones(); // the resumed target will not hear of it
    a.rpc->setReachable(true);
    retryNow();
    ASSERT_TRUE(test::waitUntil([&] { return remoteIds(seen.last()) == QStringList{"y"}; }));
    EXPECT_EQ(remoteChanges(seen.last()), QStringList{"-x"});
    // The last listen carried no token: the store gave up the resumed state and asked for the
    // whole result again.
    EXPECT_TRUE(server->resumeTokens.last().isEmpty());
}

TEST_F(RemoteStoreTest, TargetRemovedWithACauseEndsItsListenerOnly)
{
    // Two listeners on one store, one of them denied. The error must close that one without a
    // snapshot and leave the other able to receive later changes.
    server->denyListen(QStringLiteral("tenants/t2/chats"), QStringLiteral("permission-denied"));
    RemoteSeen<QuerySnapshot> denied(a.store->collection(QStringLiteral("tenants/t2/chats")).snapshots());
    RemoteSeen<QuerySnapshot> allowed(a.store->collection(kRemoteChats).snapshots());
    ASSERT_TRUE(test::waitUntil([&] { return denied.closed && !allowed.snapshots.isEmpty(); }));
    EXPECT_EQ(denied.errors, QStringList{"permission-denied"});
    EXPECT_EQ(a.rpc->openStreams(), 1); // the allowed target's own stream
    EXPECT_TRUE(denied.snapshots.isEmpty());
    server->put(remoteChat("x"), {{"n", 1}});
    ASSERT_TRUE(test::waitUntil([&] { return allowed.last().size() == 1; }));
}

TEST_F(RemoteStoreTest, TransactionsCommitThroughTheServerAndRetryOnContention)
{
    server->put(remoteChat("c1"), {{"n", 1}});
    int runs = 0;
    // The function object outlives the runs that use it, which a coroutine lambda with captures
    // needs. It may run more than once, so whatever it does apart from the transaction happens
    // again on each run.
    std::function<QCoro::Task<void>(Transaction&)> body = [&](Transaction& tx) -> QCoro::Task<void> {
        const DocumentReference ref = a.store->doc(remoteChat("c1"));
        const DocumentSnapshot snap = co_await tx.get(ref);
        // Changes the document after the transaction has read it, in the first run only. That
        // commit meets a conflict, and the second run reads 10 and writes 11; without a new read
        // the result would be 2.
        if (++runs == 1)
            server->put(remoteChat("c1"), {{"n", 10}}); // another client, meanwhile
        tx.set(ref, {{"n", snap.get("n").toInt() + 1}});
    };
    test::await(a.store->runTransaction(body));
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(server->get(remoteChat("c1"))->value("n").toInt(), 11);
    // The committed value must reach the local cache too, not just the server.
    EXPECT_EQ(test::await(a.store->doc(remoteChat("c1")).get(Source::Cache)).get("n").toInt(), 11);
    // Neither the failed attempt nor the successful one may leave a transaction open on the
    // server.
    EXPECT_TRUE(server->transactions.isEmpty());

    test::await(a.store->disableNetwork());
    EXPECT_EQ(codeOf([&] { test::await(a.store->runTransaction(body)); }), "unavailable");
    // Still 2: with the network off, the transaction fails before its body is run.
    EXPECT_EQ(runs, 2);
}

TEST_F(RemoteStoreTest, DisabledNetworkQueuesWritesAndShowsTheCache)
{
    RemoteSeen<DocumentSnapshot> seen(a.store->doc(remoteChat("c1")).snapshots(true));
    ASSERT_TRUE(test::waitUntil([&] { return !seen.snapshots.isEmpty(); }));
    EXPECT_FALSE(seen.last().exists);

    test::await(a.store->disableNetwork());
    ASSERT_TRUE(test::waitUntil([&] { return seen.last().metadata.fromCache; }));
    auto write = remoteStart(a.store->doc(remoteChat("c1")).set({{"n", 1}}));
    ASSERT_TRUE(test::waitUntil([&] { return seen.last().exists; }));
    EXPECT_TRUE(seen.last().metadata.hasPendingWrites);
    // A disabled network is not a failure to retry. Moving the clock must neither send the queued
    // write nor open a stream.
    retryNow();
    test::drainEvents();
    EXPECT_TRUE(server->commits().isEmpty());
    EXPECT_EQ(a.rpc->openStreams(), 0);

    test::await(a.store->enableNetwork());
    ASSERT_TRUE(test::waitUntil([&] { return write->done; }));
    EXPECT_TRUE(write->error.isEmpty());
    ASSERT_TRUE(test::waitUntil([&] { return !seen.last().metadata.fromCache && !seen.last().metadata.hasPendingWrites; }));
    EXPECT_EQ(seen.last().get("n").toInt(), 1);
    // One commit in all: the write that waited goes out once when the network is enabled.
    EXPECT_EQ(server->commits().size(), 1);
}

// The server applied the batch but its answer never came back: the device
// was killed before striking it off, or the answer was lost on the way. Sent
// again, its precondition has it refused whole and it counts as done.
TEST_F(RemoteStoreTest, ABatchSentAgainAfterTheServerAppliedItAddsItsIncrementOnce)
{
    const QString total = QStringLiteral("tenants/t1/abonnes/a");
    const struct {
        const char* name;
        std::function<WriteBatch(DocumentStore&)> batch;
        qint64 total;
    } batches[] = {
        {"a new payment",
         [&](DocumentStore& s) {
             // The payment document acts as the guard for the increment beside it. The first pass
             // brings the total to 25 and creates p1, so create() has the second pass refused
             // whole.
             WriteBatch b = s.batch();
             b.create(s.doc(QStringLiteral("tenants/t1/paiements/p1")), {{"m", 5}});
             b.set(s.doc(total), {{"paye", FieldValue::increment(qint64(5))}}, true);
             return b;
         },
         25},
        {"a payment cancelled",
         [&](DocumentStore& s) {
             // Here the guard is the removal of a document that must exist. With p0 gone after the
             // first pass, the total stays 0 and does not fall to -20.
             WriteBatch b = s.batch();
             b.removeExisting(s.doc(QStringLiteral("tenants/t1/paiements/p0")));
             b.set(s.doc(total), {{"paye", FieldValue::increment(qint64(-20))}}, true);
             return b;
         },
         0},
    };
    int round = 0;
    for (const bool killed : {true, false}) {
        for (const auto& c : batches) {
            SCOPED_TRACE(std::string(c.name) + (killed ? ", device killed" : ", answer lost"));
            // Four rounds share one server, so each begins again with total 20, p0 present and p1
            // absent.
            server->put(total, {{"paye", 20}});
            server->put(QStringLiteral("tenants/t1/paiements/p0"), {{"m", 20}});
            server->remove(QStringLiteral("tenants/t1/paiements/p1"));
            const QString file = dir.filePath(QStringLiteral("device-%1.sqlite").arg(++round));
            // The number of commits once this batch has been applied. It is compared again at the
            // end, where an equal number shows that the batch sent again added none.
            const qsizetype applied = server->commits().size() + 1;

            Device d = device(file);
            d.rpc->holdAcknowledgements();
            auto first = remoteStart(c.batch(*d.store).commit());
            ASSERT_TRUE(test::waitUntil([&] { return server->commits().size() == applied; }));
            EXPECT_EQ(server->get(total)->value("paye").toLongLong(), c.total);
            test::LogCapture log;
            if (killed) {
                // A second hold on the client, so the held answer can still be let go after the
                // device has been dropped.
                const std::shared_ptr<FakeFirestoreRpc> gone = d.rpc;
                d = Device{};     // killed: the batch is still in the cache file
                gone->release();  // the old store's answer, to no one
                d = device(file);
            } else {
                // The link is cut before the answer is let go, so that the answer is lost on the
                // way and the store has to send the batch again.
                d.rpc->setReachable(false);
                d.rpc->release();
                test::drainEvents();
                d.rpc->setReachable(true);
                retryNow();
            }
            // A new store reads the batch back from its cache first.
            ASSERT_TRUE(test::waitUntil([&] {
                // For a restarted store the log line is awaited as well, since a count of 0 could
                // also mean that the batch has not been read from the file yet.
                return (!killed || !log.linesWith(QStringLiteral("reprise(s) au démarrage")).isEmpty())
                       && d.store->pendingBatchCount() == 0 && first->done;
            }));
            // After a kill, the first task ends with its store, so its error says nothing about
            // the batch. With a lost answer, the same task must end as a success.
            if (!killed) {
                EXPECT_EQ(first->error, QString());
            }
            EXPECT_EQ(server->commits().size(), applied);
            EXPECT_EQ(server->get(total)->value("paye").toLongLong(), c.total);
            EXPECT_FALSE(log.linesWith(QStringLiteral("déjà appliquée")).isEmpty());
            EXPECT_TRUE(log.linesWith(QStringLiteral("refusée")).isEmpty());
            // The device shows the server's total, not its own guess.
            test::drainEvents();
            // Neither case expects -1, so a failed read cannot be mistaken for the total 0 of the
            // cancelled payment.
            qint64 shown = -1;
            try {
                shown = test::await(d.store->doc(total).get(Source::Cache)).get("paye").toLongLong();
            } catch (const CloudException&) {
            }
            EXPECT_EQ(shown, c.total);
        }
    }
}

TEST_F(RemoteStoreTest, QueuedBatchesShareACommitWhileEachStaysWhole)
{
    // A batch is written as "set a" or "update a" lines, or "300 x" for 300
    // documents x0 … x299; sizes are those of the commits the server got.
    struct Case {
        const char* name;
        QList<QStringList> batches;
        QList<qsizetype> commitSizes;
        QStringList errors; // per batch
        std::optional<int> lastA;
    };
    // The first three batches make 1 + 2 + 1 = 4 writes on different documents, hence one commit.
    // "update a" follows a queued write to the same document and needs a commit of its own. The
    // two batches of 300 are neither joined into 600 nor split. In the last case the refused batch
    // leaves no commit, and its neighbours arrive as two commits of one write.
    const QList<Case> cases{
        {"different documents", {{"set a"}, {"set b", "set c"}, {"set d"}}, {4}, {"", "", ""}, 1},
        {"a document written again", {{"set a"}, {"set b"}, {"update a"}}, {2, 1}, {"", "", ""}, 2},
        {"more than one commit holds", {{"300 x"}, {"300 y"}}, {300, 300}, {"", ""}, {}},
        {"a refused batch", {{"set a"}, {"update gone"}, {"set c"}}, {1, 1}, {"", "not-found", ""}, 1},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server is shared by the cases, so ids become "r1-a", "r2-a" and so on. "gone" is
        // never set under any prefix, which makes its update fail.
        const QString prefix = QStringLiteral("r%1-").arg(++round);
        Device d = device();
        // The batches must be queued together before any is sent; with the network on, the first
        // could leave alone.
        test::await(d.store->disableNetwork());
        QList<std::shared_ptr<RemoteOutcome>> outcomes;
        for (const QStringList& lines : c.batches) {
            auto batch = d.store->batch();
            for (const QString& line : lines) {
                const QString op = line.section(QLatin1Char(' '), 0, 0);
                const QString id = prefix + line.section(QLatin1Char(' '), 1);
                if (op == u"set")
                    batch.set(d.store->doc(remoteChat(qPrintable(id))), {{"n", 1}});
                else if (op == u"update")
                    batch.update(d.store->doc(remoteChat(qPrintable(id))), {{"n", 2}});
                // toInt() gives 0 for "set" and "update", so the loop does nothing for those
                // lines. "300 x" in the third case writes r3-x0 to r3-x299.
                for (int i = 0; i < op.toInt(); ++i)
                    batch.set(d.store->doc(remoteChat(qPrintable(id + QString::number(i)))), {{"n", i}});
            }
            outcomes.append(remoteStart(batch.commit()));
        }
        // Sent once on the disk; joined, all of them, when they all are.
        ASSERT_TRUE(test::waitUntil([&] { return d.store->unstoredBatchCount() == 0; }));
        // Index of the first commit of this case, as the server also keeps those of the earlier
        // ones.
        const qsizetype before = server->commits().size();
        test::await(d.store->enableNetwork());
        ASSERT_TRUE(test::waitUntil([&] {
            return std::all_of(outcomes.begin(), outcomes.end(), [](const auto& o) { return o->done; });
        }));
        // Gathered in the order the batches were made, so each error is matched to its own batch:
        // a refusal in the middle must not spread to its neighbours.
        QStringList errors;
        for (const auto& o : outcomes)
            errors.append(o->error);
        EXPECT_EQ(errors, c.errors);
        QList<qsizetype> sizes;
        for (qsizetype i = before; i < server->commits().size(); ++i)
            sizes.append(server->commits()[i].size());
        EXPECT_EQ(sizes, c.commitSizes);
        EXPECT_EQ(d.store->pendingBatchCount(), 0);
        // In order: the server keeps the last value written to "a".
        if (c.lastA) {
            // Compared only where a case gives a value, as the case with 600 documents never
            // writes "a". In the second case 2 shows that the update came after the set.
            EXPECT_EQ(server->get(remoteChat(qPrintable(prefix + QLatin1Char('a'))))->value("n").toInt(), *c.lastA);
        }
    }
}

} // namespace
