#pragma once

// One device's client of the embedded document database. It keeps a cache
// of the documents it has seen, answers from it while the server cannot be
// reached, keeps its own writes pending until the server is back, and runs
// live queries that follow every commit of every device.

#include "platform/cloud/document_store.h"
#include "platform/cloud/local/local_faults.h"

#include <functional>
#include <memory>

namespace zerya::cloud::local {

class LocalBackend;

class LocalDocumentStore final : public DocumentStore {
public:
    static std::shared_ptr<LocalDocumentStore> create(std::shared_ptr<LocalBackend> backend,
                                                      std::shared_ptr<DeviceFaults> faults = {});
    ~LocalDocumentStore() override;

    QCoro::Task<DocumentSnapshot> getDocument(QString path, Source source) override;
    QCoro::Task<QuerySnapshot> runQuery(QuerySpec query, Source source) override;
    QCoro::Task<qint64> runCount(QuerySpec query) override;
    QCoro::Task<void> commit(QList<Write> writes) override;
    Stream<DocumentSnapshot> watchDocument(QString path, bool includeMetadataChanges) override;
    Stream<QuerySnapshot> watchQuery(QuerySpec query, bool includeMetadataChanges) override;
    QCoro::Task<void> disableNetwork() override;
    QCoro::Task<void> enableNetwork() override;
    QCoro::Task<std::unique_ptr<TransactionAttempt>> beginTransaction() override;

    const std::shared_ptr<DeviceFaults>& faults() const;
    // Who this device's requests come from, for the server's access rules
    // (none: a signed-out device).
    void setCaller(std::function<QString()> uidOfSignedInAccount);
    bool networkEnabled() const;
    int pendingWriteCount() const;

    struct Impl;

private:
    LocalDocumentStore() = default;
    std::shared_ptr<Impl> d;
};

} // namespace zerya::cloud::local
