/*
 * Live queries on the local store are checked by recording what their snapshot streams deliver and
 * comparing it with what the store holds. The helper turns a stream's data, error and done
 * callbacks into a plain record that a test can wait on. Delivery goes through the event loop, so
 * a test first waits until an expected count is reached, then may drain the loop to show that
 * nothing more comes. Two tests open a data folder themselves, because they depend on the database
 * file.
 */
#include "local_store_fixture.h"

#include "platform/cloud/cloud_error.h"
#include "platform/cloud/local/local_provisioning.h"
#include "tests/fixtures/disk_syncs.h"

#include <QRandomGenerator>

using namespace zerya;
using namespace zerya::cloud;
using test::LocalStoreTest;

namespace {

const QString kLiveConvs = QStringLiteral("tenants/t1/conversations");

struct Seen {
    QList<QuerySnapshot> snapshots;
    QStringList errors;
    int done = 0;
};

// The callbacks keep a reference to seen, so the record must outlive the returned subscription and
// is declared before it in the tests. Errors arrive as an exception_ptr, which has to be rethrown
// to read the code.
Subscription follow(const Stream<QuerySnapshot>& stream, Seen& seen)
{
    return stream.listen([&seen](const QuerySnapshot& s) { seen.snapshots.append(s); },
                         [&seen](std::exception_ptr e) {
                             try {
                                 std::rethrow_exception(e);
                             } catch (const CloudException& ex) {
                                 seen.errors.append(ex.code());
                             }
                         },
                         [&seen] { ++seen.done; });
}

} // namespace

TEST_F(LocalStoreTest, CancelledListenersStopAndLateListenersStartFresh)
{
    Seen first;
    {
        // The subscription ends with this block, and its destruction is what cancels the listener.
        // Waiting for the first snapshot shows that the listener was really running before that.
        const Subscription sub = follow(store->collection(kLiveConvs).snapshots(), first);
        ASSERT_TRUE(test::waitUntil([&] { return first.snapshots.size() == 1; }));
    }
    put(kLiveConvs + "/a", {{"t", 1}});
    test::drainEvents();
    EXPECT_EQ(first.snapshots.size(), 1);

    // A stream made but never listened to costs nothing after this turn.
    (void)store->collection(kLiveConvs).snapshots();
    test::drainEvents();

    // The listener survives the store that made it.
    Seen late;
    Subscription sub = follow(store->collection(kLiveConvs).snapshots(), late);
    ASSERT_TRUE(test::waitUntil([&] { return late.snapshots.size() == 1; }));
    // The write made after the first listener was gone is already in this one's first snapshot.
    EXPECT_EQ(ids(late.snapshots[0]), QStringList{"a"});
    store.reset();
    sub.cancel();
    test::drainEvents();
}

TEST_F(LocalStoreTest, InvalidLiveQueryEndsWithAnError)
{
    Seen seen;
    // An In filter with an empty list does not throw where it is built; the refusal comes through
    // the stream, which then ends.
    const Subscription sub =
        follow(store->collection(kLiveConvs).where("x", FilterOp::In, QVariantList{}).snapshots(), seen);
    ASSERT_TRUE(test::waitUntil([&] { return seen.done == 1; }));
    EXPECT_EQ(seen.errors, QStringList{"invalid-argument"});
    EXPECT_TRUE(seen.snapshots.isEmpty());
}

