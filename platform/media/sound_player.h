#pragma once

// Short sounds (notification sounds) played in the background.

#include <memory>

class QUrl;

namespace zerya::media {

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void stop() = 0;
    // Starts playing and returns at once; failures are only logged.
    virtual void play(const QUrl& source) = 0;
};

// Qt Multimedia on the default audio output.
std::unique_ptr<SoundPlayer> makeSoundPlayer();

} // namespace zerya::media
