/*
 * Exercises cash records and the totals built on them. A CashEntry is read from and written to a
 * map; cashBalances, cashFlows and cashSplitByMode then fold lists of entries into sums per
 * currency. Sums are expected to be exact to the cent, which Centimes provides by counting whole
 * cents, so many checks compare doubles with plain equality.
 */
#include "common/models/cash_entry.h"

#include "common/models/montant_saisi.h"
#include "common/models/record_reading.h"

#include <gtest/gtest.h>

#include <limits>

using namespace zerya::models;

namespace {

constexpr double kMontantMaximumCaisse = kMontantMaximum;

// Sets only the amounts, currencies and mode; the other fields keep their defaults. Without a
// fifth argument the entry is in mode 1, which the balances count as cash.
CashEntry entryOf(double in, const QString& devIn, double out, const QString& devOut, int mode = 1)
{
    CashEntry e;
    e.amountIn = in;
    e.deviseIn = devIn;
    e.amountOut = out;
    e.deviseOut = devOut;
    e.mode = mode;
    return e;
}

} // namespace

TEST(CashEntryRecord, ReadsDefaultsAndTolerantKindsAndModes)
{
    const CashEntry empty = CashEntry::fromMap("e1", {});
    EXPECT_EQ(empty.kind, CashKind::depense);
    EXPECT_EQ(empty.mode, 1);
    EXPECT_EQ(empty.modeLabel, "Cash");
    EXPECT_TRUE(empty.at.isValid());
    EXPECT_FALSE(empty.annule);
    EXPECT_FALSE(empty.queued);

    const struct {
        QVariant kind;
        CashKind expected;
    } kinds[] = {{"vente", CashKind::vente}, {"entree", CashKind::entree}, {"change", CashKind::change},
                 {"annulation", CashKind::annulation}, {"VENTE", CashKind::depense}, {"autre", CashKind::depense}};
    // Matching is case-sensitive: "VENTE" falls back to depense just as the unknown "autre" does.
    for (const auto& c : kinds)
        EXPECT_EQ(CashEntry::fromMap("e", {{"kind", c.kind}}).kind, c.expected) << c.kind.toString().toStdString();

    const CashEntry read = CashEntry::fromMap(
        "e2", {{"mode", 2.0}, {"amountIn", 5}, {"annule", "true"}, {"at", QDateTime(QDate(2026, 3, 1), QTime(8, 0))}});
    EXPECT_EQ(read.mode, 2);
    EXPECT_DOUBLE_EQ(read.amountIn, 5);
    EXPECT_FALSE(read.annule); // only the boolean true cancels
    EXPECT_EQ(read.at, QDateTime(QDate(2026, 3, 1), QTime(8, 0)));

    // A label of the wrong type is an error, while an unknown kind silently takes the default.
    EXPECT_THROW(CashEntry::fromMap("e3", {{"label", 12}}), FormatError);
}

TEST(CashEntryRecord, WritesTrimmedTextsAndLeavesBlankPayKeysOut)
{
    CashEntry e = entryOf(0, "", 20, " USD ");
    e.city = " Nord ";
    // Trimming leaves nothing of this text, so its key must be missing rather than hold an empty
    // text.
    e.paieUid = "   ";
    e.paieNature = " fixe ";
    e.operationIu = "iu-1";
    e.approvedByName = "Admin";
    const QVariantMap m = e.toMap();
    EXPECT_EQ(m.value("city"), "Nord");
    EXPECT_EQ(m.value("deviseOut"), "USD");
    EXPECT_EQ(m.value("kind"), "depense");
    EXPECT_FALSE(m.contains("paieUid"));
    EXPECT_EQ(m.value("paieNature"), "fixe");
    // operationIu and approvedByName were filled above and are still left out, so an entry rebuilt
    // from this map loses them.
    for (const char* never : {"id", "approvedByName", "operationIu", "annule", "at", "queued", "queueId"})
        EXPECT_FALSE(m.contains(never)) << never;
}

TEST(CashBalancesAndFlows, FoldEntriesPerCurrencyAndDrawer)
{
    CashEntry cancelled = entryOf(50, "USD", 0, "");
    cancelled.annule = true;
    const QList<CashEntry> entries = {
        entryOf(100, " USD ", 0, ""),        // cash in
        entryOf(280000, "CDF", 100, "USD"), // exchange under mode 1
        entryOf(30, "USD", 0, "", 3),        // card: other
        entryOf(0, "EUR", -5, "EUR"),        // nothing, no key
        entryOf(10, "  ", 0, ""),            // blank currency: nothing
        cancelled,                           // still counts
    };
    const CashBalances balances = cashBalances(entries);
    // Keys follow first appearance, not the alphabet, so USD precedes CDF. EUR gets no key because
    // neither 0 nor -5 is a positive amount.
    EXPECT_EQ(balances.keys(), (QList<QString>{"USD", "CDF"}));
    // The 100 received leaves again through the exchange, and the cancelled entry adds 50. The 30
    // paid in mode 3 goes to the second figure.
    EXPECT_EQ(balances.value("USD"), (CashBalance{100 - 100 + 50, 30}));
    EXPECT_EQ(balances.value("CDF"), (CashBalance{280000, 0}));

    const CashFlows flows = cashFlows(entries);
    // Flows keep both directions apart: 100 + 50 makes 150 in, and the 100 given out in the
    // exchange appears under sorties instead of being subtracted.
    EXPECT_EQ(flows.entrees.value("USD"), (CashBalance{150, 30}));
    EXPECT_EQ(flows.entrees.value("CDF"), (CashBalance{280000, 0}));
    EXPECT_EQ(flows.sorties.keys(), (QList<QString>{"USD"}));
    EXPECT_EQ(flows.sorties.value("USD"), (CashBalance{100, 0}));

    EXPECT_TRUE(cashBalances({}).isEmpty());
    EXPECT_EQ(cashSplitByMode({}), CashModeSplit{});
}

