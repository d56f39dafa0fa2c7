#pragma once

// A row, tile or card that acts when clicked anywhere but on its own
// controls (which take their clicks first).

#include <QFrame>
#include <QMouseEvent>

#include <functional>

namespace zerya::ui {

class TapFrame : public QFrame {
public:
    using QFrame::QFrame;
    std::function<void()> onTap;

protected:
    // Taken here so that the release comes back to this frame.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QFrame::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap)
            onTap();
    }
};

} // namespace zerya::ui
