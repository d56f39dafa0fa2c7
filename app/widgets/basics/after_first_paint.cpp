#include "widgets/basics/after_first_paint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace zerya::widgets {

namespace {

class AfterFirstPaint final : public QObject {
public:
    AfterFirstPaint(QWidget* widget, std::function<void()> work) : QObject(widget), m_work(std::move(work))
    {
        widget->installEventFilter(this);
        QTimer::singleShot(kAfterFirstPaintLateMs, this, [this] { run(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            watched->removeEventFilter(this);
            // Once the frame is flushed, which happens before the loop turns again.
            QTimer::singleShot(0, this, [this] { run(); });
        }
        return false;
    }

private:
    void run()
    {
        if (const std::function<void()> work = std::exchange(m_work, nullptr))
            work();
        deleteLater();
    }

    std::function<void()> m_work;
    bool m_painted = false;
};

} // namespace

void afterFirstPaint(QWidget* widget, std::function<void()> work)
{
    if (widget && work)
        new AfterFirstPaint(widget, std::move(work));
}

} // namespace zerya::widgets
