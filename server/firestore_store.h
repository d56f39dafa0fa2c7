#pragma once

// The server's store over a Firestore project, which several servers may
// share: each reads and writes the project directly and hears of every
// writer's changes (its own included) through Listen streams on the
// collections it follows. The worker runs the server's jobs one at a time; a
// second thread holds the Firestore client, whose calls the worker waits for.

#include "server/store.h"

#include <functional>
#include <memory>

namespace zerya::cloud::remote {
class FirestoreRpc;
}

namespace zerya::server {

class FirestoreStore final : public Store {
public:
    // Called once, on the client's thread, which the client then belongs to
    // (its answers come back there).
    using RpcFactory = std::function<std::unique_ptr<cloud::remote::FirestoreRpc>()>;

    explicit FirestoreStore(RpcFactory makeRpc);
    // Cancels the calls in flight (a job waiting on one fails "cancelled")
    // and the jobs not yet run, closes the streams and stops both threads.
    ~FirestoreStore() override;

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
    // Opens the collection group's stream and returns once its first
    // snapshot is in (what is stored then is not reported) or once it
    // failed a first time (it opens again by itself).
    void follow(const QString& collectionId) override;
    QString storageFolder() const override { return {}; }

    struct Impl;

protected:
    void runBlocking(const std::function<void(Store&)>& job) override;

private:
    std::unique_ptr<Impl> d;
};

} // namespace zerya::server
