/*
 * Draws received and sent counts as bars over three horizontal lines, and sets them above slot
 * labels in a daily and an hourly chart. Both charts go through dsBarsColumn(), which turns their
 * points into BarPoint values for a BarsPainter. barGeometry() works out the rectangles in
 * left-to-right terms on each paint; paintEvent() mirrors them if needed and draws them, so
 * nothing is cached between paints.
 */
#include "dashboard/ui/sections/bar_charts.h"

#include "dashboard/ui/sections/section_parts.h"

#include <QPainter>
#include <QPainterPath>

namespace zerya::dashboard::sections {

using namespace parts;

BarsPainter::BarsPainter(QList<BarPoint> points, int height, QWidget* parent)
    : QWidget(parent), m_points(std::move(points))
{
    setObjectName(QStringLiteral("barsPainter"));
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The received colour comes from the theme.
    ZeryaTheme::follow(this, [this] { update(); });
}

void BarsPainter::setPoints(QList<BarPoint> points)
{
    // Equal points cost no repaint.
    if (points == m_points)
        return;
    m_points = std::move(points);
    update();
}

void BarsPainter::paintEvent(QPaintEvent*)
{
    if (m_points.isEmpty())
        return;
    QPainter p(this);
    const double w = width();
    const double h = height() - 1; // the base line stays inside the widget
    p.setPen(QPen(ZeryaTheme::current().divider, 1));
    // The half pixels centre a 1 px pen on one row of pixels. For a height of 150, h is 149 and
    // the lines lie at 0.5, 75.5 and 149.5, the last being the bottom row.
    for (const double y : {0.5, std::round(h / 2) + 0.5, h + 0.5})
        p.drawLine(QPointF(0, y), QPointF(w, y));
    // Switched on after the straight lines, for the rounded corners of the bars.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const bool mirrored = layoutDirection() == Qt::RightToLeft;
    // Flips a rectangle for right-to-left layouts: in a width of 200, a bar from 10 to 30 moves to
    // 170 to 190.
    const auto placed = [mirrored, w](QRectF r) {
        if (mirrored)
            r.moveLeft(w - r.right());
        return r;
    };
    const QColor received = dsReceivedColour();
    for (const BarGeometry& bar : barGeometry(m_points, w, h)) {
        if (!bar.received.isEmpty()) {
            p.setBrush(received);
            p.drawRect(placed(bar.received));
        }
        if (!bar.sent.isEmpty()) {
            const QRectF r = placed(bar.sent);
            // Keeps the corners inside small bars: with a radius of 4, a bar 10 wide and 3 high
            // gets min(4, 3, 5) = 3. Unclamped, the curve would begin below the foot of the bar.
            const double radius = std::min({bar.radius, r.height(), r.width() / 2});
            QPainterPath path;
            // The outline starts at the bottom left and rounds the top corners only, so the bar
            // stands square on its base.
            path.moveTo(r.bottomLeft());
            path.lineTo(r.left(), r.top() + radius);
            path.quadTo(r.topLeft(), QPointF(r.left() + radius, r.top()));
            path.lineTo(r.right() - radius, r.top());
            path.quadTo(r.topRight(), QPointF(r.right(), r.top() + radius));
            path.lineTo(r.bottomRight());
            path.closeSubpath();
            p.setBrush(red());
            p.drawPath(path);
        }
    }
}

Legend::Legend(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("chartLegend"));
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    line->addStretch(1);
    // The swatch is given the function paintEvent() also calls for the received bars, so both take
    // their colour from one place.
    line->addWidget(new DsSwatch(dsReceivedColour, this), 0, Qt::AlignVCenter);
    line->addSpacing(theme::space::narrow);
    line->addWidget(dsLabel(QStringLiteral("Reçus"), 11.5, 400, this, DsTone::text, {}, false));
    line->addSpacing(theme::space::l);
    line->addWidget(new DsSwatch(red, this), 0, Qt::AlignVCenter);
    line->addSpacing(theme::space::narrow);
    line->addWidget(dsLabel(QStringLiteral("Envoyés"), 11.5, 400, this, DsTone::text, {}, false));
    line->addStretch(1);
}

namespace {

// A bar chart's column: the received and sent bars of each point over their
// slot labels, or "Aucune activité." without points.
template<class Point>
QVBoxLayout* dsBarsColumn(QWidget* chart, const QList<Point>& points, int height, const QStringList& labels)
{
    QVBoxLayout* column = dsColumn(chart);
    // A null return means "no bars", though the column exists and holds the label. DailyChart
    // relies on it to leave out its legend; HourChart adds nothing below and ignores the result.
    if (points.isEmpty()) {
        QLabel* none = dsLabel(QStringLiteral("Aucune activité."), 13, 400, chart, DsTone::hint);
        none->setObjectName(QStringLiteral("noActivity"));
        column->addWidget(none);
        return nullptr;
    }
    QList<BarPoint> bars;
    // Point may be any type with `in` and `out`, which lets days and hours share this code.
    bars.reserve(points.size());
    for (const Point& point : points)
        bars << BarPoint{point.in, point.out};
    column->addWidget(new BarsPainter(std::move(bars), height, chart));
    column->addSpacing(theme::space::xs);
    column->addWidget(new DsSlotLabels(labels, chart));
    return column;
}

} // namespace

DailyChart::DailyChart(const QList<models::DayPoint>& days, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dailyChart"));
    if (QVBoxLayout* column = dsBarsColumn(this, days, 150, dayLabels(days))) {
        column->addSpacing(theme::space::s);
        column->addWidget(new Legend(this));
    }
}

HourChart::HourChart(const QList<models::HourPoint>& hours, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("hourChart"));
    dsBarsColumn(this, hours, 110, hourLabels(hours));
}

} // namespace zerya::dashboard::sections
