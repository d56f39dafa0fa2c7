/*
 * The settings decide which set of cloud services the process gets. openCloud either loads a
 * separate library and lets its entry point fill a CloudServices, or builds local services over
 * one shared backend in the data folder. Both ways report failure by throwing CloudUnavailable.
 */
#include "platform/cloud/cloud_services.h"

#include "platform/cloud/local/local_auth.h"
#include "platform/cloud/local/local_backend.h"
#include "platform/cloud/local/local_document_store.h"
#include "platform/cloud/local/local_storage.h"
#include "platform/cloud/remote_library.h"
#include "platform/paths/standard_paths.h"
#include "platform/settings/app_settings.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace zerya::cloud {

QString remoteCloudLibraryFile()
{
    return paths::besideApplicationLibrary(QStringLiteral("libzerya_cloud_remote.so"));
}

CloudServices openRemoteCloudFrom(const QString& libraryFile, const settings::AppSettings& settings)
{
    // Never unloaded: the services it makes run its code until the process ends.
    QLibrary library(libraryFile);
    // resolve loads the library when needed. Taking the type from the declared function keeps this
    // cast in step with its signature.
    const auto open = reinterpret_cast<decltype(&zerya_open_remote_cloud)>(library.resolve("zerya_open_remote_cloud"));
    if (!open)
        throw CloudUnavailable(QStringLiteral("Le service cloud distant n'a pas pu être chargé (%1) : %2")
                                   .arg(libraryFile, QFileInfo::exists(libraryFile)
                                                         ? library.errorString()
                                                         : QStringLiteral("fichier introuvable")));
    CloudServices services;
    QString error;
    // The entry point reports failure by returning false with the reason in error.
    if (!open(&settings, &services, &error))
        throw CloudUnavailable(error);
    return services;
}

QString localBackendFolder(const settings::AppSettings& settings)
{
    return QDir(settings.dataFolder).filePath(QStringLiteral("local-cloud"));
}

CloudServices openCloud(const settings::AppSettings& settings)
{
    // Private at start, also when an earlier version made it readable to all.
    paths::makePrivateFolder(settings.dataFolder);
    // Returning before the try block keeps remote failures from being reworded as local data
    // errors.
    if (settings.backend == settings::Backend::Firebase)
        return openRemoteCloudFrom(remoteCloudLibraryFile(), settings);
    try {
        CloudServices services;
        services.localBackend = local::LocalBackend::open(localBackendFolder(settings));
        // The document store, authentication and storage share this one object, as they do the
        // backend.
        auto faults = std::make_shared<local::DeviceFaults>();
        services.documents = local::LocalDocumentStore::create(services.localBackend, faults);
        auto auth = std::make_shared<local::LocalAuth>(services.localBackend, faults);
        // The uid is looked up when the callback runs, so it follows sign-in and sign-out; it is
        // empty when nobody is signed in. The weak pointer keeps the callback from extending the
        // life of the auth object. The cast is needed because services.documents is not typed as
        // the local store.
        std::static_pointer_cast<local::LocalDocumentStore>(services.documents)
            ->setCaller([weak = std::weak_ptr(auth)] {
                const auto a = weak.lock();
                const auto user = a ? a->currentUser() : std::nullopt;
                return user ? user->uid : QString();
            });
        services.auth = auth;
        services.storage = std::make_shared<local::LocalStorage>(services.localBackend, faults);
        services.messaging = std::make_shared<Messaging>();
        return services;
    } catch (const std::exception& e) {
        // Any standard exception from the steps above becomes the one type callers expect, with
        // the folder named in the message.
        throw CloudUnavailable(QStringLiteral("Impossible d'ouvrir les données locales (%1) : %2")
                                   .arg(localBackendFolder(settings), QString::fromUtf8(e.what())));
    }
}

} // namespace zerya::cloud