// Live queries follow a burst of another device's commits from the documents
// written alone: each ends on the server's result, whatever the reads that
// the commits' news coalesced into.
TEST_F(LocalStoreTest, LiveQueriesEndOnTheServersResultAfterABurstOfWrites)
{
    const CollectionReference convs = store->collection(kLiveConvs);
    const QList<Query> queries{convs.orderBy("t"), convs.orderBy("t", true).limit(5),
                               convs.where("s", FilterOp::Equal, "a").orderBy("t").limit(4),
                               convs.orderBy("t").limitToLast(3)};
    for (int i = 0; i < 12; ++i)
        put(kLiveConvs + QStringLiteral("/d%1").arg(i), {{"t", i}, {"s", i % 2 ? "a" : "b"}});
    // Sized before anyone listens: the callbacks hold a reference to their element, which a
    // reallocation would leave dangling.
    std::vector<Seen> seen(queries.size());
    std::vector<Subscription> subs;
    for (int q = 0; q < queries.size(); ++q)
        subs.push_back(follow(queries.at(q).snapshots(), seen[q]));
    for (const Seen& s : seen)
        ASSERT_TRUE(test::waitUntil([&] { return !s.snapshots.isEmpty(); }));

    // A fixed seed gives the same writes on each run, so a failure can be repeated.
    QRandomGenerator random(7);
    for (int w = 0; w < 80; ++w) {
        // Only d0 to d11 exist at the start, so a Set may create d12 to d15, and a Delete may hit
        // a document that is not there.
        const QString path = kLiveConvs + QStringLiteral("/d%1").arg(random.bounded(16));
        const Write write = random.bounded(5) == 0
                                ? Write{WriteKind::Delete, path, {}}
                                : Write{WriteKind::Set, path,
                                        {{"t", int(random.bounded(20))}, {"s", random.bounded(2) ? "a" : "b"}}};
        backend->runSync([&](local::LocalBackend& b) { b.documents().commit({write}); });
        // Drains after writes 0, 9, 18 and so on up to 72, which lets the commits in between pile
        // up.
        if (w % 9 == 0)
            test::drainEvents();
    }
    // Gives "d3=3a" for document d3 with t 3 and s "a", so comparing two lists checks order, ids
    // and both fields.
    const auto text = [](const QList<DocumentSnapshot>& docs) {
        QStringList out;
        for (const DocumentSnapshot& d : docs)
            out << d.id + u'=' + d.data.value("t").toString() + d.data.value("s").toString();
        return out;
    };
    for (int q = 0; q < queries.size(); ++q) {
        SCOPED_TRACE(q);
        // The commits are over, so this read is the final result. The listener may still be
        // behind, hence the wait on its last snapshot.
        const QStringList server = text(test::await(queries.at(q).get(Source::Server)).docs);
        EXPECT_TRUE(test::waitUntil([&] { return text(seen[q].snapshots.last().docs) == server; }))
            << text(seen[q].snapshots.last().docs).join(u' ').toStdString() << " / " << server.join(u' ').toStdString();
    }
}

TEST(LocalBackendOnFile, WritesOfAnotherProgramOnTheFileReachLiveQueries)
{
    // zerya-local writes the same database file from its own process: the
    // running program's listeners hear of it without a restart.
    QTemporaryDir dir;
    auto running = local::LocalBackend::open(dir.path());
    auto store = local::LocalDocumentStore::create(running);
    Seen seen;
    const Subscription sub = follow(store->collection(kLiveConvs).snapshots(), seen);
    ASSERT_TRUE(test::waitUntil([&] { return seen.snapshots.size() == 1; }));

    {
        // A second open of the same folder plays the other program; the block closes it again
        // before the wait.
        local::LocalProvisioning admin(local::LocalBackend::open(dir.path()));
        admin.importDocuments(R"({"tenants/t1/conversations/importee": {"name": "Awa"}})");
    }
    ASSERT_TRUE(test::waitUntil([&] { return seen.snapshots.size() == 2; }));
    EXPECT_EQ(seen.snapshots[1].docs.value(0).id, "importee");
    EXPECT_EQ(seen.snapshots[1].docs.value(0).data.value("name"), QVariant("Awa"));

    // Its own writes are not mistaken for another program's.
    test::await(store->doc(kLiveConvs + "/b").set({{"name", "Binta"}}));
    ASSERT_TRUE(test::waitUntil([&] { return seen.snapshots.size() == 3; }));
    // A reread caused by the store's own write would show up here as a fourth snapshot.
    test::drainEvents();
    EXPECT_EQ(seen.snapshots.size(), 3);
}

TEST(LocalBackendOnFile, AWriteReachesTheDiskBeforeItIsAcknowledged)
{
    // The device strikes the write off its queue once acknowledged: this
    // file then holds the only copy.
    QTemporaryDir dir;
    test::DiskSyncs syncs;
    {
        auto backend = local::LocalBackend::open(dir.path());
        auto store = local::LocalDocumentStore::create(backend);
        // Taken after opening, so syncs made while the database is opened do not count.
        const int before = syncs.walSyncs();
        test::await(store->doc(kLiveConvs + "/a").set({{"name", "Awa"}}));
        EXPECT_GT(syncs.walSyncs(), before);
    }
}
