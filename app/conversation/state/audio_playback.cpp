/*
 * Plays voice notes through one lazily built media player and passes its signals on to a single
 * listener. Play is the call that builds the player; pause and seek act only once it exists.
 * Player signals are translated on the way: states are mapped to this interface's own enum, errors
 * to French sentences, and the end of the file to a separate callback. A replaceable factory
 * decides which implementation create() hands out.
 */
#include "conversation/state/audio_playback.h"

#include "base/log.h"
#include "platform/media/media_playback.h"
#include "platform/media/media_support.h"

namespace zerya::conversation {

namespace {

using media::MediaPlayback;

// These texts reach the user through the listener's failed callback, so errors without a sentence
// of their own share the general one.
QString playbackErrorText(MediaPlayback::Error error)
{
    switch (error) {
    case MediaPlayback::Error::Format:
        return QStringLiteral("format audio non pris en charge");
    case MediaPlayback::Error::Network:
        return QStringLiteral("le réseau ne répond pas");
    case MediaPlayback::Error::AccessDenied:
        return QStringLiteral("accès au fichier refusé");
    default:
        return QStringLiteral("le fichier audio ne peut pas être lu");
    }
}

// The Qt player is built at the first play: a thread of many voice notes
// builds none (nor loads libzerya_media.so), and a machine that cannot play
// says so instead of crashing.
class MediaPlayerAudio final : public AudioPlayback {
public:
    ~MediaPlayerAudio() override
    {
        // The listener is emptied before the stop, so a state change raised by stopping cannot
        // call back into an owner that is itself being torn down.
        m_listener = {};
        if (m_player)
            m_player->stop();
    }

    void setListener(Listener listener) override { m_listener = std::move(listener); }
    void play(const QUrl& source) override
    {
        // Failure to get a player is reported through the listener, not thrown, and the next play
        // tries again because nothing was stored.
        if (!ensurePlayer()) {
            if (m_listener.failed)
                m_listener.failed(QStringLiteral("aucun lecteur audio sur cet appareil"));
            return;
        }
        // Setting the source only when it differs keeps the loaded file, so play after a pause
        // resumes where it was.
        if (m_player->source() != source)
            m_player->setSource(source);
        m_player->play();
    }
    void pause() override
    {
        if (m_player)
            m_player->pause();
    }
    // Before the first play there is no player and the position is dropped, not remembered for
    // later.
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
        m_player = media::makeMediaPlayback();
        if (!m_player)
            return false;
        // The callbacks look up m_listener when a signal arrives, so a listener set after the
        // player was built is still served. Capturing this is sound because the player belongs to
        // this object, and its connections end with it.
        QObject::connect(m_player.get(), &MediaPlayback::durationChanged, [this](qint64 ms) {
            if (m_listener.duration)
                m_listener.duration(ms);
        });
        QObject::connect(m_player.get(), &MediaPlayback::positionChanged, [this](qint64 ms) {
            if (m_listener.position)
                m_listener.position(ms);
        });
        QObject::connect(m_player.get(), &MediaPlayback::stateChanged, [this](MediaPlayback::State s) {
            if (!m_listener.state)
                return;
            // Completed is never reported from here: reaching the end is told by the ended
            // callback below, and states other than playing or paused count as stopped.
            m_listener.state(s == MediaPlayback::State::Playing  ? AudioPlayerState::Playing
                             : s == MediaPlayback::State::Paused ? AudioPlayerState::Paused
                                                                 : AudioPlayerState::Stopped);
        });
        QObject::connect(m_player.get(), &MediaPlayback::statusChanged, [this](MediaPlayback::Status s) {
            if (s == MediaPlayback::Status::Ended && m_listener.ended)
                m_listener.ended();
        });
        QObject::connect(m_player.get(), &MediaPlayback::errorOccurred,
                         [this](MediaPlayback::Error error, const QString& text) {
                             // The backend's own words are English: they go to the log.
                             zlog("[MEDIA]", QStringLiteral("lecture audio : ") + text);
                             if (m_listener.failed)
                                 m_listener.failed(playbackErrorText(error));
                         });
        return true;
    }

    Listener m_listener;
    std::unique_ptr<MediaPlayback> m_player;
};

} // namespace

std::unique_ptr<AudioPlayback> AudioPlayback::qtPlayback()
{
    return std::make_unique<MediaPlayerAudio>();
}

AudioPlayback::Factory& AudioPlayback::factory()
{
    // The reference is to the stored factory itself, so assigning to it changes what later
    // create() calls return.
    static Factory make = [] { return qtPlayback(); };
    return make;
}

} // namespace zerya::conversation
