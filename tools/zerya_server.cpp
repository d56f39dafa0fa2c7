// zerya-server: the workspace's server as a program of its own, for a team
// on several computers. It answers the application's functions over HTTP
// for one Firebase project (or one embedded data folder), holds nothing of
// its own between two calls, and stops cleanly on SIGINT or SIGTERM.

#include "base/clock.h"
#include "base/errors.h"
#include "base/log.h"
#include "platform/cloud/local/local_backend.h"
#include "platform/cloud/remote/grpc_firestore_rpc.h"
#include "server/identity/firebase_identity.h"
#include "server/firestore_store.h"
#include "server/identity/identity_accounts.h"
#include "server/server_settings.h"
#include "server/identity/service_account.h"
#include "server/store.h"
#include "server/workspace_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTextStream>

#include <qcoro/qcorotask.h>

#include <csignal>
#include <memory>

#include <pthread.h>

using namespace zerya;
using server::ServerSettings;

namespace {

const char* const kTag = "[SERVEUR]";

server::ServerOptions optionsOf(const ServerSettings& settings)
{
    server::ServerOptions options;
    options.mailOutFolder = settings.mailOutFolder;
    options.operatorTenantId = settings.operatorTenantId;
    options.makerWebsite = settings.makerWebsite;
    // Other servers may share the store: the due work runs on one at a time.
    options.sharedStore = true;
    return options;
}

server::HostAddress addressOf(const ServerSettings& settings)
{
    server::HostAddress address;
    address.host = settings.host;
    address.port = settings.port;
    address.certificateFile = settings.tlsCertificate;
    address.privateKeyFile = settings.tlsKey;
    return address;
}

// A bearer for Google's services: the service account's access token, or
// the emulators' owner access.
using Bearer = std::function<std::optional<QString>()>;

// The choice is made once, here: a null account gives a bearer that answers "owner", any other
// gives one that asks the account for a token at each call, with the current UTC time. The closure
// holds the shared pointer, so the account lives as long as any copy of the bearer. A refused
// token is logged and comes back as nullopt.
Bearer bearerOf(const std::shared_ptr<server::ServiceAccount>& account)
{
    if (!account)
        return [] { return std::optional<QString>(QStringLiteral("owner")); };
    return [account]() -> std::optional<QString> {
        QString why;
        std::optional<QString> token = account->accessToken(zerya::now().toUTC(), QString::fromLatin1(server::kIdentityToolkitScope), &why);
        if (!token)
            zlog(kTag, QStringLiteral("pas de jeton d'accès du compte de service : %1").arg(why));
        return token;
    };
}

// Wraps the synchronous bearer as the coroutine the gRPC transport takes. The bearer is passed by
// value so that the coroutine frame owns its copy; a reference could dangle once the caller's
// lambda is gone. A missing token becomes an empty string here, so the transport can't tell the
// two apart.
QCoro::Task<QString> bearerTask(Bearer bearer)
{
    co_return bearer().value_or(QString());
}

// Builds the chain from the key file to the running server: account, bearers, store, accounts,
// identity. Failures such as a key that won't open leave as exceptions, which main turns into exit
// code 1.
std::unique_ptr<server::WorkspaceServer> startOnFirestore(const ServerSettings& settings)
{
    // Stays null when no key file is set, and bearerOf reads null as owner access.
    std::shared_ptr<server::ServiceAccount> account;
    if (!settings.serviceAccountFile.isEmpty()) {
        QFile key(settings.serviceAccountFile);
        if (!key.open(QIODevice::ReadOnly))
            throw std::runtime_error(
                QStringLiteral("la clé du compte de service %1 ne s'ouvre pas").arg(settings.serviceAccountFile).toStdString());
        account = std::make_shared<server::ServiceAccount>(key.readAll());
    }
    const bool firestoreEmulated = !settings.firestoreEmulatorHost.isEmpty();
    const bool authEmulated = !settings.authEmulatorHost.isEmpty();
    // Each service is judged on its own emulator setting. With only firestoreEmulatorHost set,
    // Firestore gets "owner" and a plain connection, while the identity service still uses the
    // account's token.
    const Bearer firestoreBearer = bearerOf(firestoreEmulated ? nullptr : account);
    const Bearer authBearer = bearerOf(authEmulated ? nullptr : account);

    const QString project = settings.projectId;
    const QString target = firestoreEmulated ? settings.firestoreEmulatorHost : settings.firestoreHost;
    const auto transport = firestoreEmulated ? cloud::remote::GrpcFirestoreRpc::Transport::Insecure
                                             : cloud::remote::GrpcFirestoreRpc::Transport::Tls;
    // The store receives a factory, not a connection. Everything is captured by value, since the
    // factory may run after this function has returned and its locals are gone.
    auto store = std::make_shared<server::FirestoreStore>([project, target, transport, firestoreBearer] {
        return std::make_unique<cloud::remote::GrpcFirestoreRpc>(project, target, transport,
                                                                 [firestoreBearer] { return bearerTask(firestoreBearer); });
    });

    server::IdentityToolkitOptions accountsOptions;
    accountsOptions.projectId = project;
    // Without the emulator the address keeps the default of IdentityToolkitOptions.
    if (authEmulated)
        accountsOptions.address = server::identityToolkitEmulatorAddress(settings.authEmulatorHost);
    accountsOptions.bearer = authBearer;
    auto accounts = std::make_shared<server::IdentityToolkitAccounts>(accountsOptions);
    // The same accounts object goes to the identity and to the server below, hence the shared
    // pointer.
    auto identity = std::make_unique<server::FirebaseIdentity>(
        server::FirebaseIdentity::Settings{project, authEmulated, settings.idTokenKeysUrl}, accounts);
    zlog(kTag, QStringLiteral("projet %1 sur %2%3").arg(project, target, firestoreEmulated ? QStringLiteral(" (émulateur)") : QString()));
    return std::make_unique<server::WorkspaceServer>(store, optionsOf(settings), std::move(identity), addressOf(settings),
                                                     accounts);
}

// The embedded store lives in the "local-cloud" subfolder of the data folder, and its server is
// given a null identity and no accounts. Any other store kind goes through Firestore.
std::unique_ptr<server::WorkspaceServer> startServer(const ServerSettings& settings)
{
    if (settings.store == ServerSettings::StoreKind::Embedded) {
        auto backend = cloud::local::LocalBackend::open(QDir(settings.dataFolder).filePath(QStringLiteral("local-cloud")));
        zlog(kTag, QStringLiteral("base embarquée du dossier %1").arg(settings.dataFolder));
        return std::make_unique<server::WorkspaceServer>(std::make_shared<server::LocalStore>(backend),
                                                         optionsOf(settings), nullptr, addressOf(settings));
    }
    return startOnFirestore(settings);
}

} // namespace

