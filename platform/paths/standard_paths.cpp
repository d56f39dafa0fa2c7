#include "platform/paths/standard_paths.h"

#include <QDir>
#include <QMutex>
#include <QStandardPaths>

#include <array>

namespace zerya::paths {

namespace {

QMutex& overridesMutex()
{
    static QMutex mutex;
    return mutex;
}

std::array<QString, 4>& overrides()
{
    static std::array<QString, 4> paths;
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
    }
    return {};
}

} // namespace

QString folder(Folder which)
{
    QString path;
    {
        QMutexLocker lock(&overridesMutex());
        path = overrides()[size_t(which)];
    }
    if (path.isEmpty())
        path = systemFolder(which);
    path = QDir::cleanPath(QDir(path).absolutePath());
    QDir().mkpath(path);
    return path;
}

void overrideFolder(Folder which, const QString& path)
{
    QMutexLocker lock(&overridesMutex());
    overrides()[size_t(which)] = path;
}

QString plainExtension(const QString& name, qsizetype maxLength)
{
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

} // namespace zerya::paths
