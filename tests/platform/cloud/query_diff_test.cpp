// The changes between two results of a live query: every removed, added or
// changed document once, at its new place; one whose data did not change is
// not reported.

#include "platform/cloud/local/query_engine.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QRandomGenerator>

using namespace zerya;
using namespace zerya::cloud;

namespace {

// The version goes into the data and nowhere else, so two calls with the same n give one document
// before and after a change.
DocumentSnapshot queryDiffDoc(int n, int version = 0)
{
    DocumentSnapshot d;
    d.id = QString::number(n);
    d.path = QStringLiteral("c/") + d.id;
    d.exists = true;
    d.data = {{QStringLiteral("v"), version}};
    return d;
}

} // namespace

TEST(QueryDiff, EveryRemovedAddedAndChangedDocumentIsReportedOnce)
{
    for (quint32 seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        QRandomGenerator random(seed);
        QList<DocumentSnapshot> before;
        for (int i = 0; i < 60; ++i)
            before.append(queryDiffDoc(i));
        QList<DocumentSnapshot> after;
        QMap<QString, DocumentChangeType> expected;
        for (const DocumentSnapshot& d : before) {
            const int roll = random.bounded(10);
            if (roll == 0) {
                expected.insert(d.id, DocumentChangeType::Removed);
                continue;
            }
            if (roll == 1)
                expected.insert(d.id, DocumentChangeType::Modified);
            after.append(roll == 1 ? queryDiffDoc(d.id.toInt(), 1) : d);
        }
        // New ids run from 101 to 104 at most, clear of 0 to 59, and go in at any place, the end
        // included.
        for (int added = random.bounded(5); added > 0; --added) {
            after.insert(random.bounded(after.size() + 1), queryDiffDoc(100 + added));
            expected.insert(QString::number(100 + added), DocumentChangeType::Added);
        }
        // A document changes place only when its data changes (the order's field).
        for (int moved = random.bounded(4); moved > 0 && !after.isEmpty(); --moved) {
            const int from = random.bounded(after.size());
            const QString id = after.at(from).id;
            // Version 2 differs from both 0 and 1, so the data changes even for a document already
            // modified. One already listed keeps its first kind: an added document that then moves
            // is still just added.
            after[from] = queryDiffDoc(id.toInt(), 2);
            if (!expected.contains(id))
                expected.insert(id, DocumentChangeType::Modified);
            after.move(from, random.bounded(after.size()));
        }

        QMap<QString, DocumentChangeType> reported;
        for (const DocumentChange& c : local::diffResults(before, after)) {
            EXPECT_FALSE(reported.contains(c.doc.id)) << c.doc.id.toStdString();
            reported.insert(c.doc.id, c.type);
            // An index outside the list gives an empty snapshot from value, so a wrong newIndex
            // fails on its path instead of crashing.
            if (c.type == DocumentChangeType::Removed)
                EXPECT_EQ(c.newIndex, -1);
            else
                EXPECT_EQ(after.value(c.newIndex).path, c.doc.path);
        }
        EXPECT_EQ(reported, expected);
    }
}

TEST(QueryDiff, OnlyWhatChangedIsReported)
{
    QList<DocumentSnapshot> before;
    for (int i = 0; i < 5; ++i)
        before.append(queryDiffDoc(i));
    // 0 removed, 3 changed in place, 4 moved to the top.
    const QList<DocumentSnapshot> after{queryDiffDoc(4), queryDiffDoc(1), queryDiffDoc(2), queryDiffDoc(3, 1)};
    // Document 4 went from place 4 to place 0 with its data unchanged, so it brings no change; the
    // removal comes first.
    const QList<DocumentChange> changes = local::diffResults(before, after);
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes.at(0).type, DocumentChangeType::Removed);
    EXPECT_EQ(changes.at(0).doc.id, QStringLiteral("0"));
    EXPECT_EQ(changes.at(0).oldIndex, 0);
    EXPECT_EQ(changes.at(1).type, DocumentChangeType::Modified);
    EXPECT_EQ(changes.at(1).doc.id, QStringLiteral("3"));
    EXPECT_EQ(changes.at(1).oldIndex, 3);
    EXPECT_EQ(changes.at(1).newIndex, 3);
}

namespace {

// Writes each document as its path, then t and s, such as c/d3=12a, so that a failed comparison
// prints readable text.
QString queryDiffText(const QList<DocumentSnapshot>& docs)
{
    QStringList out;
    for (const DocumentSnapshot& d : docs)
        out << d.path + u'=' + d.data.value(QStringLiteral("t")).toString() + d.data.value(QStringLiteral("s")).toString();
    return out.join(u' ');
}

QString queryDiffText(const QList<DocumentChange>& changes)
{
    // The position in this array is the numeric value of the change type, so a new or reordered
    // type needs a change here. An entry reads ~c/d3 2>0 c/d3=12a for a move from place 2 to 0.
    static const char* const kinds[] = {"+", "~", "-"};
    QStringList out;
    for (const DocumentChange& c : changes)
        out << QStringLiteral("%1%2 %3>%4 %5")
                   .arg(QLatin1String(kinds[int(c.type)]), c.doc.path)
                   .arg(c.oldIndex)
                   .arg(c.newIndex)
                   .arg(queryDiffText({c.doc}));
    return out.join(u", ");
}

// The reference answer, worked out from the whole collection. A QMap iterates by key, so
// finishQuery receives the documents in path order.
QList<DocumentSnapshot> queryDiffResult(const QMap<QString, QVariantMap>& stored, const QuerySpec& spec)
{
    QList<local::StoredDoc> all;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        all.append({it.key(), lastSegment(it.key()), it.value()});
    QList<DocumentSnapshot> out;
    for (const local::StoredDoc& d : local::finishQuery(all, spec))
        out.append({d.id, d.path, true, d.data, {}});
    return out;
}

} // namespace

