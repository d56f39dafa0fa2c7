// The sales trend's and the categories' charts on Qt Charts (libzerya_charts.so).

#include "dashboard/ui/sales_charts_section.h"

#include "common/models/montant_texte.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/chart_items_qt.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QEasingCurve>
#include <QGraphicsLayout>
#include <QLineSeries>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QScopeGuard>
#include <QToolTip>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace zerya::ui {

namespace {

constexpr int kScsAnimationMs = 150;
constexpr qreal kScsHole = 34;
constexpr qreal kScsRingThickness = 56;

const QStringList& scsChartMois()
{
    static const QStringList s = {
        QStringLiteral("Jan"), QStringLiteral("Fév"), QStringLiteral("Mar"),  QStringLiteral("Avr"),
        QStringLiteral("Mai"), QStringLiteral("Juin"), QStringLiteral("Juil"), QStringLiteral("Aoû"),
        QStringLiteral("Sep"), QStringLiteral("Oct"), QStringLiteral("Nov"),  QStringLiteral("Déc")};
    return s;
}

QColor scsChartPalette(int i)
{
    return QColor::fromRgba(models::paletteRgb(i));
}

QColor scsChartHint()
{
    return theme::ZeryaTheme::current().hint;
}

QChartView* scsView(QChart* chart, const QString& objectName, QWidget* parent)
{
    QChartView* view = charts::newBareChartView(chart, parent);
    view->setObjectName(objectName);
    return view;
}

void scsTip(const QString& text)
{
    QToolTip::showText(QCursor::pos(), text);
}

// A round top for the value axis, about four steps.
double scsNiceMax(double high)
{
    if (high <= 0)
        return 1;
    const double raw = high / 4;
    const double order = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (order * m >= raw)
            return order * m * 4;
    return high;
}

QValueAxis* scsValueAxis(double high)
{
    auto* axis = new QValueAxis;
    axis->setRange(0, scsNiceMax(high));
    axis->setTickCount(5);
    axis->setLabelFormat(QStringLiteral("%.0f"));
    axis->setLineVisible(false);
    axis->setTitleVisible(false);
    QFont f = axis->labelsFont();
    f.setPixelSize(9);
    axis->setLabelsFont(f);
    axis->setLabelsColor(scsChartHint());
    axis->setGridLineColor(theme::ZeryaTheme::current().divider);
    return axis;
}

} // namespace

class SalesChartsSectionQt {
public:
    static QWidget* trendView(SalesChartsSection& s, QWidget* card);
    static void showTrend(SalesChartsSection& s, const QStringList& sorted);
    static QWidget* pieView(SalesChartsSection& s, QWidget* card);
    static void showPie(SalesChartsSection& s, const QStringList& parts);

private:
    static void placeTrendSeries(SalesChartsSection& s, const QStringList& sorted);
};

QWidget* SalesChartsSectionQt::trendView(SalesChartsSection& s, QWidget* card)
{
    QChart* chart = charts::newBareChart(kScsAnimationMs, true);
    s.m_trendChart = chart;
    // Room for the top value and the last month, which stand half outside the plot.
    chart->setMargins(QMargins(0, theme::space::s, theme::space::m, 0));
    s.m_trendY = scsValueAxis(0);
    chart->addAxis(s.m_trendY, Qt::AlignLeft);
    // Compact labels on the value axis: QValueAxis prints numbers only, so
    // the axis is hidden and the labels drawn by a category axis beside it.
    // The value axis only places the series: hidden, it lays out no text
    // of its own at each change of range; the labels' axis draws the grid
    // at the same five steps.
    s.m_trendY->setVisible(false);
    s.m_trendYLabels = new QCategoryAxis;
    QCategoryAxis* labels = s.m_trendYLabels;
    labels->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    labels->setLineVisible(false);
    labels->setGridLineColor(theme::ZeryaTheme::current().divider);
    QFont f = labels->labelsFont();
    f.setPixelSize(9);
    labels->setLabelsFont(f);
    labels->setLabelsColor(scsChartHint());
    labels->setRange(0, 4);
    for (int i = 0; i <= 4; ++i)
        labels->append(QString(i + 5, QChar(0x200B)), i);
    chart->addAxis(labels, Qt::AlignLeft);
    return scsView(chart, QStringLiteral("scsTrendChart"), card);
}

