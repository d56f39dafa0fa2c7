/*
 * Computes a monotone cubic in passes over the neighbouring pairs: the slope of each interval, a
 * tangent at each point, then a reduction of those tangents before they become Bezier control
 * points. cheminCourbe chains the resulting stretches, relying on each one starting where the
 * previous one ended.
 */
#include "clientbase/ui/parc/courbe_monotone.h"

#include <QPainterPath>

#include <cmath>

namespace zerya::ui {

QList<TronconCourbe> courbeMonotone(const QList<QPointF>& points)
{
    QList<TronconCourbe> out;
    const qsizetype n = points.size();
    if (n < 2)
        return out;
    QList<double> h(n - 1);
    QList<double> pente(n - 1);
    for (qsizetype i = 0; i + 1 < n; ++i) {
        h[i] = points[i + 1].x() - points[i].x();
        // An interval whose x does not increase counts as flat, which also avoids dividing by
        // zero.
        pente[i] = h[i] > 0 ? (points[i + 1].y() - points[i].y()) / h[i] : 0.0;
    }
    // Tangents: the mean of the two slopes, flat at a turn or a plateau.
    QList<double> m(n);
    m[0] = pente[0];
    m[n - 1] = pente[n - 2];
    for (qsizetype i = 1; i + 1 < n; ++i)
        m[i] = pente[i - 1] * pente[i] <= 0 ? 0.0 : (pente[i - 1] + pente[i]) / 2;
    // Kept within three times the slope on both sides: the condition under
    // which each stretch stays monotone.
    for (qsizetype i = 0; i + 1 < n; ++i) {
        if (pente[i] == 0) {
            m[i] = 0;
            m[i + 1] = 0;
            continue;
        }
        // For (0,0), (1,1), (2,10) the slopes are 1 and 9 and the middle tangent 5. On the first
        // interval a = 1, b = 5 and s = 26, so t is about 0.59 and the tangents drop to 0.59 and
        // 2.94.
        const double a = m[i] / pente[i];
        const double b = m[i + 1] / pente[i];
        if (a < 0)
            m[i] = 0;
        if (b < 0)
            m[i + 1] = 0;
        const double s = a * a + b * b;
        if (s > 9) {
            const double t = 3 / std::sqrt(s);
            m[i] = t * a * pente[i];
            m[i + 1] = t * b * pente[i];
        }
    }
    out.reserve(n - 1);
    for (qsizetype i = 0; i + 1 < n; ++i) {
        // A cubic leaves its end along the line to the nearest control point, so placing that
        // point a third of the way along the tangent gives the curve slope m there.
        const double tiers = h[i] / 3;
        out.append({points[i], QPointF(points[i].x() + tiers, points[i].y() + m[i] * tiers),
                    QPointF(points[i + 1].x() - tiers, points[i + 1].y() - m[i + 1] * tiers), points[i + 1]});
    }
    return out;
}

QPainterPath cheminCourbe(const QList<QPointF>& points)
{
    QPainterPath path;
    if (points.isEmpty())
        return path;
    path.moveTo(points.first());
    for (const TronconCourbe& t : courbeMonotone(points))
        path.cubicTo(t.controle1, t.controle2, t.fin);
    return path;
}

} // namespace zerya::ui
