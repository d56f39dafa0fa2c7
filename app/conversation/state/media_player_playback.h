#pragma once

// VideoPlayback over Qt Multimedia's player, with its sound on the default
// output. The screen shows it by giving player() a video output.

#include "conversation/state/video_opening.h"

#include <memory>

class QAudioOutput;
class QMediaPlayer;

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
    MediaPlayerPlayback();
    ~MediaPlayerPlayback() override;

    QCoro::Task<void> open(QUrl source) override;
    void setLooping(bool looping) override;
    void play() override;

    QMediaPlayer* player() const { return m_player.get(); }

private:
    std::unique_ptr<QMediaPlayer> m_player;
    std::unique_ptr<QAudioOutput> m_audio;
};

} // namespace zerya::conversation
