/*
 * Keeps downloaded files on disk under digest names and lets callers of the same URL share one
 * transfer. Both file() and download() wrap their caller in a Waiter and hand it to join(), which
 * answers from disk or attaches it to the Job held in m_jobs under the file's path. From there
 * start() runs the request and finish() commits the file, tells the waiters and trims the folder.
 * A Job is taken out of m_jobs before its waiters hear of the end, so a callback that calls
 * leave() cannot change the list being walked.
 */
#include "conversation/data/media_cache.h"

#include "base/completion.h"
#include "base/errors.h"
#include "base/log.h"
#include "platform/paths/standard_paths.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSaveFile>

#include <map>

namespace zerya::conversation {

namespace {

constexpr qsizetype kDigestLength = 64; // SHA-256 in hex: the only names the cache owns

QString failureMessage(const QNetworkReply& reply)
{
    // Without any HTTP response the attribute is empty and reads as 0, so a lost connection falls
    // through to the second message, while a 404 is named in the first.
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 400)
        return QStringLiteral("Téléchargement du fichier impossible (erreur %1 du serveur).").arg(status);
    return QStringLiteral("Téléchargement du fichier impossible : vérifiez la connexion.");
}

} // namespace

std::optional<double> downloadFraction(qint64 received, std::optional<qint64> total)
{
    // 300 of 1200 gives 0.25. A total of 0 would divide by zero, and 1300 of 1200 would give a
    // share above 1.
    if (!total || *total <= 0 || *total < received)
        return std::nullopt;
    return double(received) / double(*total);
}

// m_jobs owns the Job while the transfer runs; the reply's handlers hold it weakly and do nothing
// once it is gone.
struct MediaCache::Job {
    // The full path of the final file, which is also the key in m_jobs.
    QString key;
    QPointer<QNetworkReply> reply;
    // Null until start() has opened it. Destroying it without commit() discards what was written.
    std::unique_ptr<QSaveFile> out;
    // Ordered by id, so waiters are told in the order they joined.
    std::map<quint64, Waiter> waiters;
    bool writeFailed = false;
};

MediaCache& MediaCache::instance()
{
    static MediaCache* cache = new MediaCache; // lives as long as the process
    return *cache;
}

MediaCache::MediaCache(QString folder, qint64 limitBytes, QObject* parent)
    : QObject(parent), m_folder(std::move(folder)), m_limit(limitBytes)
{
    if (m_folder.isEmpty())
        m_folder = paths::cacheFolder() + QStringLiteral("/medias");
}

MediaCache::~MediaCache()
{
    // Waiters still pending hear of the end rather than wait for ever.
    const auto jobs = std::exchange(m_jobs, {});
    for (const auto& job : jobs) {
        // Disconnected first, because abort() emits finished(), which would otherwise call
        // finish() on an object being destroyed.
        if (job->reply) {
            job->reply->disconnect(this);
            job->reply->abort();
            job->reply->deleteLater();
        }
        job->out.reset();
        for (auto& [id, waiter] : job->waiters)
            waiter.failed(QStringLiteral("Téléchargement du fichier interrompu."));
    }
}

QString MediaCache::pathFor(const QUrl& url) const
{
    // The whole encoded URL is hashed, so two URLs that differ only in a query parameter have two
    // files. The hex form must stay kDigestLength characters long, or trim() would no longer
    // recognise the files.
    const QByteArray digest = QCryptographicHash::hash(url.toEncoded(), QCryptographicHash::Sha256).toHex();
    return m_folder + QLatin1Char('/') + QString::fromLatin1(digest);
}

std::optional<QString> MediaCache::onDisk(const QUrl& url) const
{
    const QString path = pathFor(url);
    // Opened for reading and writing below because the time can only be set on an open file, and
    // write-only would truncate the cached content.
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    // The modification time is the last use, so that trimming drops the
    // files nobody opened for longest. File times are the system's, so the
    // system time is written here, not the application clock.
    if (file.open(QIODevice::ReadWrite))
        file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
    // Still a hit when the time could not be updated; the file merely looks older to trim().
    return path;
}

