#pragma once

// The value axis of the small line charts: a round top above the largest
// value, and the values of its grid lines.

#include <QList>

namespace zerya::ui {

// 5 up to 5; above, the first of p, 2p, 2.5p (rounded), 5p and 10p that is
// at least `largest`, p being the power of ten at or below it
// (7 -> 10, 23 -> 25, 120 -> 200, 500 -> 500).
qint64 niceAxisMax(double largest);

// The values of the grid lines from 0 to `top` in `intervals` equal steps,
// each rounded to the nearest integer, halves away from zero
// (25 in 2 -> 0, 13, 25).
QList<qint64> axisGridValues(qint64 top, int intervals);

} // namespace zerya::ui
