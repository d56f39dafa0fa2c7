/*
 * Turns wheel and mouse-drag input over a scroll area's viewport into movements of its hidden
 * horizontal scroll bar. An event filter sits on the viewport and the widgets inside it, and is
 * put on new children as they arrive, so a chip's events pass here before the chip sees them.
 * Press, move and release share the pressed widget, the press position and the bar's value at the
 * press. The optional arrows move the same bar, and its signals in turn decide which arrow shows.
 */
#include "widgets/controls/strip_scroller.h"

#include "widgets/basics/material_icons.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QChildEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

namespace zerya::ui {

namespace {

constexpr int kArrowWidth = 44;
constexpr int kArrowDiameter = 28;

// A round arrow over a fade into the strip's background, so the chips cut
// at that end read as "more this way".
class StripArrow final : public QAbstractButton {
public:
    StripArrow(bool right, QWidget* parent) : QAbstractButton(parent), m_right(right)
    {
        setObjectName(right ? QStringLiteral("stripArrowRight") : QStringLiteral("stripArrowLeft"));
        setToolTip(right ? QStringLiteral("Voir la suite") : QStringLiteral("Voir le début"));
        setAccessibleName(toolTip());
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor base = palette().color(QPalette::Window);
        // The same colour at zero alpha, so only the opacity varies along the fade.
        QColor clear = base;
        clear.setAlpha(0);
        // The fade runs towards the outer edge: at width 44 the right arrow goes from clear at x =
        // 0 to solid at 24.2, the left one from clear at 44 to solid at 19.8. Past the last stop
        // the solid colour continues.
        QLinearGradient fade(m_right ? QPointF(0, 0) : QPointF(width(), 0), m_right ? QPointF(width() * 0.55, 0)
                                                                                     : QPointF(width() * 0.45, 0));
        fade.setColorAt(0, clear);
        fade.setColorAt(1, base);
        p.fillRect(rect(), fade);

        const QRectF circle(m_right ? width() - kArrowDiameter - 6 : 6, (height() - kArrowDiameter) / 2.0,
                            kArrowDiameter, kArrowDiameter);
        const QColor text = palette().color(QPalette::WindowText);
        QColor ring = text;
        ring.setAlphaF(isDown() ? 0.30 : underMouse() ? 0.22 : 0.14);
        p.setPen(QPen(ring, 1));
        p.setBrush(palette().color(QPalette::Base));
        p.drawEllipse(circle);
        const int glyph = 20;
        const QPixmap chevron = icons::pixmap(m_right ? u"chevron_right" : u"chevron_left", text, glyph,
                                              devicePixelRatioF());
        p.drawPixmap(QPointF(circle.center().x() - glyph / 2.0, circle.center().y() - glyph / 2.0), chevron);
    }
    // The ring's opacity depends on underMouse(), so entering and leaving each ask for a repaint.
    void enterEvent(QEnterEvent* event) override
    {
        update();
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override
    {
        update();
        QAbstractButton::leaveEvent(event);
    }

private:
    bool m_right;
};

} // namespace

StripScroller* StripScroller::install(QAbstractScrollArea* area)
{
    if (!area)
        return nullptr;
    // A second install on the same area gets the scroller already there, so one drag state serves
    // the area.
    if (auto* existing = area->findChild<StripScroller*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new StripScroller(area);
}

StripScroller::StripScroller(QAbstractScrollArea* area) : QObject(area), m_area(area)
{
    setObjectName(QStringLiteral("stripScroller"));
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    watch(area->viewport());
}

// The viewport and everything in it: a press lands on the chip under the
// mouse, which then receives the moves.
void StripScroller::watch(QWidget* widget)
{
    // Qt keeps one installation per filter object, so a widget watched twice still reports each
    // event once.
    widget->installEventFilter(this);
    // children() also lists layouts and other plain objects; the type check is what makes the cast
    // valid.
    for (QObject* child : widget->children()) {
        if (child->isWidgetType())
            watch(static_cast<QWidget*>(child));
    }
}

void StripScroller::scrollBy(int pixels)
{
    QScrollBar* bar = m_area->horizontalScrollBar();
    // setValue() clamps to the bar's range, so callers may overshoot either end.
    bar->setValue(bar->value() + pixels);
}

void StripScroller::showEdgeArrows()
{
    // m_left doubles as the "arrows exist" flag; a repeated call must not connect the signals
    // twice.
    if (m_left)
        return;
    // Children of the area, not of its viewport: they stay put while the content moves, and
    // watch() never reaches them.
    m_left = new StripArrow(false, m_area);
    m_right = new StripArrow(true, m_area);
    // The width is read at each click, so a resize counts: 600 px visible gives a step of 400,
    // while 60 px would give 40 and is lifted to kNotch.
    const auto step = [this](int sign) {
        return [this, sign] { scrollBy(sign * std::max(kNotch, m_area->viewport()->width() * 2 / 3)); };
    };
    connect(m_left, &QAbstractButton::clicked, this, step(-1));
    connect(m_right, &QAbstractButton::clicked, this, step(1));
    QScrollBar* bar = m_area->horizontalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &StripScroller::placeArrows);
    connect(bar, &QScrollBar::rangeChanged, this, &StripScroller::placeArrows);
    m_area->installEventFilter(this);
    placeArrows();
}

void StripScroller::placeArrows()
{
    if (!m_left)
        return;
    const QRect view = m_area->viewport()->geometry();
    const QScrollBar* bar = m_area->horizontalScrollBar();
    m_left->setGeometry(view.left(), view.top(), kArrowWidth, view.height());
    // QRect::right() is left + width - 1, hence the + 1: a view of width 300 at 0 puts the arrow
    // at 256, its last pixel on 299.
    m_right->setGeometry(view.right() + 1 - kArrowWidth, view.top(), kArrowWidth, view.height());
    // When everything fits, minimum, value and maximum are equal and both arrows hide.
    m_left->setVisible(bar->value() > bar->minimum());
    m_right->setVisible(bar->value() < bar->maximum());
    m_left->raise();
    m_right->raise();
}

bool StripScroller::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_area) {
        // Only watched for its size, once the arrows are on.
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            placeArrows();
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::ChildAdded: {
        // The child may still be under construction, so nothing is asked of it beyond being a
        // widget. Children it gains later are announced through the filter installed here.
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType())
            watch(static_cast<QWidget*>(child));
        break;
    }
    case QEvent::Wheel: {
        // Taken where it lands, on the chip under the mouse or between chips.
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint pixels = wheel->pixelDelta();
        const QPoint angle = wheel->angleDelta();
        int delta = 0;
        // Pixel deltas, when the device gives them, are used as they are. Otherwise 120 angle
        // units make one notch; multiplying before dividing keeps small steps, as 15 units give 7
        // px and not 0.
        if (!pixels.isNull())
            delta = std::abs(pixels.x()) >= std::abs(pixels.y()) ? pixels.x() : pixels.y();
        else
            delta = (std::abs(angle.x()) >= std::abs(angle.y()) ? angle.x() : angle.y()) * kNotch / 120;
        // Wheel deltas are negative towards the end of the strip: -120 becomes -60 here and moves
        // the bar by +60.
        scrollBy(-delta);
        return true;
    }
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        // A QPointer, so if the chip is deleted in mid-press it turns null and later moves are
        // ignored.
        m_pressed = qobject_cast<QWidget*>(watched);
        // Global coordinates, because the chip slides along with the strip and positions local to
        // it would shift during the drag.
        m_pressAt = mouse->globalPosition().toPoint();
        m_pressValue = m_area->horizontalScrollBar()->value();
        m_dragging = false;
        // The press is let through, so a press without a drag still clicks the chip.
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!m_pressed || !(mouse->buttons() & Qt::LeftButton))
            break;
        const int dx = mouse->globalPosition().toPoint().x() - m_pressAt.x();
        if (!m_dragging && std::abs(dx) < QApplication::startDragDistance())
            break;
        if (!m_dragging) {
            m_dragging = true;
            // The chip the drag started on is no longer being pressed.
            if (auto* button = qobject_cast<QAbstractButton*>(m_pressed.data()))
                button->setDown(false);
        }
        // Counted from the press and not from the last move, so no error builds up: pressed at
        // value 200 and dragged 50 px left, dx is -50 and the bar goes to 250.
        m_area->horizontalScrollBar()->setValue(m_pressValue - dx);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        // Kept before the reset, since it decides whether the chip may see this release.
        const bool dragged = m_dragging;
        m_dragging = false;
        m_pressed.clear();
        if (dragged)
            return true; // a drag is not a tap on the chip it ended on
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace zerya::ui
