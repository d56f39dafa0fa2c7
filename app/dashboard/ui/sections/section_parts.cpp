/*
 * Builds the small pieces that tables, bar lines and legends are made of. Text helpers pass
 * through dsSetFont and dsColour, so sizes and theme colours are handled in one place. The painted
 * widgets store only their data and read theme colours inside paintEvent, which is why a repaint
 * is all they ask for through ZeryaTheme::follow. A bar line is made by dsBarLine and then filled
 * from start to end, so the order of the dsAddFixed and dsAddBar calls is the order on screen.
 */
#include "dashboard/ui/sections/section_parts.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyle>

#include <algorithm>

namespace zerya::dashboard::sections::parts {

void dsSetFont(QWidget* widget, double px, int weight)
{
    QFont f = widget->font();
    // QFont takes pixel sizes only as integers, so the size goes through points: 11.5 px at 96 dpi
    // becomes 8.625 pt. The lower bound guards the division against a zero dpi.
    f.setPointSizeF(px * 72.0 / std::max(1, widget->logicalDpiY()));
    f.setWeight(QFont::Weight(weight));
    widget->setFont(f);
}

void dsColour(QWidget* widget, DsTone tone, const QColor& own)
{
    // Both values are captured by copy, so the function does not depend on the caller's colour
    // object staying alive. A valid own colour wins over the tone in any theme.
    ZeryaTheme::styleWith(widget, [tone, own](const ThemeData& t) {
        const QColor c = own.isValid() ? own : (tone == DsTone::hint ? t.hint : t.onSurface);
        return QStringLiteral("color: %1; background: transparent;").arg(theme::css(c));
    });
}

QLabel* dsLabel(const QString& text, double px, int weight, QWidget* parent, DsTone tone, const QColor& own,
                bool wrap)
{
    auto* label = new QLabel(text, parent);
    // Plain text keeps QLabel from reading markup in a name or reason that happens to contain
    // tags.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    dsSetFont(label, px, weight);
    dsColour(label, tone, own);
    return label;
}

ui::ElidedLabel* dsElided(const QString& text, double px, int weight, QWidget* parent, DsTone tone)
{
    auto* label = new ui::ElidedLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    // Ignoring the width hint lets a layout make the label narrower than its text, which is when
    // the ellipsis is needed.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    dsSetFont(label, px, weight);
    dsColour(label, tone);
    return label;
}

DsCell::DsCell(const QString& text, bool atEnd, QWidget* parent) : ui::TexteBorne(text, 2, parent)
{
    setAlignment((atEnd ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
    // With the width hint ignored, the layout's stretch factors alone share out the width,
    // whatever the text length. The height still follows from that width, since a narrower cell
    // may need a second line.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void DsCell::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(palette().color(foregroundRole()));
    p.setFont(font());
    const QRect area = contentsRect();
    const QFontMetrics fm = fontMetrics();
    // visualAlignment swaps left and right in a right-to-left layout, so "start" and "end" hold in
    // both directions.
    const Qt::Alignment h = QStyle::visualAlignment(layoutDirection(), alignment()) & Qt::AlignHorizontal_Mask;
    // drawText with a point places the baseline, hence the ascent added to the top.
    int y = area.top() + fm.ascent();
    for (const QString& line : lignesPour(width())) {
        // QRect::right() is left + width - 1, so 1 is added back: in an area 100 wide starting at
        // 0, a 30 wide line starts at 70.
        const int x = (h & Qt::AlignRight) ? area.right() + 1 - fm.horizontalAdvance(line) : area.left();
        p.drawText(x, y, line);
        y += fm.lineSpacing();
    }
}

DsRatioBar::DsRatioBar(double fraction, QColor fill, QWidget* parent)
    : QWidget(parent), m_fraction(std::clamp(fraction, 0.0, 1.0)), m_fill(std::move(fill))
{
    setObjectName(QStringLiteral("ratioBar"));
    setProperty("fraction", m_fraction);
    setProperty("fill", m_fill);
    setFixedHeight(14);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ZeryaTheme::follow(this, [this] { update(); });
}

void DsRatioBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF track(rect());
    p.setBrush(ZeryaTheme::current().divider);
    p.drawRoundedRect(track, 4, 4);
    if (m_fraction <= 0)
        return;
    QRectF filled = track;
    filled.setWidth(track.width() * m_fraction);
    // In a right-to-left layout the filled part keeps its width but is moved to the right edge,
    // where reading starts.
    if (layoutDirection() == Qt::RightToLeft)
        filled.moveRight(track.right());
    p.setBrush(m_fill);
    // The horizontal radius shrinks with a narrow fill: 2 px of fill gets a radius of 1.
    p.drawRoundedRect(filled, std::min(4.0, filled.width() / 2), 4);
}

DsSlotLabels::DsSlotLabels(QStringList labels, QWidget* parent) : QWidget(parent), m_labels(std::move(labels))
{
    setObjectName(QStringLiteral("slotLabels"));
    setProperty("labels", m_labels);
    dsSetFont(this, 9, 400);
    // The font must be set first, as the fixed height is taken from its metrics.
    setFixedHeight(fontMetrics().height());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ZeryaTheme::follow(this, [this] { update(); });
}

void DsSlotLabels::paintEvent(QPaintEvent*)
{
    if (m_labels.isEmpty())
        return;
    QPainter p(this);
    p.setFont(font());
    p.setPen(ZeryaTheme::current().hint);
    const double slot = double(width()) / m_labels.size();
    const QFontMetrics fm = fontMetrics();
    for (int i = 0; i < m_labels.size(); ++i) {
        if (m_labels[i].isEmpty())
            continue;
        const int visual = layoutDirection() == Qt::RightToLeft ? m_labels.size() - 1 - i : i;
        const double centre = (visual + 0.5) * slot;
        const double w = fm.horizontalAdvance(m_labels[i]);
        // Labels at the edges are pushed back inside. With 8 slots over 80 px, a 24 px label
        // centred at 5 would start at -7 and is moved to 0. The inner max keeps the upper bound
        // from falling below 0, which std::clamp requires, when a label is wider than the widget.
        const double x = std::clamp(centre - w / 2, 0.0, std::max(0.0, width() - w));
        p.drawText(QPointF(x, fm.ascent()), m_labels[i]);
    }
}

DsSwatch::DsSwatch(std::function<QColor()> colour, QWidget* parent) : QWidget(parent), m_colour(std::move(colour))
{
    setFixedSize(10, 10);
    ZeryaTheme::follow(this, [this] { update(); });
}

void DsSwatch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The colour is asked for at each paint, so a function that reads the current theme gives the
    // new colour after a change.
    p.setBrush(m_colour());
    p.drawRoundedRect(QRectF(rect()), 2, 2);
}

QColor dsReceivedColour()
{
    // A copy of the theme's hint colour is made translucent. The result is fixed at the time of
    // the call, so call again after a theme change.
    QColor c = ZeryaTheme::current().hint;
    c.setAlphaF(dsReceivedOpacity);
    return c;
}

QVBoxLayout* dsColumn(QWidget* widget, int spacing)
{
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

DsBarLine dsBarLine(QWidget* parent)
{
    // The struct only points at the widgets; the row belongs to the parent and the layout to the
    // row.
    DsBarLine l;
    l.row = new QWidget(parent);
    l.line = new QHBoxLayout(l.row);
    l.line->setContentsMargins(0, theme::space::narrow, 0, theme::space::narrow);
    l.line->setSpacing(0);
    return l;
}

void dsAddFixed(const DsBarLine& l, QWidget* widget, int width)
{
    // An ignored hint would give the column no room in the line.
    widget->setSizePolicy(QSizePolicy::Fixed, widget->sizePolicy().verticalPolicy());
    widget->setFixedWidth(width);
    l.line->addWidget(widget);
}

void dsAddBar(const DsBarLine& l, double fraction, const QColor& fill)
{
    // Stretch 1 gives the bar the width left over by the fixed columns.
    l.line->addWidget(new DsRatioBar(fraction, fill, l.row), 1);
}

QLabel* dsNumberAtEnd(const QString& text, double px, int weight, QWidget* parent, DsTone tone)
{
    QLabel* label = dsLabel(text, px, weight, parent, tone, {}, false);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace zerya::dashboard::sections::parts
