/*
 * Downloads images for documents and remembers each answer, failures included, under the trimmed
 * URL. fetchLogo looks in the cache, then at the network state, then tries storage and last plain
 * HTTP. Errors on either path are logged and end as an empty result. An epoch counter shared with
 * clearLogoCache keeps a download that was overtaken by an emptying from writing to the new cache.
 */
#include "common/documents/logo_cache.h"

#include "base/log.h"
#include "base/timeout.h"
#include "common/cloud/network_service.h"
#include "common/cloud/storage_media.h"
#include "common/cloud/http_get.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_error.h"
#include "platform/cloud/cloud_services.h"
#include "platform/cloud/storage.h"

#include <QHash>
#include <QUrl>

#include <exception>
#include <memory>
#include <stdexcept>

namespace zerya::documents {

namespace {

constexpr char kLogoCacheTag[] = "";

QHash<QString, std::optional<QByteArray>>& logoCacheEntries()
{
    static QHash<QString, std::optional<QByteArray>> entries;
    return entries;
}

// Moves on at each emptying: a download begun before it stores nothing, so
// a workspace's logo never lands in the next one's cache.
quint64& logoCacheEpoch()
{
    static quint64 epoch = 0;
    return epoch;
}

QString logoCacheError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("erreur inconnue");
    }
}

// The URL is taken by value so that the coroutine owns it across its suspensions. What is thrown
// here reaches fetchLogo at its co_await, and HTTP is tried next.
QCoro::Task<QByteArray> logoFromStorage(QString url)
{
    const auto storage = cloud::hasCloudApp() ? cloud::cloudServices().storage : nullptr;
    if (!storage)
        throw cloud::StorageException(QStringLiteral("no-app"), QStringLiteral("aucun stockage configuré"));
    const QString path = storage->pathFromUrl(url);
    co_return co_await withDeadline(storage->getData(path, kLogoMaxBytes), kLogoTimeoutMs);
}

QCoro::Task<services::HttpAnswer> logoOverHttp(QString url)
{
    const QUrl parsed(url);
    if (!services::isWebAddress(parsed))
        throw std::runtime_error("adresse invalide : " + url.toStdString());
    co_return co_await services::httpGet(parsed, static_cast<int>(kLogoTimeoutMs));
}

} // namespace

QCoro::Task<std::optional<QByteArray>> fetchLogo(QString url)
{
    const QString key = url.trimmed();
    if (key.isEmpty())
        co_return std::nullopt;
    // A stored nullopt is a remembered failure and is returned without another attempt.
    if (const auto it = logoCacheEntries().constFind(key); it != logoCacheEntries().constEnd())
        co_return *it;
    if (!services::NetworkService::instance().online())
        co_return std::nullopt;
    // Read before the first co_await: the cache may be emptied during any wait that follows.
    const quint64 epoch = logoCacheEpoch();

    std::optional<QByteArray> logo;
    if (services::estUrlDeStockage(key)) {
        std::exception_ptr failure;
        try {
            logo = co_await logoFromStorage(key);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure)
            zlog(kLogoCacheTag, QStringLiteral("Logo via Storage indisponible : ") + logoCacheError(failure));
    }
    // Also the fallback when storage failed, so one call may wait for two deadlines in turn, about
    // 16 seconds.
    if (!logo) {
        std::exception_ptr failure;
        try {
            const services::HttpAnswer answer = co_await withDeadline(logoOverHttp(key), kLogoTimeoutMs);
            if (answer.status == 200 && !answer.body.isEmpty() && answer.body.size() < kLogoMaxBytes)
                logo = answer.body;
            else
                zlog(kLogoCacheTag,
                     QStringLiteral("Logo HTTP %1, %2 o").arg(answer.status).arg(answer.body.size()));
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure)
            zlog(kLogoCacheTag, QStringLiteral("Logo via HTTP indisponible : ") + logoCacheError(failure));
    }
    // If the epoch moved, the caller still gets its image but the cache is left alone.
    if (logoCacheEpoch() == epoch)
        logoCacheEntries().insert(key, logo);
    co_return logo;
}

void clearLogoCache()
{
    logoCacheEntries().clear();
    // Downloads under way hold the old number and so fail the comparison in fetchLogo.
    ++logoCacheEpoch();
}

bool logoCached(const QString& url)
{
    return logoCacheEntries().contains(url.trimmed());
}

} // namespace zerya::documents
