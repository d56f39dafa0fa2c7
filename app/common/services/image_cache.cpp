/*
 * Finds pictures for callers by trying memory, then a PNG file, then the network. A request enters
 * through fetch, which puts the caller on the waiting list of its key. From there the answer,
 * found or null, comes back through deliver, which empties that list. The memory map and the
 * waiting lists are touched on the cache's own thread, while the closures sent to the picture pool
 * carry copies of what they need.
 */
#include "common/services/image_cache.h"

#include "common/services/picture_work.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QStandardPaths>

namespace zerya::services {

namespace {
constexpr int kMemoryLimit = 300; // pictures; avatars are small
}

ImageCache::ImageCache() = default;

ImageCache& ImageCache::instance()
{
    static ImageCache* cache = new ImageCache; // lives as long as the process
    return *cache;
}

void ImageCache::setFolder(const QString& path)
{
    m_folder = path;
    m_memory.clear();
}

QString ImageCache::keyFor(const QUrl& url, int maxWidth) const
{
    // The hex digest gives a file name free of the address's slashes and query signs. The width is
    // part of the key, so one address asked at 96 and at 200 makes two entries, ending in _96 and
    // _200.
    const QByteArray hash = QCryptographicHash::hash(url.toEncoded(), QCryptographicHash::Sha1).toHex();
    return QString::fromLatin1(hash) + QLatin1Char('_') + QString::number(maxWidth);
}

QString ImageCache::fileFor(const QString& key) const
{
    QString folder = m_folder;
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/images");
    return folder + QLatin1Char('/') + key + QStringLiteral(".png");
}

std::optional<QImage> ImageCache::cached(const QUrl& url, int maxWidth) const
{
    const auto it = m_memory.constFind(keyFor(url, maxWidth));
    if (it == m_memory.constEnd())
        return std::nullopt;
    return *it;
}

void ImageCache::fetch(const QUrl& url, int maxWidth, QObject* receiver, std::function<void(const QImage&)> done)
{
    const QString key = keyFor(url, maxWidth);
    // Asked again while on its way (a list repainting): waits for the same work.
    const bool alreadyAsked = m_waiting.contains(key);
    // The check above must come first, since operator[] creates the entry and contains would then
    // be true for a first request too.
    m_waiting[key].append(Waiter{QPointer<QObject>(receiver), std::move(done)});
    if (alreadyAsked)
        return;

    if (const auto hit = cached(url, maxWidth)) {
        const QImage image = *hit;
        // Queued even on a memory hit, so done never runs inside fetch, before the caller has
        // finished its own set-up.
        QMetaObject::invokeMethod(this, [this, key, image] { deliver(key, image); }, Qt::QueuedConnection);
        return;
    }
    const QString file = fileFor(key);
    auto read = [file] { return QFile::exists(file) ? QImage(file) : QImage(); };
    QCoro::connect(inPicturePool(this, std::move(read)), this, [this, key, url, file, maxWidth](const QImage& image) {
        if (!image.isNull())
            deliver(key, image);
        else
            download(key, url, file, maxWidth);
    });
}

void ImageCache::download(const QString& key, const QUrl& url, const QString& file, int maxWidth)
{
    if (!url.isValid() || url.isRelative()) {
        deliver(key, QImage());
        return;
    }
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = m_network->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply, key, file, maxWidth] {
        reply->deleteLater();
        const QByteArray bytes = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
        auto decode = [bytes, file, maxWidth] {
            QImage image = QImage::fromData(bytes);
            if (!image.isNull()) {
                // Shrinks but never enlarges: with maxWidth 200, 800x600 becomes 200x150 and
                // 150x100 stays as it is. Zero or less keeps the full size.
                if (maxWidth > 0 && image.width() > maxWidth)
                    image = image.scaledToWidth(maxWidth, Qt::SmoothTransformation);
                QDir().mkpath(QFileInfo(file).absolutePath());
                image.save(file, "PNG");
            }
            return image;
        };
        QCoro::connect(inPicturePool(this, std::move(decode)), this,
                       [this, key](const QImage& image) { deliver(key, image); });
    });
}

void ImageCache::deliver(const QString& key, const QImage& image)
{
    // A null image still answers the waiters but is not remembered, so the next fetch tries again.
    if (!image.isNull()) {
        if (m_memory.size() >= kMemoryLimit)
            m_memory.clear();
        m_memory.insert(key, image);
    }
    // The list is taken out before the callbacks run, so a done that fetches the same key starts a
    // new list instead of changing the one being walked.
    const QList<Waiter> waiters = m_waiting.take(key);
    for (const Waiter& w : waiters) {
        if (w.receiver && w.done)
            w.done(image);
    }
}

} // namespace zerya::services
