#pragma once

// The document database as the application sees it: references by path,
// one-shot reads from the server or the device's cache, writes and batches,
// queries, counts and live snapshots. DocumentStore is the backend seam (the
// embedded local backend, or the remote one); the reference classes below
// are the fluent front every repository uses.

#include "base/stream.h"
#include "platform/cloud/cloud_value.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zerya::cloud {

enum class Source { Default, Server, Cache };

struct SnapshotMetadata {
    bool fromCache = false;
    bool hasPendingWrites = false;
    bool operator==(const SnapshotMetadata&) const = default;
};

struct DocumentSnapshot {
    QString id;
    QString path;
    bool exists = false;
    QVariantMap data; // empty when the document does not exist
    SnapshotMetadata metadata;

    QVariant get(const QString& fieldPath) const { return fieldAt(data, fieldPath); }
};

enum class DocumentChangeType { Added, Modified, Removed };

struct DocumentChange {
    DocumentChangeType type = DocumentChangeType::Added;
    DocumentSnapshot doc;
    int oldIndex = -1; // -1 for an added document
    int newIndex = -1; // -1 for a removed document
};

struct QuerySnapshot {
    QList<DocumentSnapshot> docs;
    QList<DocumentChange> docChanges;
    SnapshotMetadata metadata;

    int size() const { return int(docs.size()); }
    bool isEmpty() const { return docs.isEmpty(); }
};

enum class FilterOp {
    Equal,
    NotEqual,
    Less,
    LessOrEqual,
    Greater,
    GreaterOrEqual,
    In,
    NotIn,
    ArrayContains,
    ArrayContainsAny,
};

struct Filter {
    QString field; // dotted path, or "__name__"
    FilterOp op = FilterOp::Equal;
    QVariant value;
};

struct Ordering {
    QString field;
    bool descending = false;
};

struct Bound {
    QVariantList values; // one per ordering, in order; may be shorter
    bool inclusive = true;
};

struct QuerySpec {
    QString collectionPath;
    QList<Filter> filters;
    QList<Ordering> orders;
    std::optional<int> limit;
    bool limitToLast = false;
    std::optional<Bound> start; // startAt (inclusive) / startAfter
    std::optional<Bound> end;   // endAt (inclusive) / endBefore
};

enum class WriteKind { Set, Merge, Update, Delete };

// What the document must be before the write for the batch to apply at all:
// a batch that adds to a total names the record it creates or removes, so
// that sent twice it is refused as a whole instead of adding twice.
enum class Precondition { None, Exists, Missing };

struct Write {
    WriteKind kind = WriteKind::Set;
    QString path;
    QVariantMap data; // Update: keys are dotted field paths
    // Refused "not-found" (Exists) or "already-exists" (Missing); an update
    // always requires the document.
    Precondition precondition = Precondition::None;
};

inline constexpr int kMaxBatchWrites = 500;

class CollectionReference;
class DocumentReference;
class Query;
class Transaction;
class WriteBatch;

// One attempt of a transaction on a backend: reads seen by the server, then
// the writes committed all together. commit() fails "aborted" when another
// client changed what was read meanwhile (the attempt is then retried).
class TransactionAttempt {
public:
    virtual ~TransactionAttempt() = default;
    virtual QCoro::Task<DocumentSnapshot> read(QString path) = 0;
    virtual QCoro::Task<void> commit(QList<Write> writes) = 0;
    // Gives up the attempt (after the body failed); never throws.
    virtual QCoro::Task<void> rollback() = 0;
};

inline constexpr int kMaxTransactionAttempts = 5;

class DocumentStore : public std::enable_shared_from_this<DocumentStore> {
public:
    virtual ~DocumentStore() = default;

    // Backend operations. Reads from the server fail with "unavailable" when
    // it cannot be reached; Default falls back to the cache then. A commit
    // completes when the server has applied it (it stays pending offline).
    virtual QCoro::Task<DocumentSnapshot> getDocument(QString path, Source source) = 0;
    virtual QCoro::Task<QuerySnapshot> runQuery(QuerySpec query, Source source) = 0;
    virtual QCoro::Task<qint64> runCount(QuerySpec query) = 0;
    virtual QCoro::Task<void> commit(QList<Write> writes) = 0;
    virtual Stream<DocumentSnapshot> watchDocument(QString path, bool includeMetadataChanges) = 0;
    virtual Stream<QuerySnapshot> watchQuery(QuerySpec query, bool includeMetadataChanges) = 0;
    virtual QCoro::Task<void> disableNetwork() = 0;
    virtual QCoro::Task<void> enableNetwork() = 0;
    // Starts one attempt; fails "unavailable" while the server cannot be
    // reached: a transaction never runs on the cache.
    virtual QCoro::Task<std::unique_ptr<TransactionAttempt>> beginTransaction() = 0;

    // Fluent front.
    CollectionReference collection(const QString& path);
    DocumentReference doc(const QString& path);
    WriteBatch batch();

