#include "local_store_fixture.h"

#include "platform/cloud/cloud_error.h"
#include "platform/cloud/local/local_provisioning.h"
#include "tests/fixtures/disk_syncs.h"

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
    EXPECT_EQ(ids(late.snapshots[0]), QStringList{"a"});
    store.reset();
    sub.cancel();
    test::drainEvents();
}

TEST_F(LocalStoreTest, InvalidLiveQueryEndsWithAnError)
{
    Seen seen;
    const Subscription sub =
        follow(store->collection(kLiveConvs).where("x", FilterOp::In, QVariantList{}).snapshots(), seen);
    ASSERT_TRUE(test::waitUntil([&] { return seen.done == 1; }));
    EXPECT_EQ(seen.errors, QStringList{"invalid-argument"});
    EXPECT_TRUE(seen.snapshots.isEmpty());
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
        local::LocalProvisioning admin(local::LocalBackend::open(dir.path()));
        admin.importDocuments(R"({"tenants/t1/conversations/importee": {"name": "Awa"}})");
    }
    ASSERT_TRUE(test::waitUntil([&] { return seen.snapshots.size() == 2; }));
    EXPECT_EQ(seen.snapshots[1].docs.value(0).id, "importee");
    EXPECT_EQ(seen.snapshots[1].docs.value(0).data.value("name"), QVariant("Awa"));

    // Its own writes are not mistaken for another program's.
    test::await(store->doc(kLiveConvs + "/b").set({{"name", "Binta"}}));
    ASSERT_TRUE(test::waitUntil([&] { return seen.snapshots.size() == 3; }));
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
        const int before = syncs.walSyncs();
        test::await(store->doc(kLiveConvs + "/a").set({{"name", "Awa"}}));
        EXPECT_GT(syncs.walSyncs(), before);
    }
}
