// The ad analysis chart card's items on Qt Charts (libzerya_charts.so).

#include "ads/ui/ads_chart_card.h"

#include "common/models/montant_texte.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/chart_items_qt.h"

#include <QAreaSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QGraphicsLayout>
#include <QHBoxLayout>
#include <QLineSeries>
#include <QListWidget>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QStackedBarSeries>
#include <QStackedLayout>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace zerya::ui {

namespace {

constexpr int kAdsChartAnimationMs = 150;
// The bar width and both radii are in pixels, while the chart items take fractions; fitBars and
// fitPie convert them.
constexpr double kAdsChartBarWidth = 14;
constexpr double kAdsChartPieRadius = 62;
constexpr double kAdsChartHoleRadius = 34;

// Round ticks over [low, high], about four steps, 0 among them.
QList<double> adsChartTicks(double low, double high)
{
    // The floor keeps the logarithm below finite when both bounds are equal.
    const double span = std::max(high - low, 1e-9);
    const double target = span / 4;
    const double order = std::pow(10.0, std::floor(std::log10(target)));
    // Used when no multiplier reaches the target: for a target of 700 the order is 100, 5 x 100
    // falls short, and the step is 1000. For [-120, 830] the target is 237.5, so the step is 250
    // and the ticks run from -250 to 1000.
    double step = order * 10;
    for (const double m : {1.0, 2.0, 2.5, 5.0}) {
        if (order * m >= target) {
            step = order * m;
            break;
        }
    }
    QList<double> ticks;
    // Starting on a multiple of the step puts a tick on 0 whenever the range contains it.
    const double first = std::floor(low / step) * step;
    for (int i = 0;; ++i) {
        // Multiplying from the first tick avoids the error that repeated addition would build up.
        const double v = first + i * step;
        ticks << (std::abs(v) < step * 1e-9 ? 0.0 : v);
        // The tolerance stops a rounding error just under the upper bound from adding one more
        // tick.
        if (v >= high - step * 1e-9)
            break;
    }
    return ticks;
}

// An axis keeps one title per text: two ads of the same name, or two ticks
// rounded alike, are told apart by invisible characters.
QString adsChartUnique(const QString& label, int i)
{
    // The index is the number of characters added, so equal texts at 0, 1 and 2 differ in length
    // and the first stays unchanged.
    return label + QString(i, QChar(0x200B));
}

} // namespace

// Groups the functions that need the card's private members, which friendship opens to them. The
// card reaches them only through the table returned by adsChartQt.
class AdsChartCardQt {
public:
    static void build(AdsChartCard& c);
    static void drawAxes(AdsChartCard& c);
    static void drawPie(AdsChartCard& c, const QList<models::Secteur>& parts);
    static void fit(AdsChartCard& c);

private:
    static void fitBars(AdsChartCard& c);
    static void fitPie(AdsChartCard& c);
};

