#pragma once

// One device's client of the remote document database. Reads go to the
// server and are remembered in the device cache, which answers while the
// server cannot be reached; writes are queued in the cache (they survive a
// restart), shown at once to this device's listeners and sent in order,
// queued batches joined in one commit while they touch different documents;
// each live target has its own Listen stream, shared by the listeners of
// that target, and resumes from its token after it drops.

#include "platform/cloud/document_store.h"

#include <memory>

namespace zerya::cloud::remote {

class DeviceCache;
class FirestoreRpc;

class RemoteDocumentStore final : public DocumentStore {
public:
    // Batches the cache still holds from an earlier run are read back on the
    // cache's thread, then shown and sent before any made since.
    static std::shared_ptr<RemoteDocumentStore> create(std::shared_ptr<FirestoreRpc> rpc,
                                                       std::unique_ptr<DeviceCache> cache);
    ~RemoteDocumentStore() override;

    QCoro::Task<DocumentSnapshot> getDocument(QString path, Source source) override;
    QCoro::Task<QuerySnapshot> runQuery(QuerySpec query, Source source) override;
    QCoro::Task<qint64> runCount(QuerySpec query) override;
    QCoro::Task<void> commit(QList<Write> writes) override;
    Stream<DocumentSnapshot> watchDocument(QString path, bool includeMetadataChanges) override;
    Stream<QuerySnapshot> watchQuery(QuerySpec query, bool includeMetadataChanges) override;
    QCoro::Task<void> disableNetwork() override;
    QCoro::Task<void> enableNetwork() override;
    QCoro::Task<std::unique_ptr<TransactionAttempt>> beginTransaction() override;

    bool networkEnabled() const;
    int pendingBatchCount() const;
    // Of those, the batches still on their way to the device's disk: not sent before they are there.
    int unstoredBatchCount() const;

    struct Impl;

private:
    RemoteDocumentStore() = default;
    std::shared_ptr<Impl> d;
};

} // namespace zerya::cloud::remote
