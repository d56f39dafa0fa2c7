#pragma once

// A smooth curve through points that never overshoots them: a monotone
// cubic (Fritsch-Carlson), each stretch a cubic Bezier between two
// neighbouring points that stays between their two values.

#include <QList>
#include <QPointF>

class QPainterPath;

namespace zerya::ui {

struct TronconCourbe {
    QPointF debut;
    QPointF controle1;
    QPointF controle2;
    QPointF fin;
};

// One stretch per pair of neighbouring points, in order; the points' x must
// increase. None for fewer than two points.
QList<TronconCourbe> courbeMonotone(const QList<QPointF>& points);

// The stretches as a path, starting at the first point (a lone point gives
// a path that only moves there).
QPainterPath cheminCourbe(const QList<QPointF>& points);

} // namespace zerya::ui
