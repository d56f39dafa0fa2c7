/*
 * Paints line series over a shared list of days. setData() stores both lists and schedules a
 * repaint; paintEvent() then works out the axis, draws the grid with its values, the lines with
 * their dots, and last the day labels. The axis is recomputed at each paint, so no derived state
 * has to be kept in step. The static helpers hold the scale, label and position rules and need no
 * widget.
 */
#include "widgets/controls/day_line_chart.h"

#include "common/theme/zerya_theme.h"
#include "widgets/basics/chart_scale.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace zerya::ui {

DayLineChart::DayLineChart(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DayLineChart::setData(QList<QDate> days, QList<Series> series)
{
    m_days = std::move(days);
    m_series = std::move(series);
    update();
}

DayLineChart::Axis DayLineChart::axisFor(const QList<Series>& series)
{
    // Starting at 1 gives a positive maximum to scale from even with no series or with zeros only;
    // paintEvent() divides by the resulting top.
    qint64 largest = 1;
    for (const Series& s : series) {
        for (const qint64 v : s.values)
            largest = std::max(largest, v);
    }
    Axis axis;
    axis.top = niceAxisMax(static_cast<double>(largest));
    axis.grid = axisGridValues(axis.top, 2);
    return axis;
}

QList<int> DayLineChart::labelledPositions(int count)
{
    QList<int> out;
    // For 7 days this gives 0, 3, 6. For 2 it meets 0, 1, 1 and keeps 0, 1; for 0 the range test
    // rejects all three.
    for (const int i : {0, count / 2, count - 1}) {
        if (i >= 0 && i < count && !out.contains(i))
            out << i;
    }
    return out;
}

double DayLineChart::pointX(int i, int count, double plotWidth)
{
    // A single point sits in the middle, which also avoids dividing by zero. Otherwise the points
    // span the full width: with 4 points over 300, point 1 is at 34 + 100 = 134.
    if (count <= 1)
        return kLeft + plotWidth / 2;
    return kLeft + plotWidth * i / (count - 1);
}

QSize DayLineChart::sizeHint() const
{
    return {320, kHeight};
}

void DayLineChart::paintEvent(QPaintEvent*)
{
    const double w = width() - (kLeft + kRight);
    const double h = height() - (kTop + kBottom);
    if (w <= 0 || h <= 0 || m_days.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const Axis axis = axisFor(m_series);
    const double top = static_cast<double>(axis.top);
    // Widget y grows downwards, so values are subtracted. At the fixed height of 200, h is 170:
    // zero falls at 178, the top at 8, and half the top at 93.
    auto y = [&](double v) { return kTop + h - v / top * h; };

    const theme::ThemeData& look = theme::ZeryaTheme::current();
    QColor gridLine = look.hint;
    gridLine.setAlphaF(0.2);
    QFont small = font();
    small.setPixelSize(9);
    painter.setFont(small);
    const QFontMetrics metrics(small);
    for (const qint64 value : axis.grid) {
        const double lineY = y(static_cast<double>(value));
        painter.setPen(QPen(gridLine, 1));
        painter.drawLine(QPointF(kLeft, lineY), QPointF(width() - kRight, lineY));
        const QString text = QString::number(value);
        const int textWidth = metrics.horizontalAdvance(text);
        painter.setPen(look.hint);
        // The box is exactly as wide as the text and ends 4 units left of the plot, so the numbers
        // line up on the right despite the left alignment.
        painter.drawText(QRectF(kLeft - 4 - textWidth, lineY - 5, textWidth, metrics.height()),
                         Qt::AlignLeft | Qt::AlignTop, text);
    }

    const int n = static_cast<int>(m_days.size());
    for (const Series& s : m_series) {
        QPolygonF line;
        for (int i = 0; i < n; ++i)
            line << QPointF(pointX(i, n, w), y(static_cast<double>(s.values.value(i))));
        painter.setPen(QPen(s.colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(line);
        painter.setPen(Qt::NoPen);
        painter.setBrush(s.colour);
        for (const QPointF& point : line)
            painter.drawEllipse(point, 2.5, 2.5);
    }

    painter.setPen(look.hint);
    for (const int i : labelledPositions(n)) {
        const QString text = m_days[i].toString(QStringLiteral("d/MM"));
        const int textWidth = metrics.horizontalAdvance(text);
        double left = pointX(i, n, w) - textWidth / 2.0;
        // Keeps the first and last labels inside the widget. The outer maximum wins when the text
        // is wider than the widget, which then starts at 0.
        left = std::max(0.0, std::min(left, static_cast<double>(width() - textWidth)));
        painter.drawText(QRectF(left, height() - 17, textWidth, metrics.height()), Qt::AlignLeft | Qt::AlignTop,
                         text);
    }
}

} // namespace zerya::ui
