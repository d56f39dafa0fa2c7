/*
 * Downloads an image through the media cache, decodes it in the background and paints it fitted to
 * the widget under a transform that the user changes. The widget stays in Loading until a decode
 * ends or the download fails; setStatus then stops the spinner, repaints and tells listeners.
 * Wheel and pinch input goes through zoomedAround and dragging through pannedBy; both finish in
 * withinEdges, which yields a plain scale and translation that still covers the view. A double
 * click animates towards doubleTapTarget instead, each frame arriving through setViewTransform.
 */
#include "conversation/ui/zoomable_image.h"

#include "base/background.h"
#include "base/errors.h"
#include "common/theme/zerya_theme.h"
#include "conversation/data/media_cache.h"
#include "widgets/basics/material_icons.h"

#include <QEasingCurve>
#include <QGestureEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPinchGesture>
#include <QPointer>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>

namespace zerya::conversation {

namespace {

constexpr qreal kZoomedInBeyond = 1.05;
constexpr int kRingSize = 40;
constexpr int kBrokenIconSize = 64;

// Blends entry by entry, which is enough for transforms made of scale and translation: halfway
// from 1 to 2.6 the scale is 1.8. The edge limits are linear in scale and translation, so when
// both ends cover the view, every frame between them does too.
QVariant interpolateTransform(const QTransform& from, const QTransform& to, qreal t)
{
    const auto mix = [t](qreal a, qreal b) { return a + (b - a) * t; };
    return QVariant::fromValue(QTransform(mix(from.m11(), to.m11()), mix(from.m12(), to.m12()),
                                          mix(from.m13(), to.m13()), mix(from.m21(), to.m21()),
                                          mix(from.m22(), to.m22()), mix(from.m23(), to.m23()),
                                          mix(from.m31(), to.m31()), mix(from.m32(), to.m32()),
                                          mix(from.m33(), to.m33())));
}

// Scale s with translation t shows the view's content on [t, t + s·size]:
// it must keep covering [0, size].
QTransform withinEdges(qreal scale, QPointF translation, QSizeF view)
{
    // The scale must be at least 1, or the lower bound would exceed the upper one and std::clamp
    // would be undefined. With a width of 400 and scale 2.6 the range is [-640, 0]; at scale 1 it
    // shrinks to 0 and the image cannot move.
    const qreal dx = std::clamp(translation.x(), view.width() - scale * view.width(), 0.0);
    const qreal dy = std::clamp(translation.y(), view.height() - scale * view.height(), 0.0);
    return QTransform(scale, 0, 0, scale, dx, dy);
}

// The path is taken by value because the coroutine suspends and the caller's event may be gone
// before the decode ends. An unreadable file gives a null image rather than an exception.
QCoro::Task<QImage> decodeImage(QString path)
{
    auto decode = [path] { return QImage(path); };
    co_return co_await inBackground(std::move(decode));
}

} // namespace

qreal maxScaleOnAxis(const QTransform& t)
{
    // Measures the length of each transformed unit vector, so a rotation would not change the
    // result.
    return std::max(std::hypot(t.m11(), t.m12()), std::hypot(t.m21(), t.m22()));
}

QTransform doubleTapTarget(const QTransform& current, std::optional<QPointF> tap)
{
    if (maxScaleOnAxis(current) > kZoomedInBeyond)
        return QTransform();
    const QPointF at = tap.value_or(QPointF());
    // Translate by −1.6·p, then scale by 2.6: p maps to 2.6·p − 1.6·p = p.
    const qreal shift = kDoubleTapZoom - 1.0;
    // A tap inside the view gives a shift within [-1.6·size, 0], exactly what withinEdges would
    // allow, so no clamp is needed. A tap at x = 100 gives -160, and 2.6·100 - 160 is 100 again.
    return QTransform(kDoubleTapZoom, 0, 0, kDoubleTapZoom, -shift * at.x(), -shift * at.y());
}

QTransform zoomedAround(const QTransform& current, qreal factor, QPointF focus, QSizeF view)
{
    const qreal scale = maxScaleOnAxis(current);
    const qreal target = std::clamp(scale * factor, kMinZoom, kMaxZoom);
    // The factor really applied after clamping, used for the translation too so that the focus
    // stays put at the limits. From scale 5, a factor of 1.5 asks for 7.5, is held at 6 and
    // applies only 1.2.
    const qreal applied = scale > 0 ? target / scale : 1.0;
    const QPointF translation(current.dx(), current.dy());
    return withinEdges(target, focus - applied * (focus - translation), view);
}

QTransform pannedBy(const QTransform& current, QPointF delta, QSizeF view)
{
    return withinEdges(maxScaleOnAxis(current), QPointF(current.dx(), current.dy()) + delta, view);
}

ZoomableImage::ZoomableImage(QUrl url, MediaCache& cache, QWidget* parent) : QWidget(parent), m_url(std::move(url))
{
    setObjectName(QStringLiteral("zoomableImage"));
    setAttribute(Qt::WA_AcceptTouchEvents);
    grabGesture(Qt::PinchGesture);
    // QVariantAnimation cannot blend QTransform values by itself, so this must be registered
    // before doubleTap() starts its animation.
    qRegisterAnimationInterpolator<QTransform>(interpolateTransform);

    m_spinner = new QVariantAnimation(this);
    m_spinner->setStartValue(0.0);
    m_spinner->setEndValue(360.0);
    m_spinner->setDuration(1000);
    m_spinner->setLoopCount(-1);
    connect(m_spinner, &QVariantAnimation::valueChanged, this, [this] { update(); });
    m_spinner->start();

    // Downloading and decoding are asynchronous; the guarded pointer turns null with the widget,
    // so late results are dropped.
    QPointer<ZoomableImage> self(this);
    m_download = cache.download(m_url).listen(
        [self](const MediaDownloadEvent& event) {
            if (!self)
                return;
            if (!event.isReady()) {
                self->m_progress = downloadFraction(event.received, event.total);
                self->update();
                return;
            }
            QCoro::connect(decodeImage(event.file), self.data(), [self](const QImage& image) {
                if (!self)
                    return;
                // Stored before the status changes, because setStatus notifies listeners at once
                // and painting in Ready reads the image.
                self->m_image = image;
                self->setStatus(image.isNull() ? Status::Failed : Status::Ready);
            });
        },
        [self](std::exception_ptr) {
            if (self)
                self->setStatus(Status::Failed);
        });
}

ZoomableImage::~ZoomableImage() = default;

void ZoomableImage::setStatus(Status status)
{
    m_status = status;
    if (status != Status::Loading)
        m_spinner->stop();
    update();
    emit statusChanged();
}

void ZoomableImage::setViewTransform(const QTransform& transform)
{
    m_transform = transform;
    update();
}

void ZoomableImage::doubleTap()
{
    if (!m_anim) {
        m_anim = new QVariantAnimation(this);
        m_anim->setDuration(kDoubleTapAnimationMs);
        m_anim->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_anim, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& value) { setViewTransform(value.value<QTransform>()); });
    }
    m_anim->stop();
    // Starts from the transform on screen, so a double click during a running animation continues
    // from there without a jump.
    m_anim->setStartValue(QVariant::fromValue(m_transform));
    m_anim->setEndValue(QVariant::fromValue(doubleTapTarget(m_transform, m_doubleTapPosition)));
    m_anim->start();
}

