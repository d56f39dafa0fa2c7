#pragma once

// What the server's functions, reactions and books read and write: the
// workspaces' documents wherever they are kept (the embedded backend's
// database on this computer, or a Firestore project shared by several
// servers). Everything the server does runs on the store's worker, one job
// at a time; a call's reads and writes are one attempt of a transaction,
// run again when another writer changed what it read.

#include "base/subscription.h"
#include "platform/cloud/document_store.h"
#include "platform/cloud/local/document_server.h"
#include "platform/cloud/local/query_engine.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class QThread;

namespace zerya::cloud::local {
class LocalBackend;
}

namespace zerya::server {

using cloud::local::StoredDoc;
using cloud::local::WrittenDoc;

// One attempt of a transaction. Its reads are the ones its commit checks:
// the commit throws FirestoreException "aborted" when one of them changed
// meanwhile (the caller runs the attempt again), and fails as a whole on a
// write's precondition ("already-exists", "not-found").
class StoreAttempt {
public:
    virtual ~StoreAttempt() = default;
    virtual std::optional<QVariantMap> get(const QString& path) = 0;
    // All the writes or none, however many; returns the paths written.
    virtual QStringList commit(const QList<cloud::Write>& writes) = 0;
};

class Store {
public:
    virtual ~Store() = default;

    // The worker's thread, which runs an event loop for the server's timers.
    virtual QThread* workerThread() const = 0;
    virtual bool onWorker() const = 0;

    // job(Store&) on the worker while this thread waits; on the worker
    // itself it runs at once. Rethrows what the job threw.
    template<class F>
    auto runSync(F&& job) -> std::remove_cvref_t<std::invoke_result_t<F&, Store&>>
    {
        using R = std::remove_cvref_t<std::invoke_result_t<F&, Store&>>;
        if constexpr (std::is_void_v<R>) {
            runBlocking([&job](Store& s) { job(s); });
        } else {
            std::optional<R> result;
            runBlocking([&job, &result](Store& s) { result.emplace(job(s)); });
            return std::move(*result);
        }
    }

    // On the worker, outside any transaction: what is stored now.
    virtual std::optional<QVariantMap> get(const QString& path) = 0;
    virtual QList<StoredDoc> query(const cloud::QuerySpec& spec) = 0;
    virtual qint64 count(const cloud::QuerySpec& spec) = 0;
    // Up to `limit` documents of a collection in the order of their paths,
    // after `afterPath` (empty: from the first), handed one at a time.
    // Returns how many were read.
    virtual int scan(const QString& collectionPath, const QString& afterPath, int limit,
                     const std::function<void(const StoredDoc&)>& each) = 0;

    virtual std::unique_ptr<StoreAttempt> begin() = 0;
    // The server's own writes, all in one commit, with no read to check.
    virtual QStringList commit(const QList<cloud::Write>& writes) = 0;

    // Each commit seen by this server, its documents before and after, on
    // the worker: this server's own, and those of the other writers as the
    // store reports them. An empty list from onCommit: another writer
    // changed the store, which documents is not known.
    [[nodiscard]] virtual Subscription onWritten(std::function<void(const QList<WrittenDoc>& docs)> callback) = 0;
    [[nodiscard]] virtual Subscription onCommit(std::function<void(const QStringList& paths)> callback) = 0;
    // The collections, named by their last segment ("messages"), whose
    // writes onWritten and onCommit must report, in every workspace. The
    // embedded store reports every commit anyway.
    virtual void follow(const QString& collectionId) { (void)collectionId; }

    // The folder of the stored files, when the store keeps them on this
    // computer; empty otherwise.
    virtual QString storageFolder() const = 0;

    // The embedded backend when it is this store: what only it has (its
    // database for the operator's tools, its accounts table, the books'
    // fast reading of encoded documents). None on any other store.
    virtual std::shared_ptr<cloud::local::LocalBackend> local() const { return nullptr; }

protected:
    virtual void runBlocking(const std::function<void(Store&)>& job) = 0;
};

// The embedded backend as the server's store: its worker, its database,
// one writer at a time, so an attempt never aborts.
class LocalStore final : public Store {
public:
    explicit LocalStore(std::shared_ptr<cloud::local::LocalBackend> backend);
    ~LocalStore() override;

    const std::shared_ptr<cloud::local::LocalBackend>& backend() const { return m_backend; }

    QThread* workerThread() const override;
    bool onWorker() const override;
    std::optional<QVariantMap> get(const QString& path) override;
    QList<StoredDoc> query(const cloud::QuerySpec& spec) override;
    qint64 count(const cloud::QuerySpec& spec) override;
    int scan(const QString& collectionPath, const QString& afterPath, int limit,
             const std::function<void(const StoredDoc&)>& each) override;
    std::unique_ptr<StoreAttempt> begin() override;
    QStringList commit(const QList<cloud::Write>& writes) override;
    Subscription onWritten(std::function<void(const QList<WrittenDoc>& docs)> callback) override;
    Subscription onCommit(std::function<void(const QStringList& paths)> callback) override;
    QString storageFolder() const override;
    std::shared_ptr<cloud::local::LocalBackend> local() const override { return m_backend; }

protected:
    void runBlocking(const std::function<void(Store&)>& job) override;

private:
    std::shared_ptr<cloud::local::LocalBackend> m_backend;
};

} // namespace zerya::server
