#pragma once

// Object storage of the remote backend over the storage service's REST
// protocol. Uploads use its resumable protocol: a session, then chunks read
// from the source as they go (a file is never held whole in memory). A
// failed chunk is retried with backoff, from the size the server says it
// holds, for at most the retry time. Every request carries the signed-in
// user's ID token and a timeout; object paths are always percent-encoded
// into the URL, "/" included.

#include "platform/cloud/storage.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace zerya::cloud::remote {

struct RestStorageConnection;

class RestStorage final : public Storage {
public:
    // The signed-in user's ID token; an empty one when nobody is signed in.
    using TokenSource = std::function<QCoro::Task<QString>()>;

    static constexpr qint64 uploadChunkSize = 4 * 256 * 1024; // the protocol wants multiples of 256 KiB
    static constexpr qint64 defaultMaxUploadRetryTimeMs = 600'000;
    static constexpr int requestTimeoutMs = 60'000;

    // emulatorHost: "host:port" of a storage emulator, spoken to in plain
    // HTTP; empty for the cloud service.
    RestStorage(QString bucket, QString emulatorHost, TokenSource tokens);
    ~RestStorage() override;
    RestStorage(const RestStorage&) = delete;
    RestStorage& operator=(const RestStorage&) = delete;

    // Both throw StorageException "invalid-argument" at once for a bad path;
    // every other failure ends the task in Error.
    std::shared_ptr<UploadTask> putData(QString path, QByteArray data, QString contentType) override;
    std::shared_ptr<UploadTask> putFile(QString path, QString localFile, QString contentType) override;
    // The object's media URL with its first download token.
    QCoro::Task<QString> downloadUrl(QString path) override;
    QString pathFromUrl(const QString& url) const override;
    QCoro::Task<void> deleteObject(QString path) override;
    QCoro::Task<QByteArray> getData(QString path, qint64 maxSize) override;
    QCoro::Task<FullMetadata> metadata(QString path) override;
    // For uploads started afterwards: how long failed requests are retried
    // before the upload ends in "retry-limit-exceeded".
    void setMaxUploadRetryTime(qint64 ms) override;
    qint64 maxUploadRetryTime() const { return m_maxUploadRetryTimeMs; }

    // ".../v0/b/<bucket>/o", the objects' base URL.
    QString objectsUrl() const;

private:
    std::shared_ptr<RestStorageConnection> m_connection;
    qint64 m_maxUploadRetryTimeMs = defaultMaxUploadRetryTimeMs;
};

} // namespace zerya::cloud::remote
