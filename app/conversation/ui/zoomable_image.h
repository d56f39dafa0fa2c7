#pragma once

// The body of the full-screen image viewer: the image of a URL, fetched
// through the media cache, fitted whole in the view, zoomed from 1 to 6 times
// with the wheel or a pinch and by a double click.

#include "base/subscription.h"

#include <QImage>
#include <QPointF>
#include <QTransform>
#include <QUrl>
#include <QWidget>

#include <optional>

class QPainter;
class QVariantAnimation;

namespace zerya::conversation {

class MediaCache;

inline constexpr qreal kMinZoom = 1.0;
inline constexpr qreal kMaxZoom = 6.0;
inline constexpr qreal kDoubleTapZoom = 2.6;
inline constexpr int kDoubleTapAnimationMs = 220;

// The largest scale factor on either axis.
qreal maxScaleOnAxis(const QTransform& transform);

// Where a double tap leads: back to the whole image once zoomed in (beyond
// 1.05, so a near-fit pinch still zooms), else to 2.6 times with the tapped
// point staying under the finger (the top-left corner without a position).
QTransform doubleTapTarget(const QTransform& current, std::optional<QPointF> tap);

// The view's transform zoomed by factor around focus (view coordinates),
// kept between kMinZoom and kMaxZoom and without uncovering the view's edges.
QTransform zoomedAround(const QTransform& current, qreal factor, QPointF focus, QSizeF view);
// The transform moved by delta, kept within the view's edges.
QTransform pannedBy(const QTransform& current, QPointF delta, QSizeF view);

class ZoomableImage : public QWidget {
    Q_OBJECT
public:
    enum class Status { Loading, Ready, Failed };

    explicit ZoomableImage(QUrl url, MediaCache& cache, QWidget* parent = nullptr);
    ~ZoomableImage() override;

    QUrl url() const { return m_url; }
    Status status() const { return m_status; }
    // The download's share done; absent when the size is not known.
    std::optional<double> progress() const { return m_progress; }

    QTransform viewTransform() const { return m_transform; }
    void setViewTransform(const QTransform& transform);

    // Animates to doubleTapTarget() of the position recorded when the
    // double click went down.
    void doubleTap();
    // The double tap's animation, once one has run (tests wait on it).
    QVariantAnimation* doubleTapAnimation() const { return m_anim; }

signals:
    void statusChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void zoomBy(qreal factor, QPointF focus);
    void setStatus(Status status);
    void paintProgress(QPainter& painter);

    QUrl m_url;
    Status m_status = Status::Loading;
    std::optional<double> m_progress;
    QImage m_image;
    Subscription m_download;

    QTransform m_transform;
    QVariantAnimation* m_anim = nullptr; // made on first use
    QVariantAnimation* m_spinner = nullptr;
    std::optional<QPointF> m_doubleTapPosition;
    bool m_doubleTapPending = false;
    std::optional<QPointF> m_dragFrom;
};

} // namespace zerya::conversation
