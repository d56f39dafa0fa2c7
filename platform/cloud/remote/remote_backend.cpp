/*
 * Turns the settings into a working set of cloud services, and reports failure to a caller that
 * takes no exceptions for it. The settings are checked and the project's folder made first;
 * authentication is then built, since the document and storage clients both draw their ID token
 * from it through one shared callback. The device cache opens last among the risky steps and goes,
 * with the gRPC client, to the document store. Failures inside travel as CloudUnavailable until
 * the exported function at the end turns them into false and a message.
 */
#include "platform/cloud/remote/remote_backend.h"

#include "platform/cloud/cloud_error.h"
#include "platform/cloud/remote/device_cache.h"
#include "platform/cloud/remote/grpc_firestore_rpc.h"
#include "platform/cloud/remote/remote_document_store.h"
#include "platform/cloud/remote/rest_auth.h"
#include "platform/cloud/remote/rest_storage.h"
#include "platform/secrets/secret_store.h"
#include "platform/cloud/remote_library.h"
#include "platform/paths/standard_paths.h"
#include "platform/settings/app_settings.h"

#include <QDir>

namespace zerya::cloud::remote {

namespace {

// The signed-in user's ID token for the calls; none when signed out or when
// it cannot be had (the call then fails on the server's side).
QCoro::Task<QString> idTokenOf(std::weak_ptr<RestAuth> weak)
{
    const auto auth = weak.lock();
    if (!auth || !auth->currentUser())
        co_return QString();
    try {
        // The local shared pointer keeps the authentication object alive while this waits, even if
        // the services are dropped meanwhile.
        co_return co_await auth->getIdToken(false);
    } catch (const AuthException&) {
        co_return QString();
    }
}

void require(const QString& value, const char* key)
{
    if (value.isEmpty())
        throw CloudUnavailable(QStringLiteral("Le service cloud distant demande le réglage « %1 » (voir le README).")
                                   .arg(QLatin1String(key)));
}

} // namespace

QString remoteBackendFolder(const settings::AppSettings& settings)
{
    // With data folder "/data" and project "demo" this gives "/data/remote-cloud/demo".
    return QDir(settings.dataFolder).filePath(QStringLiteral("remote-cloud/") + settings.projectId);
}

CloudServices openRemoteCloud(const settings::AppSettings& settings)
{
    require(settings.projectId, "project_id");
    // The emulators take any key; the real services refuse a call without one.
    if (settings.authEmulatorHost.isEmpty())
        require(settings.apiKey, "api_key");
    const QString folder = remoteBackendFolder(settings);
    if (!paths::makePrivateFolder(folder))
        throw CloudUnavailable(QStringLiteral("Impossible de créer le dossier des données : %1").arg(folder));
    paths::tightenTree(folder); // the device's copy of the workspace, as an earlier version left it

    RestAuthOptions authOptions;
    // The placeholder is reached only with an authentication emulator named: without one, an empty
    // key has already thrown above.
    authOptions.apiKey = settings.apiKey.isEmpty() ? QStringLiteral("emulateur") : settings.apiKey;
    authOptions.projectId = settings.projectId;
    authOptions.emulatorHost = settings.authEmulatorHost;
    authOptions.folder = folder;
    auto auth = std::make_shared<RestAuth>(authOptions, std::make_shared<secrets::KeychainSecretStore>());
    std::weak_ptr<RestAuth> weakAuth = auth;
    // The callback holds authentication weakly, so the clients that keep it do not prolong its
    // life; once it is gone they get an empty token.
    auto tokens = [weakAuth] { return idTokenOf(weakAuth); };

    // One flag picks both address and transport, so the unencrypted channel goes only with an
    // emulator's address.
    const bool emulated = !settings.firestoreEmulatorHost.isEmpty();
    auto rpc = std::make_shared<GrpcFirestoreRpc>(
        settings.projectId, emulated ? settings.firestoreEmulatorHost : QStringLiteral("firestore.googleapis.com:443"),
        emulated ? GrpcFirestoreRpc::Transport::Insecure : GrpcFirestoreRpc::Transport::Tls, tokens);

    CloudServices services;
    try {
        std::unique_ptr<DeviceCache> cache = DeviceCache::open(QDir(folder).filePath(QStringLiteral("cache.sqlite")));
        // Read before the cache is moved into the store, after which this pointer is null.
        services.notice = cache->damageNotice();
        services.documents = RemoteDocumentStore::create(std::move(rpc), std::move(cache));
    } catch (const std::exception& e) {
        throw CloudUnavailable(QStringLiteral("Impossible d'ouvrir le cache de l'appareil (%1) : %2")
                                   .arg(folder, QString::fromUtf8(e.what())));
    }
    // Project "demo" with no bucket set gives "demo.appspot.com".
    const QString bucket = settings.storageBucket.isEmpty() ? settings.projectId + QStringLiteral(".appspot.com")
                                                            : settings.storageBucket;
    services.storage = std::make_shared<RestStorage>(bucket, settings.storageEmulatorHost, tokens);
    services.auth = std::move(auth);
    services.messaging = std::make_shared<Messaging>();
    return services;
}

} // namespace zerya::cloud::remote

bool zerya_open_remote_cloud(const zerya::settings::AppSettings* settings, zerya::cloud::CloudServices* services,
                             QString* error)
{
    // On failure the exception comes before the assignment, so the caller's services stay as they
    // were; on success the error string is left untouched.
    try {
        *services = zerya::cloud::remote::openRemoteCloud(*settings);
        return true;
    } catch (const zerya::cloud::CloudUnavailable& e) {
        *error = e.message();
    } catch (const std::exception& e) {
        *error = QStringLiteral("Impossible d'ouvrir le service cloud distant : %1").arg(QString::fromUtf8(e.what()));
    }
    return false;
}