void SalesChartsSectionQt::showTrend(SalesChartsSection& s, const QStringList& sorted)
{
    const auto& trend = s.m_figures.trend;
    double high = 0;
    for (const QString& d : sorted)
        for (double v : trend.value(d))
            high = std::max(high, v);
    const double top = scsNiceMax(high);
    if (top != s.m_trendY->max())
        s.m_trendY->setRange(0, top);
    // The labels stand at the value axis's five steps: the axis of labels
    // keeps its range of 0 to 4, only their texts change (the zero-width
    // spaces keep them apart when two read the same).
    const QStringList labels = s.m_trendYLabels->categoriesLabels();
    const double step = (s.m_trendY->max() - s.m_trendY->min()) / 4;
    for (int i = 0; i <= 4; ++i) {
        const QString text = models::montantCourt(s.m_trendY->min() + step * i) + QString(i, QChar(0x200B));
        if (i < labels.size() && labels.at(i) != text)
            s.m_trendYLabels->replaceLabel(labels.at(i), text);
    }

    if (sorted != s.m_shownDevises || s.m_chartType != s.m_shownType || s.m_trendSeries.isEmpty())
        placeTrendSeries(s, sorted);
    for (int i = 0; i < sorted.size(); ++i) {
        const models::DouzeMois months = trend.value(sorted.at(i));
        if (s.m_chartType == models::ChartType::barres) {
            auto* set = static_cast<QBarSet*>(s.m_trendSeries.at(i));
            for (int m = 0; m < 12; ++m)
                set->replace(m, months[std::size_t(m)]);
        } else {
            QList<QPointF> points;
            points.reserve(12);
            for (int m = 0; m < 12; ++m)
                points << QPointF(m, months[std::size_t(m)]);
            static_cast<QLineSeries*>(s.m_trendSeries.at(i))->replace(points);
        }
    }
}

void SalesChartsSectionQt::placeTrendSeries(SalesChartsSection& s, const QStringList& sorted)
{
    QChart* chart = s.m_trendChart;
    // A running animation would step a series removed under it: stopped
    // while the series change, back for the new ones.
    chart->setAnimationOptions(QChart::NoAnimation);
    const auto animate = qScopeGuard([chart] { chart->setAnimationOptions(QChart::SeriesAnimations); });
    chart->removeAllSeries();
    // The months' axis stays while the type does: only the currencies changed.
    if (s.m_trendX && s.m_shownType != s.m_chartType) {
        chart->removeAxis(s.m_trendX);
        delete s.m_trendX;
        s.m_trendX = nullptr;
    }
    s.m_trendSeries.clear();
    s.m_shownDevises = sorted;
    s.m_shownType = s.m_chartType;

    // A new months' axis, its labels small and grey.
    const auto placeMonths = [&s, chart](QAbstractAxis* x) {
        QFont monthFont;
        monthFont.setPixelSize(9);
        x->setLineVisible(false);
        x->setGridLineVisible(false);
        x->setLabelsFont(monthFont);
        x->setLabelsColor(scsChartHint());
        chart->addAxis(x, Qt::AlignBottom);
        s.m_trendX = x;
    };
    if (s.m_chartType == models::ChartType::barres) {
        auto* bars = new QBarSeries;
        for (int i = 0; i < sorted.size(); ++i) {
            auto* set = new QBarSet(sorted.at(i));
            for (int m = 0; m < 12; ++m)
                set->append(0);
            set->setColor(scsChartPalette(i));
            set->setBorderColor(scsChartPalette(i));
            QObject::connect(set, &QBarSet::hovered, &s, [set](bool on, int index) {
                if (on)
                    scsTip(models::montantTexte(set->at(index)));
                else
                    QToolTip::hideText();
            });
            bars->append(set);
            s.m_trendSeries << set;
        }
        chart->addSeries(bars);
        if (!s.m_trendX) {
            auto* x = new QBarCategoryAxis;
            x->append(scsChartMois());
            placeMonths(x);
        }
        bars->attachAxis(s.m_trendX);
        bars->attachAxis(s.m_trendY);
        // Bars 9 wide alone, 5 wide side by side, 2 apart: fitted once the
        // plot's width is known.
        const int count = int(sorted.size());
        const auto fit = [bars, count](const QRectF& plot) {
            const double group = plot.width() / 12;
            const double bar = count == 1 ? 9 : 5;
            const double wanted = count * bar + (count - 1) * 2;
            bars->setBarWidth(std::clamp(wanted / std::max(group, 1.0), 0.05, 1.0));
        };
        QObject::connect(chart, &QChart::plotAreaChanged, bars, fit);
        fit(chart->plotArea());
        return;
    }
    if (!s.m_trendX) {
        auto* x = new QCategoryAxis;
        x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        x->setRange(0, 11);
        for (int m = 0; m < 12; ++m)
            x->append(scsChartMois().at(m), m);
        placeMonths(x);
    }
    QAbstractAxis* x = s.m_trendX;
    for (int i = 0; i < sorted.size(); ++i) {
        const QColor colour = scsChartPalette(i);
        auto* line = new QLineSeries;
        line->setName(sorted.at(i));
        QPen pen(colour);
        pen.setWidthF(2.5);
        line->setPen(pen);
        line->setPointsVisible(true);
        line->setMarkerSize(6);
        QObject::connect(line, &QLineSeries::hovered, &s, [](const QPointF& p, bool on) {
            if (on)
                scsTip(models::montantTexte(p.y()));
            else
                QToolTip::hideText();
        });
        s.m_trendSeries << line;
        if (s.m_chartType == models::ChartType::aire) {
            auto* area = new QAreaSeries(line);
            line->setParent(area); // an area does not own the line it fills under
            QColor fill = colour;
            fill.setAlphaF(0.15f);
            area->setBrush(fill);
            area->setPen(pen);
            area->setPointsVisible(true);
            chart->addSeries(area);
            area->attachAxis(x);
            area->attachAxis(s.m_trendY);
        } else {
            chart->addSeries(line);
            line->attachAxis(x);
            line->attachAxis(s.m_trendY);
        }
    }
}

