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

class QueryTest : public LocalStoreTest {
protected:
    void SetUp() override
    {
        const QDateTime t(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
        put(kItems + "/a", {{"n", 1}, {"s", "x"}, {"tags", QVariantList{"red", "blue"}}, {"t", t}});
        put(kItems + "/b", {{"n", 2.5}, {"s", "y"}, {"tags", QVariantList{"green"}}, {"t", t.addDays(1)}});
        put(kItems + "/c", {{"n", 3}, {"s", "x"}, {"tags", QVariantList{}}, {"m", QVariantMap{{"k", 2}}}});
        put(kItems + "/d", {{"n", "3"}, {"s", "z"}});
        put(kItems + "/e", {{"s", "x"}, {"m", QVariantMap{{"k", 1}}}});
        put(kItems + "/f", {{"n", QVariant()}, {"s", "w"}});
        put("tenants/t1/other/a", {{"n", 1}}); // another collection
    }
    CollectionReference items() { return store->collection(kItems); }
};

} // namespace

TEST_F(QueryTest, EachFilterOperator)
{
    struct Case {
        const char* field;
        FilterOp op;
        QVariant value;
        QStringList expected;
    };
    const Case cases[] = {
        {"n", FilterOp::Equal, 1, {"a"}},
        {"n", FilterOp::Equal, 1.0, {"a"}},
        {"n", FilterOp::Equal, QVariant(), {"f"}},
        {"n", FilterOp::NotEqual, 1, {"b", "c", "d"}}, // ordered by n; missing and null left out
        {"n", FilterOp::Less, 3, {"a", "b"}},
        {"n", FilterOp::LessOrEqual, 3, {"a", "b", "c"}},
        {"n", FilterOp::Greater, 1, {"b", "c"}}, // the text "3" is not a number
        {"n", FilterOp::GreaterOrEqual, "3", {"d"}},
        {"n", FilterOp::In, QVariantList{1, 3, "nope"}, {"a", "c"}},
        {"n", FilterOp::NotIn, QVariantList{1, 2.5}, {"c", "d"}},
        {"tags", FilterOp::ArrayContains, "red", {"a"}},
        {"tags", FilterOp::ArrayContainsAny, QVariantList{"green", "red"}, {"a", "b"}},
        {"s", FilterOp::Equal, "x", {"a", "c", "e"}},
        {"m.k", FilterOp::Equal, 2, {"c"}},
        {"m.k", FilterOp::Greater, 0, {"e", "c"}},
        {"__name__", FilterOp::Equal, "c", {"c"}},
        {"__name__", FilterOp::Greater, "d", {"e", "f"}},
        {"t", FilterOp::Greater, QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC), {"b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 op %2").arg(c.field).arg(int(c.op)).toStdString());
        const Query q = items().where(c.field, c.op, c.value);
        EXPECT_EQ(run(q), c.expected);
        EXPECT_EQ(run(q, Source::Cache), c.expected) << "the cache must agree with the server";
        EXPECT_EQ(test::await(q.count()), c.expected.size());
    }
}

