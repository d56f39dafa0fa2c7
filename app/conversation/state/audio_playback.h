#pragma once

// The sound player of a voice note, behind an interface so that the player
// widget and its tests need no audio device. The default one plays through
// Qt Multimedia on the default output.

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace zerya::conversation {

enum class AudioPlayerState { Stopped, Playing, Paused, Completed };

class AudioPlayback {
public:
    // Reports of the player, on the user-interface thread.
    struct Listener {
        std::function<void(qint64 ms)> duration;
        std::function<void(qint64 ms)> position;
        std::function<void(AudioPlayerState)> state;
        std::function<void()> ended; // the end of the file was reached
        std::function<void(const QString&)> failed;
    };

    virtual ~AudioPlayback() = default; // stops and releases the player
    virtual void setListener(Listener listener) = 0;
    // Plays the source, loading it when it is not the one loaded; at the end
    // of the file the player stops and keeps it, so the next play starts over.
    virtual void play(const QUrl& source) = 0;
    virtual void pause() = 0;
    virtual void seek(qint64 ms) = 0;

    // What makes a new player; tests replace it.
    using Factory = std::function<std::unique_ptr<AudioPlayback>()>;
    // Qt Multimedia's player, built at the first play (the default factory).
    static std::unique_ptr<AudioPlayback> qtPlayback();
    static Factory& factory();
    static std::unique_ptr<AudioPlayback> create() { return factory()(); }
};

} // namespace zerya::conversation
