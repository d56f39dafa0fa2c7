/*
 * Checks two calculations behind sales targets: the local start of the day, week and month
 * containing a given moment, and the ratio of a counted result to its target. Both work on plain
 * values, without a cloud or a server.
 */
#include "targets/targets_model.h"

#include "tests/support/local_zone.h"

#include <gtest/gtest.h>

using namespace zerya;
using models::periodStart;
using models::TargetPeriod;

// Weeks are counted in calendar days: a clock change between the Monday and
// now leaves the start at midnight.
TEST(PeriodStart, WeekStartsAtMidnightAcrossAClockChange)
{
    // Summer time began there on Friday 27 March 2026 at 02:00.
    test::LocalZone zone("Asia/Jerusalem");
    struct Case {
        QDateTime now;
        QDate monday;
    };
    // From Sunday 29 March, going back six days of 24 hours from midnight would land on the 22nd
    // at 23:00, as one day had only 23 hours. In the last case the week starts before the month
    // does.
    const QList<Case> cases = {
        {QDateTime(QDate(2026, 3, 29), QTime(12, 0)), QDate(2026, 3, 23)},
        {QDateTime(QDate(2026, 3, 27), QTime(23, 30)), QDate(2026, 3, 23)},
        {QDateTime(QDate(2026, 12, 2), QTime(9, 0)), QDate(2026, 11, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now.toString(Qt::ISODate).toStdString());
        const QDateTime week = periodStart(TargetPeriod::Semaine, c.now);
        EXPECT_EQ(week.date(), c.monday);
        EXPECT_EQ(week.time(), QTime(0, 0));
        EXPECT_EQ(periodStart(TargetPeriod::Jour, c.now), QDateTime(c.now.date(), QTime(0, 0)));
        EXPECT_EQ(periodStart(TargetPeriod::Mois, c.now),
                  QDateTime(QDate(c.now.date().year(), c.now.date().month(), 1), QTime(0, 0)));
    }
}

TEST(SalesResultRatio, MeanOfTheIndicatorAgainstItsTarget)
{
    models::SalesResult r;
    r.counts = {{"ventes", 7}, {"etape:Devis", 3}};
    const models::TargetIndicator ventes{"v", "Ventes", models::MetricSource::Ventes, {}};
    const models::TargetIndicator devis{"d", "Devis", models::MetricSource::Etape, "Devis"};
    const models::TargetIndicator demos{"m", "Démos", models::MetricSource::Demos, {}};
    const models::TargetSet set({{"v", 5}, {"d", 0}, {"m", 2}});
    // 7 sales against 5 give 1.4. A target of 0 gives no ratio instead of a division, though the
    // count of 3 stays readable. Demos have a target but no count, which is a real 0; the -1
    // default keeps it apart from "no ratio".
    EXPECT_DOUBLE_EQ(r.ratio(ventes, set).value_or(-1), 1.4);
    EXPECT_FALSE(r.ratio(devis, set).has_value());
    EXPECT_EQ(r.forIndicator(devis), 3);
    EXPECT_DOUBLE_EQ(r.ratio(demos, set).value_or(-1), 0);
}