TEST_F(QueryTest, OrderingAcrossTypesCursorsAndLimits)
{
    struct Case {
        Query query;
        QStringList expected;
    };
    const DocumentSnapshot a = test::await(items().doc("a").get());
    const Case cases[] = {
        {items(), {"a", "b", "c", "d", "e", "f"}},
        {items().orderBy("n"), {"f", "a", "b", "c", "d"}}, // null < numbers < text; e lacks n
        {items().orderBy("n", true), {"d", "c", "b", "a", "f"}},
        {items().orderBy("s").orderBy("n", true), {"f", "c", "a", "b", "d"}},
        {items().orderBy("s"), {"f", "a", "c", "e", "b", "d"}}, // ties by name
        {items().orderBy("n").limit(2), {"f", "a"}},
        {items().orderBy("n").limitToLast(2), {"c", "d"}},
        {items().orderBy("n").startAfter({1}), {"b", "c", "d"}},
        {items().orderBy("n").startAt({2.5}), {"b", "c", "d"}},
        {items().orderBy("n").endBefore({3}), {"f", "a", "b"}},
        {items().orderBy("n").endAt({3}), {"f", "a", "b", "c"}},
        {items().orderBy("n").startAfterDocument(a), {"b", "c", "d"}},
        {items().orderBy("s").startAfter({"x", "a"}), {"c", "e", "b", "d"}},
        {items().orderBy("s").startAt({"x"}).endAt({"x"}), {"a", "c", "e"}},
        {items().orderBy("n", true).startAfter({3}).limit(2), {"b", "a"}},
        {items().where("s", FilterOp::Equal, "x").orderBy("n", true), {"c", "a"}},
        {items().limit(0), {}},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(i++);
        EXPECT_EQ(run(c.query), c.expected);
        EXPECT_EQ(run(c.query, Source::Cache), c.expected);
    }
}

TEST_F(QueryTest, InvalidQueriesAreRefused)
{
    const Query bad[] = {
        items().where("n", FilterOp::In, QVariantList{}),
        items().where("n", FilterOp::In, 3),
        items().where("n", FilterOp::Less, 3).where("s", FilterOp::Greater, "a"),
        items().where("n", FilterOp::Less, 3).orderBy("s"),
        items().limitToLast(2),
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
        if (ordered && rng.bounded(2))
            q = q.startAfter({QVariant(rng.bounded(8))});
        if (rng.bounded(3))
            q = rng.bounded(4) == 0 && ordered ? q.limitToLast(1 + rng.bounded(20)) : q.limit(1 + rng.bounded(20));
        QStringList expected;
        for (const auto& d : local::finishQuery(all, q.spec()))
            expected << d.id;
        ASSERT_EQ(run(q, Source::Server), expected) << "round " << round;
    }
}

TEST_F(LocalStoreTest, SetMergeUpdateAndDelete)
{
    const auto ref = store->doc("tenants/t1/clients/c1");
    test::await(ref.set({{"name", "Awa"}, {"address", QVariantMap{{"city", "Kinshasa"}, {"street", "1 av."}}}}));
    test::await(ref.set({{"address", QVariantMap{{"city", "Goma"}}}, {"vip", true}}, true));
    EXPECT_EQ(test::await(ref.get()).data,
              (QVariantMap{{"name", "Awa"}, {"vip", true}, {"address", QVariantMap{{"city", "Goma"}, {"street", "1 av."}}}}));

    test::await(ref.update({{"address.street", "2 av."}, {"stats.visits", 1}}));
    const QVariantMap updated = test::await(ref.get()).data;
    EXPECT_EQ(fieldAt(updated, "address.street"), QVariant("2 av."));
    EXPECT_EQ(fieldAt(updated, "address.city"), QVariant("Goma"));
    EXPECT_EQ(fieldAt(updated, "stats.visits"), QVariant(1));

    test::await(ref.set({{"name", "Awa D."}}));
    EXPECT_EQ(test::await(ref.get()).data, (QVariantMap{{"name", "Awa D."}}));

    test::await(ref.remove());
    EXPECT_FALSE(test::await(ref.get()).exists);
    EXPECT_EQ(errorCode([&] { test::await(ref.update({{"x", 1}})); }), "not-found");
}

