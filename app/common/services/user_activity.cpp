/*
 * Records the time of the latest input event in one atomic value and answers whether it is recent.
 * An event filter on the application, installed once by follow(), calls noteInput().
 * activeWithin() compares that time with the current clock, and the lowest qint64 marks that no
 * input has come.
 */
#include "common/services/user_activity.h"

#include "base/clock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <atomic>
#include <limits>

namespace zerya::services {

namespace {

// Never: no input yet.
std::atomic<qint64> lastInputMs{std::numeric_limits<qint64>::min()};

class InputWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
            UserActivity::noteInput();
            break;
        default:
            break;
        }
        // The base filter returns false, so the event still reaches its target.
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void UserActivity::follow(QCoreApplication& app)
{
    if (app.findChild<InputWatcher*>(QStringLiteral("zerya.userActivity"), Qt::FindDirectChildrenOnly))
        return;
    auto* watcher = new InputWatcher(&app);
    watcher->setObjectName(QStringLiteral("zerya.userActivity"));
    app.installEventFilter(watcher);
}

void UserActivity::noteInput()
{
    lastInputMs.store(Clock::current().nowMs(), std::memory_order_relaxed);
}

bool UserActivity::activeWithin(qint64 withinMs)
{
    const qint64 last = lastInputMs.load(std::memory_order_relaxed);
    // The marker is tested first, since subtracting it from the clock could overflow. Input at
    // 2000 is not within 3000 at 5000.
    return last != std::numeric_limits<qint64>::min() && Clock::current().nowMs() - last < withinMs;
}

void UserActivity::forget()
{
    lastInputMs.store(std::numeric_limits<qint64>::min(), std::memory_order_relaxed);
}

} // namespace zerya::services
