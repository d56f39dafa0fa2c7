/*
 * Pins how amounts are written in French and which instants a cash period covers, with tables of
 * cases run through pure functions. The current time is passed in as an argument, so the results
 * do not depend on the day the tests run.
 */
#include "cash/ui/cash_period.h"
#include "common/models/montant_texte.h"

#include <gtest/gtest.h>

using namespace zerya;
using namespace zerya::cash;

TEST(CashAmountTexts, EachWayOfWritingAnAmount)
{
    // One French text on screens, in the journal and on paper; the printed
    // report always shows the cents.
    const struct {
        double amount;
        const char* caisse;  // screens, approvals, journal, budget
        const char* rapport; // printed cash report
    } cases[] = {
        {1234567.5, "1 234 567,50", "1 234 567,50"},
        {2000, "2 000", "2 000,00"},
        {-1500, "-1 500", "-1 500,00"},
        {-1234.5, "-1 234,50", "-1 234,50"},
        {12.5, "12,50", "12,50"},
        {0, "0", "0,00"},
        {-0.001, "0", "0,00"},
        {999, "999", "999,00"},
        {100000, "100 000", "100 000,00"},
    };
    // Cents appear only when there are some, unless they are forced: 2000 gives "2 000" or "2
    // 000,00". An amount that rounds to zero also loses its sign, so -0.001 never shows as "-0".
    for (const auto& c : cases) {
        EXPECT_EQ(models::montantTexte(c.amount), QString::fromUtf8(c.caisse)) << c.amount;
        // The last argument forces the cents.
        EXPECT_EQ(models::montantTexte(c.amount, {}, true), QString::fromUtf8(c.rapport)) << c.amount;
    }
}

TEST(CashPeriodBounds, PresetsEndTodayAndRangesCoverWholeDays)
{
    // Weeks begin on Monday: from Thursday 17 the week starts on the 14th, and on Monday itself it
    // is a single day.
    const QDateTime monday(QDate(2026, 12, 14), QTime(10, 30));
    const QDateTime firstOfMonth(QDate(2026, 12, 1), QTime(9, 0));
    const QDateTime thursday(QDate(2026, 12, 17), QTime(18, 0));
    const struct {
        Periode periode;
        QDateTime now;
        QDate start;
        QDate end;
    } cases[] = {
        {Periode::jour, thursday, QDate(2026, 12, 17), QDate(2026, 12, 17)},
        {Periode::semaine, thursday, QDate(2026, 12, 14), QDate(2026, 12, 17)},
        {Periode::semaine, monday, QDate(2026, 12, 14), QDate(2026, 12, 14)},
        {Periode::mois, thursday, QDate(2026, 12, 1), QDate(2026, 12, 17)},
        {Periode::mois, firstOfMonth, QDate(2026, 12, 1), QDate(2026, 12, 1)},
        {Periode::plage, thursday, QDate(2026, 12, 1), QDate(2026, 12, 17)}, // no range: the month
    };
    for (const auto& c : cases) {
        const Bornes b = bornes(c.periode, std::nullopt, c.now);
        EXPECT_EQ(b.start, QDateTime(c.start, QTime(0, 0))) << periodeLabel(c.periode).toStdString();
        // The end is the last second of the day, not the next midnight.
        EXPECT_EQ(b.end, QDateTime(c.end, QTime(23, 59, 59))) << periodeLabel(c.periode).toStdString();
    }
    // Both ends are given at midnight; the end must be stretched to 23:59:59 or the 9th would be
    // left out.
    const ui::DateRange range{QDateTime(QDate(2026, 1, 3), QTime(0, 0)), QDateTime(QDate(2026, 1, 9), QTime(0, 0))};
    const Bornes b = bornes(Periode::plage, range, thursday);
    EXPECT_EQ(b.start, QDateTime(QDate(2026, 1, 3), QTime(0, 0)));
    EXPECT_EQ(b.end, QDateTime(QDate(2026, 1, 9), QTime(23, 59, 59)));
}
