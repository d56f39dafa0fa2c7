/*
 * Runs one behavioural test suite against the document store backend that the test parameter
 * builds, so different servers are held to the same results. Tests act through device(0) and
 * device(1), two clients of one server, and compare what reads, counts, listeners and failures
 * show on each side. test::await runs a task to its end, while listener results arrive on their
 * own time and are polled with test::waitUntil. Capability flags decide what is asked of a
 * backend: table tests leave out single cases and skip at the end, other tests skip at the first
 * step the server cannot do. Tests share no documents, since SetUp puts each under its own root.
 */
#include "document_store_conformance.h"

#include "platform/cloud/cloud_error.h"

#include "tests/support/test_support.h"

#include <QSet>

#include <stdexcept>
#include <utility>
#include <vector>

using namespace zerya;
using namespace zerya::cloud;
using test::DocumentStoreConformance;

namespace zerya::test {

void DocumentStoreConformance::SetUp()
{
    // The newly generated id in the root separates this test's documents from those of other tests
    // and runs. TearDown deletes nothing on the server, so expectations such as a count of 0
    // depend on this.
    m_backend = GetParam().make();
    m_root = QStringLiteral("conformance/") + generateId();
}

void DocumentStoreConformance::TearDown()
{
    // Events already queued are delivered while the backend still exists; resetting it first would
    // leave them to run after its destruction.
    drainEvents();
    m_backend.reset();
}

QString DocumentStoreConformance::collectionPath(const QString& name) const
{
    // The result has three segments, as in conformance/id/items, and adding a document id makes
    // four. Collections have an odd number of segments and documents an even one, so a name
    // containing a single slash would turn the result into a document path.
    return m_root + QLatin1Char('/') + name;
}

// Looks the flag up by comparing member pointers and returns the text shown in the skip message.
// The result points to a string literal, so it stays valid after the local table is gone. A flag
// with no row still gets the general sentence at the end.
const char* missingCapability(bool ConformanceCapabilities::*capability)
{
    using C = ConformanceCapabilities;
    // Member pointers can be compared for equality but have no order, so a short linear scan is
    // used rather than a sorted lookup.
    const std::pair<bool C::*, const char*> reasons[] = {
        {&C::nullFilters, "le serveur ne filtre pas sur null"},
        {&C::typeOrdering, "le serveur ne compare que des valeurs de même type et garde les champs absents"},
        {&C::cursorsAndNameFilters, "le serveur ne connaît ni curseurs ni filtres sur le nom du document"},
        {&C::dottedPaths, "le serveur ne suit pas les chemins de champs imbriqués"},
        {&C::severalTransformsPerWrite, "le serveur n'applique que la première transformation d'une écriture"},
        {&C::setReplaces, "le serveur fusionne une écriture complète au lieu de remplacer le document"},
        {&C::maskDeletes, "le serveur ne supprime pas les champs du masque absents des données"},
        {&C::atomicBatches, "le serveur applique un lot en partie quand une écriture échoue"},
        {&C::preconditions, "le serveur ignore les conditions d'existence des écritures"},
    };
    for (const auto& [c, reason] : reasons) {
        if (c == capability)
            return reason;
    }
    return "le serveur ne sait pas le faire";
}

} // namespace zerya::test

