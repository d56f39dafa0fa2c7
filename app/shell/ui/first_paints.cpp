#include "shell/ui/first_paints.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <cstdio>

namespace zerya::ui {

namespace {

const char* const kFirstPaintsKeyProperty = "zeryaFirstPaintKey";

// A screen fading in paints its first frames fully transparent.
bool firstPaintsSeen(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (const auto* fade = qobject_cast<const QGraphicsOpacityEffect*>(w->graphicsEffect());
            fade && fade->isEnabled() && fade->opacity() <= 0.0)
            return false;
    }
    return true;
}

} // namespace

bool FirstPaints::wanted()
{
    return qEnvironmentVariableIntValue("ZERYA_FIRST_PAINTS") == 1;
}

FirstPaints::FirstPaints(QObject* parent) : QObject(parent) {}

void FirstPaints::watchScreen(QWidget* screen, const QString& key)
{
    if (!screen || m_done.contains(key))
        return;
    screen->setProperty(kFirstPaintsKeyProperty, key);
    m_screens.insert(key);
    // On the application, not the screen: its filters see a paint before
    // the screen's own, so the frame is told before the work other filters
    // start once it is drawn.
    QCoreApplication::instance()->installEventFilter(this);
}

void FirstPaints::watchList(const QString& objectName, const QString& key)
{
    if (m_done.contains(key) || !m_listKey.isEmpty())
        return;
    m_listName = objectName;
    m_listKey = key;
    QCoreApplication::instance()->installEventFilter(this);
}

QString FirstPaints::line(const QString& key, qint64 monotonicNs, int rows)
{
    QString text = QStringLiteral("zerya-paint %1 %2").arg(key).arg(monotonicNs);
    if (rows >= 0)
        text += QStringLiteral(" %1").arg(rows);
    return text;
}

bool FirstPaints::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Paint)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return false;
    QString key = watched->property(kFirstPaintsKeyProperty).toString();
    int rows = -1;
    if (key.isEmpty() && !m_listKey.isEmpty()) {
        auto* list = qobject_cast<QAbstractItemView*>(widget->parentWidget());
        if (!list || list->viewport() != widget || list->objectName() != m_listName)
            return false;
        rows = list->model() ? list->model()->rowCount() : 0;
        if (rows == 0)
            return false;
        key = m_listKey;
    }
    if (key.isEmpty() || m_done.contains(key) || !firstPaintsSeen(widget))
        return false;
    m_done.insert(key);
    m_screens.remove(key);
    if (key == m_listKey)
        m_listKey.clear();
    if (m_screens.isEmpty() && m_listKey.isEmpty())
        QCoreApplication::instance()->removeEventFilter(this);
    // The frame is on screen once the whole window is painted and flushed,
    // which happens before the event loop turns again.
    QPointer<FirstPaints> self(this);
    QTimer::singleShot(0, this, [self, key, rows] {
        if (self)
            self->report(key, rows);
    });
    return false;
}

void FirstPaints::mark(const QString& key)
{
    if (wanted())
        report(key, -1);
}

void FirstPaints::report(const QString& key, int rows)
{
    const qint64 ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    std::fprintf(stderr, "%s\n", line(key, ns, rows).toUtf8().constData());
    std::fflush(stderr);
}

} // namespace zerya::ui