    // Runs the body (reads first, then writes) and commits its writes
    // atomically. On contention ("aborted", met by a read or the commit)
    // the body runs again, up to kMaxTransactionAttempts times in all; any
    // other failure, of the body or the commit, ends it at once and is
    // rethrown. The body may run several times: keep its side effects to
    // the transaction.
    QCoro::Task<void> runTransaction(std::function<QCoro::Task<void>(Transaction&)> body);
};

// The body's handle: every get() must come before the first write
// ("invalid-argument" otherwise); the writes are kept until the commit.
class Transaction {
public:
    explicit Transaction(TransactionAttempt& attempt) : m_attempt(attempt) {}

    QCoro::Task<DocumentSnapshot> get(const DocumentReference& ref);
    Transaction& set(const DocumentReference& ref, const QVariantMap& data, bool merge = false);
    Transaction& update(const DocumentReference& ref, const QVariantMap& fields);
    Transaction& remove(const DocumentReference& ref);

    const QList<Write>& writes() const { return m_writes; }

private:
    TransactionAttempt& m_attempt;
    QList<Write> m_writes;
};

class Query {
public:
    Query() = default;
    Query(std::shared_ptr<DocumentStore> store, QuerySpec spec);

    Query where(const QString& field, FilterOp op, const QVariant& value) const;
    Query orderBy(const QString& field, bool descending = false) const;
    Query limit(int count) const;
    Query limitToLast(int count) const;
    Query startAt(const QVariantList& values) const;
    Query startAfter(const QVariantList& values) const;
    Query endAt(const QVariantList& values) const;
    Query endBefore(const QVariantList& values) const;
    // Cursors from a document: its values of the query's orderings, then its id.
    Query startAtDocument(const DocumentSnapshot& doc) const;
    Query startAfterDocument(const DocumentSnapshot& doc) const;
    Query endAtDocument(const DocumentSnapshot& doc) const;
    Query endBeforeDocument(const DocumentSnapshot& doc) const;

    QCoro::Task<QuerySnapshot> get(Source source = Source::Default) const;
    QCoro::Task<qint64> count() const;
    Stream<QuerySnapshot> snapshots(bool includeMetadataChanges = false) const;

    const QuerySpec& spec() const { return m_spec; }
    DocumentStore* store() const { return m_store.get(); }

protected:
    std::shared_ptr<DocumentStore> m_store;
    QuerySpec m_spec;

private:
    QVariantList cursorValues(const DocumentSnapshot& doc) const;
};

class CollectionReference : public Query {
public:
    CollectionReference() = default;
    CollectionReference(std::shared_ptr<DocumentStore> store, QString path);

    QString id() const;
    const QString& path() const { return m_spec.collectionPath; }
    // Throws FirestoreException "invalid-argument" for an empty id or one
    // holding '/': it would name the collection or another document.
    DocumentReference doc(const QString& id) const;
    // A new document with a generated identifier.
    DocumentReference newDoc() const;
    // Writes a new document with a generated identifier.
    QCoro::Task<DocumentReference> add(QVariantMap data) const;
};

class DocumentReference {
public:
    DocumentReference() = default;
    DocumentReference(std::shared_ptr<DocumentStore> store, QString path);

    QString id() const;
    const QString& path() const { return m_path; }
    CollectionReference parent() const;
    CollectionReference collection(const QString& id) const;

    QCoro::Task<DocumentSnapshot> get(Source source = Source::Default) const;
    QCoro::Task<void> set(QVariantMap data, bool merge = false) const;
    QCoro::Task<void> update(QVariantMap fields) const; // fails "not-found" on a missing document
    QCoro::Task<void> remove() const;
    Stream<DocumentSnapshot> snapshots(bool includeMetadataChanges = false) const;

    DocumentStore* store() const { return m_store.get(); }

private:
    std::shared_ptr<DocumentStore> m_store;
    QString m_path;
};

// Up to 500 writes applied all together or not at all.
class WriteBatch {
public:
    explicit WriteBatch(std::shared_ptr<DocumentStore> store) : m_store(std::move(store)) {}

    WriteBatch& set(const DocumentReference& ref, const QVariantMap& data, bool merge = false);
    WriteBatch& update(const DocumentReference& ref, const QVariantMap& fields);
    WriteBatch& remove(const DocumentReference& ref);
    // A new document: the batch is refused "already-exists" if it is there.
    WriteBatch& create(const DocumentReference& ref, const QVariantMap& data);
    // The batch is refused "not-found" if the document is already gone.
    WriteBatch& removeExisting(const DocumentReference& ref);
    int size() const { return int(m_writes.size()); }
    // Fails "invalid-argument" beyond 500 writes, writing nothing.
    QCoro::Task<void> commit();

private:
    std::shared_ptr<DocumentStore> m_store;
    QList<Write> m_writes;
    bool m_committed = false;
};

// Path helpers: "a/b/c/d" → parent collection "a/b/c", id "d".
QString parentPath(const QString& path);
QString lastSegment(const QString& path);
bool isDocumentPath(const QString& path);   // even number of segments
bool isCollectionPath(const QString& path); // odd number of segments

} // namespace zerya::cloud
