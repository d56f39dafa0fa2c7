#include "dashboard/models/profit_report.h"

#include "common/models/montant_texte.h"
#include "tests/support/local_zone.h"

#include <gtest/gtest.h>

using namespace zerya;
using namespace zerya::dashboard::profit;

namespace {

QDateTime prLocal(int y, int m, int d, int h = 10)
{
    return QDateTime(QDate(y, m, d), QTime(h, 0));
}

models::FieldOperation prOperation(models::OperationKind kind, const QDateTime& at, const QString& city,
                                   QList<models::OperationLine> lines, models::TotauxParDevise totals = {})
{
    models::FieldOperation op;
    op.kind = kind;
    op.createdAt = at.toUTC();
    op.city = city;
    op.lines = std::move(lines);
    op.totalsDetail = std::move(totals);
    return op;
}

models::OperationLine prLine(const QString& devise, double pa, double pv, qint64 qte)
{
    models::OperationLine l;
    l.devise = devise;
    l.pa = pa;
    l.pv = pv;
    l.qte = qte;
    return l;
}

models::CashEntry prExpense(const QDateTime& at, double amount, const QString& devise, const QString& category)
{
    models::CashEntry e;
    e.at = at.toUTC();
    e.amountOut = amount;
    e.deviseOut = devise;
    e.category = category;
    return e;
}

TEST(ProfitFmt, AmountTexts)
{
    const QList<std::pair<double, const char*>> cases{
        {12, "12"},          {12.5, "12,50"},    {999.5, "999,50"},      {1234.56, "1 235"},
        {-2500, "-2 500"},   {999.999, "1 000"}, {1234567, "1 234 567"}, {0, "0"},
        {-12.25, "-12,25"},  {100, "100"},       {-999999.4, "-999 999"}, {0.05, "0,05"},
    };
    // The profit screen's figures: rounded to units from 1000 up.
    for (const auto& [amount, text] : cases)
        EXPECT_EQ(models::montantArrondiTexte(amount, 1000), QString::fromUtf8(text)) << amount;
}

TEST(ProfitAggregation, SalesCostsChargesAndInvestmentsPerDayAndCurrency)
{
    const QDate d1(2026, 3, 9);
    const QDate d2(2026, 3, 10);
    models::TotauxParDevise totals;
    totals.insert("USD", models::TotauxDevise{200, 20, 150, 30, 180});
    const QList<models::FieldOperation> ops{
        // Detail present: sales from its "ht", never from the lines; cost from the lines.
        prOperation(models::OperationKind::invoice, prLocal(2026, 3, 9, 9), "Goma", {prLine("USD", 40, 100, 2)}, totals),
        // No detail: pv × qte per line currency.
        prOperation(models::OperationKind::sale, prLocal(2026, 3, 9, 23), "Goma",
                    {prLine("CDF", 1000, 2500, 3), prLine("USD", 0, 10, 1)}),
        // An advance adds nothing.
        prOperation(models::OperationKind::demo, prLocal(2026, 3, 9, 11), "Goma", {prLine("USD", 5, 999, 9)}),
        // Another branch ("Goma " is not "Goma").
        prOperation(models::OperationKind::sale, prLocal(2026, 3, 10, 8), "Goma ", {prLine("USD", 1, 50, 1)}),
    };
    const QList<models::CashEntry> expenses{
        prExpense(prLocal(2026, 3, 9, 12), 30, "USD", "Loyer"),
        prExpense(prLocal(2026, 3, 9, 13), 500, "", " Groupe "),    // empty currency: USD; trimmed category
        prExpense(prLocal(2026, 3, 10, 14), 70, "EUR", "Inconnue"), // no nature: a charge
        prExpense(prLocal(2026, 3, 10, 15), 0, "EUR", "Loyer"),     // not above 0: ignored
        prExpense(prLocal(2026, 3, 10, 16), -5, "EUR", "Loyer"),
    };
    const QMap<QString, QString> natures{{"Loyer", "charge"}, {"Groupe", "investissement"}};

    const QList<Jour> jours = agreger(ops, expenses, natures, "Goma");
    ASSERT_EQ(jours.size(), 2);
    // Newest first.
    EXPECT_EQ(jours[0].date, QDateTime(d2, QTime(0, 0)));
    EXPECT_EQ(jours[1].date, QDateTime(d1, QTime(0, 0)));
    const Jour& j = jours[1];
    EXPECT_DOUBLE_EQ(j.ventes.value("USD"), 160);
    EXPECT_DOUBLE_EQ(j.ventes.value("CDF"), 7500);
    EXPECT_DOUBLE_EQ(j.cout.value("USD"), 80);
    EXPECT_DOUBLE_EQ(j.cout.value("CDF"), 3000);
    EXPECT_DOUBLE_EQ(j.remises.value("USD"), 20);
    EXPECT_DOUBLE_EQ(j.charges.value("USD"), 30);
    EXPECT_DOUBLE_EQ(j.investissements.value("USD"), 500);
    EXPECT_DOUBLE_EQ(j.brut("USD"), 80);
    EXPECT_DOUBLE_EQ(j.net("USD"), 50);
    EXPECT_EQ(j.devises(), (QStringList{"USD", "CDF"}));
    EXPECT_EQ(j.devisesTriees(), (QStringList{"CDF", "USD"}));
    // A day of charges only: nothing sold, the net below 0.
    const Jour& charges = jours[0];
    EXPECT_DOUBLE_EQ(charges.brut("EUR"), 0);
    EXPECT_DOUBLE_EQ(charges.net("EUR"), -70);

    // Every branch: the other branch's sale is in.
    EXPECT_DOUBLE_EQ(agreger(ops, expenses, natures, {})[0].ventes.value("USD"), 50);

    // Totals: currencies in order of first appearance from the newest day.
    const OrderedMap<QString, Jour> totaux = totalParDevise(jours);
    EXPECT_EQ(totaux.keys(), (QStringList{"EUR", "USD", "CDF"}));
    EXPECT_DOUBLE_EQ(totaux.value("USD").net("USD"), 50);
    EXPECT_DOUBLE_EQ(totaux.value("EUR").charges.value("EUR"), 70);

    // The report's rows: days in order, currencies ascending, 0 when missing.
    const QList<dashboard::LigneProfit> rows = lignes(jours);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].devise, "EUR");
    EXPECT_EQ(rows[1].devise, "CDF");
    EXPECT_EQ(rows[2].devise, "USD");
    EXPECT_DOUBLE_EQ(rows[1].charges, 0);
    EXPECT_DOUBLE_EQ(rows[2].remises, 20);
    EXPECT_DOUBLE_EQ(rows[2].investissements, 500);
}

