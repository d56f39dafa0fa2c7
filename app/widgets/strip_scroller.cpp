/*
 * Makes a scroll area without visible scroll bars move sideways by wheel or by dragging. One event
 * filter sits on the viewport and all widgets below it, because events go to the chip under the
 * mouse. A press only records the starting point; moves become a drag past Qt's drag distance, and
 * from then on the moves and the release are kept from the chip.
 */
#include "widgets/strip_scroller.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QChildEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

namespace zerya::ui {

StripScroller* StripScroller::install(QAbstractScrollArea* area)
{
    if (!area)
        return nullptr;
    // A second install on the same area returns the first scroller, so each wheel step is handled
    // once.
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
    widget->installEventFilter(this);
    for (QObject* child : widget->children()) {
        if (child->isWidgetType())
            watch(static_cast<QWidget*>(child));
    }
}

void StripScroller::scrollBy(int pixels)
{
    QScrollBar* bar = m_area->horizontalScrollBar();
    bar->setValue(bar->value() + pixels);
}

bool StripScroller::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ChildAdded: {
        // The child may still be under construction, so only its widget flag is asked. Its own
        // later children arrive as further events, since it is now watched.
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
        // The axis with the larger movement wins, so a vertical wheel scrolls sideways too. One
        // usual wheel step is 120 and gives kNotch pixels; multiplying before dividing keeps finer
        // steps from rounding to zero.
        int delta = 0;
        if (!pixels.isNull())
            delta = std::abs(pixels.x()) >= std::abs(pixels.y()) ? pixels.x() : pixels.y();
        else
            delta = (std::abs(angle.x()) >= std::abs(angle.y()) ? angle.x() : angle.y()) * kNotch / 120;
        scrollBy(-delta);
        return true;
    }
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        m_pressed = qobject_cast<QWidget*>(watched);
        // Global, because the chip moves with the strip and its local coordinates would shift
        // during the drag.
        m_pressAt = mouse->globalPosition().toPoint();
        m_pressValue = m_area->horizontalScrollBar()->value();
        m_dragging = false;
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
        // Counted from the press, not from the last move: pressed at x 300 with value 100, a mouse
        // at 260 gives 140.
        m_area->horizontalScrollBar()->setValue(m_pressValue - dx);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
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
