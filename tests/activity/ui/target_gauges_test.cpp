/*
 * Checks the gauges that set a period's counts against its targets, and the block that frames them
 * for a day, a week or a month. The small builders at the top supply an indicator, a result,
 * opening rules and instants in 2026, so the expected numbers can be worked out by hand. The gauge
 * tests go from static calculations to the height of a built widget. The block tests first check
 * the date rules through static methods, then build three blocks for the same Saturday and read
 * back their texts.
 */
#include "activity/ui/period_targets_block.h"
#include "activity/ui/target_gauges.h"

#include "common/theme/zerya_theme.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"

#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <type_traits>

using namespace zerya;
using models::TargetPeriod;
using ui::PeriodTargetsBlock;
using ui::TargetGauges;

namespace {

// Expected shades are spelled out here, so a changed shade in the gauges fails the colour table.
const QColor tgtGreen = QColor(0x38, 0x8E, 0x3C);
const QColor tgtOrange = QColor(0xEF, 0x6C, 0x00);
const QColor tgtRed = QColor(0xE4, 0x32, 0x2B);

models::TargetIndicator tgtVentes()
{
    // The first field is the id a target is looked up by. The last one names a stage and stays
    // empty for an indicator that does not count a stage.
    return {QStringLiteral("ventes"), QStringLiteral("Ventes"), models::MetricSource::Ventes, {}};
}

models::SalesResult tgtResult(qint64 ventes)
{
    models::SalesResult r;
    r.uid = QStringLiteral("u1");
    // Counts are keyed by what is measured, not by indicator id; for sales the two happen to be
    // the same word.
    r.counts.insert(QStringLiteral("ventes"), ventes);
    return r;
}

// Monday to Friday, with 1 May and an unnamed 4 May holiday.
models::ReglagesPresence tgtRules()
{
    models::ReglagesPresence rules;
    rules.horaire = models::ReglagesPresence::horaireParDefaut();
    // Two key forms: a month and day without a year, and a full date. The empty name on the second
    // makes the notice fall back to the general "jour férié".
    rules.feries = {{QStringLiteral("05-01"), QStringLiteral("Fête du travail"), true},
                    {QStringLiteral("2026-05-04"), QString(), true}};
    return rules;
}

QDateTime tgtAt(int month, int day, int hour = 10)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, 0));
}

} // namespace

TEST(TargetGauges, ColourFooterAndRatioFollowTheCount)
{
    // With a target of 10 the colour turns between 5 and 6: exactly half is still red, 6 is
    // orange, and 10 is green. Past the target the ratio stays at 1.0, so 12 out of 10 fills the
    // gauge without overrunning it, and the footer no longer gives a remainder.
    const struct {
        qint64 measured;
        QColor colour;
        double ratio;
        const char* footer;
    } cases[] = {
        {7, tgtOrange, 0.7, "Il reste 3 à faire"},
        {6, tgtOrange, 0.6, "Il reste 4 à faire"},
        {5, tgtRed, 0.5, "Il reste 5 à faire"},
        {0, tgtRed, 0.0, "Il reste 10 à faire"},
        {10, tgtGreen, 1.0, "Objectif atteint"},
        {12, tgtGreen, 1.0, "Objectif atteint"},
    };
    for (const auto& c : cases) {
        const auto gauges = TargetGauges::gaugesFor({tgtVentes()}, tgtResult(c.measured),
                                                    models::TargetSet({{QStringLiteral("ventes"), 10}}));
        // Fatal on purpose: the checks below index the first gauge.
        ASSERT_EQ(gauges.size(), 1);
        EXPECT_EQ(gauges[0].colour, c.colour) << c.measured;
        EXPECT_DOUBLE_EQ(gauges[0].ratio, c.ratio) << c.measured;
        EXPECT_EQ(gauges[0].footer, QString::fromUtf8(c.footer));
        EXPECT_EQ(gauges[0].target, 10);
    }
}

