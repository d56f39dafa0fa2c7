#pragma once

// FirestoreRpc over Firestore's gRPC protocol. Calls run on gRPC's async
// API: one completion queue polled by its own thread, whose events come back
// to the Qt thread that made the client; nothing blocks that thread.

#include "platform/cloud/cloud_error.h"
#include "platform/cloud/remote/firestore_rpc.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace zerya::cloud::remote {

class GrpcFirestoreRpc final : public FirestoreRpc {
public:
    // The signed-in user's ID token, empty when signed out.
    using TokenSource = std::function<QCoro::Task<QString>()>;
    // Tls for the real service ("firestore.googleapis.com:443"), Insecure for
    // a local emulator ("127.0.0.1:8080") only.
    enum class Transport { Tls, Insecure };

    GrpcFirestoreRpc(QString projectId, QString target, Transport transport, TokenSource tokens);
    // Cancels the calls in flight: a task still awaiting one fails with
    // "cancelled" from the event loop, so that it ends; a stream reports
    // nothing more.
    ~GrpcFirestoreRpc() override;

    QCoro::Task<BatchGetResult> batchGet(QStringList paths, QByteArray transaction = {}) override;
    QCoro::Task<QList<RemoteDocument>> runQuery(QuerySpec query) override;
    QCoro::Task<qint64> runCount(QuerySpec query) override;
    QCoro::Task<QDateTime> commit(QList<Write> writes, QByteArray transaction = {}) override;
    QCoro::Task<QByteArray> beginTransaction() override;
    QCoro::Task<void> rollback(QByteArray transaction) override;
    std::unique_ptr<ListenStream> listen(ListenCallbacks callbacks) override;

    struct Impl;

private:
    std::shared_ptr<Impl> d;
};

} // namespace zerya::cloud::remote
