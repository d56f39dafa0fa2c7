#include "cash/data/cash_live_entries.h"

#include "common/models/record_reading.h"
#include "platform/cloud/local/query_engine.h"
#include "tests/cash/cash_flows_text.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>

#include <algorithm>

using namespace zerya;
using data::CashLiveEntries;
using data::CashTotals;
using models::CashEntry;

namespace {

CashEntry cashLiveEntry(const QString& id, const QString& uid, double in, const QString& devIn, double out,
                        const QString& devOut, int mode = 1, const QString& iu = {})
{
    CashEntry e;
    e.id = id;
    e.byUid = uid;
    e.amountIn = in;
    e.deviseIn = devIn;
    e.amountOut = out;
    e.deviseOut = devOut;
    e.mode = mode;
    e.operationIu = iu;
    return e;
}

// Its counter-entry: the same drawer and mode, the two sides swapped.
CashEntry cashLiveCorrection(const CashEntry& wrong, const QString& id)
{
    CashEntry c = wrong;
    c.id = id;
    std::swap(c.amountIn, c.amountOut);
    std::swap(c.deviseIn, c.deviseOut);
    c.operationIu.clear();
    return c;
}

QList<CashEntry> cashLiveOnlyOf(const QList<CashEntry>& all, const QString& uid)
{
    QList<CashEntry> out;
    for (const auto& e : all)
        if (e.byUid == uid)
            out << e;
    return out;
}

} // namespace

// Amounts that drift as doubles (0.1 + 0.2), blank currencies, zero sides,
// exchanges, counter-entries and deletions: the kept flows stay those of a
// full count, for every author and for each.
TEST(CashTotalsKept, StayEqualToTheFullCountAfterEachChange)
{
    const QList<CashEntry> entries = {
        cashLiveEntry("a", "u1", 0.1, "USD", 0, "", 1, "iu-1"),
        cashLiveEntry("b", "u1", 0.2, " USD ", 0, "", 1),
        cashLiveEntry("c", "u2", 0, "", 12.35, "CDF", 3),
        cashLiveEntry("d", "u2", 100, "EUR", 110.5, "USD", 2), // an exchange
        cashLiveEntry("e", "u1", 5, "  ", 0, "USD"),           // nothing counted
        cashLiveEntry("f", "u3", 1999.99, "CDF", 0, "", 1, "iu-2"),
    };
    CashTotals totals;
    QList<CashEntry> current;
    const auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(test::cashFlowsText(totals.flows()), test::cashFlowsText(models::cashFlows(current)));
        for (const QString uid : {"u1", "u2", "u3", "nobody"})
            EXPECT_EQ(test::cashFlowsText(totals.flows(uid)), test::cashFlowsText(models::cashFlows(cashLiveOnlyOf(current, uid))))
                << uid.toStdString();
        for (const QString iu : {"iu-1", "iu-2"})
            EXPECT_EQ(totals.booked(iu), std::any_of(current.cbegin(), current.cend(), [&](const CashEntry& e) {
                          return e.operationIu == iu;
                      })) << iu.toStdString();
        QSet<QString> authors;
        for (const auto& e : current)
            authors.insert(e.byUid);
        for (const QString uid : {"u1", "u2", "u3"})
            EXPECT_EQ(totals.hasAuthor(uid), authors.contains(uid)) << uid.toStdString();
        EXPECT_EQ(totals.authorCount(), authors.size());
    };
    for (const auto& e : entries) {
        totals.add(e);
        current << e;
    }
    check("added");
    for (const auto& wrong : {entries.at(0), entries.at(3)}) {
        const CashEntry c = cashLiveCorrection(wrong, wrong.id + "-corr");
        totals.add(c);
        current << c;
    }
    check("corrected");
    for (const int gone : {0, 3, 2}) {
        const CashEntry e = current.at(gone);
        totals.remove(e);
        current.removeAt(gone);
    }
    check("deleted");
    // A currency whose last entry goes has no key left, as in a full count.
    for (const auto& e : current)
        totals.remove(e);
    current.clear();
    check("emptied");
    EXPECT_TRUE(totals.flows().entrees.isEmpty());
    EXPECT_EQ(totals, CashTotals());
}

namespace {

cloud::DocumentSnapshot cashLiveDoc(const QString& id, const QString& uid, double amountIn, const QString& at)
{
    const QVariantMap data{{"kind", "vente"},
                           {"byUid", uid},
                           {"amountIn", amountIn},
                           {"deviseIn", "USD"},
                           {"mode", 1},
                           {"at", QDateTime::fromString(at, Qt::ISODate)}};
    return {id, "tenants/t/cashEntries/" + id, true, data, {}};
}

using Change = cloud::DocumentChange;
constexpr auto kCashLiveAdded = cloud::DocumentChangeType::Added;
constexpr auto kCashLiveModified = cloud::DocumentChangeType::Modified;
constexpr auto kCashLiveRemoved = cloud::DocumentChangeType::Removed;

} // namespace

