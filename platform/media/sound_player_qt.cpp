// libzerya_media.so: the notification sounds on Qt Multimedia.

#include "platform/media/media_qt.h"

#include "base/log.h"
#include "platform/media/media_support.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

#include <memory>

namespace zerya::media::qt {

namespace {

constexpr char soundTag[] = "[SON]";

// The media player is made on the first sound, and only when the system has
// an audio output: Qt's media backends crash when built without one.
class MultimediaSoundPlayer final : public SoundPlayer {
public:
    void stop() override
    {
        if (m_player)
            m_player->stop();
    }

    void play(const QUrl& source) override
    {
        if (!ensurePlayer())
            return;
        m_player->setSource(source);
        m_player->play();
    }

private:
    bool ensurePlayer()
    {
        if (m_player)
            return true;
        if (QMediaDevices::audioOutputs().isEmpty() || !canPlayMedia()) {
            if (!m_warned)
                zlog(soundTag, QStringLiteral("Aucune sortie audio : les sons sont coupés."));
            m_warned = true;
            return false;
        }
        m_output = std::make_unique<QAudioOutput>();
        m_output->setVolume(1.0f);
        m_player = std::make_unique<QMediaPlayer>();
        m_player->setAudioOutput(m_output.get());
        QObject::connect(m_player.get(), &QMediaPlayer::errorOccurred, m_player.get(),
                         [](QMediaPlayer::Error, const QString& message) {
                             zlog(soundTag, QStringLiteral("Lecture impossible : %1").arg(message));
                         });
        return true;
    }

    // Declared first so the player, which points to it, goes before it.
    std::unique_ptr<QAudioOutput> m_output;
    std::unique_ptr<QMediaPlayer> m_player;
    bool m_warned = false;
};

} // namespace

std::unique_ptr<SoundPlayer> makeSoundPlayer()
{
    return std::make_unique<MultimediaSoundPlayer>();
}

} // namespace zerya::media::qt
