/*
 * Draws a three-quarter arc that a timer turns while the widget is visible. The live widget and
 * the static frame() share drawRing, so a still picture matches the animation at the same angle.
 * The timer follows show and hide events, so a hidden ring costs no repaints.
 */
#include "widgets/controls/progress_ring.h"

#include "common/theme/zerya_theme.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTimer>

namespace zerya::ui {

namespace {

void drawRing(QPainter& p, const QRectF& box, qreal stroke, const QColor& color, int angle)
{
    p.setRenderHint(QPainter::Antialiasing);
    // The pen straddles the path, so the box shrinks by half a stroke on each side: a 24 pixel box
    // with stroke 2 gives a 22 pixel circle. drawArc counts in sixteenths of a degree and
    // anticlockwise, hence the factor 16 and the minus sign.
    QPen pen(color, stroke);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const QRectF r = box.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    // Three quarters of a circle, turning clockwise.
    p.drawArc(r, -angle * 16, 270 * 16);
}

} // namespace

ProgressRing::ProgressRing(int size, qreal strokeWidth, QWidget* parent)
    : QWidget(parent), m_color(theme::brandRed()), m_stroke(strokeWidth), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("progressRing"));
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer->setInterval(16);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Eight degrees every 16 ms make a full turn in 45 ticks, about 720 ms.
        m_angle = (m_angle + 8) % 360;
        update();
    });
}

void ProgressRing::setColor(const QColor& color)
{
    m_color = color;
    update();
}

QPixmap ProgressRing::frame(int size, qreal strokeWidth, const QColor& color, int angle, qreal devicePixelRatio)
{
    // Zero or less means the application's own ratio. At ratio 2 a size of 24 yields 48 device
    // pixels, still painted in 24 logical units.
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : (qGuiApp ? qGuiApp->devicePixelRatio() : 1.0);
    QPixmap pm(QSize(size, size) * ratio);
    pm.setDevicePixelRatio(ratio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    drawRing(p, QRectF(0, 0, size, size), strokeWidth, color, angle);
    return pm;
}

void ProgressRing::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    drawRing(p, QRectF(rect()), m_stroke, m_color, m_angle);
}

void ProgressRing::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_timer->start();
}

void ProgressRing::hideEvent(QHideEvent* event)
{
    m_timer->stop();
    QWidget::hideEvent(event);
}

} // namespace zerya::ui
