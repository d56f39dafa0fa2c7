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
        for (int added = random.bounded(5); added > 0; --added) {
            after.insert(random.bounded(after.size() + 1), queryDiffDoc(100 + added));
            expected.insert(QString::number(100 + added), DocumentChangeType::Added);
        }
        // A document changes place only when its data changes (the order's field).
        for (int moved = random.bounded(4); moved > 0 && !after.isEmpty(); --moved) {
            const int from = random.bounded(after.size());
            const QString id = after.at(from).id;
            after[from] = queryDiffDoc(id.toInt(), 2);
            if (!expected.contains(id))
                expected.insert(id, DocumentChangeType::Modified);
            after.move(from, random.bounded(after.size()));
        }

        QMap<QString, DocumentChangeType> reported;
        for (const DocumentChange& c : local::diffResults(before, after)) {
            EXPECT_FALSE(reported.contains(c.doc.id)) << c.doc.id.toStdString();
            reported.insert(c.doc.id, c.type);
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
