#pragma once

// Object storage of the embedded backend: each object is a file under the
// backend's storage folder at its object path, its metadata a row of the
// backend's database. Uploads write a temporary file next to the target, one
// chunk per event-loop turn; the backend's worker renames it into place with
// its row when complete. Object paths never leave the storage folder.

#include "platform/cloud/storage.h"

#include <QString>

#include <memory>

namespace zerya::cloud::local {

class DeviceFaults;
class LocalBackend;

class LocalStorage final : public Storage {
public:
    static constexpr qint64 uploadChunkSize = 256 * 1024;
    static constexpr qint64 defaultMaxUploadRetryTimeMs = 600'000;

    explicit LocalStorage(std::shared_ptr<LocalBackend> backend, std::shared_ptr<DeviceFaults> faults = {});
    ~LocalStorage() override;
    LocalStorage(const LocalStorage&) = delete;
    LocalStorage& operator=(const LocalStorage&) = delete;

    // Both throw StorageException "invalid-argument" at once for a bad path;
    // every other failure ends the task in Error.
    std::shared_ptr<UploadTask> putData(QString path, QByteArray data, QString contentType) override;
    std::shared_ptr<UploadTask> putFile(QString path, QString localFile, QString contentType) override;
    // A file:// URL of the stored file; "object-not-found" when absent.
    QCoro::Task<QString> downloadUrl(QString path) override;
    QString pathFromUrl(const QString& url) const override;
    QCoro::Task<void> deleteObject(QString path) override;
    QCoro::Task<QByteArray> getData(QString path, qint64 maxSize) override;
    QCoro::Task<FullMetadata> metadata(QString path) override;
    // For uploads started afterwards: how long one may wait for an
    // unreachable server before ending in "retry-limit-exceeded".
    void setMaxUploadRetryTime(qint64 ms) override;
    qint64 maxUploadRetryTime() const { return m_maxUploadRetryTimeMs; }

private:
    std::shared_ptr<LocalBackend> m_backend;
    std::shared_ptr<DeviceFaults> m_faults;
    QString m_root;          // absolute, cleaned
    QString m_canonicalRoot; // symbolic links resolved
    qint64 m_maxUploadRetryTimeMs = defaultMaxUploadRetryTimeMs;
};

} // namespace zerya::cloud::local
