/*
 * Runs the same inserts and removals on a CashEntryList and on a plain QList, which serves as the
 * model, and compares the two by identifiers, size, content and lookups. Each case chooses its
 * positions through a function of the current size and step, so one loop covers every pattern.
 */
#include "cash/data/cash_entry_list.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace zerya;
using data::CashEntryList;

namespace {

// Walks the list through its own iterators, so iteration is tested as well as content.
QStringList cashEntryListIds(const CashEntryList& list)
{
    QStringList out;
    for (const models::CashEntry& e : list)
        out << e.id;
    return out;
}

QStringList cashEntryListIds(const QList<models::CashEntry>& list)
{
    QStringList out;
    for (const models::CashEntry& e : list)
        out << e.id;
    return out;
}

// Entries differ by identifier alone, which is enough to reveal a wrong order.
models::CashEntry cashEntryListEntry(int n)
{
    models::CashEntry e;
    e.id = QStringLiteral("e%1").arg(n);
    return e;
}

} // namespace

// Inserts and removals at the front, in the middle and at the end, over
// enough entries to split chunks and empty them: the list reads as a plain
// list given the same changes, and a copy taken before keeps its entries.
TEST(CashEntryList, ReadsAsAListGivenTheSameChanges)
{
    const struct {
        const char* name;
        int initial;
        int inserts;
        int removals;
        qsizetype (*where)(qsizetype size, int step);
    } cases[] = {
        {"at the end", 0, 600, 100, [](qsizetype size, int) { return size; }},
        {"at the front", 100, 600, 650, [](qsizetype, int) { return qsizetype(0); }},
        {"in the middle", 300, 600, 800, [](qsizetype size, int) { return size / 2; }},
        {"here and there", 200, 700, 850, [](qsizetype size, int step) { return (qsizetype(step) * 7919) % (size + 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QList<models::CashEntry> plain;
        for (int i = 0; i < c.initial; ++i)
            plain << cashEntryListEntry(i);
        CashEntryList list(plain);
        // Taken before any change, to show that later edits of list do not reach a copy.
        const CashEntryList before = list;
        const QList<models::CashEntry> plainBefore = plain;
        int next = c.initial;
        for (int step = 0; step < c.inserts; ++step) {
            // An insert may go at size itself. For "here and there", step 1 finds 201 entries and
            // gives 7919 % 202 = 41.
            const qsizetype at = c.where(plain.size(), step);
            plain.insert(at, cashEntryListEntry(next));
            // The counter moves only here, after plain has used it, so both lists receive the same
            // identifier.
            list.insert(at, cashEntryListEntry(next++));
        }
        ASSERT_EQ(cashEntryListIds(list), cashEntryListIds(plain));
        for (int step = 0; step < c.removals && !plain.isEmpty(); ++step) {
            // Positions made for inserting can be one past the last entry, so they are capped:
            // with 600 entries, "at the end" gives 600 and removes 599.
            const qsizetype at = std::min(c.where(plain.size(), step), plain.size() - 1);
            plain.removeAt(at);
            list.removeAt(at);
        }
        EXPECT_EQ(cashEntryListIds(list), cashEntryListIds(plain));
        EXPECT_EQ(list.size(), plain.size());
        EXPECT_EQ(list.toList(), plain);
        if (!plain.isEmpty()) {
            EXPECT_EQ(list.indexOfId(plain.last().id), plain.size() - 1);
            EXPECT_EQ(list.first().id, plain.first().id);
        }
        EXPECT_EQ(list.indexOfId(QStringLiteral("none")), -1);
        EXPECT_EQ(cashEntryListIds(before), cashEntryListIds(plainBefore)) << "a copy held keeps its entries";
    }
}
