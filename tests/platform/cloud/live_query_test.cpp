#include "local_store_fixture.h"

#include "platform/cloud/cloud_error.h"
#include "platform/cloud/local/local_provisioning.h"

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

QStringList describe(const QuerySnapshot& s)
{
    QStringList out;
    for (const DocumentChange& c : s.docChanges) {
        const char* kind = c.type == DocumentChangeType::Added ? "+" : c.type == DocumentChangeType::Removed ? "-" : "~";
        out << QStringLiteral("%1%2 %3>%4").arg(kind, c.doc.id).arg(c.oldIndex).arg(c.newIndex);
    }
    return out;
}

} // namespace

TEST_F(LocalStoreTest, LiveQueryDeliversAddedModifiedAndRemoved)
{
    put(kLiveConvs + "/a", {{"t", 1}});
    put(kLiveConvs + "/b", {{"t", 2}});
    Seen seen;
    // The two newest conversations, newest first.
    const Subscription sub = follow(store->collection(kLiveConvs).orderBy("t", true).limit(2).snapshots(), seen);
    ASSERT_TRUE(test::waitUntil([&] { return seen.snapshots.size() == 1; }));
    EXPECT_EQ(describe(seen.snapshots[0]), (QStringList{"+b -1>0", "+a -1>1"}));
    EXPECT_FALSE(seen.snapshots[0].metadata.fromCache);

    put(kLiveConvs + "/c", {{"t", 3}}); // pushes a out of the window
    ASSERT_TRUE(test::waitUntil([&] { return seen.snapshots.size() == 2; }));
    EXPECT_EQ(describe(seen.snapshots[1]), (QStringList{"-a 1>-1", "+c -1>0"}));
    EXPECT_EQ(ids(seen.snapshots[1]), (QStringList{"c", "b"}));

    put(kLiveConvs + "/b", {{"t", 4}, {"unread", 1}}); // modified and moved to the top
    ASSERT_TRUE(test::waitUntil([&] { return seen.snapshots.size() == 3; }));
    EXPECT_EQ(describe(seen.snapshots[2]), (QStringList{"~b 1>0"}));

    test::await(store->doc(kLiveConvs + "/b").remove());
    ASSERT_TRUE(test::waitUntil([&] { return seen.snapshots.size() == 4; }));
    EXPECT_EQ(describe(seen.snapshots[3]), (QStringList{"-b 0>-1", "+a -1>1"}));

    // Writes elsewhere raise nothing.
    put("tenants/t1/other/x", {{"t", 9}});
    put(kLiveConvs + "/zz/messages/m1", {{"t", 9}});
    test::drainEvents();
    EXPECT_EQ(seen.snapshots.size(), 4);
    EXPECT_TRUE(seen.errors.isEmpty());
}

TEST_F(LocalStoreTest, DocumentListenerAndMetadataOnlyChanges)
{
    const QString path = kLiveConvs + "/a";
    QList<DocumentSnapshot> plain, withMeta;
    const Subscription s1 = store->doc(path).snapshots().listen([&](const DocumentSnapshot& d) { plain << d; });
    const Subscription s2 =
        store->doc(path).snapshots(true).listen([&](const DocumentSnapshot& d) { withMeta << d; });
    ASSERT_TRUE(test::waitUntil([&] { return plain.size() == 1 && withMeta.size() == 1; }));
    EXPECT_FALSE(plain[0].exists);

    put(path, {{"name", "Awa"}});
    ASSERT_TRUE(test::waitUntil([&] { return plain.size() == 2 && withMeta.size() == 2; }));
    EXPECT_EQ(plain[1].data.value("name"), QVariant("Awa"));

    // Going offline changes only the metadata (served from the cache).
    test::await(store->disableNetwork());
    ASSERT_TRUE(test::waitUntil([&] { return withMeta.size() == 3; }));
    EXPECT_TRUE(withMeta[2].metadata.fromCache);
    test::await(store->enableNetwork());
    ASSERT_TRUE(test::waitUntil([&] { return withMeta.size() == 4; }));
    EXPECT_FALSE(withMeta[3].metadata.fromCache);
    test::drainEvents();
    EXPECT_EQ(plain.size(), 2) << "metadata-only changes are not raised without asking";
}

TEST_F(LocalStoreTest, TwoDevicesOnOneBackendSeeEachOthersWrites)
{
    auto other = cloud::local::LocalDocumentStore::create(backend);
    Seen seen;
    const Subscription sub = follow(other->collection(kLiveConvs + "/a/messages").orderBy("at").snapshots(), seen);
    ASSERT_TRUE(test::waitUntil([&] { return seen.snapshots.size() == 1; }));
    EXPECT_TRUE(seen.snapshots[0].isEmpty());

    put(kLiveConvs + "/a/messages/m1", {{"at", 1}, {"text", "Bonjour"}});
    ASSERT_TRUE(test::waitUntil([&] { return seen.snapshots.size() == 2; }));
    EXPECT_EQ(seen.snapshots[1].docs.value(0).data.value("text"), QVariant("Bonjour"));
}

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
    ASSERT_TRUE(test::waitUntil([&] { return seen.snapshots.size() == 2; }, 10000));
    EXPECT_EQ(seen.snapshots[1].docs.value(0).id, "importee");
    EXPECT_EQ(seen.snapshots[1].docs.value(0).data.value("name"), QVariant("Awa"));

    // Its own writes are not mistaken for another program's.
    test::await(store->doc(kLiveConvs + "/b").set({{"name", "Binta"}}));
    ASSERT_TRUE(test::waitUntil([&] { return seen.snapshots.size() == 3; }));
    test::drainEvents();
    EXPECT_EQ(seen.snapshots.size(), 3);
}