TEST(CashBalancesAndFlows, SumsAreCountedInCents)
{
    // A thousand cents and 0.1 + 0.2: sums of doubles drift, cents do not.
    QList<CashEntry> cents;
    for (int i = 0; i < 1000; ++i)
        cents << entryOf(0.01, "USD", 0, "");
    cents << entryOf(0.1, "CDF", 0, "") << entryOf(0.2, "CDF", 0, "") << entryOf(0, "", 0.3, "CDF");
    const CashBalances balances = cashBalances(cents);
    EXPECT_EQ(balances.value("USD").cash, 10.0);
    // 10 + 20 - 30 cents is exactly 0, where the same sum in doubles leaves a tiny remainder.
    EXPECT_EQ(balances.value("CDF").cash, 0.0);
    EXPECT_EQ(cashFlows(cents).entrees.value("USD").cash, 10.0);
    EXPECT_EQ(cashSplitByMode(cents).entree("USD", 1), 10.0);
    EXPECT_EQ((cashSplitByMode(cents) + cashSplitByMode(cents)).entree("USD", 1), 20.0);

    // The largest amount a form takes keeps the cents beside it.
    const CashBalances big = cashBalances({entryOf(62.62, "USD", 0, ""), entryOf(kMontantMaximumCaisse, "USD", 0, "")});
    // The total is near 1e12, where neighbouring doubles lie about 0.0001 apart, so it still
    // rounds back to the right cent.
    EXPECT_EQ(Centimes::de(big.value("USD").cash).nombre(), qint64(1e14) + 6262);
}

TEST(CentimesTest, RoundsToTheCentAndSaturates)
{
    // Half a cent rounds away from zero for both signs.
    EXPECT_EQ(Centimes::de(12.345).nombre(), 1235);
    EXPECT_EQ(Centimes::de(-12.345).nombre(), -1235);
    EXPECT_EQ(Centimes::de(std::numeric_limits<double>::quiet_NaN()).nombre(), 0);
    // Amounts beyond the range of the count stop at its limit, so 1e300 and infinity become equal.
    EXPECT_EQ(Centimes::de(1e300), Centimes::de(std::numeric_limits<double>::infinity()));
    EXPECT_EQ(Centimes::de(1e300) + Centimes::de(1e300), Centimes::de(1e300)) << "no wrap-round";
    EXPECT_EQ(Centimes::de(-1e300) - Centimes::de(1e300), Centimes::de(-1e300));
    EXPECT_EQ(plusCentimes(0.1, 0.2), 0.3);
    EXPECT_EQ(moinsCentimes(0.3, 0.1), 0.2);
}

TEST(CashModeSplitTest, SumsModesAndListsCashFirst)
{
    CashEntry card = entryOf(40, "USD", 0, "", 4);
    card.modeLabel = " Carte ";
    CashEntry mobile = entryOf(0, "", 15, "USD", 2);
    mobile.modeLabel = "M-Pesa";
    const CashModeSplit a = cashSplitByMode({entryOf(10, "USD", 0, ""), card, mobile});

    // Modes come from both directions and are sorted: 2 is known only from the outgoing mobile
    // payment, and it precedes 4 although the card was listed first.
    EXPECT_EQ(a.modesOf("USD"), (QList<int>{1, 2, 4}));
    EXPECT_DOUBLE_EQ(a.entree("USD", 2), 0); // out side only
    EXPECT_DOUBLE_EQ(a.sortie("USD", 2), 15);
    EXPECT_EQ(a.labels.value(4), "Carte");
    EXPECT_TRUE(a.modesOf("CDF").isEmpty());
    EXPECT_DOUBLE_EQ(a.entree("CDF", 1), 0);
    EXPECT_FALSE(a.entrees.contains("CDF"));

    CashEntry card2 = entryOf(5, "USD", 0, "", 4);
    card2.modeLabel = "Visa";
    // Adding two splits sums each currency and mode, so 40 + 5 gives 45 for mode 4, and carries
    // over CDF, which only the right side holds.
    const CashModeSplit sum = a + cashSplitByMode({card2, entryOf(1, "CDF", 0, "", 3), entryOf(2, "CDF", 0, "", 2)});
    EXPECT_DOUBLE_EQ(sum.entree("USD", 4), 45);
    EXPECT_EQ(sum.labels.value(4), "Visa"); // right-hand label wins
    EXPECT_EQ(sum.modesOf("CDF"), (QList<int>{2, 3}));
    EXPECT_EQ(a + CashModeSplit{}, a);
    EXPECT_EQ(CashModeSplit{} + CashModeSplit{}, CashModeSplit{});
}