TEST(ProfitBounds, PeriodsAndTheWeekAcrossSummerTime)
{
    const test::LocalZone zone("Europe/Paris");
    const std::optional<std::pair<QDate, QDate>> none;
    // Monday: the week starts today; the first of the month covers that day alone.
    const QDateTime monday = prLocal(2026, 6, 1, 15);
    EXPECT_EQ(bornes(Periode::semaine, none, monday).first, prLocal(2026, 6, 1, 0));
    EXPECT_EQ(bornes(Periode::mois, none, monday).first, prLocal(2026, 6, 1, 0));
    EXPECT_EQ(bornes(Periode::mois, none, monday).second, QDateTime(QDate(2026, 6, 1), QTime(23, 59, 59)));
    EXPECT_EQ(bornes(Periode::jour, none, monday).first, prLocal(2026, 6, 1, 0));
    // A range ends with its whole last day; without one it is today.
    const std::pair<QDate, QDate> range{QDate(2026, 2, 3), QDate(2026, 2, 5)};
    EXPECT_EQ(bornes(Periode::plage, range, monday),
              std::make_pair(prLocal(2026, 2, 3, 0), QDateTime(QDate(2026, 2, 5), QTime(23, 59, 59))));
    EXPECT_EQ(bornes(Periode::plage, none, monday).first, prLocal(2026, 6, 1, 0));
    EXPECT_EQ(finDe(prLocal(2026, 2, 3, 0)), QDateTime(QDate(2026, 2, 3), QTime(23, 59, 59)));

    // Summer time begins on a Friday in Jerusalem and ends on a Saturday
    // night in Gaza: counted in hours, the week would start at 23:00 on
    // Sunday, or at 01:00 on Monday.
    struct Case {
        const char* zone;
        QDate today;
        QDate monday;
    };
    for (const Case& c : {Case{"Asia/Jerusalem", QDate(2026, 3, 28), QDate(2026, 3, 23)},
                          Case{"Asia/Gaza", QDate(2026, 10, 25), QDate(2026, 10, 19)}}) {
        test::LocalZone::set(c.zone);
        const auto [from, to] = bornes(Periode::semaine, none, QDateTime(c.today, QTime(12, 0)));
        EXPECT_EQ(from.date(), c.monday) << c.zone;
        EXPECT_EQ(from.time(), QTime(0, 0)) << c.zone;
        EXPECT_EQ(to, QDateTime(c.today, QTime(23, 59, 59))) << c.zone;
    }
}

TEST(ProfitTexts, PeriodLabelsAndDates)
{
    EXPECT_EQ(dateFr(prLocal(2025, 1, 5)), "5 janv. 2025");
    EXPECT_EQ(dateFr(prLocal(2025, 8, 15)), "15 août 2025");
    EXPECT_EQ(libelle(Periode::jour), "Aujourd'hui");
    EXPECT_EQ(libelle(Periode::plage), "Dates");
}

} // namespace