// Each value read as it changed equals the same documents read whole; a
// value whose changes do not lead to its documents (or that has none) is
// read whole.
TEST(CashLiveEntriesKept, EachValueEqualsItsDocumentsReadWhole)
{
    const auto a = cashLiveDoc("a", "u1", 10, "2026-12-01T08:00:00");
    const auto b = cashLiveDoc("b", "u2", 0.1, "2026-12-01T09:00:00");
    const auto c = cashLiveDoc("c", "u1", 0.2, "2026-12-01T10:00:00");
    const auto b2 = cashLiveDoc("b", "u2", 7.25, "2026-12-01T11:00:00"); // changed and moved after c
    const auto d = cashLiveDoc("d", "u3", 3, "2026-12-01T07:00:00");

    struct Step {
        const char* name;
        QList<cloud::DocumentSnapshot> docs;
        QList<Change> changes;
    };
    const QList<Step> steps = {
        {"first", {a, b}, {{kCashLiveAdded, a, -1, 0}, {kCashLiveAdded, b, -1, 1}}},
        {"added", {a, b, c}, {{kCashLiveAdded, c, -1, 2}}},
        // The store counts the old position past the move of c it does not report.
        {"modified and moved", {a, c, b2}, {{kCashLiveModified, b2, 2, 2}}},
        {"removed and added first", {d, c, b2}, {{kCashLiveRemoved, a, 0, -1}, {kCashLiveAdded, d, -1, 0}}},
        {"unchanged", {d, c, b2}, {}},
        {"changes missing", {a, d}, {}},
        {"changes wrong", {a, b2}, {{kCashLiveRemoved, c, 0, -1}}},
    };
    CashLiveEntries kept;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        cloud::QuerySnapshot snap;
        snap.docs = step.docs;
        snap.docChanges = step.changes;
        kept.apply(snap);
        QList<CashEntry> whole;
        CashTotals totals;
        for (const auto& doc : step.docs) {
            whole << CashEntry::fromMap(doc.id, doc.data);
            totals.add(whole.last());
        }
        EXPECT_EQ(kept.entries().toList(), whole);
        EXPECT_EQ(test::cashFlowsText(kept.totals().flows()), test::cashFlowsText(totals.flows()));
        EXPECT_EQ(test::cashFlowsText(kept.totals().flows("u2")), test::cashFlowsText(totals.flows("u2")));
    }
}

namespace {

// The previous value's identifiers taken through the steps of the next.
QStringList cashLiveStepped(QStringList ids, const CashLiveEntries& kept)
{
    for (const data::CashEntryStep& step : kept.steps()) {
        if (!step.arrived) {
            EXPECT_EQ(ids.value(step.at), step.id) << "gone from where it stood";
            ids.removeAt(step.at);
        } else {
            EXPECT_EQ(kept.entries().at(step.at).id, step.id) << "come where it now stands";
            ids.insert(step.at, step.id);
        }
    }
    return ids;
}

QStringList cashLiveIds(const CashLiveEntries& kept)
{
    QStringList ids;
    for (const auto& e : kept.entries())
        ids << e.id;
    return ids;
}

} // namespace

// Values as the stores raise them, many changes at a time (entries that
// come, go, change in place or move, and the moves of the others the store
// does not report): each equals its documents read whole, and its steps
// lead there from the previous value.
TEST(CashLiveEntriesKept, StoreChangesLeadToTheDocumentsReadWhole)
{
    quint32 seed = 47;
    const auto next = [&seed](int below) {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % quint32(below));
    };
    const auto byAt = [](const cloud::DocumentSnapshot& a, const cloud::DocumentSnapshot& b) {
        return a.data.value("at").toDateTime() < b.data.value("at").toDateTime();
    };
    const QDateTime day(QDate(2026, 12, 1), QTime(8, 0));
    int made = 0;
    const auto doc = [&](const QString& id) {
        const int minute = next(100000);
        return cashLiveDoc(id, QStringLiteral("u%1").arg(next(4)), 1 + next(500) / 100.0,
                           day.addSecs(minute * 60 + made % 60).toString(Qt::ISODate));
    };
    QList<cloud::DocumentSnapshot> docs;
    CashLiveEntries kept;
    for (int step = 0; step < 60; ++step) {
        SCOPED_TRACE(step);
        QList<cloud::DocumentSnapshot> after = docs;
        for (int change = 1 + next(step % 5 == 0 ? 40 : 4); change > 0; --change) {
            const int what = after.isEmpty() ? 0 : next(4);
            if (what == 0) {
                after << doc(QStringLiteral("d%1").arg(made++));
            } else if (what == 1) {
                after.removeAt(next(int(after.size())));
            } else {
                // A new amount in place, or a new time that moves it.
                const int at = next(int(after.size()));
                cloud::DocumentSnapshot changed = doc(after.at(at).id);
                if (what == 2)
                    changed.data.insert("at", after.at(at).data.value("at"));
                after[at] = changed;
            }
        }
        std::stable_sort(after.begin(), after.end(), byAt);
        cloud::QuerySnapshot snap;
        snap.docChanges = cloud::local::diffResults(docs, after);
        snap.docs = after;
        const QStringList before = cashLiveIds(kept);
        const bool followed = kept.follow(snap);
        if (!followed)
            kept.take(CashLiveEntries::readWhole(snap.docs));
        EXPECT_EQ(followed, step > 0) << "only the first value is read whole";
        if (followed) {
            EXPECT_EQ(cashLiveStepped(before, kept), cashLiveIds(kept));
        }
        docs = after;
        QList<CashEntry> whole;
        CashTotals totals;
        for (const auto& d : docs) {
            whole << CashEntry::fromMap(d.id, d.data);
            totals.add(whole.last());
        }
        ASSERT_EQ(kept.entries().toList(), whole);
        EXPECT_EQ(kept.totals(), totals);
    }
}

