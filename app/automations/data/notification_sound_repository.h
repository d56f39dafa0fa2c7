#pragma once

// The workspace's notification sound: the field "notifySound" {url, name,
// enabled} of the workspace document, read as a setting of three values, its
// writes, and the upload of a sound file.

#include "base/stream.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {

struct NotificationSound {
    bool enabled = true;
    QString name;
    QString url;

    bool operator==(const NotificationSound&) const = default;

    // From the workspace document's data (empty for a missing document).
    static NotificationSound fromTenant(const QVariantMap& tenant);
};

class NotificationSoundRepository {
public:
    NotificationSoundRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> db);

    static QString defaultSoundName(); // "Son Zerya (par défaut)"
    // The built-in sound; another (the remote project's copy) may be set at start.
    static QString defaultSoundUrl();
    static void setDefaultSoundUrl(const QString& url); // empty: back to the built-in one

    // One setting per change of the workspace document.
    Stream<NotificationSound> watch() const;

    QCoro::Task<void> setSound(QString name, QString url) const;
    QCoro::Task<void> setEnabled(bool enabled) const;
    // Back to the default sound, enabled.
    QCoro::Task<void> clear() const;

    // Uploads to "tenants/<id>/config/sound/<uuid><ext>" in the installed
    // storage; the download URL. Failures reach the caller.
    QCoro::Task<QString> uploadSound(QByteArray bytes, QString fileName, QString contentType) const;

private:
    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_db;
};

} // namespace zerya::data
