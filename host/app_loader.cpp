#include "app_loader.h"

#include "platform/channel/host_services.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <atomic>
#include <thread>

namespace zerya::host {

QString applicationLibraryPath()
{
    const QString fromEnv = qEnvironmentVariable("ZERYA_APP_LIBRARY");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libzerya_app.so"));
}

LibraryStart startApplicationLibrary(const QString& path, const ZeryaHostServices& services,
                                     const WhileLoading& whileLoading)
{
    if (!QFileInfo::exists(path))
        return {QStringLiteral("La bibliothèque de l'application est introuvable : %1").arg(path)};

    // Owned by the application so that the object goes with it; deleting a
    // QLibrary never unloads the library.
    auto* library = new QLibrary(path, QCoreApplication::instance());
    // The dynamic loader's work (mapping, relocations) keeps the UI thread
    // free meanwhile; the library's code runs only from its entry point,
    // on this thread.
    bool loaded = false;
    std::atomic<bool> done = false;
    std::thread loader([library, &loaded, &done] {
        loaded = library->load();
        done.store(true, std::memory_order_release);
    });
    if (whileLoading)
        whileLoading([&done] { return done.load(std::memory_order_acquire); });
    loader.join();
    if (!loaded) {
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
    if (code == ZERYA_APP_ALREADY_RUNNING)
        return {QString(), true};
    if (code != 0)
        return {QStringLiteral("L'application n'a pas pu démarrer (code %1).").arg(code)};
    // Never unloaded: its code runs until the process ends.
    return {};
}

} // namespace zerya::host
