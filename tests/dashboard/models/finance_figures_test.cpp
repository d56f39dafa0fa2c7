/*
 * Builds small lists of field operations in memory and checks the figures worked out from them:
 * totals, product and branch tables, monthly series, dominant currency and debtors. The ff helpers
 * make the dates, lines and operations, and the tests then set extra fields such as paid, devise
 * or idSuc directly. Several tests call a function such as series or debtors and then
 * computeFigures on the same list, so that the two must agree. Amounts in different currencies are
 * kept apart throughout, never added or converted.
 */
#include "dashboard/models/finance_figures.h"

#include <gtest/gtest.h>

using namespace zerya;
using namespace zerya::dashboard::finance;
using models::FieldOperation;
using models::OperationKind;

namespace {

const int kFfYear = 2025;

// Noon on the 10th by default, well inside any period that runs from the first to the last day of
// a month when its bounds are built with this same helper.
QDateTime ffAt(int month, int day = 10)
{
    return QDateTime(QDate(kFfYear, month, day), QTime(12, 0));
}

models::OperationLine ffLine(const QString& name, double pv, qint64 qte, const QString& devise = "USD")
{
    models::OperationLine l;
    l.name = name;
    l.pv = pv;
    l.qte = qte;
    l.devise = devise;
    return l;
}

// Leaves paid, devise, id and idSuc at their defaults, so a test that depends on them must set
// them itself. All the operations of one month get the same createdAt.
FieldOperation ffOp(OperationKind kind, int month, QList<models::OperationLine> lines,
                    QList<std::pair<double, QString>> payments = {})
{
    FieldOperation op;
    op.kind = kind;
    op.createdAt = ffAt(month);
    op.lines = std::move(lines);
    for (const auto& [amount, devise] : payments) {
        models::OperationPayment p;
        p.amount = amount;
        p.devise = devise;
        op.payments << p;
    }
    return op;
}

} // namespace

// The block's tables write their sums as every screen does: thousands
// grouped by a space, a decimal comma, each currency joined by " + ".
TEST(FinanceFigures, TablesWriteAmountsTheFrenchWay)
{
    // The sale has two lines of the same product in two currencies and one payment in USD, so the
    // product row adds the quantities (2 + 1 = 3) but lists the amounts side by side.
    FieldOperation op = ffOp(OperationKind::sale, 4, {ffLine("Pompe", 1234.25, 2), ffLine("Pompe", 20000.5, 1, "CDF")},
                             {{12.5, "USD"}});
    op.phone = "+243 81";
    const FinanceFigures f = computeFigures({op}, ffAt(4, 1), ffAt(4, 30), Serie::encaisse, {}, ffAt(5));

    ASSERT_EQ(f.productTable.size(), 1);
    EXPECT_EQ(f.productTable[0].cells, (QStringList{"Pompe", "3", "2 468,50 USD + 20 000,50 CDF"}));
    ASSERT_EQ(f.branchTable.size(), 1);
    EXPECT_EQ(f.branchTable[0].cells.value(2), "12,50 USD");
    ASSERT_EQ(f.debtorTable.size(), 1);
    // In USD, 2 x 1234.25 is 2468.50, less the 12.50 paid leaves 2456, written without decimals
    // because it is whole. Nothing was paid in CDF, so that amount is still due in full.
    EXPECT_EQ(f.debtorTable[0].cells.mid(2, 2), (QStringList{"12,50 USD", "2 456 USD + 20 000,50 CDF"}));
}

