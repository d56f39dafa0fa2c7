// libzerya_media.so: the players and the voice recorder of
// platform/media/media_playback.h on Qt Multimedia, and the library's one
// entry point. With camera_feed_qt.cpp and sound_player_qt.cpp, the only code
// that links Qt Multimedia.

#include "platform/media/media_library.h"
#include "platform/media/media_qt.h"

#include <QAudioDevice>
#include <QAudioInput>
#include <QAudioOutput>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaPlayer>
#include <QMediaRecorder>
#include <QMetaMethod>
#include <QVideoFrame>
#include <QVideoSink>

namespace zerya::media {

namespace {

// This switch and the two below have no default case, so a compiler that checks enum switches can
// point out a value added by Qt. The last case breaks out to the final return, which also covers
// unknown values.
MediaPlayback::State stateOf(QMediaPlayer::PlaybackState state)
{
    switch (state) {
    case QMediaPlayer::PlayingState:
        return MediaPlayback::State::Playing;
    case QMediaPlayer::PausedState:
        return MediaPlayback::State::Paused;
    case QMediaPlayer::StoppedState:
        break;
    }
    return MediaPlayback::State::Stopped;
}

MediaPlayback::Status statusOf(QMediaPlayer::MediaStatus status)
{
    switch (status) {
    case QMediaPlayer::NoMedia:
        return MediaPlayback::Status::NoMedia;
    case QMediaPlayer::LoadingMedia:
        return MediaPlayback::Status::Loading;
    case QMediaPlayer::LoadedMedia:
        return MediaPlayback::Status::Loaded;
    case QMediaPlayer::StalledMedia:
        return MediaPlayback::Status::Stalled;
    case QMediaPlayer::BufferingMedia:
        return MediaPlayback::Status::Buffering;
    case QMediaPlayer::BufferedMedia:
        return MediaPlayback::Status::Buffered;
    case QMediaPlayer::EndOfMedia:
        return MediaPlayback::Status::Ended;
    case QMediaPlayer::InvalidMedia:
        break;
    }
    return MediaPlayback::Status::Invalid;
}

// An unknown error becomes Resource, never None, so a failure is not mistaken for success.
MediaPlayback::Error errorOf(QMediaPlayer::Error error)
{
    switch (error) {
    case QMediaPlayer::NoError:
        return MediaPlayback::Error::None;
    case QMediaPlayer::FormatError:
        return MediaPlayback::Error::Format;
    case QMediaPlayer::NetworkError:
        return MediaPlayback::Error::Network;
    case QMediaPlayer::AccessDeniedError:
        return MediaPlayback::Error::AccessDenied;
    case QMediaPlayer::ResourceError:
        break;
    }
    return MediaPlayback::Error::Resource;
}

// Wraps one QMediaPlayer: calls go straight to it, and its signals come back with Qt's enums
// translated, so users of the interface need no Qt Multimedia header.
class QtMediaPlayback final : public MediaPlayback {
public:
    QtMediaPlayback()
    {
        // In Qt 6 a player without an audio output plays no sound.
        m_player.setAudioOutput(&m_output);
        connect(&m_player, &QMediaPlayer::playbackStateChanged, this,
                [this](QMediaPlayer::PlaybackState s) { emit stateChanged(stateOf(s)); });
        connect(&m_player, &QMediaPlayer::mediaStatusChanged, this,
                [this](QMediaPlayer::MediaStatus s) { emit statusChanged(statusOf(s)); });
        // Position and duration need no translation, so these signals are chained directly to the
        // interface's own.
        connect(&m_player, &QMediaPlayer::positionChanged, this, &MediaPlayback::positionChanged);
        connect(&m_player, &QMediaPlayer::durationChanged, this, &MediaPlayback::durationChanged);
        connect(&m_player, &QMediaPlayer::errorOccurred, this,
                [this](QMediaPlayer::Error e, const QString& text) { emit errorOccurred(errorOf(e), text); });
    }

    ~QtMediaPlayback() override
    {
        // Disconnecting before stop() keeps the resulting state changes from reaching listeners
        // while the object is being destroyed.
        disconnect(&m_player, nullptr, this, nullptr);
        m_player.stop();
        // Detaches the sink while both objects are alive; without showVideo() there was none and
        // this changes nothing.
        m_player.setVideoSink(nullptr);
    }

    QUrl source() const override { return m_player.source(); }
    void setSource(const QUrl& source) override { m_player.setSource(source); }
    void play() override { m_player.play(); }
    void pause() override { m_player.pause(); }
    void stop() override { m_player.stop(); }
    State state() const override { return stateOf(m_player.playbackState()); }
    qint64 position() const override { return m_player.position(); }
    void setPosition(qint64 ms) override { m_player.setPosition(ms); }
    qint64 duration() const override { return m_player.duration(); }
    void setPlaybackRate(double rate) override { m_player.setPlaybackRate(rate); }
    // setLoops() takes a number of plays, so Once turns looping off again.
    void setLooping(bool looping) override { m_player.setLoops(looping ? QMediaPlayer::Infinite : QMediaPlayer::Once); }

