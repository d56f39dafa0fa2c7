/*
 * Media are checked against WhatsApp's formats and sizes, and files are stored in, looked up in
 * and deleted from the cloud storage. The checks work on the MIME type and the size alone, and
 * return a verdict whose message is meant for the user. An upload picks an extension, writes the
 * bytes under a new name in the workspace's folder and returns the download URL. That URL is the
 * handle for later calls: deletion and the existence check first ask estUrlDeStockage whether it
 * belongs to the storage, then turn it back into a path.
 */
#include "common/cloud/storage_media.h"

#include "base/ids.h"
#include "base/log.h"
#include "common/cloud/cloud_paths.h"
#include "common/models/nombre_texte.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_error.h"
#include "platform/paths/standard_paths.h"

#include <QUrl>
#include <QUuid>

#include <cmath>

namespace zerya::services {

namespace {

constexpr char storageTag[] = "[STOCKAGE]";

QString normalised(const QString& contentType)
{
    return contentType.trimmed().toLower();
}

bool hostMatches(const QString& host, const QString& expected)
{
    // The added dot keeps the match on whole labels: "a.storage.googleapis.com" matches
    // "storage.googleapis.com", "mystorage.googleapis.com" does not.
    return host == expected || host.endsWith(QLatin1Char('.') + expected);
}

// The installed storage, or null when the cloud is not open.
std::shared_ptr<cloud::Storage> installedStorage()
{
    if (!cloud::hasCloudApp())
        return nullptr;
    return cloud::cloudServices().storage;
}

// The extensions of a workspace's configuration media without one of their own.
const QHash<QString, QString>& configMediaExtensions()
{
    // Keys must be lower-case, as extensionFor looks them up with a normalised type. A type
    // missing here gives an empty extension.
    static const QHash<QString, QString> byType{
        {QStringLiteral("image/jpeg"), QStringLiteral(".jpg")},  {QStringLiteral("image/png"), QStringLiteral(".png")},
        {QStringLiteral("image/webp"), QStringLiteral(".webp")}, {QStringLiteral("audio/mp4"), QStringLiteral(".m4a")},
        {QStringLiteral("audio/aac"), QStringLiteral(".m4a")},   {QStringLiteral("audio/ogg"), QStringLiteral(".ogg")},
        {QStringLiteral("audio/mpeg"), QStringLiteral(".mp3")},  {QStringLiteral("audio/wav"), QStringLiteral(".wav")},
        {QStringLiteral("video/mp4"), QStringLiteral(".mp4")},
    };
    return byType;
}

// "5,3": one decimal, a decimal comma.
QString mo(qint64 bytes)
{
    return models::fixe(double(bytes) / double(LimitesMedia::kMo), 1);
}

QString limitInMo(qint64 limit)
{
    // A limit under one Mo keeps its decimal: half a Mo reads "0,5", where rounding to a whole
    // number would announce 1.
    if (limit < LimitesMedia::kMo)
        return mo(limit);
    return QString::number(std::llround(double(limit) / double(LimitesMedia::kMo)));
}

VerdictTaille refus(const QString& message, bool proposerDocument = false)
{
    return VerdictTaille{false, message, proposerDocument};
}

} // namespace

qint64 LimitesMedia::pour(const QString& contentType)
{
    const QString type = contentType.toLower();
    // WebP is told apart inside the image branch because it has the stickers' own limit. A type
    // that is neither image, video nor audio gets the document limit.
    if (type.startsWith(QLatin1String("image/")))
        return type.contains(QLatin1String("webp")) ? autocollant : image;
    if (type.startsWith(QLatin1String("video/")))
        return video;
    if (type.startsWith(QLatin1String("audio/")))
        return audio;
    return document;
}

QString LimitesMedia::nom(const QString& contentType)
{
    const QString type = contentType.toLower();
    // These branches must stay in step with pour(): verifierTaille puts this word and that limit
    // in the same sentence.
    if (type.startsWith(QLatin1String("image/")))
        return type.contains(QLatin1String("webp")) ? QStringLiteral("autocollant") : QStringLiteral("image");
    if (type.startsWith(QLatin1String("video/")))
        return QStringLiteral("vidéo");
    if (type.startsWith(QLatin1String("audio/")))
        return QStringLiteral("fichier audio");
    return QStringLiteral("document");
}

QString extensionSure(const QString& fileName)
{
    return paths::plainExtension(fileName);
}

QString extensionFor(const QString& fileName, const QString& contentType, const QHash<QString, QString>& byType)
{
    // Any dot makes the name decide, whatever the type says. "photo" with "image/png" takes ".png"
    // from the table.
    if (fileName.contains(QLatin1Char('.')))
        return extensionSure(fileName);
    return byType.value(normalised(contentType));
}

QString hoteTelechargementStockage()
{
    return QStringLiteral("firebasestorage.googleapis.com");
}

QString hoteApiStockage()
{
    return QStringLiteral("storage.googleapis.com");
}

bool estUrlDeStockage(const QString& url)
{
    if (url.trimmed().isEmpty())
        return false;
    const QUrl parsed(url.trimmed());
    if (!parsed.isValid())
        return false;
    // The host itself, not the text anywhere in the URL: "?next=storage…" is not ours.
    const QString host = parsed.host().toLower();
    if (!host.isEmpty() && (parsed.scheme() == QLatin1String("https") || parsed.scheme() == QLatin1String("http"))
        && (hostMatches(host, hoteTelechargementStockage()) || hostMatches(host, hoteApiStockage())))
        return true;
    // A file: URL can also come from the storage in use, and only that storage can tell its own
    // files from others.
    if (!parsed.isLocalFile())
        return false;
    const auto storage = installedStorage();
    if (!storage)
        return false;
    try {
        // The path is not needed: not throwing is the answer.
        storage->pathFromUrl(url.trimmed());
        return true;
    } catch (const cloud::StorageException&) {
        return false;
    }
}

QCoro::Task<QString> uploadConfigMedia(QByteArray bytes, QString fileName, QString folder, QString contentType,
                                       QString tenantId)
{
    // Worked out before the moves below, while contentType still holds its text. This function is
    // no coroutine; it hands on the task of uploadConfigFile, which owns its arguments by value.
    const QString extension = extensionFor(fileName, contentType, configMediaExtensions());
    return uploadConfigFile(std::move(bytes), extension, std::move(folder), std::move(contentType),
                            std::move(tenantId));
}

QCoro::Task<QString> uploadConfigFile(QByteArray bytes, QString extension, QString folder, QString contentType,
                                      QString tenantId)
{
    const std::shared_ptr<cloud::Storage> storage = cloud::cloudServices().storage;
    // The new UUID gives each upload its own object, so sending the same file twice replaces
    // nothing, and URLs already saved keep their content.
    const QString path = cloudpath::configObject(tenantId, folder, newUuid() + extension);
    const std::shared_ptr<cloud::UploadTask> upload = storage->putData(path, std::move(bytes), contentType);
    // The URL is asked for only once the object is written. A failed upload throws here and
    // reaches the caller.
    co_await upload->result();
    co_return co_await storage->downloadUrl(path);
}

QCoro::Task<void> deleteStorageByUrl(std::optional<QString> url)
{
    // A URL from elsewhere is left alone without an error, so callers can pass whatever address a
    // record holds.
    if (!url || url->trimmed().isEmpty() || !estUrlDeStockage(*url))
        co_return;
    const auto storage = installedStorage();
    if (!storage)
        co_return;
    try {
        // Can still throw for a URL accepted above, since web addresses were checked by host only.
        const QString path = storage->pathFromUrl(url->trimmed());
        co_await storage->deleteObject(path);
    } catch (const std::exception& e) {
        // Already gone or not ours to delete: nothing to tell anyone.
        zlog(storageTag, QStringLiteral("Suppression ignorée : %1").arg(QString::fromUtf8(e.what())));
    }
}

QCoro::Task<std::optional<bool>> mediaExiste(QString url)
{
    // Nothing can be asked about a URL outside the storage, so it counts as present, and so does
    // an empty one.
    if (url.trimmed().isEmpty() || !estUrlDeStockage(url))
        co_return true;
    const auto storage = installedStorage();
    // None means "could not tell", which callers must keep apart from false.
    if (!storage)
        co_return std::nullopt;
    try {
        const QString path = storage->pathFromUrl(url.trimmed());
        co_await storage->metadata(path);
        co_return true;
    } catch (const cloud::StorageException& e) {
        // Only this code proves the object is gone. A network failure or a refusal gives none, so
        // a media is not declared lost during an outage.
        if (e.code() == QLatin1String("object-not-found"))
            co_return false;
        co_return std::nullopt;
    } catch (...) {
        co_return std::nullopt;
    }
}

QString mimeForFileName(const QString& fileName)
{
    // Drops the leading dot and the case: ".JPG" becomes "jpg". A name without an extension falls
    // through to the generic type at the end.
    const QString ext = extensionSure(fileName).mid(1).toLower();
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        return QStringLiteral("image/jpeg");
    if (ext == QLatin1String("png"))
        return QStringLiteral("image/png");
    if (ext == QLatin1String("webp"))
        return QStringLiteral("image/webp");
    if (ext == QLatin1String("mp3"))
        return QStringLiteral("audio/mpeg");
    // Both extensions give the MP4 audio type, so a ".aac" file is never reported as "audio/aac".
    if (ext == QLatin1String("m4a") || ext == QLatin1String("aac"))
        return QStringLiteral("audio/mp4");
    if (ext == QLatin1String("ogg"))
        return QStringLiteral("audio/ogg");
    if (ext == QLatin1String("wav"))
        return QStringLiteral("audio/wav");
    if (ext == QLatin1String("mp4"))
        return QStringLiteral("video/mp4");
    // verifierFormat lets this type through, and pour() gives it the document limit.
    return QStringLiteral("application/octet-stream");
}

VerdictTaille verifierFormat(const QString& contentType)
{
    const QString type = normalised(contentType);
    // Without this test an empty type would reach the last return and pass as a document.
    if (type.isEmpty())
        return refus(QStringLiteral("Type de fichier inconnu. Choisissez une image JPG ou PNG, ou une vidéo MP4."));
    if (type.startsWith(QLatin1String("image/"))) {
        if (type == QLatin1String("image/jpeg") || type == QLatin1String("image/png"))
            return {};
        // Since verifierMedia starts with this check, it refuses WebP as well; the sticker limit
        // matters to callers of verifierTaille alone.
        if (type == QLatin1String("image/webp"))
            return refus(QStringLiteral(
                "Le WebP n'est accepté que pour les autocollants. Enregistrez l'image en JPG ou en PNG."));
        return refus(QStringLiteral("Format d'image refusé par WhatsApp. Seuls le JPG et le PNG passent."));
    }
    if (type.startsWith(QLatin1String("video/"))) {
        if (type == QLatin1String("video/mp4") || type == QLatin1String("video/3gpp"))
            return {};
        return refus(QStringLiteral(
            "Format vidéo refusé par WhatsApp. Convertissez le fichier en MP4 (vidéo H.264, son AAC)."));
    }
    if (type.startsWith(QLatin1String("audio/"))) {
        // The whole type must match, so "audio/wav" is refused.
        static const QStringList accepted{QStringLiteral("audio/aac"), QStringLiteral("audio/mp4"),
                                          QStringLiteral("audio/mpeg"), QStringLiteral("audio/amr"),
                                          QStringLiteral("audio/ogg")};
        if (accepted.contains(type))
            return {};
        return refus(QStringLiteral("Format audio refusé par WhatsApp."));
    }
    // Whatever is not image, video or audio travels as a document, with no list of formats to
    // meet.
    return {};
}

VerdictTaille verifierTaille(qint64 size, const QString& contentType)
{
    const qint64 limit = LimitesMedia::pour(contentType);
    // The limit itself is accepted; one byte more is refused.
    if (size <= limit)
        return {};
    const QString kind = LimitesMedia::nom(contentType);
    // Sending as a document is offered only when it would help: the file is not already held to
    // the document limit, and it fits within it. A video just over its own limit gets the offer;
    // one beyond the document limit does not.
    const bool document = limit != LimitesMedia::document && size <= LimitesMedia::document;
    if (document)
        return refus(QStringLiteral("Cette ") + kind + QStringLiteral(" fait ") + mo(size)
                         + QStringLiteral(" Mo : WhatsApp n'accepte que ") + limitInMo(limit)
                         + QStringLiteral(" Mo pour une ") + kind
                         + QStringLiteral(". Vous pouvez l'envoyer en DOCUMENT (jusqu'à 100 Mo) : le client la "
                                          "recevra en pièce jointe."),
                     true);
    return refus(QStringLiteral("Ce fichier fait ") + mo(size) + QStringLiteral(" Mo. WhatsApp n'accepte que ")
                 + limitInMo(limit) + QStringLiteral(" Mo, quel que soit le type."));
}

VerdictTaille verifierMedia(qint64 size, const QString& contentType)
{
    // The format comes first, so an oversized GIF is refused for its format and the user is not
    // told to shrink a file that would be refused anyway.
    VerdictTaille format = verifierFormat(contentType);
    if (!format.accepte)
        return format;
    return verifierTaille(size, contentType);
}

} // namespace zerya::services