QWidget* SalesChartsSectionQt::pieView(SalesChartsSection& s, QWidget* card)
{
    QChart* chart = charts::newBareChart(kScsAnimationMs, true);
    s.m_pieChart = chart;
    s.m_pieSeries = new QPieSeries;
    chart->addSeries(s.m_pieSeries);
    QChartView* view = scsView(chart, QStringLiteral("scsPieChart"), card);
    // The ring: 56 thick around a hole of 34, whatever the view's size.
    QObject::connect(chart, &QChart::plotAreaChanged, s.m_pieSeries, [series = s.m_pieSeries](const QRectF& plot) {
        const double side = std::max(1.0, std::min(plot.width(), plot.height()));
        const double outer = kScsHole + kScsRingThickness;
        series->setPieSize(std::min(1.0, 2 * outer / side));
        series->setHoleSize(std::min(1.0, 2 * kScsHole / side));
    });
    return view;
}

void SalesChartsSectionQt::showPie(SalesChartsSection& s, const QStringList& parts)
{
    const auto& pie = s.m_figures.pie;
    // The slices kept from one month or filter to the next: their values
    // and labels change in place. Those past the figures are kept too, with
    // no angle and no label (their border lies on the first slice's), for
    // the next choice that needs them: a slice made again costs its items
    // and its label.
    const QList<QPieSlice*> slices = s.m_pieSeries->slices();
    if (slices.size() > pie.size()) {
        // As for the trend's series: no animation steps a slice as it leaves.
        QChart* chart = s.m_pieChart;
        chart->setAnimationOptions(QChart::NoAnimation);
        for (qsizetype i = pie.size(); i < slices.size(); ++i) {
            QPieSlice* slice = slices.at(i);
            slice->setLabelVisible(false);
            slice->setValue(0);
        }
        chart->setAnimationOptions(QChart::SeriesAnimations);
    }
    for (int i = 0; i < pie.size(); ++i) {
        QPieSlice* slice = i < slices.size() ? slices.at(i) : nullptr;
        if (slice) {
            slice->setValue(pie.at(i).second);
            slice->setLabel(parts.at(i));
        } else {
            slice = s.m_pieSeries->append(parts.at(i), pie.at(i).second);
            const QColor colour = scsChartPalette(i);
            slice->setColor(colour);
            slice->setBorderColor(theme::ZeryaTheme::current().surface);
            slice->setBorderWidth(2);
            slice->setLabelPosition(QPieSlice::LabelInsideHorizontal);
            slice->setLabelColor(Qt::white);
            QFont f = slice->labelFont();
            f.setPixelSize(10);
            f.setBold(true);
            slice->setLabelFont(f);
            QObject::connect(slice, &QPieSlice::hovered, &s, [&s, i](bool on) {
                if (on)
                    scsTip(s.m_pieTips.value(i));
                else
                    QToolTip::hideText();
            });
        }
        slice->setLabelVisible(!parts.at(i).isEmpty());
    }
}

const SalesChartsDrawing& salesChartsQt()
{
    static const SalesChartsDrawing drawing{&SalesChartsSectionQt::trendView, &SalesChartsSectionQt::showTrend,
                                            &SalesChartsSectionQt::pieView, &SalesChartsSectionQt::showPie};
    return drawing;
}

} // namespace zerya::ui
