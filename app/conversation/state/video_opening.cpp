/*
 * Brings a video from its address to a playing player. start() launches init(), which waits for
 * cachedFile(), picks the local file or the address as source, opens a player on it and publishes
 * it. Progress, error and player are members announced by changed(). The download's callbacks and
 * the waiting coroutine share their state through shared pointers, so either may outlast this
 * object.
 */
#include "conversation/state/video_opening.h"

#include "base/completion.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "conversation/data/media_cache.h"

#include <QPointer>

namespace zerya::conversation {

VideoOpening::VideoOpening(QUrl url, MediaCache& cache, VideoPlaybackFactory makePlayback, QObject* parent)
    : QObject(parent), m_url(std::move(url)), m_cache(cache), m_makePlayback(std::move(makePlayback))
{
}

VideoOpening::~VideoOpening()
{
    // Cancelled first, so no further download event arrives while the waiting coroutine is being
    // woken.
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

namespace {

// A player made and opened on `source`; released with the task's outcome
// when nobody takes it.
QCoro::Task<std::unique_ptr<VideoPlayback>> openedPlayback(VideoPlaybackFactory makePlayback, QUrl source)
{
    std::unique_ptr<VideoPlayback> playback = makePlayback();
    co_await playback->open(source);
    co_return playback;
}

} // namespace

QCoro::Task<void> VideoOpening::init()
{
    const Attempt<std::optional<QString>> file = co_await attempt(this, cachedFile());
    // An ordinary download failure does not come here: cachedFile() gives an empty optional for
    // it, and the address is used below. Only an exception from cachedFile() ends the opening at
    // this point.
    if (!file) {
        m_error = errorText(file.error());
        emit changed();
        co_return;
    }
    const QUrl source = *file ? QUrl::fromLocalFile(**file) : m_url;
    // Closed meanwhile, the player goes with the outcome: nothing may keep playing.
    Attempt<std::unique_ptr<VideoPlayback>> playback = co_await attempt(this, openedPlayback(m_makePlayback, source));
    if (!playback) {
        m_error = errorText(playback.error());
        emit changed();
        co_return;
    }
    (*playback)->setLooping(false);
    (*playback)->play();
    // Published after play() was called, so playback() stays null until then.
    m_playback = std::move(*playback);
    emit changed();
}

QCoro::Task<std::optional<QString>> VideoOpening::cachedFile()
{
    auto done = std::make_shared<Completion>();
    auto result = std::make_shared<std::optional<QString>>();
    // Lets the destructor end the wait below.
    m_downloaded = done;
    QPointer<VideoOpening> self(this);
    auto onEvent = [self, done, result](const MediaDownloadEvent& event) {
        // Events after the end are ignored, so the result cannot change once the waiter was
        // released.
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
    // An error, like a stream that ends without a file, finishes the wait with the result still
    // empty.
    auto onError = [done](std::exception_ptr) { done->finish(); };
    auto onEnd = [done] { done->finish(); };
    m_download = m_cache.download(m_url).listen(std::move(onEvent), std::move(onError), std::move(onEnd));
    co_await Completion::wait(done);
    // Reads the shared result and no member, because the wake-up may have come from the
    // destructor.
    co_return *result;
}

} // namespace zerya::conversation