void AdsChartCardQt::build(AdsChartCard& c)
{
    c.m_axes = charts::newBareChart(kAdsChartAnimationMs);
    // Room above the highest value title, which stands half over the plot's top.
    c.m_axes->setMargins(QMargins(0, theme::space::s, theme::space::s, 0));
    auto* axesView = charts::newBareChartView(c.m_axes, &c);
    c.m_axesView = axesView;
    axesView->setObjectName(QStringLiteral("adsChartAxes"));
    // New axis titles can change the plot area without resizing the card, so the resize event
    // alone would not keep the bars' width right. A signal arriving before the bars exist is
    // stopped by the null check in fitBars.
    QObject::connect(c.m_axes, &QChart::plotAreaChanged, &c, [&c] { fitBars(c); });
    c.m_x = new QCategoryAxis;
    c.m_y = new QCategoryAxis;
    for (QCategoryAxis* axis : {c.m_x, c.m_y}) {
        // Puts each title at its category's end value, which lets ad i be titled exactly at x = i.
        axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        axis->setLineVisible(false);
        axis->setTitleVisible(false);
    }
    c.m_x->setGridLineVisible(false);
    c.m_axes->addAxis(c.m_x, Qt::AlignBottom);
    c.m_axes->addAxis(c.m_y, Qt::AlignLeft);
    const QColor red(models::couleurAccent());
    QPen pen(red);
    pen.setWidthF(2.5);
    c.m_bars = new QStackedBarSeries;
    QObject::connect(c.m_bars, &QStackedBarSeries::hovered, &c,
                     [&c](bool on, int index, QBarSet*) { c.tooltip(index, on); });
    c.m_line = new QLineSeries;
    c.m_line->setPen(pen);
    c.m_line->setPointsVisible(true);
    c.m_areaLine = new QLineSeries;
    c.m_area = new QAreaSeries(c.m_areaLine);
    c.m_area->setPen(pen);
    c.m_area->setBrush(QColor(red.red(), red.green(), red.blue(), qRound(255 * 0.15)));
    c.m_area->setPointsVisible(true);
    // Ads stand at whole x positions, so rounding finds the nearest one: hovering at 1.6 shows ad
    // 2.
    const auto hovered = [&c](const QPointF& at, bool on) { c.tooltip(int(std::lround(at.x())), on); };
    QObject::connect(c.m_line, &QLineSeries::hovered, &c, hovered);
    QObject::connect(c.m_area, &QAreaSeries::hovered, &c, hovered);
    for (QAbstractSeries* series : {static_cast<QAbstractSeries*>(c.m_bars), static_cast<QAbstractSeries*>(c.m_line),
                                    static_cast<QAbstractSeries*>(c.m_area)}) {
        // The series has to join the chart before it can be attached to that chart's axes.
        c.m_axes->addSeries(series);
        series->attachAxis(c.m_x);
        series->attachAxis(c.m_y);
    }
    // The area, born a child of its line, now belongs to the chart: its line
    // goes with it.
    c.m_areaLine->setParent(c.m_area);
    // The card's height less its top and bottom margins, so the view fills the inside exactly.
    axesView->setFixedHeight(AdsChartCard::kHeight - 2 * theme::space::m);
    c.m_stack->addWidget(axesView);

    c.m_pieChart = charts::newBareChart(kAdsChartAnimationMs);
    c.m_pie = new QPieSeries;
    c.m_pieChart->addSeries(c.m_pie);
    auto* pieView = charts::newBareChartView(c.m_pieChart, c.m_piePage);
    pieView->setObjectName(QStringLiteral("adsChartPie"));
    QObject::connect(c.m_pieChart, &QChart::plotAreaChanged, &c, [&c] { fitPie(c); });
    pieView->setFixedHeight(AdsChartCard::kHeight - 2 * theme::space::m);
    // The cast relies on the card's constructor having given this page a QHBoxLayout. Stretch 3
    // against the legend's 2 gives the pie three fifths of the width.
    static_cast<QHBoxLayout*>(c.m_piePage->layout())->addWidget(pieView, 3);
}

void AdsChartCardQt::drawAxes(AdsChartCard& c)
{
    const theme::ThemeData& t = theme::ZeryaTheme::current();
    // The axes stay; only their titles change.
    for (QCategoryAxis* axis : {c.m_x, c.m_y})
        for (const QString& label : axis->categoriesLabels())
            axis->remove(label);

    const QList<models::EntreeGraphique>& entrees = c.m_entrees;
    const int n = int(entrees.size());
    QCategoryAxis* x = c.m_x;
    // Each ad gets a slot one unit wide centred on its index: three ads span -0.5 to 2.5, with
    // titles at 0, 1 and 2.
    x->setStartValue(-0.5);
    x->setRange(-0.5, n - 0.5);
    for (int i = 0; i < n; ++i)
        x->append(adsChartUnique(models::etiquetteGraduation(entrees, i), i), i);

    // Both bounds start at 0 so the axis includes zero even when the values all have the same
    // sign.
    double low = 0;
    double high = 0;
    for (const models::EntreeGraphique& e : entrees) {
        low = std::min(low, e.valeur);
        high = std::max(high, e.valeur);
    }
    // Happens when every value is 0; the axis then runs from 0 to 1 instead of having no height.
    if (low == high)
        high = 1;
    const QList<double> ticks = adsChartTicks(low, high);
    QCategoryAxis* y = c.m_y;
    y->setStartValue(ticks.first());
    // The outer ticks lie at or beyond the lowest and highest values, so nothing is cut off.
    y->setRange(ticks.first(), ticks.last());
    for (int i = 0; i < ticks.size(); ++i)
        y->append(adsChartUnique(models::montantCourt(ticks.at(i)), i), ticks.at(i));

    QFont small = c.font();
    small.setPixelSize(theme::text::caption);
    // Set only when the theme changed them: each setting lays the chart out again.
    for (QAbstractAxis* axis : {static_cast<QAbstractAxis*>(x), static_cast<QAbstractAxis*>(y)}) {
        if (axis->labelsColor() != t.hint)
            axis->setLabelsColor(t.hint);
        if (axis->labelsFont() != small)
            axis->setLabelsFont(small);
        if (axis->gridLineColor() != t.divider)
            axis->setGridLineColor(t.divider);
    }

    // The three series share the chart and its axes, so exactly the one matching the shape may
    // show. A hidden series keeps its old points until its shape is drawn again.
    c.m_bars->setVisible(c.m_forme == models::Forme::barres);
    c.m_line->setVisible(c.m_forme == models::Forme::ligne);
    c.m_area->setVisible(c.m_forme == models::Forme::aires);
    if (c.m_forme == models::Forme::barres) {
        // One set per ad, each with its own colour: stacked, the others' zeros take no room.
        c.m_bars->clear();
        QList<QBarSet*> sets;
        for (int i = 0; i < n; ++i) {
            auto* set = new QBarSet(entrees.at(i).nom);
            // Values 40, -5 and 12 give the sets {40, 0, 0}, {0, -5, 0} and {0, 0, 12}. Each set
            // has a value for every ad, so the index reported on hover is the ad's own.
            QList<qreal> values(n, 0.0);
            values[i] = entrees.at(i).valeur;
            set->append(values);
            const QColor colour(models::couleurBarre(i, entrees.at(i).valeur));
            set->setColor(colour);
            set->setBorderColor(colour);
            sets << set;
        }
        c.m_bars->append(sets);
        // The number of ads may have changed while the plot area did not, in which case no signal
        // would refit the bars.
        fitBars(c);
        return;
    }
    QList<QPointF> points;
    points.reserve(n);
    for (int i = 0; i < n; ++i)
        points << QPointF(i, entrees.at(i).valeur);
    (c.m_forme == models::Forme::aires ? c.m_areaLine : c.m_line)->replace(points);
}

