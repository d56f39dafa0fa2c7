#include "conversation/state/media_player_playback.h"

#include "base/completion.h"
#include "base/errors.h"

#include "platform/media/media_playback.h"
#include "platform/media/media_support.h"

#include <QPointer>

namespace zerya::conversation {

QCoro::Task<void> UnavailablePlayback::open(QUrl)
{
    // The throw sits in a coroutine, which the co_return makes it, so the error is kept in the
    // task and reaches whoever awaits it.
    throw UserFacingError(QStringLiteral("Aucun lecteur vidéo sur cet appareil."));
    co_return;
}

MediaPlayerPlayback::MediaPlayerPlayback(std::unique_ptr<media::MediaPlayback> player) : m_player(std::move(player)) {}

MediaPlayerPlayback::~MediaPlayerPlayback()
{
    // Needs a player: makeVideoPlayback() builds this class only around a non-null one.
    m_player->stop();
}

QCoro::Task<void> MediaPlayerPlayback::open(QUrl source)
{
    // Shared with both slots, so it outlives whichever side goes first.
    auto loaded = std::make_shared<Completion>();
    using Status = media::MediaPlayback::Status;
    media::MediaPlayback* player = m_player.get();
    const auto statusConnection =
        QObject::connect(player, &media::MediaPlayback::statusChanged, player, [loaded](Status status) {
            if (status == Status::Loaded || status == Status::Buffered)
                loaded->finish();
            else if (status == Status::Invalid)
                loaded->finish(std::make_exception_ptr(UserFacingError(QStringLiteral("Format de vidéo non pris en charge."))));
        });
    const auto errorConnection =
        QObject::connect(player, &media::MediaPlayback::errorOccurred, player,
                         [loaded](media::MediaPlayback::Error, const QString& text) {
            loaded->finish(std::make_exception_ptr(UserFacingError(text)));
        });
    QPointer<media::MediaPlayback> alive(player);
    // Set after both connections, so a status or error reported at once is not missed.
    player->setSource(source);
    try {
        co_await Completion::wait(loaded);
    } catch (...) {
        // The player may have been destroyed during the wait, so from here on only locals are
        // used.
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
    m_player->setLooping(looping);
}

void MediaPlayerPlayback::play()
{
    m_player->play();
}

std::unique_ptr<VideoPlayback> makeVideoPlayback()
{
    std::unique_ptr<media::MediaPlayback> player;
    if (media::canPlayMedia())
        player = media::makeMediaPlayback();
    // Covers both a machine that cannot play media and a factory that returned null.
    if (!player)
        return std::make_unique<UnavailablePlayback>();
    return std::make_unique<MediaPlayerPlayback>(std::move(player));
}

} // namespace zerya::conversation
