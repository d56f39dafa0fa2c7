#pragma once

// The remote document database's calls, as the device store uses them. The
// real one speaks Firestore's gRPC protocol (grpc_firestore_rpc.h); tests
// may play it in process. Every failure throws FirestoreException with the
// code of the server's status ("unavailable", "aborted", "not-found",
// "permission-denied", "unauthenticated", "deadline-exceeded",
// "failed-precondition", "already-exists", "invalid-argument",
// "resource-exhausted", "cancelled", "internal").

#include "platform/cloud/cloud_error.h"
#include "platform/cloud/document_store.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <variant>

namespace zerya::cloud::remote {

// A document as the server has it. Paths are relative to the database
// ("tenants/t1/chats/c1"), as everywhere in the application.
struct RemoteDocument {
    QString path;
    QVariantMap data;
    QDateTime createTime;
    QDateTime updateTime;
};

struct BatchGetResult {
    QList<RemoteDocument> found;
    QStringList missing;
    QDateTime readTime;
};

// What a live target follows: one document, or a query.
struct ListenTarget {
    std::variant<QString, QuerySpec> what;
    QByteArray resumeToken; // empty: from now, with every matching document
    // A query over every collection of its collection's id below that
    // collection's parent, at any depth (a collection group).
    bool allDescendants = false;
};

// One message of a Listen stream, as the protocol sends it.
struct ListenResponse {
    enum class Kind { TargetChange, DocumentChange, DocumentDelete, DocumentRemove, Filter };
    enum class TargetChangeType { NoChange, Add, Remove, Current, Reset };

    Kind kind = Kind::TargetChange;

    // TargetChange. No target and NoChange with a read time: every target
    // CURRENT so far is consistent at that time (a snapshot may be raised).
    TargetChangeType change = TargetChangeType::NoChange;
    QList<int> targetIds;
    QByteArray resumeToken;
    QDateTime readTime;
    QString causeCode; // a Remove with a cause: the target failed
    QString causeMessage;

    // DocumentChange (document, targetIds = now matching, removedTargetIds),
    // DocumentDelete / DocumentRemove (document.path, removedTargetIds).
    RemoteDocument document;
    QList<int> removedTargetIds;

    // Filter: the number of documents the target has on the server.
    int filterTargetId = 0;
    qint64 filterCount = 0;
};

// One bidirectional Listen stream. Targets added before the stream is open
// are sent once it is. Callbacks run on the thread that opened it; after
// onClosed nothing else comes, and the owner opens a new stream to resume.
class ListenStream {
public:
    virtual ~ListenStream() = default;
    virtual void addTarget(int targetId, const ListenTarget& target) = 0;
    virtual void removeTarget(int targetId) = 0;
    // Ends the stream without calling onClosed.
    virtual void close() = 0;
};

struct ListenCallbacks {
    std::function<void(const ListenResponse&)> onResponse;
    std::function<void(const FirestoreException&)> onClosed;
};

class FirestoreRpc {
public:
    virtual ~FirestoreRpc() = default;

    // A non-empty transaction reads inside it (and is then locked by it).
    virtual QCoro::Task<BatchGetResult> batchGet(QStringList paths, QByteArray transaction = {}) = 0;
    // limitToLast is answered in the query's own order.
    virtual QCoro::Task<QList<RemoteDocument>> runQuery(QuerySpec query) = 0;
    virtual QCoro::Task<qint64> runCount(QuerySpec query) = 0;
    // All or nothing; FieldValue transforms and merges become the
    // protocol's field masks and transforms. Returns the commit time.
    virtual QCoro::Task<QDateTime> commit(QList<Write> writes, QByteArray transaction = {}) = 0;
    virtual QCoro::Task<QByteArray> beginTransaction() = 0;
    virtual QCoro::Task<void> rollback(QByteArray transaction) = 0;
    virtual std::unique_ptr<ListenStream> listen(ListenCallbacks callbacks) = 0;
};

} // namespace zerya::cloud::remote
