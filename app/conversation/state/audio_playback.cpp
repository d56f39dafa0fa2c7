#include "conversation/state/audio_playback.h"

#include "base/log.h"
#include "platform/media/media_support.h"

#include <QAudioOutput>
#include <QMediaPlayer>

namespace zerya::conversation {

namespace {

QString playbackErrorText(QMediaPlayer::Error error)
{
    switch (error) {
    case QMediaPlayer::FormatError:
        return QStringLiteral("format audio non pris en charge");
    case QMediaPlayer::NetworkError:
        return QStringLiteral("le réseau ne répond pas");
    case QMediaPlayer::AccessDeniedError:
        return QStringLiteral("accès au fichier refusé");
    default:
        return QStringLiteral("le fichier audio ne peut pas être lu");
    }
}

// The Qt player is built at the first play: a thread of many voice notes
// builds none, and a machine that cannot play says so instead of crashing.
class MediaPlayerAudio final : public AudioPlayback {
public:
    ~MediaPlayerAudio() override
    {
        m_listener = {};
        if (m_player)
            m_player->stop();
    }

    void setListener(Listener listener) override { m_listener = std::move(listener); }
    void play(const QUrl& source) override
    {
        if (!ensurePlayer()) {
            if (m_listener.failed)
                m_listener.failed(QStringLiteral("aucun lecteur audio sur cet appareil"));
            return;
        }
        if (m_player->source() != source)
            m_player->setSource(source);
        m_player->play();
    }
    void pause() override
    {
        if (m_player)
            m_player->pause();
    }
    void seek(qint64 ms) override
    {
        if (m_player)
            m_player->setPosition(ms);
    }

private:
    bool ensurePlayer()
    {
        if (m_player)
            return true;
        if (!media::canPlayMedia())
            return false;
        m_output = std::make_unique<QAudioOutput>();
        m_player = std::make_unique<QMediaPlayer>();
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
                         [this](QMediaPlayer::Error error, const QString& text) {
                             // The backend's own words are English: they go to the log.
                             zlog("[MEDIA]", QStringLiteral("lecture audio : ") + text);
                             if (m_listener.failed)
                                 m_listener.failed(playbackErrorText(error));
                         });
        return true;
    }

    Listener m_listener;
    // Declared first so the player, which points to it, goes before it.
    std::unique_ptr<QAudioOutput> m_output;
    std::unique_ptr<QMediaPlayer> m_player;
};

} // namespace

std::unique_ptr<AudioPlayback> AudioPlayback::qtPlayback()
{
    return std::make_unique<MediaPlayerAudio>();
}

AudioPlayback::Factory& AudioPlayback::factory()
{
    static Factory make = [] { return qtPlayback(); };
    return make;
}

} // namespace zerya::conversation
