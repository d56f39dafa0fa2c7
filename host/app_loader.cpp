/*
 * Finds the application's shared library, loads it and hands control to its entry point together
 * with the host's services. The path is chosen separately from the start, which takes whatever
 * path it is given. A start that fails returns a message for the user, one that finds the
 * application already running sets a flag instead, and an empty result means success. The
 * QCoreApplication must exist before either function is called, since it gives the default
 * directory and owns the library object.
 */
#include "app_loader.h"

#include "platform/channel/host_services.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace zerya::host {

QString applicationLibraryPath()
{
    const QString fromEnv = qEnvironmentVariable("ZERYA_APP_LIBRARY");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libzerya_app.so"));
}

LibraryStart startApplicationLibrary(const QString& path, const ZeryaHostServices& services)
{
    if (!QFileInfo::exists(path))
        return {QStringLiteral("La bibliothèque de l'application est introuvable : %1").arg(path)};

    // Owned by the application so that the object goes with it; deleting a
    // QLibrary never unloads the library.
    auto* library = new QLibrary(path, QCoreApplication::instance());
    if (!library->load()) {
        // The message is built before the delete because errorString() belongs to the library
        // object.
        const QString message =
            QStringLiteral("Impossible de charger la bibliothèque de l'application (%1) : %2")
                .arg(path, library->errorString());
        delete library;
        return {message};
    }
    const auto entry = reinterpret_cast<ZeryaAppEntry>(library->resolve(ZERYA_APP_ENTRY_SYMBOL));
    if (!entry) {
        const QString message = QStringLiteral("La bibliothèque %1 n'a pas de point d'entrée « %2 ».")
                                    .arg(path, QString::fromLatin1(ZERYA_APP_ENTRY_SYMBOL));
        library->unload();
        delete library;
        return {message};
    }
    const int code = entry(&services);
    // Tested before the general non-zero case, so a second launch isn't reported as a failed
    // start.
    if (code == ZERYA_APP_ALREADY_RUNNING)
        return {QString(), true};
    if (code != 0)
        return {QStringLiteral("L'application n'a pas pu démarrer (code %1).").arg(code)};
    // Never unloaded: its code runs until the process ends.
    return {};
}

} // namespace zerya::host
