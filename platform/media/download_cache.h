#pragma once

// Local copies of remote files, downloaded once and reused afterwards.

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace zerya::media {

class DownloadCache {
public:
    virtual ~DownloadCache() = default;
    // The path of a local copy of the URL, or none when it cannot be had.
    virtual QCoro::Task<std::optional<QString>> localCopy(QString url) = 0;
};

// Keeps copies in a folder (by default "telechargements" under the cache
// folder). Serves http(s) and qrc: URLs; a file:// URL is its own copy.
class DiskDownloadCache final : public DownloadCache {
public:
    static constexpr int kTimeoutMs = 30'000;

    explicit DiskDownloadCache(QString folder = {});
    ~DiskDownloadCache() override;

    QCoro::Task<std::optional<QString>> localCopy(QString url) override;

    // The file a URL is kept in: a digest of the URL and, when the URL's last
    // segment has a plain extension, that extension.
    QString fileFor(const QString& url) const;

private:
    QString m_folder;
    std::unique_ptr<QNetworkAccessManager> m_network;
};

} // namespace zerya::media
