#pragma once

// The remote backend's cache on the device, persisted in one SQLite file
// under the data folder: the documents seen (and those known missing), the
// last result and resume token of each live query or document, and the
// queue of writes not yet acknowledged by the server, in order. Documents
// are evicted, least recently used first, beyond the size bound; documents
// that a pending write names, or that a kept query result lists, are
// evicted last.
//
// Like the embedded backend's handle, the SQLite file belongs to a thread of
// its own, which runs the calls one by one in the order they were made. The
// calls that change the cache return at once (a failure there is logged);
// those that answer wait for it, after every change made before them, and
// throw sqlite::SqliteError on a storage failure. Their "Later" forms wait
// for nothing: the answer comes back through the event loop of the thread
// that opened the cache, in the order they were asked, still after every
// change made before them. Use it from one thread, the one that opened it.

#include "platform/cloud/document_store.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QObject;
class QThread;

namespace zerya::cloud::remote {

inline constexpr qint64 kDeviceCacheBytes = 12 * 1024 * 1024;

struct CachedDocument {
    QString path;
    bool exists = false;
    QVariantMap data; // empty when the document is known missing
    QDateTime updateTime;
    QDateTime readTime;
};

struct CachedTarget {
    QStringList paths;       // the last result (query) or the document
    QByteArray resumeToken;
    QDateTime readTime;
};

struct PendingBatch {
    qint64 id = 0; // increasing, in the order the writes were made
    QList<Write> writes;
};

// What an answer given later carries: its value, or the failure.
template<class T>
struct CacheAnswer {
    T value{};
    std::exception_ptr error;
};

template<class T>
using AnswerCallback = std::function<void(CacheAnswer<T>)>;

// A stable text for a query (its collection, filters, orders, cursors and
// limit), to key its cached result.
QString targetKey(const QuerySpec& query);
QString targetKey(const QString& documentPath);

class DeviceCache {
public:
    // ":memory:" keeps nothing across runs (tests). A damaged file is set
    // aside and a new one started, holding the pending batches that could
    // still be read from it.
    static std::unique_ptr<DeviceCache> open(const QString& file, qint64 maxBytes = kDeviceCacheBytes);
    ~DeviceCache();

    // The thread that holds the file.
    QThread* thread() const;

    std::optional<CachedDocument> document(const QString& path);
    // Those of these that are known (present or missing), in one call.
    QList<CachedDocument> documents(const QStringList& paths);
    // The existing documents directly under a collection.
    QList<CachedDocument> collection(const QString& collectionPath);
    // Several at once (one transaction).
    void putDocuments(const QList<CachedDocument>& documents);
    void forgetDocument(const QString& path);

    std::optional<CachedTarget> target(const QString& key);
    void putTarget(const QString& key, const CachedTarget& target);

    // The existing documents directly under a collection (none when empty)
    // and those of the paths that are known, each once, in one answer.
    void lookUpLater(const QString& collectionPath, const QStringList& paths,
                     AnswerCallback<QList<CachedDocument>> done);
    void targetLater(const QString& key, AnswerCallback<std::optional<CachedTarget>> done);
    // Rewrites documents from what the cache holds of them, on the cache's
    // thread: `change` gets those of the paths that are known and gives the
    // documents to put. It runs on that thread: it must only use what it was
    // given. Garbage is collected after.
    void rewrite(const QStringList& paths,
                 std::function<QList<CachedDocument>(const QList<CachedDocument>& known)> change);

    // In French, what a damaged file set aside at opening kept and lost of
    // the pending writes; empty when the file was sound.
    const QString& damageNotice() const;

    // Pending writes survive a restart, a power cut included (their commits
    // reach the disk before enqueue returns); FieldValue placeholders are
    // kept.
    qint64 enqueue(const QList<Write>& writes);
    // The batch's id once it is on the disk.
    void enqueueLater(const QList<Write>& writes, AnswerCallback<qint64> done);
    QList<PendingBatch> pendingBatches();
    void pendingBatchesLater(AnswerCallback<QList<PendingBatch>> done);
    void removeBatch(qint64 id);

    // Bytes the documents take, as counted for the bound.
    qint64 documentBytes() const;
    // Evicts down to the bound; run after a batch of puts.
    void collectGarbage();

private:
    struct Worker;
    DeviceCache();
    void post(std::function<void()> job);
    void call(const std::function<void()>& job) const;
    template<class T, class Job>
    void answerLater(Job job, AnswerCallback<T> done);

    std::unique_ptr<Worker> m_worker;
    // On the thread that opened the cache: the later answers are delivered
    // to it, and dropped with it.
    std::unique_ptr<QObject> m_answers;
    QString m_notice;
};

} // namespace zerya::cloud::remote
