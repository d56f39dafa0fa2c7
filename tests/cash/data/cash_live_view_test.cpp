#include "cash/data/cash_live_view.h"

#include "base/errors.h"
#include "base/stream.h"
#include "base/subscription.h"
#include "platform/cloud/local/query_engine.h"
#include "tests/cash/cash_flows_text.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>
#include <QThreadPool>

#include <exception>
#include <memory>

using namespace zerya;
using data::CashPeriod;

namespace {

cloud::DocumentSnapshot cashViewDoc(const QString& id, double amountIn, int minute)
{
    const QVariantMap data{{"kind", "entree"},
                           {"byUid", "u1"},
                           {"amountIn", amountIn},
                           {"deviseIn", "USD"},
                           {"mode", 1},
                           {"at", QDateTime(QDate(2026, 12, 1), QTime(8, 0)).addSecs(60 * minute)}};
    return {id, "tenants/t/cashEntries/" + id, true, data, {}};
}

// The documents as the store would raise them after `before`.
cloud::QuerySnapshot cashViewSnap(const QList<cloud::DocumentSnapshot>& before,
                                  const QList<cloud::DocumentSnapshot>& after)
{
    cloud::QuerySnapshot snap;
    snap.docs = after;
    snap.docChanges = cloud::local::diffResults(before, after);
    return snap;
}

QStringList cashViewIds(const data::CashEntryList& entries)
{
    QStringList ids;
    for (const auto& e : entries)
        ids << e.id;
    return ids;
}

QStringList cashViewIds(const QList<cloud::DocumentSnapshot>& docs)
{
    QStringList ids;
    for (const auto& d : docs)
        ids << d.id;
    return ids;
}

struct CashViewListener {
    QList<CashPeriod> values;
    QStringList errors;
    bool done = false;
    Subscription sub;

    explicit CashViewListener(const Stream<CashPeriod>& stream)
    {
        sub = stream.listen([this](const CashPeriod& p) { values << p; },
                            [this](std::exception_ptr e) { errors << errorText(e); }, [this] { done = true; });
    }
};

} // namespace

// A value read whole on the thread pool: those raised meanwhile wait their
// turn and follow it, in order, each with the steps from the one before;
// every value holds its documents with their totals.
TEST(CashLiveView, ValuesRaisedWhileOneIsReadWholeFollowItInOrder)
{
    const auto a = cashViewDoc("a", 10, 0);
    const auto b = cashViewDoc("b", 0.1, 1);
    const auto c = cashViewDoc("c", 0.2, 2);
    const auto d = cashViewDoc("d", 3, 3);
    const auto b2 = cashViewDoc("b", 7.25, 4); // changed, and moved last
    const QList<QList<cloud::DocumentSnapshot>> docs = {{a, b, c}, {a, b, c, d}, {a, c, d, b2}, {c, d, b2}};

    StreamController<cloud::QuerySnapshot> source;
    CashViewListener view(data::followCashPeriods(source.stream(), 4, /*readInBackgroundFrom=*/2));
    test::drainEvents();
    // All raised before the first is read.
    for (int i = 0; i < docs.size(); ++i)
        source.add(cashViewSnap(i == 0 ? QList<cloud::DocumentSnapshot>() : docs.at(i - 1), docs.at(i)));
    ASSERT_TRUE(test::waitUntil([&] { return view.values.size() == docs.size(); }));
    EXPECT_TRUE(view.errors.isEmpty());

    const QList<QList<data::CashEntryStep>> steps = {
        {},
        {{true, 3, "d"}},
        {{false, 1, "b"}, {true, 3, "b"}},
        {{false, 0, "a"}},
    };
    for (int i = 0; i < docs.size(); ++i) {
        SCOPED_TRACE(i);
        const CashPeriod& p = view.values.at(i);
        EXPECT_EQ(cashViewIds(p.lignes), cashViewIds(docs.at(i)));
        EXPECT_EQ(p.whole, i == 0);
        EXPECT_EQ(p.steps, steps.at(i));
        EXPECT_EQ(p.tronque, docs.at(i).size() >= 4);
        EXPECT_EQ(test::cashFlowsText(p.totaux.flows()), test::cashFlowsText(models::cashFlows(p.lignes.toList())));
    }
    // The end waits for nothing more: it passes through.
    source.close();
    EXPECT_TRUE(test::waitUntil([&] { return view.done; }));
}

// A malformed document is an error event, whether the value is read whole
// on the thread pool or followed; the next value is read whole again.
TEST(CashLiveView, AMalformedDocumentIsAnErrorAndTheNextValueIsReadWhole)
{
    const auto a = cashViewDoc("a", 10, 0);
    const auto b = cashViewDoc("b", 5, 1);
    auto broken = cashViewDoc("x", 1, 2);
    broken.data.insert("label", 12);
    for (const int inBackgroundFrom : {0, 1000}) {
        SCOPED_TRACE(inBackgroundFrom);
        StreamController<cloud::QuerySnapshot> source;
        CashViewListener view(data::followCashPeriods(source.stream(), 3000, inBackgroundFrom));
        test::drainEvents();
        source.add(cashViewSnap({}, {a}));
        source.add(cashViewSnap({a}, {a, broken}));
        source.add(cashViewSnap({a, broken}, {a, b}));
        ASSERT_TRUE(test::waitUntil([&] { return view.values.size() == 2; }));
        EXPECT_EQ(view.errors.size(), 1);
        EXPECT_EQ(cashViewIds(view.values.last().lignes), (QStringList{"a", "b"}));
        EXPECT_TRUE(view.values.last().whole);
        EXPECT_EQ(test::cashFlowsText(view.values.last().totaux.flows()), "USD 15.00/0.00 -");
    }
}

// A listener gone while its value is read on the thread pool gets nothing
// after it; a new one starts from a value read whole.
TEST(CashLiveView, AListenerGoneWhileAValueIsReadGetsNothingMore)
{
    const auto a = cashViewDoc("a", 10, 0);
    const auto b = cashViewDoc("b", 5, 1);
    StreamController<cloud::QuerySnapshot> source;
    const Stream<CashPeriod> stream = data::followCashPeriods(source.stream(), 3000, 0);
    auto first = std::make_unique<CashViewListener>(stream);
    test::drainEvents();
    source.add(cashViewSnap({}, {a}));
    QCoreApplication::processEvents(); // the value taken, its read started
    first->sub.cancel();
    QThreadPool::globalInstance()->waitForDone();
    test::drainEvents();
    const int seen = int(first->values.size());

    CashViewListener second(stream);
    test::drainEvents();
    source.add(cashViewSnap({a}, {a, b}));
    ASSERT_TRUE(test::waitUntil([&] { return second.values.size() == 1; }));
    test::drainEvents();
    EXPECT_EQ(first->values.size(), seen);
    EXPECT_TRUE(second.values.first().whole);
    EXPECT_EQ(cashViewIds(second.values.first().lignes), (QStringList{"a", "b"}));
}