// A long period is read in slices on several threads: the same entries in
// the same order and the same totals as one read after the other, at the
// slices' edges too; the list so joined follows the next changes as one
// built whole would; and the malformed document reported is the first in
// the query's order, whichever slice was read first.
TEST(CashLiveEntriesKept, APeriodReadInSlicesEqualsOneReadInOrder)
{
    const QDateTime day(QDate(2026, 12, 1), QTime(8, 0));
    const auto docsOf = [&day](int count) {
        QList<cloud::DocumentSnapshot> docs;
        for (int i = 0; i < count; ++i) {
            cloud::DocumentSnapshot d = cashLiveDoc(QStringLiteral("e%1").arg(i), QStringLiteral("u%1").arg(i % 5),
                                                    0.1 + 0.01 * (i % 97), day.addSecs(i).toString(Qt::ISODate));
            d.data.insert("mode", i % 3 == 0 ? 3 : 1);
            if (i % 4 == 0) {
                d.data.insert("amountOut", 0.2 + i % 13);
                d.data.insert("deviseOut", i % 8 == 0 ? "CDF" : "USD");
            }
            if (i % 7 == 0)
                d.data.insert("operationIu", QStringLiteral("iu-%1").arg(i % 11));
            docs << d;
        }
        return docs;
    };
    const auto readInOrder = [](const QList<cloud::DocumentSnapshot>& docs, CashTotals& totals) {
        QList<CashEntry> whole;
        for (const auto& d : docs) {
            whole << CashEntry::fromMap(d.id, d.data);
            totals.add(whole.last());
        }
        return whole;
    };
    for (const int count : {0, 1, 255, 256, 511, 512, 513, 3001}) {
        SCOPED_TRACE(count);
        const QList<cloud::DocumentSnapshot> docs = docsOf(count);
        const CashLiveEntries::Read read = CashLiveEntries::readWhole(docs);
        CashTotals totals;
        const QList<CashEntry> whole = readInOrder(docs, totals);
        ASSERT_EQ(read.entries.toList(), whole);
        ASSERT_EQ(read.entries.size(), whole.size());
        for (const qsizetype at : {qsizetype(0), whole.size() / 2, whole.size() - 1}) {
            if (at >= 0 && at < whole.size()) {
                EXPECT_EQ(read.entries.at(at), whole.at(at)) << at;
            }
        }
        EXPECT_EQ(read.totals, totals);
        EXPECT_EQ(test::cashFlowsText(read.totals.flows()), test::cashFlowsText(models::cashFlows(whole)));
        for (const QString uid : {"u0", "u3"})
            EXPECT_EQ(test::cashFlowsText(read.totals.flows(uid)),
                      test::cashFlowsText(models::cashFlows(cashLiveOnlyOf(whole, uid))));
        for (const QString iu : {"iu-0", "iu-10", "iu-11"})
            EXPECT_EQ(read.totals.booked(iu), totals.booked(iu)) << iu.toStdString();
        if (count < 2)
            continue;

        // Changes at the edge of two chunks and at both ends, followed from the joined list.
        CashLiveEntries kept;
        kept.take(read);
        QList<cloud::DocumentSnapshot> after = docs;
        const int edge = std::min(count - 1, 256);
        cloud::DocumentSnapshot changed = after.at(edge);
        changed.data.insert("amountIn", 42.5);
        after[edge] = changed;
        after.removeFirst();
        after << cashLiveDoc("last", "u9", 3.3, day.addDays(1).toString(Qt::ISODate));
        cloud::QuerySnapshot snap;
        snap.docChanges = cloud::local::diffResults(docs, after);
        snap.docs = after;
        ASSERT_TRUE(kept.follow(snap));
        CashTotals next;
        EXPECT_EQ(kept.entries().toList(), readInOrder(after, next));
        EXPECT_EQ(kept.totals(), next);
    }

    QList<cloud::DocumentSnapshot> docs = docsOf(3001);
    docs[2900].data.insert("motif", QVariantList{1});
    docs[1300].data.insert("label", QVariantList{1});
    try {
        CashLiveEntries::readWhole(docs);
        ADD_FAILURE() << "a malformed document is read";
    } catch (const models::FormatError& e) {
        EXPECT_EQ(e.key(), "label");
    }
}
