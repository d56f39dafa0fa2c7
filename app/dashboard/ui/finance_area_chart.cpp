/*
 * Draws twelve monthly values as a smoothed line over a fading fill, with a labelled grid behind
 * and month letters below. setValues stores the figures and the line colour and asks for a
 * repaint; paintEvent then hands them to paintArea with the theme's colours. paintArea works only
 * from its arguments, so it can draw on another painter and size too.
 */
#include "dashboard/ui/finance_area_chart.h"

#include "common/models/montant_texte.h"
#include "common/theme/zerya_theme.h"
#include "dashboard/models/finance_figures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace zerya::dashboard {

FinanceAreaChart::FinanceAreaChart(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("financeAreaChart"));
    setFixedHeight(190);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A theme change needs only a repaint, as paintEvent reads the grid and label colours afresh;
    // the line colour stays the one last given to setValues.
    theme::ZeryaTheme::follow(this, [this] { update(); });
}

void FinanceAreaChart::setValues(const std::array<double, 12>& values, const QColor& line)
{
    // Spares a repaint when a refresh brings the same figures.
    if (values == m_values && line == m_line)
        return;
    m_values = values;
    m_line = line;
    update();
}

// Leaves its pen, brush, font and antialiasing set on the painter, so a caller that draws more
// afterwards should save and restore around it.
void FinanceAreaChart::paintArea(QPainter& p, const QSizeF& size, const std::array<double, 12>& values,
                                 const QColor& line, const QColor& grid, const QColor& labels)
{
    // Reserves 34 px on the left for amounts and 18 px below for months: at the fixed height of
    // 190 the plot is 172 high.
    const double left = 34;
    const double w = size.width() - left;
    const double h = size.height() - 18;
    if (w <= 0 || h <= 0)
        return;
    p.setRenderHint(QPainter::Antialiasing);
    // The 15% headroom keeps the peak below the top line: a largest value of 200 gives a top of
    // 230. With no positive value the top is 1, which avoids dividing by zero below.
    const double largest = *std::max_element(values.begin(), values.end());
    const double top = largest > 0 ? largest * 1.15 : 1;

    QFont font = p.font();
    font.setPixelSize(9);
    for (int i = 0; i <= 4; ++i) {
        const double y = h - h * i / 4.0;
        p.setPen(QPen(grid, 0.6));
        p.drawLine(QPointF(left, y), QPointF(size.width(), y));
        p.setFont(font);
        p.setPen(labels);
        // Kept inside the canvas: the top line's label would be cut in half.
        p.drawText(QRectF(0, std::max(0.0, y - 8), left - 4, 16),
                   (y < 8 ? Qt::AlignTop : Qt::AlignVCenter) | Qt::AlignRight,
                   models::montantCourt(i * top / 4));
    }

    // The twelve points span 11 steps, so December lands on the right edge. Negative values are
    // clamped onto the baseline.
    QList<QPointF> points;
    for (int i = 0; i < 12; ++i)
        points << QPointF(left + i * w / 11.0, h - std::clamp(values[size_t(i)] / top, 0.0, 1.0) * h);
    QPainterPath curve(points.first());
    for (qsizetype i = 1; i < points.size(); ++i) {
        const QPointF& a = points.at(i - 1);
        const QPointF& b = points.at(i);
        // Both control points sit halfway across, each at its own end's height, so the curve is
        // flat at every month and never rises above or dips below the two values it joins.
        const double mid = (a.x() + b.x()) / 2;
        curve.cubicTo(QPointF(mid, a.y()), QPointF(mid, b.y()), b);
    }
    QPainterPath area = curve;
    area.lineTo(points.last().x(), h);
    area.lineTo(points.first().x(), h);
    area.closeSubpath();
    QLinearGradient fill(QPointF(left, 0), QPointF(left, h));
    QColor topColor = line;
    topColor.setAlphaF(0.32);
    QColor bottomColor = line;
    bottomColor.setAlphaF(0.02);
    fill.setColorAt(0, topColor);
    fill.setColorAt(1, bottomColor);
    p.fillPath(area, fill);

    QPen pen(line, 2);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    // Without this, a brush already set on the painter would fill the open curve.
    p.setBrush(Qt::NoBrush);
    p.drawPath(curve);

    p.setPen(Qt::NoPen);
    p.setBrush(line);
    for (int i = 0; i < 12; ++i)
        if (values[size_t(i)] > 0)
            p.drawEllipse(points.at(i), 2.6, 2.6);

    static const char* const kMonths[12] = {"J", "F", "M", "A", "M", "J", "J", "A", "S", "O", "N", "D"};
    QFont letters = font;
    letters.setPixelSize(9);
    p.setFont(letters);
    p.setPen(labels);
    // The last box is shifted left to end at the edge and aligned right; centred on its point,
    // half of it would fall outside.
    for (int i = 0; i < 12; ++i)
        p.drawText(QRectF(std::min(points.at(i).x() - 10, size.width() - 20), h + 4, 20, 12),
                   (i == 11 ? Qt::AlignRight : Qt::AlignHCenter) | Qt::AlignTop,
                   QString::fromLatin1(kMonths[i]));
}

void FinanceAreaChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const theme::ThemeData& t = theme::ZeryaTheme::current();
    paintArea(p, size(), m_values, m_line, t.divider, t.hint);
}

} // namespace zerya::dashboard
