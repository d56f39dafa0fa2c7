#pragma once

// Object storage: uploads with progress, pause, resume and cancel; download
// URLs; deletion; metadata. Failures throw StorageException.

#include "base/stream.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace zerya::cloud {

struct FullMetadata {
    QString fullPath;
    QString name;
    QString contentType;
    qint64 size = 0;
    QDateTime timeCreated;
    QDateTime updated;
};

enum class TaskState { Running, Paused, Success, Canceled, Error };

struct TaskSnapshot {
    TaskState state = TaskState::Running;
    qint64 bytesTransferred = 0;
    qint64 totalBytes = 0;
    QString fullPath;
};

// One upload. Its events end after Success, Canceled or Error.
class UploadTask {
public:
    virtual ~UploadTask() = default;

    virtual Stream<TaskSnapshot> snapshotEvents() = 0;
    virtual TaskSnapshot snapshot() const = 0;
    // Each answers whether it took effect.
    virtual bool pause() = 0;
    virtual bool resume() = 0;
    virtual bool cancel() = 0;
    // The final snapshot; throws StorageException ("canceled", …) otherwise.
    virtual QCoro::Task<TaskSnapshot> result() = 0;
};

class Storage {
public:
    virtual ~Storage() = default;

    virtual std::shared_ptr<UploadTask> putData(QString path, QByteArray data, QString contentType) = 0;
    virtual std::shared_ptr<UploadTask> putFile(QString path, QString localFile, QString contentType) = 0;
    virtual QCoro::Task<QString> downloadUrl(QString path) = 0;
    // The object path of one of our download URLs; "invalid-url" otherwise.
    virtual QString pathFromUrl(const QString& url) const = 0;
    virtual QCoro::Task<void> deleteObject(QString path) = 0;
    // The object's bytes; "object-too-large" when it holds more than maxSize.
    virtual QCoro::Task<QByteArray> getData(QString path, qint64 maxSize) = 0;
    virtual QCoro::Task<FullMetadata> metadata(QString path) = 0; // "object-not-found"
    virtual void setMaxUploadRetryTime(qint64 ms) = 0;
};

} // namespace zerya::cloud