TEST(TargetGauges, OnlyIndicatorsWithATargetInListOrder)
{
    const QList<models::TargetIndicator> indicators = {
        {QStringLiteral("visites"), QStringLiteral("Visites"), models::MetricSource::Visites, {}},
        tgtVentes(),
        {QStringLiteral("rdv"), QStringLiteral("Rendez-vous"), models::MetricSource::Etape, QStringLiteral("RDV")},
    };
    models::SalesResult r = tgtResult(2);
    // A stage's count sits under "etape:" plus the stage name, while its target is keyed by the
    // indicator id "rdv".
    r.counts.insert(QStringLiteral("etape:RDV"), 4);
    // The set names rdv before ventes, yet the gauges must follow the indicator list. "visites"
    // has no target here and gets no gauge.
    const auto gauges = TargetGauges::gaugesFor(
        indicators, r, models::TargetSet({{QStringLiteral("rdv"), 5}, {QStringLiteral("ventes"), 3}}));
    ASSERT_EQ(gauges.size(), 2);
    EXPECT_EQ(gauges[0].label, QStringLiteral("Ventes"));
    EXPECT_EQ(gauges[1].label, QStringLiteral("Rendez-vous"));
    EXPECT_EQ(gauges[1].measured, 4);

    // A target of 0 counts as no target, so the widget shows its explanatory text instead of a
    // gauge.
    TargetGauges none(indicators, r, models::TargetSet({{QStringLiteral("visites"), 0}}));
    EXPECT_TRUE(none.showsNoTarget());
    EXPECT_EQ(TargetGauges::noTargetText(),
              QStringLiteral("Aucun objectif fixé pour cette période. Un administrateur les définit dans Paramètres → "
                             "Objectifs de l'équipe."));
}