// A live query's next result worked out from the documents written since its
// last one is the full query's, with the same changes; or it says it cannot
// tell, and only for a full limited result.
TEST(QueryDiff, TheNextResultFromTheWrittenDocumentsIsTheFullQuerys)
{
    const auto spec = [](std::optional<int> limit, bool toLast = false, QList<Filter> filters = {},
                         QList<Ordering> orders = {{QStringLiteral("t"), false}}, std::optional<Bound> start = {}) {
        QuerySpec q;
        q.collectionPath = QStringLiteral("c");
        q.filters = std::move(filters);
        q.orders = std::move(orders);
        q.limit = limit;
        q.limitToLast = toLast;
        q.start = std::move(start);
        return q;
    };
    // Each shape asks for a different decision: no limit, descending, filtered, limited to the
    // last, started at t = 10 inclusive, and an inequality without an order. The limit of 50 is
    // above the 36 possible paths, so that result is never full and must always be decided.
    const QList<QuerySpec> specs{
        spec(std::nullopt),
        spec(10, false, {}, {{QStringLiteral("t"), true}}),
        spec(8, false, {{QStringLiteral("s"), FilterOp::Equal, QStringLiteral("a")}}),
        spec(6, true),
        spec(12, false, {}, {{QStringLiteral("t"), false}}, Bound{{10}, true}),
        spec(std::nullopt, false, {{QStringLiteral("t"), FilterOp::Greater, 5}}, {}),
        spec(50),
    };
    for (int q = 0; q < specs.size(); ++q) {
        for (quint32 seed = 1; seed <= 12; ++seed) {
            SCOPED_TRACE(QStringLiteral("query %1, seed %2").arg(q).arg(seed).toStdString());
            QRandomGenerator random(seed);
            QMap<QString, QVariantMap> stored;
            const auto someDoc = [&] {
                return QVariantMap{{QStringLiteral("t"), int(random.bounded(30))},
                                   {QStringLiteral("s"), random.bounded(2) ? QStringLiteral("a") : QStringLiteral("b")}};
            };
            // Writes below draw from d0 to d35, so six paths start out absent and can be created.
            for (int i = 0; i < 30; ++i)
                stored.insert(QStringLiteral("c/d%1").arg(i), someDoc());
            QList<DocumentSnapshot> last = queryDiffResult(stored, specs.at(q));
            // Counts refusals; the bound at the end asks that at least 14 of the 25 rounds be
            // decided.
            int undecided = 0;
            for (int round = 0; round < 25; ++round) {
                QMap<QString, std::optional<QVariantMap>> written; // the state before the round
                QList<local::ChangedDoc> changed;
                for (int w = 1 + random.bounded(4); w > 0; --w) {
                    const QString path = QStringLiteral("c/d%1").arg(random.bounded(36));
                    std::optional<QVariantMap> before;
                    if (stored.contains(path))
                        before = stored.value(path);
                    // One write in five removes, which does nothing on an absent path. Of the
                    // others, about one in six puts back the data already there, a write without a
                    // change.
                    if (random.bounded(5) == 0)
                        stored.remove(path);
                    else
                        stored.insert(path, random.bounded(6) == 0 && before ? *before : someDoc());
                    // Keeps the state from before the first write only. For t going 3, 7, 9 in one
                    // round, the change handed over is 3 to 9, as the last result never saw 7.
                    if (!written.contains(path))
                        written.insert(path, before);
                }
                for (auto it = written.cbegin(); it != written.cend(); ++it) {
                    std::optional<QVariantMap> now;
                    if (stored.contains(it.key()))
                        now = stored.value(it.key());
                    changed.append({it.key(), it.value(), now});
                }
                const QList<DocumentSnapshot> expected = queryDiffResult(stored, specs.at(q));
                QList<DocumentChange> changes;
                QList<DocumentSnapshot> next = last;
                // On even rounds next shares its storage with last, and nextResult has to leave
                // last intact for the diff below; on odd rounds next is the sole holder.
                if (round % 2)
                    next.detach(); // held by nobody else: its documents move
                if (!local::nextResult(specs.at(q), next, changed, changes)) {
                    // Refusing is allowed only when the limit was filled, since a document beyond
                    // it may then have to move in and the written ones do not tell which. next
                    // must be left as it was.
                    ASSERT_TRUE(specs.at(q).limit && last.size() == *specs.at(q).limit);
                    ASSERT_EQ(queryDiffText(next), queryDiffText(last));
                    ++undecided;
                } else {
                    ASSERT_EQ(queryDiffText(next), queryDiffText(expected));
                    ASSERT_EQ(queryDiffText(changes), queryDiffText(local::diffResults(last, expected)));
                }
                // Carries on from the full query's answer, so an undecided round still leaves the
                // later ones a correct start.
                last = expected;
            }
            // Most writes are decided from the written documents alone.
            EXPECT_LT(undecided, 12);
        }
    }
}
