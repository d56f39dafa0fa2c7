#pragma once

// Scrolls a one-row strip (filter chips, tabs) sideways without a visible
// bar: the mouse wheel in either direction, and a drag with the mouse. A
// drag that moves past the drag distance scrolls instead of pressing the
// chip it started on. With edge arrows, an end beyond which more chips lie
// fades out under a round arrow that scrolls that way.

#include <QObject>
#include <QPoint>
#include <QPointer>

class QAbstractButton;
class QAbstractScrollArea;
class QWidget;

namespace zerya::ui {

class StripScroller : public QObject {
    Q_OBJECT
public:
    // Pixels moved by one notch of a wheel.
    static constexpr int kNotch = 60;

    // Hides the area's bars and scrolls it sideways from now on; the area
    // owns the scroller. Content set on the area later is followed too.
    static StripScroller* install(QAbstractScrollArea* area);

    // True while a drag moves the strip.
    bool dragging() const { return m_dragging; }

    // Shows an arrow at each end that has more to scroll to ("stripArrowLeft",
    // "stripArrowRight"); a click moves by most of the visible width.
    void showEdgeArrows();
    QAbstractButton* arrow(bool right) const { return right ? m_right : m_left; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit StripScroller(QAbstractScrollArea* area);
    void watch(QWidget* widget);
    void scrollBy(int pixels);
    void placeArrows();

    QAbstractScrollArea* m_area;
    QPointer<QWidget> m_pressed;
    QPoint m_pressAt;
    int m_pressValue = 0;
    bool m_dragging = false;
    QAbstractButton* m_left = nullptr;
    QAbstractButton* m_right = nullptr;
};

} // namespace zerya::ui
