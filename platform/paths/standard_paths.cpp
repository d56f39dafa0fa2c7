/*
 * Resolves each folder to an absolute path and creates it on the way, private to the account for
 * the application's own folders. An override, when set, comes before the system's location;
 * useDataFolder works by setting the overrides for data and cache. The outbox is derived from the
 * data folder and follows it. The permission helpers share one routine that strips the rights of
 * group and others.
 */
#include "platform/paths/standard_paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

#include <array>

#include <dlfcn.h>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace zerya::paths {

namespace {

QMutex& overridesMutex()
{
    static QMutex mutex;
    return mutex;
}

// Indexed by the value of Folder, so the size must match its number of enumerators. An empty entry
// means no override; access needs the mutex above held.
std::array<QString, 6>& overrides()
{
    static std::array<QString, 6> paths;
    return paths;
}

QString systemFolder(Folder which)
{
    switch (which) {
    case Folder::Temporary:
        return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/temporaire");
    case Folder::Documents:
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    case Folder::Downloads: {
        const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        return downloads.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::HomeLocation) : downloads;
    }
    case Folder::Cache:
        return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    case Folder::Outbox:
        // Going through folder() rather than the system location applies an override of the data
        // folder here as well.
        return folder(Folder::Data) + QStringLiteral("/zerya_outbox");
    case Folder::Data:
        return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    }
    return {};
}

// Drops the rights of group and others; a link is left alone.
void dropSharedRights(const QString& path)
{
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(path);
    // The rights are read without following a link. The mask then keeps the owner's and the
    // special bits: 0755 becomes 0700 and 0644 becomes 0600.
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0 || S_ISLNK(st.st_mode) || (st.st_mode & 077) == 0)
        return;
    ::chmod(native.constData(), st.st_mode & 07700);
#else
    Q_UNUSED(path);
#endif
}

} // namespace

bool makePrivateFolder(const QString& path)
{
    const QString target = QDir::cleanPath(QDir(path).absolutePath());
    QStringList missing;
    // The missing folders are noted before mkpath, since afterwards they look like any other. With
    // only /a present, /a/b/c gives /a/b and /a/b/c, and /a keeps its rights. The parent of the
    // root is itself, which ends the walk.
    for (QString at = target; !QFileInfo::exists(at);) {
        missing.prepend(at);
        const QString parent = QFileInfo(at).path();
        if (parent == at)
            break;
        at = parent;
    }
    if (!QDir().mkpath(target))
        return false;
    for (const QString& created : std::as_const(missing))
        dropSharedRights(created);
    // Covers a target that existed already and so is not in the list.
    dropSharedRights(target);
    return true;
}

void makePrivateFile(const QString& path)
{
    dropSharedRights(path);
}

void tightenTree(const QString& folder)
{
    if (!QFileInfo(folder).isDir())
        return;
    dropSharedRights(folder);
    // Hidden entries have to be asked for, or dot files would keep their rights. Subdirectories
    // alone, without FollowSymlinks, keeps the walk out of linked folders.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        dropSharedRights(it.next());
}

QString folder(Folder which)
{
    QString path;
    {
        // The lock ends with this block because systemFolder may call folder() again for the
        // outbox, and this mutex is not recursive.
        QMutexLocker lock(&overridesMutex());
        path = overrides()[size_t(which)];
    }
    if (path.isEmpty())
        path = systemFolder(which);
    path = QDir::cleanPath(QDir(path).absolutePath());
    // The cache holds the conversations' media, the temporary folder the
    // documents being made, the outbox the files being sent: this account's
    // alone. The person's own folders keep the rights they chose.
    if (which == Folder::Temporary || which == Folder::Cache || which == Folder::Outbox || which == Folder::Data)
        makePrivateFolder(path);
    else
        QDir().mkpath(path);
    return path;
}

QString pickerFolder(PickerFolder which)
{
    QStandardPaths::StandardLocation location = QStandardPaths::DocumentsLocation;
    switch (which) {
    case PickerFolder::Pictures:
        location = QStandardPaths::PicturesLocation;
        break;
    case PickerFolder::Movies:
        location = QStandardPaths::MoviesLocation;
        break;
    case PickerFolder::Documents:
        break;
    }
    const QString wanted = QStandardPaths::writableLocation(location);
    if (!wanted.isEmpty() && QFileInfo(wanted).isDir())
        return wanted;
    return QDir::homePath();
}

void overrideFolder(Folder which, const QString& path)
{
    QMutexLocker lock(&overridesMutex());
    overrides()[size_t(which)] = path;
}

bool useDataFolder(const QString& path)
{
    // Asked of the system directly: folder() could return the override set by an earlier call.
    const QString usual =
        QDir::cleanPath(QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).absolutePath());
    const QString chosen = path.isEmpty() ? usual : QDir::cleanPath(QDir(path).absolutePath());
    const bool isUsual = chosen == usual;
    // Both overrides are set on each call, so returning to the usual folder clears them. For
    // /srv/z, data becomes /srv/z and cache /srv/z/cache; neither is created until folder() is
    // called.
    overrideFolder(Folder::Data, isUsual ? QString() : chosen);
    overrideFolder(Folder::Cache, isUsual ? QString() : chosen + QStringLiteral("/cache"));
    return isUsual;
}

QString plainExtension(const QString& name, qsizetype maxLength)
{
    // "a.tar.GZ" gives ".GZ"; "name." and "x.a/b" give nothing, the first for its empty end, the
    // second for the slash.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    const QString ext = name.mid(dot + 1);
    if (ext.isEmpty() || ext.size() > maxLength)
        return {};
    for (QChar c : ext) {
        if (c.unicode() > 127 || !c.isLetterOrNumber())
            return {};
    }
    return QLatin1Char('.') + ext;
}

QString besideApplicationLibrary(const QString& fileName)
{
    // The address of this very function identifies the library it was loaded in, so it must stay
    // compiled into the application's library.
    Dl_info info{};
    const QString self = dladdr(reinterpret_cast<void*>(&besideApplicationLibrary), &info) && info.dli_fname
                             ? QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath()
                             : QString();
    return QDir(self).filePath(fileName);
}

} // namespace zerya::paths
