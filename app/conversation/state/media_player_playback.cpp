#include "conversation/state/media_player_playback.h"

#include "base/completion.h"
#include "base/errors.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QPointer>

namespace zerya::conversation {

QCoro::Task<void> UnavailablePlayback::open(QUrl)
{
    throw UserFacingError(QStringLiteral("Aucun lecteur vidéo sur cet appareil."));
    co_return;
}

MediaPlayerPlayback::MediaPlayerPlayback()
    : m_player(std::make_unique<QMediaPlayer>()), m_audio(std::make_unique<QAudioOutput>())
{
    m_player->setAudioOutput(m_audio.get());
}

MediaPlayerPlayback::~MediaPlayerPlayback()
{
    m_player->stop();
}

QCoro::Task<void> MediaPlayerPlayback::open(QUrl source)
{
    auto loaded = std::make_shared<Completion>();
    QMediaPlayer* player = m_player.get();
    const auto statusConnection =
        QObject::connect(player, &QMediaPlayer::mediaStatusChanged, player, [loaded](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia)
                loaded->finish();
            else if (status == QMediaPlayer::InvalidMedia)
                loaded->finish(std::make_exception_ptr(UserFacingError(QStringLiteral("Format de vidéo non pris en charge."))));
        });
    const auto errorConnection =
        QObject::connect(player, &QMediaPlayer::errorOccurred, player, [loaded](QMediaPlayer::Error, const QString& text) {
            loaded->finish(std::make_exception_ptr(UserFacingError(text)));
        });
    QPointer<QMediaPlayer> alive(player);
    player->setSource(source);
    try {
        co_await Completion::wait(loaded);
    } catch (...) {
        if (alive) {
            QObject::disconnect(statusConnection);
            QObject::disconnect(errorConnection);
        }
        throw;
    }
    if (alive) {
        QObject::disconnect(statusConnection);
        QObject::disconnect(errorConnection);
    }
}

void MediaPlayerPlayback::setLooping(bool looping)
{
    m_player->setLoops(looping ? QMediaPlayer::Infinite : QMediaPlayer::Once);
}

void MediaPlayerPlayback::play()
{
    m_player->play();
}

} // namespace zerya::conversation
