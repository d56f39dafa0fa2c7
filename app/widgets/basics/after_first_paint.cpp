/*
 * Delays work until a widget has painted or the application's painting has calmed down. Each
 * request is an object owned by the widget: it watches paint events, runs the work through run()
 * and then deletes itself, or dies with the widget without running it.
 */
#include "widgets/basics/after_first_paint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace zerya::widgets {

namespace {

// Runs its work once: when the subclass says, or late.
class OnceAfterPaint : public QObject {
protected:
    OnceAfterPaint(QWidget* owner, std::function<void()> work) : QObject(owner), m_work(std::move(work))
    {
        QTimer::singleShot(kAfterFirstPaintLateMs, this, [this] { run(); });
    }

    // Reached from the late timer or from a subclass, whichever comes first. The work is taken out
    // before it is called, so a second arrival finds nothing to run.
    void run()
    {
        if (const std::function<void()> work = std::exchange(m_work, nullptr)) {
            QCoreApplication::instance()->removeEventFilter(this);
            parent()->removeEventFilter(this);
            work();
        }
        // Deferred because the call may come from a timer that belongs to this object.
        deleteLater();
    }

private:
    std::function<void()> m_work;
};

class AfterWidgetPaint final : public OnceAfterPaint {
public:
    AfterWidgetPaint(QWidget* widget, std::function<void()> work) : OnceAfterPaint(widget, std::move(work))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // Once the frame is flushed, which happens before the loop turns again.
            QTimer::singleShot(0, this, [this] { run(); });
        }
        return false;
    }
};

class AfterQuietFrames final : public OnceAfterPaint {
public:
    AfterQuietFrames(QWidget* window, std::function<void()> work) : OnceAfterPaint(window, std::move(work))
    {
        m_quiet.setSingleShot(true);
        m_quiet.setInterval(kFirstFramesQuietMs);
        connect(&m_quiet, &QTimer::timeout, this, [this] { run(); });
        // Every widget's frames: a screen's list paints without its window.
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Each paint restarts the wait: frames at 0, 150 and 300 ms run the work at 500.
        if (event->type() == QEvent::Paint)
            m_quiet.start();
        return false;
    }

private:
    QTimer m_quiet;
};

} // namespace

void afterFirstPaint(QWidget* widget, std::function<void()> work)
{
    if (widget && work)
        new AfterWidgetPaint(widget, std::move(work));
}

void afterFirstFrames(QWidget* window, std::function<void()> work)
{
    if (window && work)
        new AfterQuietFrames(window, std::move(work));
}

} // namespace zerya::widgets
