#include "conversation/state/audio_playback.h"

#include <QAudioOutput>
#include <QMediaPlayer>

namespace zerya::conversation {

namespace {

class MediaPlayerAudio final : public AudioPlayback {
public:
    MediaPlayerAudio() : m_player(std::make_unique<QMediaPlayer>()), m_output(std::make_unique<QAudioOutput>())
    {
        m_player->setAudioOutput(m_output.get());
        QObject::connect(m_player.get(), &QMediaPlayer::durationChanged, [this](qint64 ms) {
            if (m_listener.duration)
                m_listener.duration(ms);
        });
        QObject::connect(m_player.get(), &QMediaPlayer::positionChanged, [this](qint64 ms) {
            if (m_listener.position)
                m_listener.position(ms);
        });
        QObject::connect(m_player.get(), &QMediaPlayer::playbackStateChanged, [this](QMediaPlayer::PlaybackState s) {
            if (!m_listener.state)
                return;
            m_listener.state(s == QMediaPlayer::PlayingState   ? AudioPlayerState::Playing
                             : s == QMediaPlayer::PausedState ? AudioPlayerState::Paused
                                                              : AudioPlayerState::Stopped);
        });
        QObject::connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, [this](QMediaPlayer::MediaStatus s) {
            if (s == QMediaPlayer::EndOfMedia && m_listener.ended)
                m_listener.ended();
        });
        QObject::connect(m_player.get(), &QMediaPlayer::errorOccurred,
                         [this](QMediaPlayer::Error, const QString& text) {
                             if (m_listener.failed)
                                 m_listener.failed(text);
                         });
    }
    ~MediaPlayerAudio() override
    {
        m_listener = {};
        m_player->stop();
    }

    void setListener(Listener listener) override { m_listener = std::move(listener); }
    void play(const QUrl& source) override
    {
        if (m_player->source() != source)
            m_player->setSource(source);
        m_player->play();
    }
    void pause() override { m_player->pause(); }
    void seek(qint64 ms) override { m_player->setPosition(ms); }

private:
    Listener m_listener;
    std::unique_ptr<QMediaPlayer> m_player;
    std::unique_ptr<QAudioOutput> m_output;
};

} // namespace

AudioPlayback::Factory& AudioPlayback::factory()
{
    static Factory make = [] { return std::unique_ptr<AudioPlayback>(std::make_unique<MediaPlayerAudio>()); };
    return make;
}

} // namespace zerya::conversation