namespace {

using Capability = bool test::ConformanceCapabilities::*;

// A table's cases the server cannot run are left out and named at the end.
class ConformanceGaps {
public:
    explicit ConformanceGaps(const test::ConformanceCapabilities& has) : m_has(has) {}
    // Answers whether a case must be left out and, when it must, also records why. Call it only
    // for cases that would otherwise run, because its side effect is what makes any() true and the
    // test end as skipped.
    bool lacks(Capability needed)
    {
        // A null pointer means the case needs nothing special. It has to be tested first, since
        // applying a null member pointer is undefined.
        if (!needed || m_has.*needed)
            return false;
        // The set keeps one copy of a reason, however many cases share the same need.
        m_reasons.insert(QString::fromUtf8(test::missingCapability(needed)));
        return true;
    }
    bool any() const { return !m_reasons.isEmpty(); }
    std::string describe() const
    {
        // QSet iterates in no fixed order, so the reasons are sorted to give the same skip message
        // from run to run.
        QStringList reasons(m_reasons.cbegin(), m_reasons.cend());
        reasons.sort();
        return reasons.join(QStringLiteral(" ; ")).toStdString();
    }

private:
    // Held by value, so the object does not depend on the lifetime of the argument given to the
    // constructor.
    test::ConformanceCapabilities m_has;
    QSet<QString> m_reasons;
};

// The failure's code ("not-found"…), or the text of any other exception.
template<class T>
QString conformanceFailure(QCoro::Task<T>&& task)
{
    // The task is consumed here and its result dropped; only the way it fails matters. The
    // CloudException handler comes first so that the code is returned and not the exception's
    // text.
    try {
        test::await(std::move(task));
    } catch (const CloudException& e) {
        return e.code();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    // A task that succeeds gives a text that equals no expected code, so the caller's comparison
    // fails with a readable message instead of passing.
    return QStringLiteral("(aucune erreur)");
}

// Keeps the snapshot's order, so comparing with a list checks the sorting as well as the
// membership.
QStringList conformanceIds(const QuerySnapshot& snap)
{
    QStringList out;
    for (const auto& d : snap.docs)
        out << d.id;
    return out;
}

// Writes each change as kind, id, old index and new index, in the order reported. "+b -1>0" is b
// added at the top, "-a 1>-1" is a removed from second place and "~b 1>0" is b modified and moved
// up; -1 stands for not being in the list on that side.
QStringList conformanceChanges(const QuerySnapshot& s)
{
    QStringList out;
    for (const DocumentChange& c : s.docChanges) {
        const char* kind = c.type == DocumentChangeType::Added ? "+" : c.type == DocumentChangeType::Removed ? "-" : "~";
        out << QStringLiteral("%1%2 %3>%4").arg(kind, c.doc.id).arg(c.oldIndex).arg(c.newIndex);
    }
    return out;
}

// Six documents of mixed types, and one of another collection; all of them
// read once from the server so the device's cache can answer too.
void seedConformanceItems(DocumentStore& store, const QString& items, const QString& other)
{
    // A fixed UTC time keeps the stored values independent of the machine's clock and time zone.
    const QDateTime t(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    WriteBatch batch = store.batch();
    // The values of n are chosen to differ in kind: integers in a and c, a double in b, the text
    // "3" in d, no field in e and an explicit null in f. Expected lists in both table tests are
    // worked out from these rows, so a change here means recomputing them.
    batch.set(store.doc(items + "/a"), {{"n", 1}, {"s", "x"}, {"tags", QVariantList{"red", "blue"}}, {"t", t}});
    batch.set(store.doc(items + "/b"), {{"n", 2.5}, {"s", "y"}, {"tags", QVariantList{"green"}}, {"t", t.addDays(1)}});
    batch.set(store.doc(items + "/c"), {{"n", 3}, {"s", "x"}, {"tags", QVariantList{}}, {"m", QVariantMap{{"k", 2}}}});
    batch.set(store.doc(items + "/d"), {{"n", "3"}, {"s", "z"}});
    batch.set(store.doc(items + "/e"), {{"s", "x"}, {"m", QVariantMap{{"k", 1}}}});
    batch.set(store.doc(items + "/f"), {{"n", QVariant()}, {"s", "w"}});
    // Same id and same n as the first item. If a query leaked across collections, filtering on n
    // equal to 1 would return a twice and count 2.
    batch.set(store.doc(other + "/a"), {{"n", 1}});
    test::await(batch.commit());
    test::await(store.collection(items).get(Source::Server));
}

} // namespace

// Runs each case the server supports three ways, from the default source, from the cache and as a
// count, and expects one answer from all three.
TEST_P(DocumentStoreConformance, FiltersOfEachOperatorFamilyAndCounts)
{
    const auto store = device(0);
    const QString items = collectionPath("items");
    seedConformanceItems(*store, items, collectionPath("other"));
    using C = test::ConformanceCapabilities;
    struct Case {
        const char* field;
        FilterOp op;
        QVariant value;
        QStringList expected;
        // Cases that give no fifth value keep a null pointer, which ConformanceGaps::lacks reads
        // as no special need.
        Capability needs = nullptr;
    };
    // An inequality sorts by the filtered field, the other filters by document name. So m.k
    // greater than 0 gives e (1) before c (2), while In with 1, 3 and "nope" gives a, c. NotIn
    // with 1 and 2.5 leaves c (3) and d ("3"): e has no n, and the null in f does not match
    // either.
    const Case cases[] = {
        {"n", FilterOp::Equal, 1, {"a"}},
        {"n", FilterOp::Equal, 1.0, {"a"}, &C::typeOrdering},
        {"n", FilterOp::Equal, QVariant(), {"f"}, &C::nullFilters},
        {"n", FilterOp::NotEqual, 1, {"b", "c", "d"}, &C::nullFilters}, // ordered by n; missing and null left out
        {"n", FilterOp::Less, 3, {"a", "b"}, &C::typeOrdering},
        {"n", FilterOp::LessOrEqual, 3, {"a", "b", "c"}, &C::typeOrdering},
        {"n", FilterOp::Greater, 1, {"b", "c"}, &C::typeOrdering}, // the text "3" is not a number
        {"n", FilterOp::GreaterOrEqual, "3", {"d"}},
        {"n", FilterOp::In, QVariantList{1, 3, "nope"}, {"a", "c"}},
        {"n", FilterOp::NotIn, QVariantList{1, 2.5}, {"c", "d"}, &C::nullFilters},
        {"tags", FilterOp::ArrayContains, "red", {"a"}},
        {"tags", FilterOp::ArrayContainsAny, QVariantList{"green", "red"}, {"a", "b"}},
        {"s", FilterOp::Equal, "x", {"a", "c", "e"}},
        {"m.k", FilterOp::Equal, 2, {"c"}, &C::dottedPaths},
        {"m.k", FilterOp::Greater, 0, {"e", "c"}, &C::dottedPaths},
        {"__name__", FilterOp::Equal, "c", {"c"}, &C::cursorsAndNameFilters},
        {"__name__", FilterOp::Greater, "d", {"e", "f"}, &C::cursorsAndNameFilters},
        {"t", FilterOp::Greater, QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC), {"b"}},
    };
    ConformanceGaps gaps(backend().capabilities());
    for (const Case& c : cases) {
        if (gaps.lacks(c.needs))
            continue;
        SCOPED_TRACE(QStringLiteral("%1 op %2").arg(c.field).arg(int(c.op)).toStdString());
        const Query q = store->collection(items).where(c.field, c.op, c.value);
        EXPECT_EQ(conformanceIds(test::await(q.get())), c.expected);
        EXPECT_EQ(conformanceIds(test::await(q.get(Source::Cache))), c.expected) << "the cache must agree with the server";
        EXPECT_EQ(test::await(q.count()), c.expected.size());
    }
    // The limit applies to counting too: six documents match and 4 are counted.
    EXPECT_EQ(test::await(store->collection(items).limit(4).count()), 4);
    // The skip comes after the loop so that the supported cases have run. An expectation that
    // failed earlier still makes the test fail, because GoogleTest reports a test as skipped only
    // when nothing in it failed.
    if (gaps.any())
        GTEST_SKIP() << gaps.describe();
}

// Checks sorting, limits and cursors against the seeded items, from the default source and again
// from the cache. Expected lists are in result order.
TEST_P(DocumentStoreConformance, OrdersCursorsAndLimits)
{
    const auto store = device(0);
    const QString path = collectionPath("items");
    seedConformanceItems(*store, path, collectionPath("other"));
    const CollectionReference items = store->collection(path);
    // These snapshots supply the positions for the document cursors in the table, so they must be
    // read before the table is built.
    const DocumentSnapshot a = test::await(items.doc("a").get());
    const DocumentSnapshot c = test::await(items.doc("c").get());
    using C = test::ConformanceCapabilities;
    const Capability typed = &C::typeOrdering;
    const Capability cursors = &C::cursorsAndNameFilters;
    struct Case {
        Query query;
        QStringList expected;
        Capability needs = nullptr;
    };
    // Sorting drops documents without the field and breaks ties by name. With s then n descending,
    // the "x" group gives c (3), a (1) and loses e. A document cursor stops inside a tie: ending
    // at c when sorted by s gives f, a, c and not e. The values "x", "a" do the same by hand, the
    // second being the name. limitToLast(2) keeps the last two in ascending order, and limit(0)
    // means no documents, not no limit.
    const Case cases[] = {
        {items, {"a", "b", "c", "d", "e", "f"}},
        {items.orderBy("n"), {"f", "a", "b", "c", "d"}, typed}, // null < numbers < text; e lacks n
        {items.orderBy("n", true), {"d", "c", "b", "a", "f"}, typed},
        {items.orderBy("s").orderBy("n", true), {"f", "c", "a", "b", "d"}, typed},
        {items.orderBy("s"), {"f", "a", "c", "e", "b", "d"}}, // ties by name
        {items.orderBy("n").limit(2), {"f", "a"}, typed},
        {items.orderBy("n").limitToLast(2), {"c", "d"}, typed},
        {items.orderBy("n").startAfter({1}), {"b", "c", "d"}, cursors},
        {items.orderBy("n").startAt({2.5}), {"b", "c", "d"}, cursors},
        {items.orderBy("n").endBefore({3}), {"f", "a", "b"}, cursors},
        {items.orderBy("n").endAt({3}), {"f", "a", "b", "c"}, cursors},
        {items.orderBy("n").startAfterDocument(a), {"b", "c", "d"}, cursors},
        {items.orderBy("n").startAtDocument(a).endBeforeDocument(c), {"a", "b"}, cursors},
        {items.orderBy("s").endAtDocument(c), {"f", "a", "c"}, cursors},
        {items.orderBy("s").startAfter({"x", "a"}), {"c", "e", "b", "d"}, cursors},
        {items.orderBy("s").startAt({"x"}).endAt({"x"}), {"a", "c", "e"}, cursors},
        {items.orderBy("n", true).startAfter({3}).limit(2), {"b", "a"}, cursors},
        {items.where("s", FilterOp::Equal, "x").orderBy("n", true), {"c", "a"}, typed},
        {items.limit(0), {}},
    };
    ConformanceGaps gaps(backend().capabilities());
    int i = 0;
    for (const Case& k : cases) {
        if (gaps.lacks(k.needs)) {
            // Skipped cases advance the index too, so the number in a failure trace remains the
            // row's position in the table, counted from 0.
            ++i;
            continue;
        }
        SCOPED_TRACE(i++);
        EXPECT_EQ(conformanceIds(test::await(k.query.get())), k.expected);
        EXPECT_EQ(conformanceIds(test::await(k.query.get(Source::Cache))), k.expected);
    }
    if (gaps.any())
        GTEST_SKIP() << gaps.describe();
}

// Follows one document through merge, update, nested deletion, replacement and removal. Each step
// starts from the state the previous one left, so the order cannot be changed without changing the
// expected maps.
TEST_P(DocumentStoreConformance, SetMergeUpdateAndFieldDeletes)
{
    const auto store = device(0);
    const auto ref = store->doc(collectionPath("clients") + "/c1");
    test::await(ref.set({{"name", "Awa"}, {"address", QVariantMap{{"city", "Kinshasa"}, {"street", "1 av."}}}}));
    // A merge goes down into nested maps: city changes to Goma while street, which is not
    // mentioned, stays.
    test::await(ref.set({{"address", QVariantMap{{"city", "Goma"}}}, {"vip", true}}, true));
    EXPECT_EQ(test::await(ref.get()).data,
              (QVariantMap{{"name", "Awa"}, {"vip", true}, {"address", QVariantMap{{"city", "Goma"}, {"street", "1 av."}}}}));
    // The plain merge above needs no capability and has been checked by now; the steps from here
    // on delete fields.
    if (!backend().capabilities().maskDeletes)
        GTEST_SKIP() << test::missingCapability(&test::ConformanceCapabilities::maskDeletes);

    // In an update a dotted key names a nested field, so only street changes inside address. The
    // map stats does not exist yet and is created to hold visits.
    test::await(ref.update({{"address.street", "2 av."}, {"stats.visits", 1}, {"vip", FieldValue::deleteField()}}));
    EXPECT_EQ(test::await(ref.get()).data,
              (QVariantMap{{"name", "Awa"},
                           {"address", QVariantMap{{"city", "Goma"}, {"street", "2 av."}}},
                           {"stats", QVariantMap{{"visits", 1}}}}));

    // Deleting a nested field in a merge removes that field alone; address survives with its
    // street.
    test::await(ref.set({{"address", QVariantMap{{"city", FieldValue::deleteField()}}}}, true));
    EXPECT_EQ(test::await(ref.get()).data.value("address"), QVariant(QVariantMap{{"street", "2 av."}}));

    if (!backend().capabilities().setReplaces)
        GTEST_SKIP() << test::missingCapability(&test::ConformanceCapabilities::setReplaces);
    // Without the merge flag the document is replaced, so address and stats must be gone
    // afterwards.
    test::await(ref.set({{"name", "Awa D."}}));
    EXPECT_EQ(test::await(ref.get()).data, (QVariantMap{{"name", "Awa D."}}));

    test::await(ref.remove());
    EXPECT_FALSE(test::await(ref.get()).exists);
    // Unlike set, update requires the document to exist. The read that follows checks that the
    // refused update did not create it.
    EXPECT_EQ(conformanceFailure(ref.update({{"x", 1}})), "not-found");
    EXPECT_FALSE(test::await(ref.get()).exists);
}

TEST_P(DocumentStoreConformance, ServerTimestampsIncrementsAndArrayTransforms)
{
    const auto store = device(0);
    // The update below carries several transforms in one write, so a server limited to one cannot
    // take any part of this test.
    if (!backend().capabilities().severalTransformsPerWrite)
        GTEST_SKIP() << test::missingCapability(&test::ConformanceCapabilities::severalTransformsPerWrite);
    const auto ref = store->doc(collectionPath("counters") + "/c");
    // The starting types matter: n is an integer and x a double, and the later checks expect each
    // to keep its type after an increment.
    test::await(ref.set({{"n", 5}, {"x", 1.5}, {"tags", QVariantList{"a", "b"}}, {"gone", 1}}));
    // An increment on the absent field fresh counts from zero and gives 3. The union adds only
    // what the array lacks, so a, b with b, c becomes a, b, c.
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
    // QVariant compares numbers of different types by value, so the equality above would also
    // accept a double 7; the type needs its own check.
    EXPECT_EQ(data.value("n").typeId(), QMetaType::LongLong);
    EXPECT_DOUBLE_EQ(data.value("x").toDouble(), 2.5);
    EXPECT_EQ(data.value("x").typeId(), QMetaType::Double);
    EXPECT_EQ(data.value("fresh"), QVariant(qint64(3)));
    EXPECT_EQ(data.value("tags"), QVariant(QVariantList{"a", "b", "c"}));
    EXPECT_FALSE(data.contains("gone"));
    const QDateTime first = data.value("at").toDateTime();
    EXPECT_EQ(data.value("at").typeId(), QMetaType::QDateTime);
    EXPECT_TRUE(first.isValid());

    test::await(ref.set({{"tags", FieldValue::arrayRemove({"a", "z"})},
                         {"n", FieldValue::increment(qint64(1))},
                         {"at", FieldValue::serverTimestamp()}},
                        true));
    data = test::await(ref.get()).data;
    EXPECT_EQ(data.value("tags"), QVariant(QVariantList{"b", "c"}));
    EXPECT_EQ(data.value("n"), QVariant(qint64(8)));
    // Equal times are accepted, since two close writes can receive the same timestamp at the
    // server's precision.
    EXPECT_GE(data.value("at").toDateTime(), first);

    // A replacement starts from nothing; a field deletion there is refused.
    test::await(ref.set({{"n", FieldValue::increment(qint64(1))}}));
    // n was 8 before this write. Getting 1 and not 9 shows that the old value was dropped before
    // the increment was applied.
    EXPECT_EQ(test::await(ref.get()).data, (QVariantMap{{"n", qint64(1)}}));
    EXPECT_EQ(conformanceFailure(ref.set({{"n", FieldValue::deleteField()}})), "invalid-argument");
}

// Watches the snapshots raised around a write, to catch a transform that is applied again on top
// of a value that already includes it.
TEST_P(DocumentStoreConformance, EachTransformShowsOnceInTheAcknowledgedSnapshot)
{
    const auto store = device(0);
    const DocumentReference ref = store->doc(collectionPath("counters") + "/one");
    test::await(ref.set({{"n", 5}, {"x", 1.5}, {"tags", QVariantList{"a", "b"}}}));
    QList<DocumentSnapshot> seen;
    const Subscription sub = ref.snapshots(true).listen([&](const DocumentSnapshot& d) { seen << d; });
    // Waits for a snapshot that is neither from the cache nor pending, so that the first case
    // starts from acknowledged values.
    ASSERT_TRUE(test::waitUntil([&] { return !seen.isEmpty() && seen.last().metadata == SnapshotMetadata{false, false}; }));

    struct Case {
        const char* field;
        QVariant transform;
        QVariant before;
        QVariant after;
    };
    // The rows depend on their order: the array after the union, a, b, c, is the starting value of
    // the removal that follows.
    const Case cases[] = {
        {"n", FieldValue::increment(qint64(2)), qint64(5), qint64(7)},
        {"x", FieldValue::increment(1.0), 1.5, 2.5},
        {"fresh", FieldValue::increment(qint64(3)), QVariant(), qint64(3)},
        {"tags", FieldValue::arrayUnion({"b", "c"}), QVariantList{"a", "b"}, QVariantList{"a", "b", "c"}},
        {"tags", FieldValue::arrayRemove({"a", "z"}), QVariantList{"a", "b", "c"}, QVariantList{"b", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // Remembers where this write's snapshots begin, so the scan below ignores those of earlier
        // cases.
        const qsizetype from = seen.size();
        test::await(ref.update({{c.field, c.transform}}));
        // The listener may hear of the write after the write returns.
        ASSERT_TRUE(test::waitUntil([&] {
            return seen.last().metadata == SnapshotMetadata{false, false} && seen.last().get(c.field) == c.after;
        })) << "last seen: " << seen.last().get(c.field).toString().toStdString();
        // Intermediate snapshots may show the old or the new value and nothing else. For n that
        // allows 5 and 7; a 9 would mean that the increment of 2 was counted twice.
        for (qsizetype i = from; i < seen.size(); ++i)
            EXPECT_TRUE(seen[i].get(c.field) == c.before || seen[i].get(c.field) == c.after) << "applied twice";
        EXPECT_EQ(test::await(ref.get(Source::Cache)).get(c.field), c.after);
        EXPECT_EQ(test::await(ref.get(Source::Server)).get(c.field), c.after);
    }

    // The acknowledged snapshot shows the server's own time, to its precision.
    test::await(ref.update({{"at", FieldValue::serverTimestamp()}}));
    // Read straight from the server to serve as the reference. The listener and the cache must
    // match it exactly, so a locally estimated time left in place would fail.
    const QDateTime onServer = test::await(ref.get(Source::Server)).get("at").toDateTime();
    ASSERT_TRUE(onServer.isValid());
    ASSERT_TRUE(test::waitUntil([&] {
        return seen.last().metadata == SnapshotMetadata{false, false} && seen.last().get("at").toDateTime().isValid();
    }));
    EXPECT_EQ(seen.last().get("at").toDateTime(), onServer);
    EXPECT_EQ(test::await(ref.get(Source::Cache)).get("at").toDateTime(), onServer);
}

TEST_P(DocumentStoreConformance, BatchesApplyAllOrNothing)
{
    const auto store = device(0);
    const QString x = collectionPath("x");
    // This document must exist in advance: the failing batch tries to update it and the last batch
    // removes it.
    test::await(store->doc(x + "/keep").set({{"v", 1}}));
    const bool atomic = backend().capabilities().atomicBatches;
    if (atomic) {
        // The first two writes could succeed alone; the update of a document that does not exist
        // is what must bring down all three.
        auto failing = store->batch();
        failing.set(store->doc(x + "/new"), {{"v", 2}});
        failing.update(store->doc(x + "/keep"), {{"v", 3}});
        failing.update(store->doc(x + "/missing"), {{"v", 4}});
        EXPECT_EQ(conformanceFailure(failing.commit()), "not-found");
        // Read from the server, because the question is what was stored there and not what this
        // device shows locally.
        EXPECT_FALSE(test::await(store->doc(x + "/new").get(Source::Server)).exists);
        EXPECT_EQ(test::await(store->doc(x + "/keep").get(Source::Server)).data.value("v"), QVariant(1));
    }

    const QString y = collectionPath("y");
    auto tooBig = store->batch();
    // The inclusive bound queues kMaxBatchWrites + 1 writes, one more than a batch may hold. The
    // count afterwards must be 0, so not even the first writes may get through.
    for (int i = 0; i <= kMaxBatchWrites; ++i)
        tooBig.set(store->doc(QStringLiteral("%1/%2").arg(y).arg(i)), {{"i", i}});
    EXPECT_EQ(conformanceFailure(tooBig.commit()), "invalid-argument");
    EXPECT_EQ(test::await(store->collection(y).count()), 0);

    // Several writes to one document in one batch apply in order.
    auto ordered = store->batch();
    ordered.set(store->doc(x + "/seq"), {{"v", 1}});
    // This relies on the set just before it in the same batch: 1 + 10 gives 11. Run in the other
    // order, the update would find no document.
    ordered.update(store->doc(x + "/seq"), {{"v", FieldValue::increment(qint64(10))}});
    ordered.remove(store->doc(x + "/keep"));
    test::await(ordered.commit());
    EXPECT_EQ(test::await(store->doc(x + "/seq").get()).data.value("v"), QVariant(qint64(11)));
    EXPECT_FALSE(test::await(store->doc(x + "/keep").get()).exists);
    // Reported last so that the size limit and the order of writes are also checked on servers
    // that apply batches in part.
    if (!atomic)
        GTEST_SKIP() << test::missingCapability(&test::ConformanceCapabilities::atomicBatches);
}

// A batch that adds to a total names the record it creates or removes: the
// second sending of it is refused whole, the total moved once.
TEST_P(DocumentStoreConformance, APreconditionRefusesTheWholeBatch)
{
    const test::ConformanceCapabilities has = backend().capabilities();
    if (!has.preconditions)
        GTEST_SKIP() << test::missingCapability(&test::ConformanceCapabilities::preconditions);
    const auto store = device(0);
    const QString x = collectionPath("x");
    const DocumentReference total = store->doc(x + "/total");
    test::await(total.set({{"n", 20}}));
    test::await(store->doc(x + "/old").set({{"m", 20}}));
    // The cases share the total and run in order: 20 + 5 gives 25, then 25 - 20 gives 5. The batch
    // is a function so that each sending is built anew with the same writes.
    const struct {
        const char* name;
        std::function<WriteBatch()> batch;
        const char* refusal;
        qint64 total;
    } cases[] = {
        {"a new record, then the same again",
         [&] {
             WriteBatch b = store->batch();
             b.create(store->doc(x + "/new"), {{"m", 5}});
             b.set(total, {{"n", FieldValue::increment(qint64(5))}}, true);
             return b;
         },
         "already-exists", 25},
        {"a record removed, then removed again",
         [&] {
             WriteBatch b = store->batch();
             b.removeExisting(store->doc(x + "/old"));
             b.set(total, {{"n", FieldValue::increment(qint64(-20))}}, true);
             return b;
         },
         "not-found", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBatch first = c.batch();
        test::await(first.commit());
        WriteBatch again = c.batch();
        EXPECT_EQ(conformanceFailure(again.commit()), c.refusal);
        // Where batches can apply in part, the refused sending may still have moved the total, so
        // the amount is checked only with atomic batches. There a second increment in the first
        // case would show 30 instead of 25.
        if (has.atomicBatches) {
            EXPECT_EQ(test::await(total.get(Source::Server)).data.value("n").toLongLong(), c.total);
        }
    }
    EXPECT_TRUE(test::await(store->doc(x + "/new").get(Source::Server)).exists);
    EXPECT_FALSE(test::await(store->doc(x + "/old").get(Source::Server)).exists);
    if (!has.atomicBatches)
        GTEST_SKIP() << test::missingCapability(&test::ConformanceCapabilities::atomicBatches);
}

// Moves 4 from one account to a new one in a transaction, then checks both documents on the server
// and the change on a listener of the other device.
TEST_P(DocumentStoreConformance, TransactionReadsThenWritesAndListenersSeeIt)
{
    const auto store = device(0);
    const QString accounts = collectionPath("accounts");
    const DocumentReference a = store->doc(accounts + "/a");
    const DocumentReference b = store->doc(accounts + "/b");
    test::await(a.set({{"balance", 10}}));

    QList<DocumentSnapshot> seen;
    const Subscription sub =
        device(1)->doc(a.path()).snapshots().listen([&](const DocumentSnapshot& d) { seen << d; });
    // The starting balance must have reached the listener before the transaction, so that the
    // later wait for 6 observes the commit itself.
    ASSERT_TRUE(test::waitUntil([&] { return !seen.isEmpty() && seen.last().get("balance") == QVariant(10); }));

    // Both reads come before the first write, because a transaction refuses a read after a write.
    // Reading b succeeds although it does not exist; the snapshot simply says so.
    std::function<QCoro::Task<void>(Transaction&)> body = [a, b](Transaction& tx) -> QCoro::Task<void> {
        const DocumentSnapshot from = co_await tx.get(a);
        const DocumentSnapshot to = co_await tx.get(b);
        EXPECT_FALSE(to.exists);
        tx.update(a, {{"balance", from.get("balance").toLongLong() - 4}});
        tx.set(b, {{"balance", 4}, {"from", a.id()}});
    };
    test::await(store->runTransaction(body));

    EXPECT_EQ(test::await(a.get(Source::Server)).get("balance").toLongLong(), 6);
    EXPECT_EQ(test::await(b.get(Source::Server)).data, (QVariantMap{{"balance", 4}, {"from", "a"}}));
    ASSERT_TRUE(test::waitUntil([&] { return seen.last().get("balance").toLongLong() == 6; }));
}

TEST_P(DocumentStoreConformance, TransactionsUnderContentionKeepAnExactCount)
{
    if (!backend().detectsContention())
        GTEST_SKIP() << "this server does not detect contention";
    const QString path = collectionPath("counters") + "/shared";
    test::await(device(0)->doc(path).set({{"n", 0}}));

    // Two transactions per device at once, in waves: each can meet at most
    // three other commits, within the attempts the retry loop allows.
    const int waves = 3;
    for (int wave = 0; wave < waves; ++wave) {
        // QCoro tasks start when they are created, so collecting the four before awaiting any of
        // them is what makes them overlap. Awaiting inside the inner loop would run them one by
        // one and remove the contention.
        std::vector<QCoro::Task<void>> running;
        for (int d = 0; d < 2; ++d) {
            const DocumentReference ref = device(d)->doc(path);
            for (int k = 0; k < 2; ++k) {
                std::function<QCoro::Task<void>(Transaction&)> body = [ref](Transaction& tx) -> QCoro::Task<void> {
                    // The value is read through the transaction, which is what ties the commit to
                    // it: if another commit changes the document meanwhile, the body must run
                    // again on the new value.
                    const DocumentSnapshot snap = co_await tx.get(ref);
                    tx.set(ref, {{"n", snap.get("n").toLongLong() + 1}}, true);
                };
                running.push_back(device(d)->runTransaction(body));
            }
        }
        for (QCoro::Task<void>& task : running)
            test::await(std::move(task));
    }
    // Three waves of four increments give 12. A lost update would leave a smaller number, an
    // increment applied twice a larger one.
    EXPECT_EQ(test::await(device(1)->doc(path).get(Source::Server)).get("n").toLongLong(), waves * 4);
}

TEST_P(DocumentStoreConformance, FailedTransactionBodiesWriteNothingAndPropagate)
{
    const auto store = device(0);
    const DocumentReference ref = store->doc(collectionPath("accounts") + "/a");
    test::await(ref.set({{"v", 1}}));
    struct Case {
        const char* name;
        std::function<QCoro::Task<void>(Transaction&)> body;
        QString expected;
    };
    // One body fails inside the transaction's own rules and the other throws an ordinary exception
    // after queuing a write. Both failures must reach the caller unchanged, the second as its own
    // text, and leave v at 1.
    const Case cases[] = {
        {"a read after a write",
         [ref](Transaction& tx) -> QCoro::Task<void> {
             tx.set(ref, {{"v", 2}});
             co_await tx.get(ref);
         },
         "invalid-argument"},
        {"the body's own failure",
         [ref](Transaction& tx) -> QCoro::Task<void> {
             const DocumentSnapshot snap = co_await tx.get(ref);
             tx.set(ref, {{"v", snap.get("v").toLongLong() + 1}});
             throw std::runtime_error("abandon");
         },
         "abandon"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int runs = 0;
        // The wrapper counts the runs and hands back the inner body's task. It keeps its own copy
        // of that body, while the counter is held by reference and must outlive the transaction.
        std::function<QCoro::Task<void>(Transaction&)> body = [&runs, inner = c.body](Transaction& tx) {
            ++runs;
            return inner(tx);
        };
        EXPECT_EQ(conformanceFailure(store->runTransaction(body)), c.expected);
        EXPECT_EQ(runs, 1) << "a failed body is not run again";
        EXPECT_EQ(test::await(ref.get(Source::Server)).data, (QVariantMap{{"v", 1}}));
    }
}

TEST_P(DocumentStoreConformance, TransactionsNeedTheServer)
{
    const auto store = device(0);
    const DocumentReference ref = store->doc(collectionPath("accounts") + "/a");
    test::await(ref.set({{"v", 1}}));
    test::await(ref.get()); // in the cache: still not enough
    test::await(store->disableNetwork());
    bool ran = false;
    std::function<QCoro::Task<void>(Transaction&)> body = [&ran, ref](Transaction& tx) -> QCoro::Task<void> {
        ran = true;
        co_await tx.get(ref);
        tx.set(ref, {{"v", 2}});
    };
    // The transaction has to fail before the body starts, as the flag checked next shows; a cached
    // copy of the document is not accepted in place of the server.
    EXPECT_EQ(conformanceFailure(store->runTransaction(body)), "unavailable");
    EXPECT_FALSE(ran);
    // The network has to be back before the final read, which goes to the server.
    test::await(store->enableNetwork());
    EXPECT_EQ(test::await(ref.get(Source::Server)).data, (QVariantMap{{"v", 1}}));
}

namespace {

// Collects what a live query delivers: its snapshots in order of arrival, and its failures as
// codes.
struct ConformanceFeed {
    QList<QuerySnapshot> snapshots;
    QStringList errors;
};

// Both callbacks hold the feed by reference, so it must outlive the subscription. Callers declare
// the feed first, since locals are destroyed in reverse order.
Subscription followConformance(const Stream<QuerySnapshot>& stream, ConformanceFeed& feed)
{
    return stream.listen([&feed](const QuerySnapshot& s) { feed.snapshots.append(s); },
                         [&feed](std::exception_ptr e) {
                             // An exception_ptr cannot be inspected directly; rethrowing it is the
                             // way to get at the code.
                             try {
                                 std::rethrow_exception(e);
                             } catch (const CloudException& ex) {
                                 feed.errors.append(ex.code());
                             }
                         });
}

} // namespace

// Checks the content and the indexes of each change in a limited, sorted query. The waits ask for
// exact snapshot counts, so one write must raise one snapshot.
TEST_P(DocumentStoreConformance, LiveQueriesFollowAnotherDevicesWrites)
{
    const QString convs = collectionPath("conversations");
    const auto writer = device(1);
    auto put = [&](const QString& id, const QVariantMap& data) { test::await(writer->doc(convs + "/" + id).set(data)); };
    put("a", {{"t", 1}});
    put("b", {{"t", 2}});
    ConformanceFeed feed;
    // The two newest conversations, newest first.
    const Subscription sub = followConformance(device(0)->collection(convs).orderBy("t", true).limit(2).snapshots(), feed);
    ASSERT_TRUE(test::waitUntil([&] { return feed.snapshots.size() == 1; }));
    EXPECT_EQ(conformanceChanges(feed.snapshots[0]), (QStringList{"+b -1>0", "+a -1>1"}));
    EXPECT_FALSE(feed.snapshots[0].metadata.fromCache);

    put("c", {{"t", 3}}); // pushes a out of the window
    ASSERT_TRUE(test::waitUntil([&] { return feed.snapshots.size() == 2; }));
    // The window goes from b, a to c, b. The removal carries its index in the old list and the
    // addition its index in the new one; b slides from 0 to 1 but is not reported, because its
    // data did not change.
    EXPECT_EQ(conformanceChanges(feed.snapshots[1]), (QStringList{"-a 1>-1", "+c -1>0"}));
    EXPECT_EQ(conformanceIds(feed.snapshots[1]), (QStringList{"c", "b"}));

    put("b", {{"t", 4}, {"unread", 1}}); // modified and moved to the top
    ASSERT_TRUE(test::waitUntil([&] { return feed.snapshots.size() == 3; }));
    EXPECT_EQ(conformanceChanges(feed.snapshots[2]), (QStringList{"~b 1>0"}));
    EXPECT_EQ(feed.snapshots[2].docs.value(0).data, (QVariantMap{{"t", 4}, {"unread", 1}}));

    test::await(writer->doc(convs + "/b").remove());
    ASSERT_TRUE(test::waitUntil([&] { return feed.snapshots.size() == 4; }));
    // Removing b frees a place in the window of two, so a, the next newest, comes back at index 1
    // although nobody wrote to it.
    EXPECT_EQ(conformanceChanges(feed.snapshots[3]), (QStringList{"-b 0>-1", "+a -1>1"}));

    // Writes elsewhere raise nothing.
    put("zz/messages/m1", {{"t", 9}});
    test::await(writer->doc(collectionPath("other") + "/x").set({{"t", 9}}));
    // Gives an unwanted snapshot the chance to arrive before the count is checked; without it the
    // check could pass too early.
    test::drainEvents();
    EXPECT_EQ(feed.snapshots.size(), 4);
    EXPECT_TRUE(feed.errors.isEmpty());
}

// Two listeners follow the same document, one of them asking for metadata changes too. The
// difference between what they receive is the subject of the test.
TEST_P(DocumentStoreConformance, SnapshotMetadataFollowsTheNetworkAndPendingWrites)
{
    const auto store = device(0);
    const QString path = collectionPath("conversations") + "/a";
    QList<DocumentSnapshot> plain, withMeta;
    const Subscription s1 = store->doc(path).snapshots().listen([&](const DocumentSnapshot& d) { plain << d; });
    const Subscription s2 = store->doc(path).snapshots(true).listen([&](const DocumentSnapshot& d) { withMeta << d; });
    // A document that does not exist still raises a first snapshot, with exists false.
    ASSERT_TRUE(test::waitUntil([&] { return plain.size() == 1 && !withMeta.isEmpty(); }));
    EXPECT_FALSE(plain[0].exists);

    test::await(store->doc(path).set({{"name", "Awa"}}));
    ASSERT_TRUE(test::waitUntil([&] {
        return plain.size() == 2 && withMeta.last().get("name") == QVariant("Awa")
               && !withMeta.last().metadata.hasPendingWrites;
    }));

    // Offline: served from the cache; the device's own write shows at once, pending.
    test::await(store->disableNetwork());
    ASSERT_TRUE(test::waitUntil([&] { return withMeta.last().metadata.fromCache; }));
    // The task is kept and awaited only after the network is back, since the server cannot
    // acknowledge the write while the device is offline.
    auto write = store->doc(path).set({{"name", "Binta"}});
    ASSERT_TRUE(test::waitUntil([&] { return plain.size() == 3; }));
    EXPECT_EQ(plain[2].get("name"), QVariant("Binta"));
    EXPECT_EQ(plain[2].metadata, (SnapshotMetadata{true, true}));

    // Back online: the write is acknowledged, which only changes the metadata.
    test::await(store->enableNetwork());
    test::await(std::move(write));
    ASSERT_TRUE(test::waitUntil([&] { return withMeta.last().metadata == SnapshotMetadata{false, false}; }));
    EXPECT_EQ(withMeta.last().get("name"), QVariant("Binta"));
    // Lets any late event reach the plain listener, so that the count of 3 proves the
    // acknowledgement stayed silent there.
    test::drainEvents();
    EXPECT_EQ(plain.size(), 3) << "metadata-only changes are not raised without asking";
}

// Device 1 is the witness here: it must see nothing while device 0 is offline, then the write,
// with its increment applied once.
TEST_P(DocumentStoreConformance, OfflineWritesShowAtOnceAndReachTheServerOnce)
{
    const QString notes = collectionPath("notes");
    const QString path = notes + "/n1";
    ConformanceFeed own, other;
    const Subscription otherSub = followConformance(device(1)->collection(notes).snapshots(), other);
    Subscription ownSub = followConformance(device(0)->collection(notes).snapshots(true), own);
    ASSERT_TRUE(test::waitUntil([&] { return own.snapshots.size() == 1 && other.snapshots.size() == 1; }));

    test::await(device(0)->disableNetwork());
    // The increment makes a repeated delivery visible, as n would become 2; writing a plain value
    // twice would leave no trace.
    const QVariantMap data{{"text", "hors ligne"}, {"n", FieldValue::increment(qint64(1))}};
    auto write = device(0)->doc(path).set(data, true);
    ASSERT_TRUE(test::waitUntil([&] { return own.snapshots.last().size() == 1; }));
    EXPECT_TRUE(own.snapshots.last().metadata.hasPendingWrites);
    EXPECT_EQ(own.snapshots.last().docs.value(0).get("n"), QVariant(qint64(1)));
    test::drainEvents();
    EXPECT_TRUE(other.snapshots.last().isEmpty()) << "not on the server yet";

    // Not every backend can restart a device, so the result chooses the path: with a restart the
    // write must survive in the device's storage, without one it merely waits in memory or storage
    // until the network returns.
    const bool restarted = backend().restartDevice(0);
    if (restarted) {
        ownSub.cancel();
        // The reopened device still holds the write, acknowledged or not.
        const DocumentSnapshot kept = test::await(device(0)->doc(path).get(Source::Cache));
        EXPECT_EQ(kept.get("text"), QVariant("hors ligne"));
    }
    test::await(device(0)->enableNetwork());
    ASSERT_TRUE(test::waitUntil([&] { return other.snapshots.last().size() == 1; }));
    EXPECT_EQ(other.snapshots.last().docs.value(0).get("text"), QVariant("hors ligne"));
    // The task was started before any restart, so it is awaited only when there was none. After a
    // restart, arrival is judged by what the other device's listener shows.
    if (!restarted)
        test::await(std::move(write));

    // A later write of the device reaches the server after the earlier one:
    // by then a second delivery of the increment would show.
    test::await(device(0)->doc(notes + "/n2").set({{"text", "après"}}));
    EXPECT_EQ(test::await(device(1)->doc(path).get(Source::Server)).get("n"), QVariant(qint64(1)));
}

TEST_P(DocumentStoreConformance, AWriteTheServerRefusesRollsBackOnItsDevice)
{
    const QString path = collectionPath("docs") + "/A";
    test::await(device(1)->doc(path).set({{"v", 1}}));
    // Brings v = 1 to device 0 first, so that its offline update has a known document to apply to.
    test::await(device(0)->doc(path).get(Source::Server));
    QList<DocumentSnapshot> seen;
    const Subscription sub =
        device(0)->doc(path).snapshots(true).listen([&](const DocumentSnapshot& d) { seen << d; });
    ASSERT_TRUE(test::waitUntil([&] { return !seen.isEmpty() && !seen.last().metadata.fromCache; }));

    test::await(device(0)->disableNetwork());
    auto update = device(0)->doc(path).update({{"v", 2}});
    ASSERT_TRUE(test::waitUntil([&] { return seen.last().get("v") == QVariant(2); }));
    EXPECT_TRUE(seen.last().metadata.hasPendingWrites);

    // The removal happens while device 0 is offline and still shows v = 2. Once it reconnects, its
    // queued update targets a document that no longer exists and the server refuses it.
    test::await(device(1)->doc(path).remove());
    test::await(device(0)->enableNetwork());
    EXPECT_EQ(conformanceFailure(std::move(update)), "not-found");
    // After the refusal the listener must settle on the server's present state, which is no
    // document: neither the refused 2 nor the earlier 1 may come back. The last read checks the
    // same outside the listener.
    ASSERT_TRUE(test::waitUntil([&] { return seen.last().metadata == SnapshotMetadata{false, false}; }));
    EXPECT_FALSE(seen.last().exists);
    EXPECT_FALSE(test::await(device(0)->doc(path).get()).exists);
}
