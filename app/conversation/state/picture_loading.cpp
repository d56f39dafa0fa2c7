/*
 * Downloads a picture through the media cache, then decodes and shapes it on a worker pool.
 * Download events either update the progress or start decode(), whose image comes back to this
 * object and is stored. Each change of state is announced by changed(), and the outcome is settled
 * once, as a cover or as a failure.
 */
#include "conversation/state/picture_loading.h"

#include "base/guarded_await.h"
#include "common/services/picture_work.h"
#include "conversation/data/media_cache.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace zerya::conversation {

PictureLoading::PictureLoading(QUrl url, MediaCache& cache, Fit fit, QObject* parent)
    : QObject(parent), m_url(std::move(url)), m_cache(cache), m_fit(fit)
{
}

void PictureLoading::start()
{
    // Sets the flag and reads its old value in one step, so a second call cannot start another
    // download.
    if (std::exchange(m_started, true))
        return;
    m_download = m_cache.download(m_url).listen(
        [this](const MediaDownloadEvent& event) {
            if (!event.isReady()) {
                m_progress = downloadFraction(event.received, event.total);
                emit changed();
                return;
            }
            QCoro::connect(decode(event.file), this, [] {});
        },
        [this](std::exception_ptr) {
            m_failed = true;
            emit changed();
        });
}

QCoro::Task<void> PictureLoading::decode(QString file)
{
    const Fit fit = m_fit;
    // Captures copies and not this, since the work runs on the pool while this object may change
    // or go.
    std::function<QImage()> work = [file, fit] {
        const QImage image = services::readPicture(file, fit.decodeWidth);
        if (image.isNull())
            return image;
        const int w = std::min(fit.shownWidth, image.width());
        // Keeps the proportions, then limits the height. With shownWidth 240 and maxHeight 320, an
        // 800x600 image gives 240x180, while a 1000x3000 one gives 720, cut to 320. The limits
        // need maxHeight to be at least 1.
        const int h = std::clamp(w * image.height() / std::max(1, image.width()), 1, fit.maxHeight);
        return services::roundedCover(image, QSize(w, h), fit.radius);
    };
    QCoro::Task<QImage> decoding = services::inPicturePool(this, std::move(work));
    const QImage cover = co_await guarded(this, std::move(decoding));
    if (!m_cover.isNull() || m_failed)
        co_return; // told already
    if (cover.isNull())
        m_failed = true;
    else
        m_cover = cover;
    emit changed();
}

} // namespace zerya::conversation
