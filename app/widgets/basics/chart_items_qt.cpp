/*
 * Makes charts and chart views stripped of their own decoration, so that what lies behind them
 * shows through.
 */
#include "widgets/basics/chart_items_qt.h"

#include <QChart>
#include <QChartView>
#include <QEasingCurve>
#include <QGraphicsLayout>
#include <QLegend>

namespace zerya::ui::charts {

// The chart comes back without an owner; handing it to a chart view gives it one. Its layout has
// margins apart from the chart's own, so both are zeroed.
QChart* newBareChart(int animationMs, bool linear)
{
    auto* chart = new QChart;
    chart->setBackgroundVisible(false);
    chart->setBackgroundPen(Qt::NoPen);
    chart->setBackgroundRoundness(0);
    chart->setPlotAreaBackgroundVisible(false);
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    if (animationMs > 0) {
        chart->setAnimationOptions(QChart::SeriesAnimations);
        chart->setAnimationDuration(animationMs);
        if (linear)
            chart->setAnimationEasingCurve(QEasingCurve::Linear);
    } else {
        chart->setAnimationOptions(QChart::NoAnimation);
    }
    chart->legend()->hide();
    return chart;
}

// The view takes ownership of the chart. Scroll bars are forced off so that they cannot take room
// from the drawing.
QChartView* newBareChartView(QChart* chart, QWidget* parent)
{
    auto* view = new QChartView(chart, parent);
    view->setFrameShape(QFrame::NoFrame);
    view->setRenderHint(QPainter::Antialiasing);
    view->setBackgroundBrush(Qt::NoBrush);
    view->setStyleSheet(QStringLiteral("background: transparent;"));
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return view;
}

} // namespace zerya::ui::charts
