/*
 * Keeps the latest frame a player emits and paints it scaled to fit the widget.
 */
#include "widgets/controls/video_frame_view.h"

#include "platform/media/media_playback.h"

#include <QPainter>

namespace zerya::ui {

VideoFrameView::VideoFrameView(QWidget* parent) : QWidget(parent) {}

void VideoFrameView::watch(media::MediaPlayback* player)
{
    connect(player, &media::MediaPlayback::frameChanged, this, [this](const QImage& frame) {
        m_frame = frame;
        update();
    });
    // Called after connecting, so a frame emitted during this call is not missed.
    player->showVideo();
}

void VideoFrameView::paintEvent(QPaintEvent*)
{
    if (m_frame.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // For example, 1920x1080 in an 800x800 widget becomes 800x450, placed 175 px from the top.
    const QSize fitted = m_frame.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    painter.drawImage(target, m_frame);
}

} // namespace zerya::ui
