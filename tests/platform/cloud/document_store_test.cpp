/*
 * Exercises the document store through its public references, queries and batches, on the store
 * and backend the fixture provides. Refused calls are reduced to their error code, while random
 * queries are compared with the same query run by finishQuery over a copy of the documents in
 * memory. The last test sets two clients of one backend against each other, where the order in
 * which answers are handled decides the outcome. Calls return tasks, so a result or a refusal is
 * seen when the task is awaited, except for an invalid identifier, which throws at once.
 */
#include "local_store_fixture.h"

#include "base/clock.h"
#include "platform/cloud/cloud_error.h"
#include "platform/cloud/local/query_engine.h"

#include <QRandomGenerator>

#include <cmath>

using namespace zerya;
using namespace zerya::cloud;
using test::LocalStoreTest;

namespace {

const QString kItems = QStringLiteral("tenants/t1/items");

// Takes a callable rather than a task, so that an exception thrown while the reference or the task
// is being made is caught as well. Success gives a text equal to no expected code, and an
// exception of another type passes through and fails the test.
template<class F>
QString errorCode(F&& f)
{
    try {
        f();
    } catch (const CloudException& e) {
        return e.code();
    }
    return QStringLiteral("(aucune erreur)");
}

} // namespace

TEST_F(LocalStoreTest, InvalidQueriesAreRefused)
{
    const CollectionReference items = store->collection(kItems);
    // In turn: an empty list, a value that is no list, ranges on two fields, a range on one field
    // with the first order on another, a limit from the end without an order, and a path of two
    // segments, which names a document. Building them here must not throw; the refusal comes from
    // get().
    const Query bad[] = {
        items.where("n", FilterOp::In, QVariantList{}),
        items.where("n", FilterOp::In, 3),
        items.where("n", FilterOp::Less, 3).where("s", FilterOp::Greater, "a"),
        items.where("n", FilterOp::Less, 3).orderBy("s"),
        items.limitToLast(2),
        store->collection("tenants/t1"),
    };
    for (const Query& q : bad)
        EXPECT_EQ(errorCode([&] { test::await(q.get()); }), "invalid-argument");
}

TEST_F(LocalStoreTest, IndexedQueriesAgreeWithAFullScan)
{
    // The server walks field indexes and stops early; the same query over
    // every document in memory must give the same answer.
    QRandomGenerator rng(42);
    QList<local::StoredDoc> all;
    auto batch = store->batch();
    for (int i = 0; i < 300; ++i) {
        QVariantMap data;
        // Of ten draws, six give whole scores from 0 to 7, two give halves, one a text and one no
        // score at all, so the order must deal with mixed types and with documents lacking the
        // field.
        const int kind = rng.bounded(10);
        if (kind < 6)
            data["score"] = rng.bounded(8); // many ties
        else if (kind < 8)
            data["score"] = rng.bounded(8) + 0.5;
        else if (kind < 9)
            data["score"] = QStringLiteral("t%1").arg(rng.bounded(3));
        data["group"] = QStringList{"a", "b", "c"}.at(rng.bounded(3));
        const QString id = QStringLiteral("d%1").arg(rng.bounded(100000), 5, 10, QLatin1Char('0'));
        batch.set(store->doc(kItems + "/" + id), data);
        // An identifier can be drawn twice, and the later set replaces the whole document. Without
        // dropping the earlier copy, the expected answer would list it twice.
        all.erase(std::remove_if(all.begin(), all.end(), [&](const auto& d) { return d.id == id; }), all.end());
        all.append({kItems + "/" + id, id, data});
    }
    test::await(batch.commit());

    for (int round = 0; round < 200; ++round) {
        Query q = store->collection(kItems);
        if (rng.bounded(2))
            q = q.where("group", FilterOp::Equal, QStringList{"a", "b", "c"}.at(rng.bounded(3)));
        const bool ordered = rng.bounded(4) != 0;
        if (ordered)
            q = q.orderBy("score", rng.bounded(2));
        // Only with the order on score: the query without an order has no range, cursor or limit
        // from the end to combine with.
        if (ordered && rng.bounded(2)) {
            // A range on the ordered field bounds the index walk: of each
            // type, numbers whole or not, and texts.
            const FilterOp ops[] = {FilterOp::Less, FilterOp::LessOrEqual, FilterOp::Greater,
                                    FilterOp::GreaterOrEqual, FilterOp::Equal};
            const QVariant bounds[] = {QVariant(rng.bounded(8)), QVariant(rng.bounded(8) + 0.5),
                                       QVariant(QStringLiteral("t%1").arg(rng.bounded(3)))};
            q = q.where("score", ops[rng.bounded(5)], bounds[rng.bounded(3)]);
        }
        // The cursor gives the score alone, so it passes every tie: after 3, an ascending walk
        // goes on at 3.5 and a descending one at 2.5.
        if (ordered && rng.bounded(2))
            q = q.startAfter({QVariant(rng.bounded(8))});
        // One round in three has no limit. Otherwise a quarter of the ordered queries count from
        // the end, which an unordered query may not do, and the limit runs from 1 to 20.
        if (rng.bounded(3))
            q = rng.bounded(4) == 0 && ordered ? q.limitToLast(1 + rng.bounded(20)) : q.limit(1 + rng.bounded(20));
        QStringList expected;
        for (const auto& d : local::finishQuery(all, q.spec()))
            expected << d.id;
        // Compares order as well as content. The seed is fixed, so a failing round comes back on
        // the next run.
        ASSERT_EQ(run(q, Source::Server), expected) << "round " << round;
    }
}