void ZoomableImage::zoomBy(qreal factor, QPointF focus)
{
    setViewTransform(zoomedAround(m_transform, factor, focus, size()));
}

void ZoomableImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.setTransform(m_transform);
    if (m_status == Status::Ready) {
        // The fit is computed in untransformed view coordinates, the transform adding the zoom. A
        // 4000×2000 image in an 800×600 view becomes 800×400, drawn from y = 100.
        const QSizeF fitted = QSizeF(m_image.size()).scaled(size(), Qt::KeepAspectRatio);
        const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        painter.drawImage(target, m_image);
    } else if (m_status == Status::Failed) {
        const QPixmap icon = ui::icons::pixmap(u"broken_image", theme::onMediaViewer(), kBrokenIconSize);
        painter.drawPixmap(QPointF((width() - kBrokenIconSize) / 2.0, (height() - kBrokenIconSize) / 2.0), icon);
    } else {
        // The ring ignores zoom and pan and stays centred at its fixed size.
        painter.resetTransform();
        paintProgress(painter);
    }
}

void ZoomableImage::paintProgress(QPainter& painter)
{
    const QRectF ring((width() - kRingSize) / 2.0, (height() - kRingSize) / 2.0, kRingSize, kRingSize);
    painter.setPen(QPen(theme::onMediaViewer(), 4, Qt::SolidLine, Qt::RoundCap));
    // Angles in sixteenths of a degree, from twelve o'clock clockwise.
    if (m_progress) {
        // Qt counts arc angles anticlockwise from three o'clock, hence the start at 90 and the
        // negative span: a quarter done spans -1440.
        painter.drawArc(ring, 90 * 16, -int(*m_progress * 360 * 16));
    } else {
        // With no known size, a 100-degree arc follows the spinner, one turn a second.
        const int start = 90 * 16 - int(m_spinner->currentValue().toReal() * 16);
        painter.drawArc(ring, start, -100 * 16);
    }
}

// The power makes small deltas add up to the same zoom as whole notches, and opposite turns cancel
// out.
void ZoomableImage::wheelEvent(QWheelEvent* event)
{
    // One notch (120) zooms by 1.2, either way.
    zoomBy(std::pow(1.2, event->angleDelta().y() / 120.0), event->position());
    event->accept();
}

void ZoomableImage::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_dragFrom = event->position();
}

void ZoomableImage::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragFrom)
        return;
    setViewTransform(pannedBy(m_transform, event->position() - *m_dragFrom, size()));
    // Each move is measured from the previous one, so a drag pushed beyond an edge leaves no
    // backlog and reversing it moves the image at once.
    m_dragFrom = event->position();
}

// Qt sends this in place of the second press, so no drag starts; the zoom itself waits for the
// release.
void ZoomableImage::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_doubleTapPosition = event->position();
    m_doubleTapPending = true;
}

void ZoomableImage::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragFrom.reset();
    if (event->button() == Qt::LeftButton && std::exchange(m_doubleTapPending, false))
        doubleTap();
}

bool ZoomableImage::event(QEvent* event)
{
    if (event->type() == QEvent::Gesture) {
        auto* gestures = static_cast<QGestureEvent*>(event);
        if (auto* pinch = static_cast<QPinchGesture*>(gestures->gesture(Qt::PinchGesture))) {
            // scaleFactor() is the change since the previous pinch update, so it multiplies the
            // current scale. The centre is mapped from global to widget coordinates for use as the
            // focus.
            if (pinch->changeFlags() & QPinchGesture::ScaleFactorChanged)
                zoomBy(pinch->scaleFactor(), mapFromGlobal(pinch->centerPoint()));
            gestures->accept(pinch);
            return true;
        }
    } else if (event->type() == QEvent::NativeGesture) {
        auto* native = static_cast<QNativeGestureEvent*>(event);
        if (native->gestureType() == Qt::ZoomNativeGesture) {
            // The native value is an increment around zero: 0.1 zooms by 1.1.
            zoomBy(1.0 + native->value(), native->position());
            return true;
        }
    }
    return QWidget::event(event);
}

} // namespace zerya::conversation
