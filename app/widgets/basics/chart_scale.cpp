/*
 * Computes round axis tops and the grid values below them.
 */
#include "widgets/basics/chart_scale.h"

#include <cmath>

namespace zerya::ui {

qint64 niceAxisMax(double largest)
{
    // Written as a negation so that NaN also gives 5.
    if (!(largest > 5))
        return 5;
    double p = std::pow(10.0, std::floor(std::log10(largest)));
    // log10 may land a hair off for exact powers of ten.
    if (p > largest)
        p /= 10;
    else if (p * 10 <= largest)
        p *= 10;
    // For 60, p is 10; 10, 20, 25 and 50 are too small, so the result is 100.
    for (const double candidate : {p, 2 * p, std::round(2.5 * p), 5 * p}) {
        if (candidate >= largest)
            return static_cast<qint64>(candidate);
    }
    return static_cast<qint64>(10 * p);
}

QList<qint64> axisGridValues(qint64 top, int intervals)
{
    QList<qint64> values;
    // Also keeps the division below from dividing by zero.
    if (intervals < 1)
        return values;
    for (int j = 0; j <= intervals; ++j)
        values << static_cast<qint64>(std::round(static_cast<double>(top) / intervals * j));
    return values;
}

} // namespace zerya::ui
