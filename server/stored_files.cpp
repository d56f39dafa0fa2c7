#include "server/stored_files.h"

#include "platform/paths/standard_paths.h"
#include "server/call_context.h"
#include "server/outbound/mail_channel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include <algorithm>

namespace zerya::server {

namespace {

bool storedPathIsClean(const QString& path)
{
    if (path.isEmpty() || path.startsWith(u'/') || path.contains(u'\\') || path.toUtf8().size() > 1024)
        return false;
    if (std::any_of(path.cbegin(), path.cend(), [](QChar c) { return c.category() == QChar::Other_Control; }))
        return false;
    const QStringList segments = path.split(u'/');
    return std::none_of(segments.cbegin(), segments.cend(), [](const QString& s) {
        return s.isEmpty() || s == QLatin1String(".") || s == QLatin1String("..");
    });
}

} // namespace

QString storeObject(const QString& storageFolder, const QString& objectPath, const QByteArray& bytes,
                    const QString& failure)
{
    if (!storedPathIsClean(objectPath))
        throw HttpsError::invalidArgument(QStringLiteral("Nom de fichier invalide."));
    // A store that keeps no files on this computer: nothing is written beside the server.
    if (storageFolder.isEmpty())
        throw HttpsError::unavailable(failure);
    // The URL is built on the folder as the storage layer names it, not its real path.
    const QString root = QDir::cleanPath(QDir(storageFolder).absolutePath());
    const QString file = QDir::cleanPath(root + u'/' + objectPath);
    if (!file.startsWith(root + u'/'))
        throw HttpsError::invalidArgument(QStringLiteral("Nom de fichier invalide."));
    if (!paths::makePrivateFolder(root))
        throw HttpsError::unavailable(failure);
    // A link inside the storage folder must not lead the file out of it: the
    // deepest part that exists decides, before any folder is made.
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    const QString folder = QFileInfo(file).path();
    QString probe = file;
    while (probe.size() > root.size() && !QFileInfo(probe).isSymLink() && !QFileInfo::exists(probe))
        probe = QFileInfo(probe).path();
    const QString real = QFileInfo(probe).canonicalFilePath();
    if (canonicalRoot.isEmpty() || real.isEmpty() || (real != canonicalRoot && !real.startsWith(canonicalRoot + u'/')))
        throw HttpsError::invalidArgument(QStringLiteral("Nom de fichier invalide."));
    if (!paths::makePrivateFolder(folder))
        throw HttpsError::unavailable(failure);
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw HttpsError::unavailable(failure);
    paths::makePrivateFile(file);
    return QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
}

void removeStoredObject(const QString& storageFolder, const QString& tenant, const QString& folder,
                        const QString& url)
{
    if (url.trimmed().isEmpty())
        return;
    bool inStorage = false;
    const QString file = mailStoredFile(storageFolder, tenant, QUrl(url.trimmed(), QUrl::TolerantMode), &inStorage);
    const QString canonicalRoot = QFileInfo(QDir::cleanPath(QDir(storageFolder).absolutePath())).canonicalFilePath();
    const QString own = canonicalRoot + QStringLiteral("/tenants/%1/%2").arg(tenant, folder);
    if (file.isEmpty() || canonicalRoot.isEmpty() || !file.startsWith(own + u'/'))
        return;
    if (!QFile::remove(file))
        return;
    // Folders hold nothing but objects: those left empty go too.
    QString parent = QFileInfo(file).path();
    while (parent.size() > own.size() && QDir().rmdir(parent))
        parent = QFileInfo(parent).path();
}

} // namespace zerya::server
