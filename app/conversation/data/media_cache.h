#pragma once

// The disk cache of conversation media (images, videos, audio, documents),
// keyed by download URL. One instance serves the whole process; tests make
// their own over a temporary folder.

#include "base/stream.h"
#include "base/subscription.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace zerya::conversation {

// One event of a download: progress while bytes arrive, then the ready file.
struct MediaDownloadEvent {
    qint64 received = 0;
    std::optional<qint64> total; // absent when the server does not say
    QString file;                // set once: the ready local file

    bool isReady() const { return !file.isEmpty(); }
};

// The share of a download done, when it can be told: received ÷ total while
// the total is reported and not below what arrived.
std::optional<double> downloadFraction(qint64 received, std::optional<qint64> total);

class MediaCache : public QObject {
    Q_OBJECT
public:
    // 500 MB: a few hundred photos and voice notes plus some videos; the
    // files used least recently go first beyond it.
    static constexpr qint64 kDefaultLimitBytes = 500LL * 1024 * 1024;

    static MediaCache& instance();

    // folder empty: "medias" under the cache folder.
    explicit MediaCache(QString folder = {}, qint64 limitBytes = kDefaultLimitBytes, QObject* parent = nullptr);
    ~MediaCache() override;

    // The local file of the URL, downloaded on first use; fails with a
    // UserFacingError in French when it cannot be had.
    QCoro::Task<QString> file(QUrl url);

    // Progress events, then the ready file; or an error. Downloading starts
    // when the stream is first listened to; the same URL asked twice shares
    // one download, and the download stops once nobody listens any more.
    Stream<MediaDownloadEvent> download(const QUrl& url);

    // Where the URL's file is kept: a digest of the URL, never a name taken
    // from it.
    QString pathFor(const QUrl& url) const;
    QString folder() const { return m_folder; }

private:
    struct Waiter {
        std::function<void(qint64, std::optional<qint64>)> progress;
        std::function<void(const QString&)> ready;
        std::function<void(const QString&)> failed;
    };
    struct Job;

    // Calls the waiter later, from the event loop, never inside this call.
    quint64 join(const QUrl& url, Waiter waiter);
    void leave(const QString& key, quint64 id);
    void start(const QString& key, const QUrl& url);
    void finish(const QString& key);
    void trim(const QString& keep);
    std::optional<QString> onDisk(const QUrl& url) const;

    QString m_folder;
    qint64 m_limit;
    QNetworkAccessManager* m_network = nullptr;
    QHash<QString, std::shared_ptr<Job>> m_jobs;
    quint64 m_nextId = 1;
};

} // namespace zerya::conversation
