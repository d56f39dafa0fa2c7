// zerya-server: the workspace's server as a program of its own, for a team
// on several computers. It answers the application's functions over HTTP
// for one Firebase project (or one embedded data folder), holds nothing of
// its own between two calls, and stops cleanly on SIGINT or SIGTERM.

#include "base/errors.h"
#include "base/log.h"
#include "platform/cloud/local/local_backend.h"
#include "server/server_settings.h"
#include "server/store.h"
#include "server/workspace_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcessEnvironment>
#include <QTextStream>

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

std::unique_ptr<server::WorkspaceServer> startServer(const ServerSettings& settings)
{
    if (settings.store == ServerSettings::StoreKind::Embedded) {
        auto backend = cloud::local::LocalBackend::open(QDir(settings.dataFolder).filePath(QStringLiteral("local-cloud")));
        zlog(kTag, QStringLiteral("base embarquée du dossier %1").arg(settings.dataFolder));
        return std::make_unique<server::WorkspaceServer>(std::make_shared<server::LocalStore>(backend),
                                                         optionsOf(settings), nullptr, addressOf(settings));
    }
    throw std::runtime_error("le serveur sur Firestore n'est pas encore disponible dans cette version");
}

} // namespace

int main(int argc, char** argv)
{
    // Every thread started from here on leaves these signals to the wait below.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);

    QCoreApplication::setOrganizationName(QStringLiteral("morvane"));
    QCoreApplication::setApplicationName(QStringLiteral("zerya-server"));
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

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
    sigwait(&stops, &signal);
    zlog(kTag, QStringLiteral("arrêt demandé (%1) : fin des appels en cours").arg(signal == SIGTERM ? "SIGTERM" : "SIGINT"));
    server.reset();
    zlog(kTag, QStringLiteral("arrêté"));
    return 0;
}