QCoro::Task<QString> MediaCache::file(QUrl url)
{
    if (const auto hit = onDisk(url))
        co_return *hit;
    // Shared with the callbacks, which the Job may keep longer than this coroutine lives.
    auto done = std::make_shared<Completion>();
    auto result = std::make_shared<QString>();
    Waiter waiter;
    // join()'s progress calls do not test for an empty function, and calling one would throw.
    waiter.progress = [](qint64, std::optional<qint64>) {};
    waiter.ready = [done, result](const QString& path) {
        *result = path;
        // Finished after the path is stored, since the code waiting below reads it next.
        done->finish();
    };
    waiter.failed = [done](const QString& message) { done->finish(std::make_exception_ptr(UserFacingError(message))); };
    // The id is dropped, so this waiter never leaves: the transfer runs to its end even if the
    // streams sharing it are cancelled.
    join(url, std::move(waiter));
    co_await Completion::wait(done);
    co_return *result;
}

Stream<MediaDownloadEvent> MediaCache::download(const QUrl& url)
{
    auto core = std::make_shared<detail::StreamCore>();
    // The core owns the two handlers set below; a strong pointer inside them would keep it alive
    // for ever.
    std::weak_ptr<detail::StreamCore> weak = core;
    // Shared by both handlers. 0 means there is nothing to leave, as real ids start at 1.
    auto id = std::make_shared<quint64>(0);
    const QString key = pathFor(url);
    QPointer<MediaCache> self(this);
    core->onListen = [self, weak, id, url] {
        auto stream = weak.lock();
        if (!stream)
            return;
        if (!self) {
            stream->postError(std::make_exception_ptr(UserFacingError(QStringLiteral("Téléchargement du fichier interrompu."))));
            stream->close();
            return;
        }
        Waiter waiter;
        waiter.progress = [weak](qint64 received, std::optional<qint64> total) {
            if (auto c = weak.lock())
                c->post(detail::dataVisit(MediaDownloadEvent{received, total, {}}));
        };
        waiter.ready = [weak](const QString& path) {
            if (auto c = weak.lock()) {
                const qint64 size = QFileInfo(path).size();
                // The size stands for both numbers, so a file that is not empty ends at a fraction
                // of 1 even if the server gave no length.
                c->post(detail::dataVisit(MediaDownloadEvent{size, size, path}));
                c->close();
            }
        };
        waiter.failed = [weak](const QString& message) {
            if (auto c = weak.lock()) {
                c->postError(std::make_exception_ptr(UserFacingError(message)));
                c->close();
            }
        };
        *id = self->join(url, std::move(waiter));
    };
    core->onCancel = [self, id, key] {
        if (self && *id)
            self->leave(key, *id);
        *id = 0;
    };
    return Stream<MediaDownloadEvent>(core);
}

quint64 MediaCache::join(const QUrl& url, Waiter waiter)
{
    const quint64 id = m_nextId++;
    if (const auto hit = onDisk(url)) {
        const QString path = *hit;
        auto ready = std::move(waiter.ready);
        // Queued so that the caller has its return value before ready() runs. The 0 tells it that
        // no job was joined.
        QMetaObject::invokeMethod(this, [ready, path] { ready(path); }, Qt::QueuedConnection);
        return 0;
    }
    const QString key = pathFor(url);
    // An unknown key gets a null entry here, which marks the job as fresh.
    auto& job = m_jobs[key];
    const bool fresh = !job;
    if (fresh) {
        job = std::make_shared<Job>();
        job->key = key;
    }
    // Added before start(), whose failures are reported to the waiters found in the job.
    job->waiters.emplace(id, std::move(waiter));
    if (fresh)
        start(key, url);
    return id;
}

void MediaCache::leave(const QString& key, quint64 id)
{
    const auto job = m_jobs.value(key);
    // The erase happens inside the test. With waiters 5 and 8, leave(5) removes one and returns,
    // and leave(8) empties the list and goes on to stop the transfer. An id already gone changes
    // nothing.
    if (!job || !job->waiters.erase(id) || !job->waiters.empty())
        return;
    // Nobody waits any more: stop the transfer and drop what came.
    m_jobs.remove(key);
    if (job->reply) {
        job->reply->disconnect(this);
        job->reply->abort();
        job->reply->deleteLater();
    }
    job->out.reset();
}

