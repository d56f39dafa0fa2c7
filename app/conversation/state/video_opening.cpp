#include "conversation/state/video_opening.h"

#include "base/completion.h"
#include "base/errors.h"
#include "conversation/data/media_cache.h"

#include <QPointer>

namespace zerya::conversation {

VideoOpening::VideoOpening(QUrl url, MediaCache& cache, VideoPlaybackFactory makePlayback, QObject* parent)
    : QObject(parent), m_url(std::move(url)), m_cache(cache), m_makePlayback(std::move(makePlayback))
{
}

VideoOpening::~VideoOpening()
{
    m_download.cancel();
    // The opening waiting for the file resumes, sees it is gone and stops.
    if (m_downloaded)
        m_downloaded->finish();
}

void VideoOpening::start()
{
    if (std::exchange(m_started, true))
        return;
    QCoro::connect(init(), this, [] {});
}

QCoro::Task<void> VideoOpening::init()
{
    QPointer<VideoOpening> self(this);
    try {
        const std::optional<QString> file = co_await cachedFile();
        if (!self)
            co_return;
        const QUrl source = file ? QUrl::fromLocalFile(*file) : m_url;
        std::unique_ptr<VideoPlayback> playback = m_makePlayback();
        co_await playback->open(source);
        if (!self) {
            playback.reset(); // closed meanwhile: nothing may keep playing
            co_return;
        }
        playback->setLooping(false);
        playback->play();
        m_playback = std::move(playback);
        emit changed();
    } catch (...) {
        if (self) {
            m_error = errorText(std::current_exception());
            emit self->changed();
        }
    }
}

QCoro::Task<std::optional<QString>> VideoOpening::cachedFile()
{
    auto done = std::make_shared<Completion>();
    auto result = std::make_shared<std::optional<QString>>();
    m_downloaded = done;
    QPointer<VideoOpening> self(this);
    auto onEvent = [self, done, result](const MediaDownloadEvent& event) {
        if (done->isDone())
            return;
        if (event.isReady()) {
            *result = event.file;
            done->finish();
            return;
        }
        if (self) {
            self->m_progress = downloadFraction(event.received, event.total);
            emit self->changed();
        }
    };
    auto onError = [done](std::exception_ptr) { done->finish(); };
    auto onEnd = [done] { done->finish(); };
    m_download = m_cache.download(m_url).listen(std::move(onEvent), std::move(onError), std::move(onEnd));
    co_await Completion::wait(done);
    co_return *result;
}

} // namespace zerya::conversation