// The list is newest first: on a tie the currency met first wins.
TEST(FinanceFigures, DominantCurrency)
{
    // The month only dates the operation; the lists below are written newest first by hand, and
    // that order is what settles ties.
    const auto usd = [](int month) { return ffOp(OperationKind::sale, month, {ffLine("A", 10, 1, "USD")}); };
    const auto cdf = [](int month) { return ffOp(OperationKind::sale, month, {ffLine("A", 10, 1, "CDF")}); };
    const auto both = [](int month) {
        return ffOp(OperationKind::sale, month, {ffLine("A", 10, 1, "EUR"), ffLine("B", 10, 1, "USD")});
    };
    // In the fourth case EUR and USD are each in three operations and CDF in two. EUR wins the tie
    // because its line comes before the USD one in the same operation. In the fifth, a CDF payment
    // without any line does not make CDF dominant, and USD is the fallback, as it is for an empty
    // list.
    const struct {
        const char* name;
        QList<FieldOperation> ops;
        const char* dominant;
    } cases[] = {
        {"tie, newest in CDF", {cdf(6), usd(5), cdf(4), usd(3), cdf(2), usd(1)}, "CDF"},
        {"tie, newest in USD", {usd(6), cdf(5), usd(4), cdf(3)}, "USD"},
        {"more CDF", {usd(6), cdf(5), cdf(4)}, "CDF"},
        {"each currency of an operation counts", {cdf(6), cdf(5), both(4), both(3), both(2)}, "EUR"},
        {"no line nor total", {ffOp(OperationKind::demo, 1, {}, {{5, "CDF"}})}, "USD"},
        {"nothing", {}, "USD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dominantCurrency(c.ops), c.dominant) << c.name;
        EXPECT_EQ(computeFigures(c.ops, ffAt(1, 1), ffAt(12, 31), Serie::encaisse, {}).dominant, c.dominant)
            << c.name;
    }
}

// Each series over the same year; the CDF money stays out of the USD series.
TEST(FinanceFigures, MonthlySeries)
{
    QList<FieldOperation> ops{
        ffOp(OperationKind::invoice, 3, {ffLine("Pompe", 50, 2)}, {{40, "USD"}}),  // 60 still due
        ffOp(OperationKind::sale, 3, {ffLine("Filtre", 20, 3)}, {{60, "USD"}}),
        ffOp(OperationKind::sale, 2, {ffLine("Filtre", 9, 1, "CDF")}, {{9, "CDF"}}),
        ffOp(OperationKind::demo, 1, {ffLine("Pompe", 10, 1)}, {{10, "USD"}}),
        ffOp(OperationKind::demo, 1, {ffLine("Pompe", 5, 1)}, {}),
    };
    // This demo has a line of 5 and no payment, so 3 counts as collected and 2 remains due.
    ops[4].paid = 3; // no payment: the paid amount stands in
    ops[4].devise = "USD";
    const QString d = dominantCurrency(ops);
    ASSERT_EQ(d, "USD");
    // Months are written 1 to 12 and stored at indexes 0 to 11; those not listed stay at 0.
    const auto month = [](std::initializer_list<std::pair<int, double>> values) {
        std::array<double, 12> out{};
        for (const auto& [m, v] : values)
            out[size_t(m - 1)] = v;
        return out;
    };
    // January collects 10 + 3 = 13 and March 40 + 60 = 100, while February's 9 CDF is left out.
    // The product series counts pieces, not money, so currency does not filter it: Filtre keeps
    // its CDF piece in February, and Pompe's two demo pieces count in January. Without a product
    // name that series is all zeros.
    const struct {
        Serie serie;
        QString product;
        std::array<double, 12> values;
    } cases[] = {
        {Serie::encaisse, {}, month({{1, 13}, {3, 100}})},
        {Serie::demoMontant, {}, month({{1, 13}})},
        {Serie::demoNombre, {}, month({{1, 2}})},
        {Serie::ventes, {}, month({{3, 60}})},
        {Serie::creances, {}, month({{1, 2}, {3, 60}})},
        {Serie::produit, "Filtre", month({{2, 1}, {3, 3}})},
        {Serie::produit, "Pompe", month({{1, 2}, {3, 2}})},
        {Serie::produit, {}, month({})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(series(ops, c.serie, c.product, d), c.values) << label(c.serie).toStdString();
        EXPECT_EQ(computeFigures(ops, ffAt(1, 1), ffAt(12, 31), c.serie, c.product).values, c.values)
            << label(c.serie).toStdString();
    }
    EXPECT_EQ(productNames(ops), (QStringList{"Filtre", "Pompe"}));
    EXPECT_TRUE(isMoney(Serie::creances));
    EXPECT_FALSE(isMoney(Serie::produit));
}

TEST(FinanceFigures, TilesAndTablesOfThePeriod)
{
    // No lines, no payments and no branch: only paid and devise carry the money.
    FieldOperation cashOnly = ffOp(OperationKind::demo, 4, {});
    cashOnly.devise = "CDF";
    cashOnly.paid = 250;
    // 100 less 99.995 leaves 0.005, less than a cent.
    FieldOperation nearlyPaid = ffOp(OperationKind::sale, 4, {ffLine("Pompe", 100, 1)}, {{99.995, "USD"}});
    nearlyPaid.paid = 7; // ignored: it has payments
    nearlyPaid.idSuc = "Kin";
    FieldOperation invoice = ffOp(OperationKind::invoice, 4, {ffLine("Filtre", 30, 2)}, {{20, "USD"}});
    invoice.idSuc = "Goma";
    FieldOperation outside = ffOp(OperationKind::sale, 9, {ffLine("Pompe", 1, 9)}, {{9, "USD"}});
    const QList<FieldOperation> year{outside, invoice, nearlyPaid, cashOnly};

    const FinanceFigures f = computeFigures(year, ffAt(4, 1), ffAt(4, 30), Serie::encaisse, {});
    // USD comes before CDF here, so the keys are not in alphabetical order.
    EXPECT_EQ(f.totals.collected.keys(), (QStringList{"USD", "CDF"}));
    EXPECT_DOUBLE_EQ(f.totals.collected.value("CDF"), 250);
    // 99.995 + 20 is 119.995, which comes out as 120.00 once rounded to cents. The 7 in paid is
    // not added.
    EXPECT_DOUBLE_EQ(f.totals.collected.value("USD"), 120);
    EXPECT_EQ(f.totals.outstanding.keys(), QStringList{"USD"}) << "0.005 left is nothing";
    EXPECT_DOUBLE_EQ(f.totals.outstanding.value("USD"), 40);
    EXPECT_EQ(f.totals.demos, 1);
    EXPECT_EQ(f.totals.sales, 1) << "an invoice is neither a demo nor a sale";

    // Pompe's nine September pieces are outside the period. Filtre comes first with 60 against
    // Pompe's 100, so the rows are not ordered by amount.
    ASSERT_EQ(f.products.size(), 2);
    EXPECT_EQ(f.products[0].name, "Filtre");
    EXPECT_EQ(f.products[0].qte, 2);
    EXPECT_DOUBLE_EQ(f.products[0].total.value("USD"), 60);
    EXPECT_EQ(f.products[1].name, "Pompe");

    ASSERT_EQ(f.branches.size(), 3);
    EXPECT_EQ(f.branches[0].label, "Goma");
    EXPECT_EQ(f.branches[1].label, "Kin");
    EXPECT_EQ(f.branches[2].label, "— non renseigné") << "the em dash sorts after letters";
    EXPECT_EQ(f.branches[2].count, 1);
    EXPECT_EQ(f.branchTable[2].cells.value(2), "250 CDF");

    // A period outside the year: nothing in the tiles and tables, the year's
    // chart and debtors still there.
    const FinanceFigures none = computeFigures(year, ffAt(4, 1).addYears(1), ffAt(4, 30).addYears(1),
                                               Serie::encaisse, {});
    EXPECT_TRUE(none.totals.collected.isEmpty());
    EXPECT_EQ(none.totals.demos + none.totals.sales, 0);
    EXPECT_TRUE(none.products.isEmpty());
    EXPECT_TRUE(none.branches.isEmpty());
    // Index 3 is April. Only the dominant currency, USD, enters the chart, so the 250 CDF is
    // missing from it.
    EXPECT_DOUBLE_EQ(none.values[3], 120);
    // The invoice is the one debt left: the September sale is fully paid and the April sale counts
    // as settled.
    EXPECT_EQ(none.debtors.size(), 1);
}

TEST(FinanceFigures, DebtorsEarliestDueFirst)
{
    const auto debt = [](const QString& id, int month, std::optional<int> dueMonth) {
        FieldOperation op = ffOp(OperationKind::invoice, month, {ffLine("A", 10, 1)});
        op.id = id;
        if (dueMonth)
            op.dueDate = ffAt(*dueMonth, 1);
        return op;
    };
    FieldOperation paid = ffOp(OperationKind::invoice, 1, {ffLine("A", 10, 1)}, {{10, "USD"}});
    paid.id = "paid";
    // The due months are 11, none, 10 and 12, in an order that matches neither the creation dates
    // nor the expected result. By creation, d and c would come before b.
    const QList<FieldOperation> ops{debt("a", 9, 11), debt("b", 8, std::nullopt), paid, debt("c", 2, 10),
                                    debt("d", 1, 12)};
    QStringList ids;
    for (const FieldOperation& op : debtors(ops))
        ids << op.id;
    EXPECT_EQ(ids, (QStringList{"b", "c", "a", "d"}));
    ids.clear();
    // Both bounds are null dates here, and the debtors are the same: they come from the whole
    // list, not from the period.
    for (const FieldOperation& op : computeFigures(ops, {}, {}, Serie::encaisse, {}).debtors)
        ids << op.id;
    EXPECT_EQ(ids, (QStringList{"b", "c", "a", "d"}));

    // The fields are filled from the last resort upward, so each assignment must take over from
    // the one before. The client's name is the company, else the contact name, else the phone; the
    // WhatsApp number is the client's own, else the phone.
    FieldOperation named;
    named.phone = "+243 81";
    EXPECT_EQ(debtorClient(named), "+243 81");
    EXPECT_EQ(debtorWhatsapp(named), "+243 81");
    named.contactName = "Awa";
    EXPECT_EQ(debtorClient(named), "Awa");
    named.client.entreprise = "Kivu SARL";
    named.client.telWhatsapp = "+243 99";
    EXPECT_EQ(debtorClient(named), "Kivu SARL");
    EXPECT_EQ(debtorWhatsapp(named), "+243 99");
    EXPECT_EQ(dayText(QDateTime(QDate(2025, 3, 5), QTime(23, 0))), "05/03/2025");
}
