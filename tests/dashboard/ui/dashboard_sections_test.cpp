/*
 * Checks the dashboard's report sections at two levels: plain functions that turn numbers into
 * text, labels, columns and bar rectangles, then the widgets built from an analytics report. The
 * formatting tests compare tables of inputs against exact French strings or coordinates, with
 * cases placed on both sides of the limits. The widget tests build a section from a filled or
 * empty report and look inside it by object name, dynamic property and label text, so those names
 * and properties are part of what is tested. Tests that click or measure first show the widget and
 * drain events, because positions and sizes exist only after layout. The figures of the filled
 * report reappear as literal strings in the later checks, so the two change together.
 */
#include "dashboard/ui/dashboard_sections.h"

#include "common/theme/zerya_theme.h"
#include "dashboard/services/dashboard_pdf.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace zerya;
using namespace zerya::dashboard::sections;
using zerya::dashboard::DashboardSections;
namespace RE = zerya::dashboard::ReportExport;

namespace {

// Searches the whole tree below root, hidden labels included, so a match proves that a label
// exists, not that it can be seen. Root's own text is not looked at.
QStringList dstTexts(const QWidget* root)
{
    QStringList texts;
    for (const QLabel* label : root->findChildren<QLabel*>())
        if (!label->text().isEmpty())
            texts << label->text();
    return texts;
}

// Turns a sparse label list into the positions that carry text: {"9h", "", "", "15h", ""} gives 0
// and 3.
QList<int> dstLabelled(const QStringList& labels)
{
    QList<int> at;
    for (int i = 0; i < labels.size(); ++i)
        if (!labels[i].isEmpty())
            at << i;
    return at;
}

// Consecutive days from 2026-03-01, the day padded to two digits. Past n = 31 the strings stop
// being real dates.
QList<models::DayPoint> dstDays(int n)
{
    QList<models::DayPoint> days;
    for (int i = 0; i < n; ++i)
        days << models::DayPoint{QStringLiteral("2026-03-%1").arg(i + 1, 2, 10, QLatin1Char('0')), i, 1};
    return days;
}

// Presses and releases the left button at the widget's centre. The widget needs its final size
// first, or the centre is computed from a stale one.
void dstClick(QWidget* widget)
{
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    const QPointF global = widget->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // By the time of a release the button is no longer held, hence NoButton as the set of buttons
    // down.
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers before it returns, so a handler that reacts directly has run when the
    // caller goes on to its checks.
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

// A small report touching every section.
models::AnalyticsReport dstReport()
{
    models::AnalyticsReport r;
    r.totals.conversations = 42;
    r.totals.newContacts = 17;
    r.totals.messagesIn = 310;
    r.totals.messagesOut = 280;
    r.totals.messagesAuto = 64;
    r.totals.callsIn = 9;
    r.totals.callsMissed = 2;
    r.totals.conversions = 5;
    // 5 conversions out of 17 new contacts is 29.4 %. Rates are stored in the report and not
    // derived here, so changing a count means changing its rate by hand.
    r.totals.conversionRate = 29.4;
    r.totals.clientsTotal = 31;
    r.totals.followUpActive = 6;
    r.response.firstResponseMedianSec = 307;
    r.response.firstResponseAvgSec = 7500;
    r.response.firstResponseP90Sec = 45;
    r.response.answeredConversations = 38;
    r.response.awaitingConversations = 4;
    // 38 answered out of 38 + 4 conversations is 90.5 %.
    r.response.responseRate = 90.5;
    // The three states add up to the 42 conversations of the totals: 12 + 3 + 27.
    r.open = 12;
    r.pending = 3;
    r.resolved = 27;
    // Nine days is the shortest run whose axis skips labels, one day in two being named.
    r.byDay = dstDays(9);
    for (int h = 8; h < 20; ++h)
        r.byHour << models::HourPoint{h, h * 2, h};
    // The two flags are won, then lost; the last value is the median age in days, absent for the
    // won stage to cover a missing figure.
    r.byStage = {{QStringLiteral("Nouveau"), 14, false, false, 2.5},
                 {QStringLiteral("Gagné"), 5, true, false, std::nullopt},
                 {QStringLiteral("Perdu"), 3, false, true, 12.0}};
    // The buckets add up to the 6 prospects who replied. With 8 silent ones the reply rate is 6 /
    // 14, or 42.857 %.
    r.reactivity.buckets = {{QStringLiteral("< 1 h"), 4}, {QStringLiteral("1 h – 24 h"), 2}};
    r.reactivity.replied = 6;
    r.reactivity.silent = 8;
    r.reactivity.medianSec = 3660;
    r.reactivity.replyRate = 42.857;
    r.automation.autoStagedTotal = 9;
    r.automation.autoStagedPeriod = 4;
    // 9 automatically staged out of 42 conversations; the two reasons below also add up to 9.
    r.automation.autoStagedShare = 21.4;
    r.automation.byReason = {{QStringLiteral("nouveau_contact"), 6}, {QStringLiteral("reponse_relance_2"), 3}};
    // The second reason looks like a spreadsheet formula, to check that it reaches the screen as
    // plain text.
    r.byLostReason = {{QStringLiteral("Trop cher"), 2}, {QStringLiteral("=SOMME(A1)"), 1}};
    models::AgentStats withUid;
    withUid.uid = QStringLiteral("u-ama");
    withUid.name = QStringLiteral("Ama Kusi");
    withUid.conversations = 20;
    withUid.firstResponseMedianSec = 125;
    models::AgentStats withoutUid;
    withoutUid.name = QStringLiteral("Ancien agent");
    models::AgentStats emptyUid;
    emptyUid.uid = QString();
    emptyUid.name = QStringLiteral("Sans fiche");
    // One agent with a uid, one whose uid is left unset and one given an empty string: the last
    // two must behave alike when clicked.
    r.byAgent = {withUid, withoutUid, emptyUid};
    // 3 out of 8 gives the 37,5 % looked for later. The second campaign has zero counts, so its
    // rate has nothing to divide by.
    r.byCampaign = {{QStringLiteral("ad-1"), QStringLiteral("Promo rentrée Kinshasa"), 8, 6, 3},
                    {QStringLiteral("ad-2"), QStringLiteral("Sans contact"), 0, 0, 0}};
    return r;
}

} // namespace

// The cases agree with the width divided by 190, rounded down and held between 2 and 5: 379 would
// give 1 and is raised to 2, 1200 would give 6 and is cut to 5.
TEST(DashboardFormats, GridColumnsFollowTheWidth)
{
    const struct {
        double width;
        int columns;
    } cases[] = {{0, 2}, {379, 2}, {380, 2}, {570, 3}, {759, 3}, {760, 4}, {949, 4}, {950, 5}, {1200, 5}};
    for (const auto& c : cases)
        EXPECT_EQ(kpiColumns(c.width), c.columns) << c.width;
    // The gaps of 10 between cards come off before the division: (570 - 2 x 10) / 3, and (379 -
    // 10) / 2 = 184.5.
    EXPECT_DOUBLE_EQ(kpiCardWidth(570, 3), 550.0 / 3);
    EXPECT_DOUBLE_EQ(kpiCardWidth(379, 2), 184.5);
}

// A missing value is a dash, while zero is a real figure with its unit. Durations drop what is
// left over without rounding: 7559 s is 2 h 5 min 59 s and reads "2 h 05". Hours keep counting
// past a day, so 90000 s is "25 h 00".
TEST(DashboardFormats, PercentAndDuration)
{
    const struct {
        std::optional<double> value;
        const char* text;
    } percents[] = {{std::nullopt, "—"}, {12.5, "12,5 %"}, {0, "0,0 %"}, {100, "100,0 %"}, {33.333, "33,3 %"}};
    for (const auto& c : percents)
        EXPECT_EQ(RE::percent(c.value), QString::fromUtf8(c.text));

    const struct {
        std::optional<qint64> seconds;
        const char* text;
    } durations[] = {{std::nullopt, "—"}, {0, "0 s"},          {45, "45 s"},       {-5, "-5 s"},
                     {59, "59 s"},        {60, "1 min 0 s"},   {307, "5 min 7 s"}, {3599, "59 min 59 s"},
                     {3600, "1 h 00"},    {7500, "2 h 05"},    {7559, "2 h 05"},   {90000, "25 h 00"}};
    for (const auto& c : durations)
        EXPECT_EQ(RE::duration(c.seconds), QString::fromUtf8(c.text)) << c.seconds.value_or(-1);
}

// Unlike the report's duration, the short form drops seconds from a minute up, leaves minutes
// unpadded after the hour and omits them at zero: 3660 s is "1 h 1", 3600 s is "1 h". Decimals are
// rounded, not cut: 42.857 becomes "42,9".
TEST(DashboardFormats, ShortDurationAndDecimals)
{
    const struct {
        qint64 seconds;
        const char* text;
    } cases[] = {{0, "0 s"},      {59, "59 s"},  {60, "1 min"},    {3599, "59 min"},
                 {3600, "1 h"}, {3660, "1 h 1"}, {7380, "2 h 3"}, {7199, "1 h 59"}};
    for (const auto& c : cases)
        EXPECT_EQ(shortDuration(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
    EXPECT_EQ(oneDecimal(42.857), QStringLiteral("42,9"));
    EXPECT_EQ(oneDecimal(3), QStringLiteral("3,0"));
}

// Cards are addressed by position, so inserting or reordering one shifts these indexes. Waiting
// conversations and missed calls take a colour once above zero, whereas the conversions card is
// green even at zero.
TEST(DashboardFormats, KeyFiguresCardsAndColours)
{
    models::AnalyticsReport r;
    QList<KpiFigure> cards = kpiCards(r);
    ASSERT_EQ(cards.size(), 10);
    EXPECT_EQ(cards[5].value, QStringLiteral("—"));
    EXPECT_EQ(cards[1].note, QStringLiteral("Taux —"));
    EXPECT_EQ(cards[1].valueColour, green());
    EXPECT_FALSE(cards[6].valueColour); // "Sans réponse" at 0
    EXPECT_FALSE(cards[7].valueColour); // "Appels manqués" at 0

    // A single e-mail brings in the eleventh card. It comes last, so the positions of the first
    // ten stay as they were.
    r.totals.emailsIn = 1;
    r.response.awaitingConversations = 1;
    r.totals.callsMissed = 1;
    r.open = 4;
    cards = kpiCards(r);
    ASSERT_EQ(cards.size(), 11);
    EXPECT_EQ(cards[10].label, QStringLiteral("E-mails"));
    EXPECT_EQ(cards[10].value, QStringLiteral("1"));
    EXPECT_EQ(cards[10].note, QStringLiteral("1 reçus · 0 envoyés"));
    EXPECT_EQ(cards[6].valueColour, orange());
    EXPECT_EQ(cards[7].valueColour, red());
    EXPECT_EQ(cards[2].note, QStringLiteral("4 ouvertes"));
}

// The step between named days is the count divided by 8, rounded up, which keeps the axis to eight
// labels: 8 days give a step of 1, 9 give 2, 17 give 3.
TEST(DashboardFormats, DayAndHourLabels)
{
    EXPECT_EQ(dstLabelled(dayLabels(dstDays(8))), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(dstLabelled(dayLabels(dstDays(9))), (QList<int>{0, 2, 4, 6, 8}));
    EXPECT_EQ(dstLabelled(dayLabels(dstDays(17))), (QList<int>{0, 3, 6, 9, 12, 15}));
    EXPECT_TRUE(dayLabels({}).isEmpty());

    // Labels read month then day. A date too short to cut up yields an empty label but keeps its
    // slot, so labels stay aligned with the bars.
    const QStringList odd = dayLabels({{QStringLiteral("2026-03-07")}, {QStringLiteral("2026")}, {QString()}});
    EXPECT_EQ(odd, (QStringList{QStringLiteral("03/07"), QString(), QString()}));

    QList<models::HourPoint> day;
    for (int h = 0; h < 24; ++h)
        day << models::HourPoint{h, 1, 1};
    EXPECT_EQ(dstLabelled(hourLabels(day)), (QList<int>{0, 3, 6, 9, 12, 15, 18, 21}));
    // A full day cannot tell hour from position, this list can: 9 and 15 are named because the
    // hour is a multiple of 3, though they sit at positions 0 and 3.
    const QStringList five = hourLabels({{9}, {10}, {14}, {15}, {23}});
    EXPECT_EQ(five, (QStringList{QStringLiteral("9h"), {}, {}, QStringLiteral("15h"), {}}));
}

TEST(DashboardFormats, BarGeometry)
{
    EXPECT_TRUE(barGeometry({}, 600, 150).isEmpty());

    // One point over 600: an 18-wide bar in the middle.
    QList<BarGeometry> one = barGeometry({{3, 2}}, 600, 150);
    ASSERT_EQ(one.size(), 1);
    EXPECT_DOUBLE_EQ(one[0].received.left(), 291);
    EXPECT_DOUBLE_EQ(one[0].received.width(), 18);
    EXPECT_DOUBLE_EQ(one[0].received.bottom(), 150);
    EXPECT_DOUBLE_EQ(one[0].received.height(), 90);
    EXPECT_DOUBLE_EQ(one[0].sent.bottom(), one[0].received.top()); // sent stands on received
    EXPECT_DOUBLE_EQ(one[0].sent.top(), 0);
    EXPECT_DOUBLE_EQ(one[0].radius, 6);

    // Nothing received: only the sent part, on the base line.
    QList<BarGeometry> sentOnly = barGeometry({{0, 5}, {2, 0}}, 100, 150);
    EXPECT_TRUE(sentOnly[0].received.isEmpty());
    EXPECT_DOUBLE_EQ(sentOnly[0].sent.bottom(), 150);
    EXPECT_DOUBLE_EQ(sentOnly[0].sent.height(), 150);
    EXPECT_TRUE(sentOnly[1].sent.isEmpty());
    EXPECT_DOUBLE_EQ(sentOnly[1].received.height(), 60);
    EXPECT_DOUBLE_EQ(sentOnly[1].received.left(), 50 + (50 - 18) / 2.0); // 0.62 x 50 capped at 18

    // Narrow slots keep 1.5; all zero gives no rectangle at all.
    QList<BarGeometry> thin = barGeometry(QList<BarPoint>(100, BarPoint{0, 0}), 100, 150);
    EXPECT_TRUE(thin[0].received.isEmpty() && thin[0].sent.isEmpty());
    EXPECT_DOUBLE_EQ(barGeometry(QList<BarPoint>(100, BarPoint{1, 0}), 100, 150)[0].received.width(), 1.5);
}

TEST(DashboardSectionsView, ProspectReactionAndFunnelBars)
{
    models::AnalyticsReport r = dstReport();
    // The section is built without a parent, so the test owns it and deletes it through the
    // pointer.
    std::unique_ptr<QWidget> reaction(prospectReaction(r));
    const QList<QWidget*> bars = reaction->findChildren<QWidget*>(QStringLiteral("ratioBar"));
    ASSERT_EQ(bars.size(), 3);
    // Bars are scaled to the largest count, the silent prospects included: 4 / 8, 2 / 8 and 8 / 8.
    // The silent bar comes last and is grey.
    EXPECT_DOUBLE_EQ(bars[0]->property("fraction").toDouble(), 0.5);
    EXPECT_DOUBLE_EQ(bars[1]->property("fraction").toDouble(), 0.25);
    EXPECT_DOUBLE_EQ(bars[2]->property("fraction").toDouble(), 1.0);
    EXPECT_EQ(bars[2]->property("fill").value<QColor>(), grey());
    EXPECT_EQ(bars[0]->property("fill").value<QColor>(), red());
    const QStringList texts = dstTexts(reaction.get());
    EXPECT_TRUE(texts.contains(QStringLiteral("Aucune réponse")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Délai médian : 1 h 1")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Taux de réponse : 42,9 %")));

    // The two missing figures are treated differently: the median keeps its line with a dash, the
    // reply rate loses its line.
    r.reactivity.medianSec.reset();
    r.reactivity.replyRate.reset();
    std::unique_ptr<QWidget> bare(prospectReaction(r));
    EXPECT_TRUE(dstTexts(bare.get()).contains(QStringLiteral("Délai médian : —")));
    // Joined into one string so that the search finds the words inside a longer label; contains on
    // the list would match whole texts only.
    EXPECT_FALSE(dstTexts(bare.get()).join('|').contains(QStringLiteral("Taux de réponse")));

    // All at zero: empty bars, counts 0; won and lost at once is won.
    models::AnalyticsReport zero;
    zero.byStage = {{QStringLiteral("A"), 0, false, false, std::nullopt}, {QStringLiteral("B"), 0, true, true, 1.5}};
    std::unique_ptr<QWidget> stages(funnel(zero));
    const QList<QWidget*> stageBars = stages->findChildren<QWidget*>(QStringLiteral("ratioBar"));
    ASSERT_EQ(stageBars.size(), 2);
    EXPECT_DOUBLE_EQ(stageBars[0]->property("fraction").toDouble(), 0.0);
    EXPECT_EQ(stageBars[0]->property("fill").value<QColor>(), red());
    EXPECT_EQ(stageBars[1]->property("fill").value<QColor>(), green());
    EXPECT_EQ(stages->findChildren<QLabel*>(QStringLiteral("wonIcon")).size(), 1);
    EXPECT_TRUE(stages->findChildren<QLabel*>(QStringLiteral("lostIcon")).isEmpty());
    const QStringList stageTexts = dstTexts(stages.get());
    EXPECT_EQ(stageTexts.count(QStringLiteral("0")), 2);
    EXPECT_TRUE(stageTexts.contains(QStringLiteral("—")));
    EXPECT_TRUE(stageTexts.contains(QStringLiteral("1,5 j")));
}

TEST(DashboardSectionsView, AgentRowsOpenOnlyWithAUid)
{
    // Declared before the table because the callback holds a reference to it and must not outlive
    // it.
    QList<std::pair<QString, QString>> opened;
    std::unique_ptr<QWidget> table(agentTable(dstReport(), [&opened](const QString& uid, const QString& name) {
        opened.append({uid, name});
    }));
    // Rows get their geometry from the layout, so the table is sized, shown and settled before
    // clicks are aimed at row centres.
    table->resize(600, 300);
    table->show();
    test::drainEvents();
    for (int row = 0; row < 3; ++row) {
        QWidget* line = table->findChild<QWidget*>(QStringLiteral("tableRow%1").arg(row));
        ASSERT_TRUE(line) << row;
        dstClick(line);
    }
    // Three rows clicked, one opening: the rows without a usable uid ignore the click.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].first, QStringLiteral("u-ama"));
    EXPECT_EQ(opened[0].second, QStringLiteral("Ama Kusi"));
    EXPECT_TRUE(dstTexts(table.get()).contains(QStringLiteral("2 min 5 s")));
}

TEST(DashboardSectionsView, SmallReportShowsEverySection)
{
    theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
    auto* picker = new QLabel(QStringLiteral("Aucun compte dans l'équipe."));
    DashboardSections::Blocks blocks;
    blocks.agentPicker = picker;
    blocks.openAgent = [](const QString&, const QString&) {};
    // On a page that leaves the room below the column empty, as a scrolling list does.
    QWidget page;
    auto* pageColumn = new QVBoxLayout(&page);
    pageColumn->setContentsMargins(12, 12, 12, 28);
    // The page owns the sections, which are deleted with it at the end of the test.
    auto* column = new DashboardSections(dstReport(), blocks, &page);
    DashboardSections& view = *column;
    pageColumn->addWidget(column);
    pageColumn->addStretch(1);
    page.resize(1000, 900);
    page.show();
    test::drainEvents();

    QStringList titles;
    for (const QWidget* section : view.findChildren<QWidget*>(QStringLiteral("dashboardSection")))
        titles << section->property("title").toString();
    // The list fixes the order of the sections as well as their presence. No loyalty block is
    // given, so none is expected.
    EXPECT_EQ(titles, (QStringList{"Réactivité", "Activité quotidienne", "Heures de pointe", "Entonnoir de vente",
                                   "Réaction des prospects", "Classement automatique", "Pourquoi vous perdez",
                                   "Performance par agent", "Situation d'un agent", "Campagnes publicitaires",
                                   "Traitement"}));
    const QStringList texts = dstTexts(&view);
    // Whole label texts, each traceable to the filled report: 307 s reads "5 min 7 s", 7500 s
    // reads "2 h 05", and the internal reason names come out as sentences.
    for (const char* expected :
         {"Nouveaux contacts", "Taux 29,4 %", "64 automatiques", "5 min 7 s", "Taux de réponse 90,5 %",
          "9 appels reçus", "Première réponse — moyenne", "2 h 05", "9 dossier(s) classé(s) par le moteur · 21,4 % des dossiers actifs",
          "dont 4 sur la période analysée", "Nouveau contact", "A répondu après la relance n°2", "=SOMME(A1)",
          "Promo rentrée Kinshasa", "37,5 %", "Ouvertes", "27", "Dossiers · ancienneté médiane dans l'étape",
          "Aucun compte dans l'équipe."})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected;
    EXPECT_EQ(view.findChildren<QWidget*>(QStringLiteral("kpiCard")).size(), 10);
    // findChild takes the first axis, that of the daily chart, whose third slot is 3 March.
    // value(2) gives an empty string on a short list, so the check fails without crashing.
    EXPECT_EQ(view.findChild<QWidget*>(QStringLiteral("slotLabels"))->property("labels").toStringList().value(2),
              QStringLiteral("03/03"));
    test::shootWidget(&page, QStringLiteral("dashboard-sections"));
}

// With nothing to report, the two charts keep their section and replace the bars with a line of
// text, while sections that depend on rows disappear.
TEST(DashboardSectionsView, EmptyReportKeepsTheAlwaysShownSections)
{
    auto* loyalty = new QLabel(QStringLiteral("fidélisation"));
    DashboardSections::Blocks blocks;
    blocks.loyalty = loyalty; // no followed subscriber: not shown
    DashboardSections view(models::AnalyticsReport{}, blocks);
    QStringList titles;
    for (const QWidget* section : view.findChildren<QWidget*>(QStringLiteral("dashboardSection")))
        titles << section->property("title").toString();
    EXPECT_EQ(titles, (QStringList{"Réactivité", "Activité quotidienne", "Heures de pointe", "Traitement"}));
    EXPECT_EQ(dstTexts(&view).count(QStringLiteral("Aucune activité.")), 2);
    EXPECT_TRUE(view.findChildren<QWidget*>(QStringLiteral("barsPainter")).isEmpty());
    // The unshown block still becomes a child of the view, which therefore deletes it.
    EXPECT_EQ(loyalty->parentWidget(), &view);
    EXPECT_TRUE(loyalty->isHidden());
}

// Sent e-mails alone are enough for the eleventh card. Resizing the same grid must move its cards:
// three to a line at 570, five at 1200.
TEST(DashboardSectionsView, GridWrapsItsCards)
{
    models::AnalyticsReport r = dstReport();
    r.totals.emailsOut = 3;
    KpiGrid grid(r);
    // No parent layout sizes the grid here, so the test asks it for the height that goes with the
    // width.
    grid.resize(570, grid.heightForWidth(570));
    grid.show();
    test::drainEvents();
    EXPECT_EQ(grid.columns(), 3);
    const QList<QWidget*> cards = grid.findChildren<QWidget*>(QStringLiteral("kpiCard"));
    ASSERT_EQ(cards.size(), 11);
    // (570 - 20) / 3 is 183.33, cut to whole pixels.
    EXPECT_EQ(cards[0]->width(), 183);
    EXPECT_EQ(cards[1]->x(), cards[0]->x() + 183 + 10);
    EXPECT_EQ(cards[3]->x(), 0);
    EXPECT_EQ(cards[3]->y(), cards[0]->height() + 10);
    EXPECT_EQ(cards[0]->height(), cards[1]->height()); // a line of cards is as tall as its tallest
    grid.resize(1200, grid.heightForWidth(1200));
    test::drainEvents();
    EXPECT_EQ(grid.columns(), 5);
    // With five columns the sixth card opens the second line.
    EXPECT_EQ(cards[5]->x(), 0);
}
