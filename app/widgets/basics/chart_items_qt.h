#pragma once

// What the charts' drawings share, in libzerya_charts.so only: the one
// library built on Qt Charts (widgets/basics/charts_library.h).

class QChart;
class QChartView;
class QWidget;

namespace zerya::ui::charts {

// A chart that shows its card's own background through it: no background,
// margins or legend. Its series animate for `animationMs` (not at all at 0),
// evenly when `linear`.
QChart* newBareChart(int animationMs, bool linear = false);
// A chart's view without frame, scroll bars or background, antialiased.
QChartView* newBareChartView(QChart* chart, QWidget* parent);

} // namespace zerya::ui::charts