// The order matters: signals are blocked first, then settings are read, the log file is set, the
// server starts and the main thread waits. Exit codes are 0 for help or a requested stop, 2 for
// bad settings and 1 for a failed start.
int main(int argc, char** argv)
{
    // Every thread started from here on leaves these signals to the wait below.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    // A new thread inherits its creator's mask, so this must come before anything that may start
    // one. A signal that arrives during startup stays pending and is taken by sigwait, so the
    // server then starts and stops at once.
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);

    QCoreApplication::setOrganizationName(QStringLiteral("morvane"));
    QCoreApplication::setApplicationName(QStringLiteral("zerya-server"));
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    // Declared outside the try because the rest of main uses it.
    ServerSettings settings;
    try {
        bool help = false;
        settings = ServerSettings::load(QCoreApplication::arguments().mid(1), QProcessEnvironment::systemEnvironment(), &help);
        if (help) {
            out << ServerSettings::usage();
            return 0;
        }
    } catch (const server::ServerSettingsError& e) {
        err << "zerya-server : " << e.message() << "\n\n" << ServerSettings::usage();
        return 2;
    }
    // A log file that can't be set is only reported; the server starts all the same.
    if (!settings.logFile.isEmpty() && !logging::setLogFile(settings.logFile))
        zlog(kTag, QStringLiteral("le journal ne s'écrit pas dans %1").arg(settings.logFile));

    std::unique_ptr<server::WorkspaceServer> server;
    try {
        server = startServer(settings);
    } catch (...) {
        zlog(kTag, QStringLiteral("démarrage impossible : %1").arg(errorText(std::current_exception())));
        return 1;
    }
    zlog(kTag, QStringLiteral("à l'écoute sur %1").arg(server->url()));

    int signal = 0;
    // The main thread sleeps here and runs no Qt event loop, so events queued to objects living in
    // this thread are not delivered meanwhile. The set must be the one blocked above: a signal
    // left out of it would not end the wait.
    sigwait(&stops, &signal);
    zlog(kTag, QStringLiteral("arrêt demandé (%1) : fin des appels en cours").arg(signal == SIGTERM ? "SIGTERM" : "SIGINT"));
    // Destroyed explicitly so that the last log line comes after the server's destructor has
    // finished, and while app still exists.
    server.reset();
    zlog(kTag, QStringLiteral("arrêté"));
    return 0;
}
