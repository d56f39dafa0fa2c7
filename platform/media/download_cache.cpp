/*
 * Turns a URL into a local file path, fetching the bytes only when no earlier copy exists. The
 * file name is computed from the URL alone, so the folder itself is the index and copies survive a
 * restart. A copy is never compared with its source again: content that changes under the same URL
 * keeps giving the old file.
 */
#include "platform/media/download_cache.h"

#include "base/log.h"
#include "platform/paths/standard_paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QUrl>

#include <qcoro/qcorosignal.h>

#include <chrono>

namespace zerya::media {

namespace {

constexpr char cacheTag[] = "[CACHE]";

bool writeFile(const QString& path, const QByteArray& bytes)
{
    // QSaveFile writes to a temporary file and renames it in commit(), which also fails after a
    // write error. A partial file thus never appears under the final name, where it would pass for
    // a complete copy.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    return file.commit();
}

} // namespace

DiskDownloadCache::DiskDownloadCache(QString folder)
    : m_folder(folder.isEmpty() ? paths::cacheFolder() + QStringLiteral("/telechargements") : std::move(folder))
{
}

DiskDownloadCache::~DiskDownloadCache() = default;

QString DiskDownloadCache::fileFor(const QString& url) const
{
    // The digest covers the whole URL, query included, but the extension comes from the path
    // alone: "b.pdf?v=1" and "b.pdf?v=2" get two files, both judged on "b.pdf".
    const QByteArray digest = QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha256).toHex().left(40);
    const QString lastSegment = QUrl(url).path().section(QLatin1Char('/'), -1);
    return m_folder + QLatin1Char('/') + QString::fromLatin1(digest) + paths::plainExtension(lastSegment);
}

QCoro::Task<std::optional<QString>> DiskDownloadCache::localCopy(QString url)
{
    const QUrl parsed(url);
    if (!parsed.isValid() || url.isEmpty())
        co_return std::nullopt;
    if (parsed.isLocalFile()) {
        const QString path = parsed.toLocalFile();
        co_return QFileInfo(path).isFile() ? std::optional<QString>(path) : std::nullopt;
    }

    const QString target = fileFor(url);
    // An empty file does not count as a copy and is fetched again.
    if (QFileInfo(target).isFile() && QFileInfo(target).size() > 0)
        co_return target;
    if (!QDir().mkpath(m_folder))
        co_return std::nullopt;

    QByteArray bytes;
    const QString scheme = parsed.scheme().toLower();
    if (scheme == QLatin1String("qrc")) {
        QFile resource(QLatin1Char(':') + parsed.path());
        if (!resource.open(QIODevice::ReadOnly))
            co_return std::nullopt;
        bytes = resource.readAll();
    } else if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        if (!m_network)
            m_network = std::make_unique<QNetworkAccessManager>();
        QNetworkRequest request(parsed);
        request.setTransferTimeout(kTimeoutMs);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        // The reply belongs to the manager and may go with it during the wait; the QPointer then
        // reads null.
        QPointer<QNetworkReply> reply = m_network->get(request);
        if (!reply->isFinished())
            co_await qCoro(reply.data(), &QNetworkReply::finished);
        if (!reply)
            co_return std::nullopt;
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            zlog(cacheTag, QStringLiteral("Téléchargement impossible : %1").arg(reply->errorString()));
            co_return std::nullopt;
        }
        bytes = reply->readAll();
    } else {
        co_return std::nullopt;
    }
    if (bytes.isEmpty() || !writeFile(target, bytes))
        co_return std::nullopt;
    co_return target;
}

} // namespace zerya::media
