#pragma once

// Playing a sound or a video file and recording the microphone, without
// holding Qt Multimedia: it lives in libzerya_media.so beside
// libzerya_app.so, opened at the first player, recorder, sound or camera
// (platform/media/media_library.h). The start does not load it.

#include <QImage>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

namespace zerya::media {

// One file played on the default audio output; its pictures, when asked,
// handed over as images.
class MediaPlayback : public QObject {
    Q_OBJECT
public:
    enum class State { Stopped, Playing, Paused };
    enum class Status { NoMedia, Loading, Loaded, Stalled, Buffering, Buffered, Ended, Invalid };
    enum class Error { None, Resource, Format, Network, AccessDenied };

    // Stops.
    ~MediaPlayback() override = default;

    virtual QUrl source() const = 0;
    // Loads the source; statusChanged tells when it can play.
    virtual void setSource(const QUrl& source) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual State state() const = 0;
    virtual qint64 position() const = 0;
    virtual void setPosition(qint64 ms) = 0;
    virtual qint64 duration() const = 0;
    virtual void setPlaybackRate(double rate) = 0;
    // Starts over at the end, endlessly.
    virtual void setLooping(bool looping) = 0;
    // The pictures from now on through frameChanged; a sound alone decodes none.
    virtual void showVideo() = 0;

signals:
    void stateChanged(zerya::media::MediaPlayback::State state);
    void statusChanged(zerya::media::MediaPlayback::Status status);
    void positionChanged(qint64 ms);
    void durationChanged(qint64 ms);
    // The backend's own words, in English.
    void errorOccurred(zerya::media::MediaPlayback::Error error, const QString& text);
    void frameChanged(const QImage& frame);
};

// A player; null when libzerya_media.so cannot be opened. Check
// canPlayMedia() first: a broken backend crashes while building one.
std::unique_ptr<MediaPlayback> makeMediaPlayback();

// A voice note's recording from the default input: AAC-LC at 128 kbit/s,
// 44.1 kHz, two channels, in an MPEG-4 file.
class VoiceRecording : public QObject {
    Q_OBJECT
public:
    enum class State { Stopped, Recording, Paused };

    ~VoiceRecording() override = default;

    virtual void record(const QUrl& location) = 0;
    virtual void stop() = 0;
    virtual State state() const = 0;
    // Empty while nothing failed.
    virtual QString errorText() const = 0;
    virtual bool failed() const = 0;
    // The file written, once stopped.
    virtual QUrl actualLocation() const = 0;

signals:
    void stateChanged(zerya::media::VoiceRecording::State state);
};

// Null when libzerya_media.so cannot be opened.
std::unique_ptr<VoiceRecording> makeVoiceRecording();
// Whether the system has an audio input; false without libzerya_media.so.
bool hasAudioInput();

} // namespace zerya::media
