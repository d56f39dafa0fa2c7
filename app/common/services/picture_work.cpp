/*
 * Runs picture work on a small thread pool and hands the result back to the awaiting coroutine
 * through a promise and its future. Beside it stand two plain functions, one reading a file at
 * reduced size and one cutting a picture to a rounded box, which keep no state between calls.
 */
#include "common/services/picture_work.h"

#include <QFuture>
#include <QImageReader>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QPainter>
#include <QPainterPath>
#include <QPromise>
#include <QThreadPool>

#include <qcoro/qcorofuture.h>

#include <atomic>
#include <memory>

namespace zerya::services {

namespace {

QThreadPool& picturePool()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool; // lives as long as the process
        p->setMaxThreadCount(kPictureThreads);
        p->setObjectName(QStringLiteral("zerya.pictures"));
        return p;
    }();
    return *pool;
}

QMutex& pictureProbeMutex()
{
    static QMutex mutex;
    return mutex;
}

std::function<void()>& pictureProbe()
{
    static std::function<void()> probe;
    return probe;
}

// Later work runs first: its priority only grows.
std::atomic<int> pictureOrder{0};

} // namespace

void setPictureWorkProbe(std::function<void()> probe)
{
    QMutexLocker lock(&pictureProbeMutex());
    pictureProbe() = std::move(probe);
}

QCoro::Task<QImage> inPicturePool(QObject* owner, std::function<QImage()> work)
{
    // Shared by the destroyed handler and the pool's closure, which may run on different threads,
    // hence the atomic. It is read once, as the work starts: an owner destroyed later does not
    // stop it.
    auto wanted = std::make_shared<std::atomic_bool>(true);
    const QMetaObject::Connection gone =
        QObject::connect(owner, &QObject::destroyed, [wanted] { wanted->store(false); });
    // QPromise can be moved but not copied; the shared pointer lets a copyable closure carry it.
    auto promise = std::make_shared<QPromise<QImage>>();
    QFuture<QImage> future = promise->future();
    promise->start();
    // The pool runs higher numbers first. The mask keeps the priority from going negative, at the
    // price of starting again from 0 after 1073741824 requests.
    const int priority = pictureOrder.fetch_add(1) & 0x3fffffff;
    picturePool().start(
        [promise, wanted, work = std::move(work)] {
            QImage image;
            if (wanted->load()) {
                {
                    // The probe runs with the mutex held, so it must not call setPictureWorkProbe,
                    // which would wait for itself.
                    QMutexLocker lock(&pictureProbeMutex());
                    if (pictureProbe())
                        pictureProbe()();
                }
                try {
                    image = work();
                } catch (...) {
                    // A picture that cannot be had: null, as for a bad file.
                }
            }
            // Added even when null: the coroutine takes a result from the future and needs one to
            // be there.
            promise->addResult(image);
            promise->finish();
        },
        priority);
    QImage image = co_await future;
    // Without this a long-lived owner would gather one connection per picture.
    QObject::disconnect(gone);
    co_return image;
}

QImage readPicture(const QString& file, int maxWidth, bool autoTransform)
{
    QImageReader reader(file);
    reader.setAutoTransform(autoTransform);
    // Asked before decoding, so a large picture can be decoded straight to its reduced size:
    // 4000x3000 with maxWidth 400 gives 400x300. A format that cannot tell its size gives a width
    // of -1 and is read whole.
    const QSize full = reader.size();
    if (maxWidth > 0 && full.width() > maxWidth)
        reader.setScaledSize(full.scaled(maxWidth, full.height(), Qt::KeepAspectRatio));
    return reader.read();
}

QImage roundedCover(const QImage& image, QSize size, qreal radius)
{
    const QImage filled = image.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    // The part to keep, in the enlarged picture: 400x200 for a 100x100 box is first scaled to
    // 200x100, then cut from x = 50.
    const QRect middle((filled.width() - size.width()) / 2, (filled.height() - size.height()) / 2, size.width(),
                       size.height());
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
    painter.setClipPath(path);
    painter.drawImage(QPoint(0, 0), filled, middle);
    return out;
}

} // namespace zerya::services