void AdsChartCardQt::fitBars(AdsChartCard& c)
{
    if (!c.m_bars || c.m_entrees.isEmpty())
        return;
    const double plot = std::max(1.0, c.m_axes->plotArea().width());
    // The width is a fraction of one ad's slot. Five ads on a 700-pixel plot have 140-pixel slots,
    // and 14 x 5 / 700 = 0.1 gives 14 pixels. The upper limit keeps bars from overlapping when
    // slots are narrower than that.
    c.m_bars->setBarWidth(std::clamp(kAdsChartBarWidth * double(c.m_entrees.size()) / plot, 0.01, 1.0));
}

void AdsChartCardQt::drawPie(AdsChartCard& c, const QList<models::Secteur>& parts)
{
    const theme::ThemeData& t = theme::ZeryaTheme::current();
    // Clearing deletes the old slices, and their hover connections go with them.
    c.m_pie->clear();
    c.m_legend->clear();
    QFont small = c.font();
    small.setPixelSize(theme::text::caption);
    small.setBold(true);
    fitPie(c);
    const models::Mesure mesure = c.m_mesure;
    const QString devise = c.m_devise;
    for (const models::Secteur& s : parts) {
        QPieSlice* slice = c.m_pie->append(s.part, s.valeur);
        const QColor colour(s.couleur);
        slice->setColor(colour);
        // Borders in the card's background colour look like gaps between the slices.
        slice->setBorderColor(t.surface);
        slice->setBorderWidth(2);
        slice->setLabelVisible(true);
        slice->setLabelPosition(QPieSlice::LabelInsideHorizontal);
        slice->setLabelColor(Qt::white);
        slice->setLabelFont(small);
        // The text is built now and captured by value, so hovering does not depend on the card's
        // entries, which may be fewer or ordered differently from the slices.
        const QString tip = models::bulleEntree({s.nom, s.valeur}, mesure, devise);
        QObject::connect(slice, &QPieSlice::hovered, slice, [tip](bool on) {
            if (on)
                QToolTip::showText(QCursor::pos(), tip);
            else
                QToolTip::hideText();
        });
        // Matches the icon size set on the legend. Rows are added in the same loop as the slices,
        // so both keep the same order.
        QPixmap square(10, 10);
        square.fill(colour);
        c.m_legend->addItem(new QListWidgetItem(QIcon(square), s.nom));
    }
}

// Sizes relative to the plot area: a ring of fixed pixels whatever the card's width.
void AdsChartCardQt::fitPie(AdsChartCard& c)
{
    const QRectF area = c.m_pieChart->plotArea();
    // The lower bound prevents a division by zero while the plot has no size yet.
    const double side = std::max(1.0, std::min(area.width(), area.height()));
    // With a 200-pixel side the pie takes 124 / 200 = 0.62 and the hole 68 / 200 = 0.34. Below 124
    // pixels the pie stops at the full side, and the hole's limit of 0.9 still leaves a ring.
    c.m_pie->setPieSize(std::min(1.0, 2 * kAdsChartPieRadius / side));
    c.m_pie->setHoleSize(std::min(0.9, 2 * kAdsChartHoleRadius / side));
}

void AdsChartCardQt::fit(AdsChartCard& c)
{
    // Both charts are fitted whichever is shown, so the hidden one has the right sizes when its
    // page comes up.
    fitBars(c);
    fitPie(c);
}

const AdsChartDrawing& adsChartQt()
{
    // The order must follow the struct's fields: build, drawAxes and fit have the same signature,
    // so the compiler would accept them swapped. The static table is shared by all cards.
    static const AdsChartDrawing drawing{&AdsChartCardQt::build, &AdsChartCardQt::drawAxes, &AdsChartCardQt::drawPie,
                                         &AdsChartCardQt::fit};
    return drawing;
}

} // namespace zerya::ui