TEST_F(LocalStoreTest, FieldTransforms)
{
    VirtualClock clock;
    ScopedClock scope(clock);
    const auto ref = store->doc("tenants/t1/counters/c");
    test::await(ref.set({{"n", 5}, {"x", 1.5}, {"tags", QVariantList{"a", "b"}}, {"gone", 1}}));
    test::await(ref.update({
        {"n", FieldValue::increment(qint64(2))},
        {"x", FieldValue::increment(1.0)},
        {"fresh", FieldValue::increment(qint64(3))},
        {"tags", FieldValue::arrayUnion({"b", "c"})},
        {"gone", FieldValue::deleteField()},
        {"at", FieldValue::serverTimestamp()},
    }));
    QVariantMap data = test::await(ref.get()).data;
    EXPECT_EQ(data.value("n"), QVariant(qint64(7)));
    EXPECT_EQ(data.value("n").typeId(), QMetaType::LongLong);
    EXPECT_DOUBLE_EQ(data.value("x").toDouble(), 2.5);
    EXPECT_EQ(data.value("fresh"), QVariant(qint64(3)));
    EXPECT_EQ(data.value("tags"), QVariant(QVariantList{"a", "b", "c"}));
    EXPECT_FALSE(data.contains("gone"));
    EXPECT_EQ(data.value("at").toDateTime(), clock.now());

    test::await(ref.set({{"tags", FieldValue::arrayRemove({"a", "z"})}, {"n", FieldValue::increment(qint64(1))}}, true));
    data = test::await(ref.get()).data;
    EXPECT_EQ(data.value("tags"), QVariant(QVariantList{"b", "c"}));
    EXPECT_EQ(data.value("n"), QVariant(qint64(8)));

    // A replacement starts from nothing; a field deletion there is refused.
    test::await(ref.set({{"n", FieldValue::increment(qint64(1))}}));
    EXPECT_EQ(test::await(ref.get()).data.value("n"), QVariant(qint64(1)));
    EXPECT_EQ(errorCode([&] { test::await(ref.set({{"n", FieldValue::deleteField()}})); }), "invalid-argument");
}

TEST_F(LocalStoreTest, AFailingBatchWritesNothing)
{
    put("tenants/t1/x/keep", {{"v", 1}});
    auto failing = store->batch();
    failing.set(store->doc("tenants/t1/x/new"), {{"v", 2}});
    failing.update(store->doc("tenants/t1/x/keep"), {{"v", 3}});
    failing.update(store->doc("tenants/t1/x/missing"), {{"v", 4}});
    EXPECT_EQ(errorCode([&] { test::await(failing.commit()); }), "not-found");
    EXPECT_FALSE(test::await(store->doc("tenants/t1/x/new").get()).exists);
    EXPECT_EQ(test::await(store->doc("tenants/t1/x/keep").get()).data.value("v"), QVariant(1));

    auto tooBig = store->batch();
    for (int i = 0; i <= kMaxBatchWrites; ++i)
        tooBig.set(store->doc(QStringLiteral("tenants/t1/y/%1").arg(i)), {{"i", i}});
    EXPECT_EQ(errorCode([&] { test::await(tooBig.commit()); }), "invalid-argument");
    EXPECT_EQ(test::await(store->collection("tenants/t1/y").count()), 0);

    // Several writes to one document in one batch apply in order.
    auto ordered = store->batch();
    ordered.set(store->doc("tenants/t1/x/seq"), {{"v", 1}});
    ordered.update(store->doc("tenants/t1/x/seq"), {{"v", FieldValue::increment(qint64(10))}});
    test::await(ordered.commit());
    EXPECT_EQ(test::await(store->doc("tenants/t1/x/seq").get()).data.value("v"), QVariant(qint64(11)));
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
    for (const QString& id : {QString(), QStringLiteral("a/b"), QStringLiteral("/"), QStringLiteral("a/b/c")}) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_EQ(errorCode([&] { test::await(notes.doc(id).set({{"v", 1}})); }), "invalid-argument");
    }
    try {
        notes.doc("x/y");
        FAIL() << "no refusal";
    } catch (const FirestoreException& e) {
        EXPECT_EQ(e.message(), "Identifiant de document invalide.");
    }
    EXPECT_EQ(test::await(store->collection("tenants/t1/notes").count()), 0);
    EXPECT_EQ(test::await(store->collection("tenants/t1/notes/a/b").count()), 0);
}