TEST(TargetGauges, GridFollowsTheWidth)
{
    // Both sides of each limit: three columns from 760, two from 420, one below that.
    const struct {
        int width;
        int columns;
    } cases[] = {{800, 3}, {760, 3}, {759, 2}, {420, 2}, {419, 1}, {200, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(TargetGauges::columnsFor(c.width), c.columns) << c.width;
    // Columns are 12 apart: three columns lose two gaps (24), two lose one, and a single column
    // takes the full width.
    EXPECT_DOUBLE_EQ(TargetGauges::gaugeWidth(800), (800.0 - 24) / 3);
    EXPECT_DOUBLE_EQ(TargetGauges::gaugeWidth(759), (759.0 - 12) / 2);
    EXPECT_DOUBLE_EQ(TargetGauges::gaugeWidth(419), 419.0);

    // Four gauges: two rows at 800, four at 400.
    QList<models::TargetIndicator> four;
    QMap<QString, qint64> targets;
    for (int i = 0; i < 4; ++i) {
        // Ids "0" to "3" keep the targets distinct even though the four indicators measure the
        // same sales count.
        four << models::TargetIndicator{QString::number(i), QStringLiteral("I%1").arg(i), models::MetricSource::Ventes,
                                        {}};
        targets.insert(QString::number(i), 3);
    }
    TargetGauges gauges(four, tgtResult(1), models::TargetSet(targets));
    // The height of one row is measured rather than written down, so fonts may differ between
    // machines. Rows are 14 apart: two rows add one gap, four rows add three. The same row height
    // serves both widths, so it must not depend on the gauge's width.
    const int oneRow = TargetGauges(four.mid(0, 1), tgtResult(1), models::TargetSet(targets)).heightForWidth(800);
    EXPECT_EQ(gauges.heightForWidth(800), 2 * oneRow + 14);
    EXPECT_EQ(gauges.heightForWidth(400), 4 * oneRow + 3 * 14);
}

TEST(PeriodTargetsBlock, WorkingDaysAndTodaysNotice)
{
    const std::optional<models::ReglagesPresence> rules = tgtRules();
    // No rules at all differs from default-built rules: the first gives no notice and no day
    // count, the second has no open day, so even a Wednesday is closed and the month totals 0.
    const std::optional<models::ReglagesPresence> absent;
    const std::optional<models::ReglagesPresence> unread = models::ReglagesPresence();
    const struct {
        const char* what;
        std::optional<models::ReglagesPresence> rules;
        QDateTime now;
        std::optional<QString> notice;
    } cases[] = {
        {"saturday", rules, tgtAt(5, 9), QStringLiteral("jour de fermeture")},
        {"named holiday", rules, tgtAt(5, 1), QStringLiteral("Fête du travail")},
        {"unnamed holiday", rules, tgtAt(5, 4), QStringLiteral("jour férié")},
        {"open day", rules, tgtAt(5, 6), std::nullopt},
        {"rules not read", absent, tgtAt(5, 6), std::nullopt},
        {"rules read failed", unread, tgtAt(5, 6), QStringLiteral("jour de fermeture")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PeriodTargetsBlock::noticeDuJour(c.rules, c.now), c.notice) << c.what;

    // Wednesday 6 May 2026: the week ends on Sunday the 10th, the month on the 31st.
    const QDateTime now = tgtAt(5, 6);
    // The end is midnight at the start of the last day, not its last moment; for a day it is the
    // given instant itself.
    EXPECT_EQ(PeriodTargetsBlock::finDe(TargetPeriod::Semaine, now), QDateTime(QDate(2026, 5, 10), QTime(0, 0)));
    EXPECT_EQ(PeriodTargetsBlock::finDe(TargetPeriod::Mois, now), QDateTime(QDate(2026, 5, 31), QTime(0, 0)));
    EXPECT_EQ(PeriodTargetsBlock::finDe(TargetPeriod::Jour, now), now);
    const auto month = PeriodTargetsBlock::ouvrablesDe(TargetPeriod::Mois, rules, now);
    ASSERT_TRUE(month);
    EXPECT_EQ(month->total, 19); // 21 weekdays less the 1st and the 4th
    // The 5th and the 6th: today already counts as elapsed.
    EXPECT_EQ(month->ecoules, 2);
    EXPECT_FALSE(PeriodTargetsBlock::ouvrablesDe(TargetPeriod::Mois, absent, now));
    EXPECT_EQ(PeriodTargetsBlock::ouvrablesDe(TargetPeriod::Mois, unread, now)->total, 0);
}

TEST(PeriodTargetsBlock, BlocksForEachPeriod)
{
    theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
    models::SalesTargets targets;
    // Only the month gets a target, so the day block has a result but nothing to compare it with.
    targets.mois = models::TargetSet({{QStringLiteral("ventes"), 20}});
    const QList<models::TargetIndicator> indicators = {tgtVentes()};
    const QDateTime saturday = tgtAt(5, 9);
    models::SalesResult month = tgtResult(7);
    // USD goes in before CDF, so the order shown at the end tells whether the container sorts its
    // keys or keeps insertion order.
    month.encaisse[QStringLiteral("USD")] = 150;
    month.encaisse[QStringLiteral("CDF")] = 20000.5;
    month.tronque = true; // the local count stopped at its cap

    // The layout hands the blocks to the host as children, so the host deletes them when the test
    // ends, even after a fatal check.
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    auto* day = new PeriodTargetsBlock(TargetPeriod::Jour, targets, indicators, tgtResult(1), tgtRules(), saturday);
    auto* week = new PeriodTargetsBlock(TargetPeriod::Semaine, targets, indicators, std::nullopt, tgtRules(), saturday);
    auto* mois = new PeriodTargetsBlock(TargetPeriod::Mois, targets, indicators, month, tgtRules(), saturday);
    for (QWidget* w : {static_cast<QWidget*>(day), static_cast<QWidget*>(week), static_cast<QWidget*>(mois)})
        column->addWidget(w);
    column->addStretch(1);

    EXPECT_FALSE(day->isEmpty());
    EXPECT_EQ(day->enTete(), QStringLiteral("Jour depuis le 09/05/2026"));
    ASSERT_NE(day->gauges(), nullptr);
    EXPECT_TRUE(day->gauges()->showsNoTarget());
    // The block completes the bare reason from noticeDuJour into a sentence.
    EXPECT_EQ(day->notice(), QStringLiteral("jour de fermeture : rien ne vous est demandé aujourd'hui."));
    EXPECT_TRUE(day->phraseOuvrables().isEmpty());
    EXPECT_TRUE(day->encaisse().isEmpty());
    EXPECT_TRUE(day->incomplet().isEmpty());

    // Without a result the block builds neither gauges nor labels, which is not the same as a
    // result without targets.
    EXPECT_TRUE(week->isEmpty());
    EXPECT_EQ(week->gauges(), nullptr);
    EXPECT_TRUE(week->findChildren<QLabel*>().isEmpty());

    EXPECT_EQ(mois->enTete(), QStringLiteral("Mois depuis le 01/05/2026"));
    // By Saturday the 9th the open days are the 5th to the 8th, hence 4 of 19.
    EXPECT_EQ(mois->phraseOuvrables(), QStringLiteral("4 jours ouvrables sur 19 — 2 fériés déduits"));
    ASSERT_EQ(mois->gauges()->gauges().size(), 1);
    EXPECT_EQ(mois->gauges()->gauges()[0].footer, QStringLiteral("Il reste 13 à faire"));
    // The same closed Saturday gives the month block no notice.
    EXPECT_TRUE(mois->notice().isEmpty());
    EXPECT_EQ(mois->incomplet(),
              QStringLiteral("Décompte incomplet : trop de fiches sur la période, ces chiffres sont un minimum."));
    // The currencies in the order the result holds them.
    if constexpr (std::is_same_v<decltype(month.encaisse), QMap<QString, double>>) {
        EXPECT_EQ(mois->encaisse(), QStringLiteral("Encaissé : 20 000,50 CDF + 150 USD"));
    } else {
        EXPECT_EQ(mois->encaisse(), QStringLiteral("Encaissé : 150 USD + 20 000,50 CDF"));
    }

    host.show();
    // Pending events are handled first, so the picture is taken after the layout has settled.
    test::drainEvents();
    test::shootWidget(&host, QStringLiteral("period-targets-blocks"));
}