void MediaCache::start(const QString& key, const QUrl& url)
{
    const auto job = m_jobs.value(key);
    // Fails from the event loop, so join() has returned its id first. Waiters that join in between
    // hear the same message.
    const auto failLater = [this, key](const QString& message) {
        QMetaObject::invokeMethod(
            this,
            [this, key, message] {
                const auto dropped = m_jobs.take(key);
                if (!dropped)
                    return;
                for (auto& [id, waiter] : dropped->waiters)
                    waiter.failed(message);
            },
            Qt::QueuedConnection);
    };
    if (!url.isValid() || url.isRelative()) {
        failLater(QStringLiteral("Adresse du fichier invalide."));
        return;
    }
    QDir().mkpath(m_folder);
    // Written beside its final name and renamed once whole: an interrupted
    // download never reads as cached.
    job->out = std::make_unique<QSaveFile>(key);
    // Opened before the request, so a folder that cannot be written costs no network traffic.
    if (!job->out->open(QIODevice::WriteOnly)) {
        zlog("[MEDIA]", QStringLiteral("cache non inscriptible : %1").arg(job->out->errorString()));
        job->out.reset();
        failLater(QStringLiteral("Enregistrement du fichier impossible sur cet appareil."));
        return;
    }
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    // Follows redirects except from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = m_network->get(request);
    job->reply = reply;
    std::weak_ptr<Job> weak = job;
    connect(reply, &QNetworkReply::readyRead, this, [weak, reply] {
        const auto j = weak.lock();
        if (!j || !j->out || j->writeFailed)
            return;
        if (j->out->write(reply->readAll()) < 0) {
            // Set before abort(), which triggers finish(): the waiters then hear of the disk, not
            // of a cancelled transfer.
            j->writeFailed = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [weak, reply](qint64 received, qint64 total) {
        const auto j = weak.lock();
        if (!j)
            return;
        // Qt makes up a total equal to what came once a transfer of unknown
        // size ends: only the server's own length counts.
        const bool told = reply->header(QNetworkRequest::ContentLengthHeader).isValid();
        const std::optional<qint64> reported = told && total >= 0 ? std::optional<qint64>(total) : std::nullopt;
        const auto waiters = j->waiters; // a waiter may leave while hearing it
        for (const auto& [id, waiter] : waiters)
            waiter.progress(received, reported);
    });
    // Also emitted after errors and aborts, so success and failure both end in finish().
    connect(reply, &QNetworkReply::finished, this, [this, key] { finish(key); });
}

void MediaCache::finish(const QString& key)
{
    const auto job = m_jobs.take(key);
    if (!job)
        return;
    QNetworkReply* reply = job->reply;
    reply->deleteLater();
    // An HTTP error status sets error() too, so the body of a 404 page is never committed as the
    // file.
    bool ok = reply->error() == QNetworkReply::NoError && !job->writeFailed && job->out;
    if (ok) {
        // Takes the bytes readyRead has not handed over yet; they must be written before commit()
        // renames the file.
        const QByteArray rest = reply->readAll();
        ok = (rest.isEmpty() || job->out->write(rest) == rest.size()) && job->out->commit();
    }
    QString message;
    if (!ok) {
        // No network error at this point means that writing or committing failed.
        message = job->writeFailed || reply->error() == QNetworkReply::NoError
                      ? QStringLiteral("Enregistrement du fichier impossible sur cet appareil.")
                      : failureMessage(*reply);
        zlog("[MEDIA]", QStringLiteral("échec de %1 : %2").arg(reply->url().host(), reply->errorString()));
    }
    job->out.reset(); // discards the partial file unless committed
    for (auto& [id, waiter] : job->waiters) {
        if (ok)
            waiter.ready(key);
        else
            waiter.failed(message);
    }
    if (ok)
        trim(key);
}

void MediaCache::trim(const QString& keep)
{
    // Oldest use first (QDir::Time sorts newest first, Reversed turns it).
    const QFileInfoList files =
        QDir(m_folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Time | QDir::Reversed);
    qint64 total = 0;
    for (const QFileInfo& info : files) {
        if (info.fileName().size() == kDigestLength)
            total += info.size();
    }
    for (const QFileInfo& info : files) {
        if (total <= m_limit)
            break;
        // The file just delivered stays even when it alone exceeds the limit. Names of another
        // length, such as the temporary files of running downloads, are neither counted nor
        // removed.
        if (info.fileName().size() != kDigestLength || info.absoluteFilePath() == QFileInfo(keep).absoluteFilePath())
            continue;
        // Subtracted only on success, so a file that cannot be removed makes the loop try the
        // next. With a limit of 100 and files of 40, 50 and 30, removing the oldest leaves 80 and
        // ends it.
        if (QFile::remove(info.absoluteFilePath()))
            total -= info.size();
    }
}

} // namespace zerya::conversation
