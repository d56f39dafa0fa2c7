#pragma once

// VideoPlayback over a media player of platform/media (Qt Multimedia's, in
// libzerya_media.so), with its sound on the default output. The screen shows
// its pictures through player().

#include "conversation/state/video_opening.h"

#include <memory>

namespace zerya::media {
class MediaPlayback;
}

namespace zerya::conversation {

// For a machine without a usable player: opening fails with a French text.
class UnavailablePlayback final : public VideoPlayback {
public:
    QCoro::Task<void> open(QUrl source) override;
    void setLooping(bool) override {}
    void play() override {}
};

class MediaPlayerPlayback final : public VideoPlayback {
public:
    explicit MediaPlayerPlayback(std::unique_ptr<media::MediaPlayback> player);
    ~MediaPlayerPlayback() override;

    QCoro::Task<void> open(QUrl source) override;
    void setLooping(bool looping) override;
    void play() override;

    media::MediaPlayback* player() const { return m_player.get(); }

private:
    std::unique_ptr<media::MediaPlayback> m_player;
};

// The player of this machine: Unavailable when it cannot build one.
std::unique_ptr<VideoPlayback> makeVideoPlayback();

} // namespace zerya::conversation