TEST_F(LocalStoreTest, ServerTimestampsTakeTheBackendClock)
{
    VirtualClock clock;
    // Declared after the clock it refers to, so it is destroyed first.
    ScopedClock scope(clock);
    const auto ref = store->doc("tenants/t1/counters/c");
    test::await(ref.set({{"at", FieldValue::serverTimestamp()}}));
    EXPECT_EQ(test::await(ref.get()).data.value("at").toDateTime(), clock.now());
}

TEST_F(LocalStoreTest, GeneratedIdsAndPaths)
{
    const auto ref = test::await(store->collection("tenants/t1/notes").add({{"text", "bonjour"}}));
    EXPECT_EQ(ref.id().size(), 20);
    EXPECT_EQ(ref.parent().path(), "tenants/t1/notes");
    EXPECT_TRUE(test::await(ref.get()).exists);
    EXPECT_EQ(ref.collection("lines").path(), ref.path() + "/lines");
    EXPECT_EQ(errorCode([&] { test::await(store->doc("tenants").get()); }), "invalid-argument");

    // A new identifier only on request; none drawn twice.
    const CollectionReference notes = store->collection("tenants/t1/notes");
    const DocumentReference drawn = notes.newDoc();
    EXPECT_EQ(drawn.parent().path(), "tenants/t1/notes");
    EXPECT_EQ(drawn.id().size(), 20);
    EXPECT_NE(notes.newDoc().id(), drawn.id());
    EXPECT_FALSE(test::await(drawn.get()).exists);
    EXPECT_EQ(notes.doc("n1").path(), "tenants/t1/notes/n1");
}

TEST_F(LocalStoreTest, IdentifiersThatWouldNameAnotherPathAreRefusedBeforeAnyWrite)
{
    const CollectionReference notes = store->collection("tenants/t1/notes");
    // From this collection, "a/b/c" would make a well-formed document path of six segments,
    // tenants/t1/notes/a/b/c, and the write would land in the collection notes/a/b. Counting
    // segments would not catch it; the identifier itself must be checked.
    for (const QString& id : {QString(), QStringLiteral("a/b"), QStringLiteral("/"), QStringLiteral("a/b/c")}) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_EQ(errorCode([&] { test::await(notes.doc(id).set({{"v", 1}})); }), "invalid-argument");
    }
    // No await here: doc() itself throws, before there is a reference to write through.
    try {
        notes.doc("x/y");
        FAIL() << "no refusal";
    } catch (const FirestoreException& e) {
        EXPECT_EQ(e.message(), "Identifiant de document invalide.");
    }
    EXPECT_EQ(test::await(store->collection("tenants/t1/notes").count()), 0);
    EXPECT_EQ(test::await(store->collection("tenants/t1/notes/a/b").count()), 0);
}

// A query's answer goes into the device's cache on the backend's worker, a
// write's answer on this thread when it arrives: whichever comes in last,
// the cache keeps the newer server state.
TEST_F(LocalStoreTest, TheCacheKeepsTheNewerOfAnswersArrivingOutOfOrder)
{
    const auto other = cloud::local::LocalDocumentStore::create(backend);
    const QString path = kItems + QStringLiteral("/x");
    // Handed to the worker in this order: my write, theirs, then my read.
    QCoro::Task<void> mine = store->doc(path).set({{"v", 1}});
    QCoro::Task<void> theirs = other->doc(path).set({{"v", 2}});
    QCoro::Task<QuerySnapshot> read = store->collection(kItems).get(Source::Server);
    // The worker runs all three before this thread hears of the first.
    backend->runSync([](cloud::local::LocalBackend&) {});
    // The answer for v = 1 is handled here, after the worker has already cached v = 2 from the
    // read. A cache keeping whatever came last would end at 1.
    test::await(std::move(mine));
    test::await(std::move(theirs));
    ASSERT_EQ(test::await(std::move(read)).docs.value(0).get("v").toInt(), 2);
    EXPECT_EQ(test::await(store->doc(path).get(Source::Cache)).get("v").toInt(), 2);
}