    void showVideo() override
    {
        // A second call keeps the existing sink and connection; a new connection would emit each
        // picture twice.
        if (m_sink)
            return;
        m_sink = std::make_unique<QVideoSink>();
        // A picture nobody shows is not converted.
        const QMetaMethod frames = QMetaMethod::fromSignal(&MediaPlayback::frameChanged);
        // The listener check is made for each frame, so a listener that connects late gets
        // pictures from then on, and conversion stops once the last one disconnects.
        connect(m_sink.get(), &QVideoSink::videoFrameChanged, this, [this, frames](const QVideoFrame& frame) {
            if (frame.isValid() && isSignalConnected(frames))
                emit frameChanged(frame.toImage());
        });
        m_player.setVideoSink(m_sink.get());
    }

private:
    // Declared first so the player, which points to them, goes before them.
    QAudioOutput m_output;
    std::unique_ptr<QVideoSink> m_sink;
    QMediaPlayer m_player;
};

// Joins the default microphone to a recorder through a capture session. The encoding is fixed once
// in the constructor, so each recording made with the object has the same format.
class QtVoiceRecording final : public VoiceRecording {
public:
    QtVoiceRecording()
    {
        m_session.setAudioInput(&m_input);
        m_session.setRecorder(&m_recorder);
        QMediaFormat format(QMediaFormat::Mpeg4Audio);
        format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
        m_recorder.setMediaFormat(format);
        m_recorder.setAudioBitRate(128'000);
        m_recorder.setAudioSampleRate(44'100);
        m_recorder.setAudioChannelCount(2);
        // Holds the rate set above: 128,000 bits a second is 16,000 bytes, or about 960 kB of
        // audio a minute.
        m_recorder.setEncodingMode(QMediaRecorder::ConstantBitRateEncoding);
        connect(&m_recorder, &QMediaRecorder::recorderStateChanged, this,
                [this](QMediaRecorder::RecorderState s) { emit stateChanged(stateOf(s)); });
    }

    // No stateChanged is emitted once destruction has begun, even if the recorder is still running
    // and stops with its own destruction.
    ~QtVoiceRecording() override { disconnect(&m_recorder, nullptr, this, nullptr); }

    void record(const QUrl& location) override
    {
        // The location must be set before record(), which opens the output.
        m_recorder.setOutputLocation(location);
        m_recorder.record();
    }
    // Recording may still be winding up when this returns; wait for stateChanged with Stopped
    // before using the file.
    void stop() override { m_recorder.stop(); }
    State state() const override { return stateOf(m_recorder.recorderState()); }
    QString errorText() const override { return m_recorder.errorString(); }
    bool failed() const override { return m_recorder.error() != QMediaRecorder::NoError; }
    QUrl actualLocation() const override { return m_recorder.actualLocation(); }

private:
    // Inside this class the name hides the free stateOf() above, which takes the player's states.
    static State stateOf(QMediaRecorder::RecorderState state)
    {
        switch (state) {
        case QMediaRecorder::RecordingState:
            return State::Recording;
        case QMediaRecorder::PausedState:
            return State::Paused;
        case QMediaRecorder::StoppedState:
            break;
        }
        return State::Stopped;
    }

    // Declared first and so destroyed last, after the input and the recorder attached to it.
    QMediaCaptureSession m_session;
    QAudioInput m_input;
    QMediaRecorder m_recorder;
};

std::unique_ptr<MediaPlayback> qtMediaPlayback()
{
    return std::make_unique<QtMediaPlayback>();
}

std::unique_ptr<VoiceRecording> qtVoiceRecording()
{
    return std::make_unique<QtVoiceRecording>();
}

bool qtHasAudioInput()
{
    // Qt returns a null device when there is no default input.
    return !QMediaDevices::defaultAudioInput().isNull();
}

// The entries follow the member order of MediaFunctions. Each has a type of its own, so swapping
// two does not compile.
const MediaFunctions kFunctions{&qt::makeSoundPlayer, &qt::startCameraFeed, &qtMediaPlayback, &qtVoiceRecording,
                                &qtHasAudioInput};

} // namespace

} // namespace zerya::media

// C linkage keeps the name unmangled, as media_library.cpp looks it up by that exact string, and
// the export macro makes it visible outside the library. The caller reads the table by its layout,
// so both libraries must be built with the same MediaFunctions. The returned pointer refers to
// static data in this library and is valid only while it stays loaded.
extern "C" Q_DECL_EXPORT const zerya::media::MediaFunctions* zerya_media_functions()
{
    return &zerya::media::kFunctions;
}
