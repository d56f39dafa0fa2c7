#pragma once

// The server side of the embedded document database: documents in SQLite
// with an index of order-preserving keys for the fields a collection's
// queries order or filter on, so that ordered, filtered and limited queries
// read little more than the rows they return, and a write touches the index
// only for those fields, and only where their values change.

#include "base/callback_list.h"
#include "platform/cloud/document_store.h"
#include "platform/cloud/local/query_engine.h"
#include "platform/sqlite/sqlite.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>

#include <functional>
#include <optional>

namespace zerya::cloud::local {

// One document of a commit: its state before and after (none: missing).
struct WrittenDoc {
    QString path;
    std::optional<QVariantMap> before;
    std::optional<QVariantMap> after;
};

class DocumentServer {
public:
    explicit DocumentServer(sqlite::Database& db);

    std::optional<QVariantMap> get(const QString& path);
    QList<StoredDoc> query(const QuerySpec& spec);
    qint64 count(const QuerySpec& spec);

    // All the writes or none; server timestamps take the clock's time.
    // Returns the paths written. Throws FirestoreException.
    QStringList commit(const QList<Write>& writes);
    // The same, with each document's state before and after the batch put
    // to `check` before anything is stored, with the server's time of the
    // batch (what a server timestamp in it became); what it throws cancels
    // the batch.
    using WriteCheck = std::function<void(const QString& path, const std::optional<QVariantMap>& before,
                                          const std::optional<QVariantMap>& after, const QDateTime& serverTime)>;
    QStringList commit(const QList<Write>& writes, const WriteCheck& check);
    // A server's own commit: all the writes in one transaction, however many.
    // With a reader named, its mark moves to this commit in the same transaction.
    QStringList commitUnbounded(const QList<Write>& writes, const QString& reader = {});

    // Counts the commits of this database, by any program through this class.
    qint64 generation();
    // The generation a reader of the documents last said it had seen (none
    // before the first time): whoever keeps figures beside the documents
    // knows at start whether anything was written since.
    std::optional<qint64> readerMark(const QString& reader);
    void setReaderMark(const QString& reader, qint64 generation);

    // Up to `limit` documents of a collection in the order of their paths,
    // after `afterPath` (empty: from the first).
    QList<StoredDoc> page(const QString& collectionPath, const QString& afterPath, int limit);
    // The same documents handed one at a time to `each`, each freed before
    // the next is read: a long read then keeps one document in memory.
    // Returns how many were read.
    int scan(const QString& collectionPath, const QString& afterPath, int limit,
             const std::function<void(const StoredDoc&)>& each);
    // The same, each document as it is stored (decodeDocument reads it),
    // for a reader that decodes them on other threads.
    int scanEncoded(const QString& collectionPath, const QString& afterPath, int limit,
                    const std::function<void(const QString& path, const QByteArray& encoded)>& each);

    // Called synchronously after each commit with the paths written.
    [[nodiscard]] Subscription onCommit(std::function<void(const QStringList& paths)> callback);
    // The same moment, with each document's state before and after.
    [[nodiscard]] Subscription onWritten(std::function<void(const QList<WrittenDoc>& docs)> callback);

    // The fields of a collection whose values are indexed, learnt from its
    // queries (first ordering, equality filter).
    QStringList indexedFields(const QString& collectionPath);

private:
    QStringList apply(const QList<Write>& writes, const WriteCheck& check, const QString& reader);
    void store(const QString& path, const std::optional<QVariantMap>& before, const std::optional<QVariantMap>& after);
    void ensureIndexed(const QString& collectionPath, const QString& field);
    void syncIndexes();
    std::optional<qint64> mark(const QString& name);
    void setMark(const QString& name, qint64 value);
    void gather(sqlite::Statement& rows, const QuerySpec& spec, const QList<Ordering>& orders, bool tiesOnKey,
                QList<StoredDoc>& out);

    sqlite::Database& m_db;
    // Per collection, what indexedFields gives; valid while the stored
    // version of the index set is m_indexesVersion (another program may add).
    QHash<QString, QStringList> m_indexed;
    qint64 m_indexesVersion = -1;
    CallbackList<QStringList> m_committed;
    CallbackList<QList<WrittenDoc>> m_written;
};

} // namespace zerya::cloud::local
