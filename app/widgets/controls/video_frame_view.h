#pragma once

// A player's pictures, centred at their own aspect ratio.

#include <QImage>
#include <QWidget>

namespace zerya::media {
class MediaPlayback;
}

namespace zerya::ui {

class VideoFrameView final : public QWidget {
    Q_OBJECT
public:
    explicit VideoFrameView(QWidget* parent = nullptr);

    // Asks the player for its pictures and shows each one.
    void watch(media::MediaPlayback* player);
    QImage frame() const { return m_frame; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_frame;
};

} // namespace zerya::ui
