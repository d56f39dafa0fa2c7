#pragma once

// Reusable media of a workspace in the project's object storage (upload,
// delete by URL, existence check, content type of a file name) and the media
// rules of WhatsApp with the French verdicts shown when a file is refused.

#include <QByteArray>
#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zerya::services {

struct VerdictTaille {
    bool accepte = true;
    QString message;               // the French reason of a refusal; empty when accepted
    bool proposerDocument = false; // would pass as a WhatsApp DOCUMENT (up to 100 Mo)
};

struct LimitesMedia {
    static constexpr qint64 kMo = 1'048'576;
    static constexpr qint64 autocollant = 512'000;
    static constexpr qint64 image = 5 * kMo;
    static constexpr qint64 video = 16 * kMo;
    static constexpr qint64 audio = 16 * kMo;
    static constexpr qint64 document = 100 * kMo;

    // The size limit in bytes and the kind's French name for a content type.
    static qint64 pour(const QString& contentType);
    static QString nom(const QString& contentType);
};

// ".ext" with the case kept, when the text after the file name's last "."
// is 1 to 8 ASCII letters or digits; otherwise empty (no extension at all,
// even when the name has a dot), so a user's name never adds path text.
QString extensionSure(const QString& fileName);
// The extension a stored copy of a file gets: the name's own (extensionSure)
// when the name holds a ".", otherwise the one byType gives for the content
// type, trimmed and in lower case; empty when neither gives one.
QString extensionFor(const QString& fileName, const QString& contentType, const QHash<QString, QString>& byType);

// Whether a URL points into the project's object storage: a download link
// or API URL of the remote storage's hosts, or a URL the installed storage
// recognises as its own (the embedded backend's file:// URLs).
bool estUrlDeStockage(const QString& url);
// The two remote storage hosts: download links, then the API.
QString hoteTelechargementStockage();
QString hoteApiStockage();

// Uploads to "tenants/<tenantId>/config/<folder>/<uuid><ext>" with the content
// type as metadata; the object's download URL. Failures reach the caller.
QCoro::Task<QString> uploadConfigMedia(QByteArray bytes, QString fileName, QString folder, QString contentType,
                                       QString tenantId);
// The same with the extension already chosen (a dot and the text, or empty).
QCoro::Task<QString> uploadConfigFile(QByteArray bytes, QString extension, QString folder, QString contentType,
                                      QString tenantId);
// Deletes the object of a storage URL; never fails, ignores other URLs.
QCoro::Task<void> deleteStorageByUrl(std::optional<QString> url);
// True when present (or not ours to check), false when gone, none when the
// check itself failed.
QCoro::Task<std::optional<bool>> mediaExiste(QString url);

QString mimeForFileName(const QString& fileName);

VerdictTaille verifierFormat(const QString& contentType);
VerdictTaille verifierTaille(qint64 size, const QString& contentType);
VerdictTaille verifierMedia(qint64 size, const QString& contentType);

} // namespace zerya::services
