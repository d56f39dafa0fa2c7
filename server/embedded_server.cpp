#include "server/embedded_server.h"

#include "platform/cloud/local/local_backend.h"
#include "server/function_table.h"
#include "server/functions.h"
#include "server/functions_host.h"
#include "server/rules.h"
#include "server/store.h"

#include <QDir>

namespace zerya::server {

struct EmbeddedServer::Watches {
    std::vector<Subscription> subscriptions;
};

std::unique_ptr<EmbeddedServer> EmbeddedServer::start(std::shared_ptr<cloud::local::LocalBackend> backend,
                                                      ServerOptions options, bool withAccessRules)
{
    std::unique_ptr<EmbeddedServer> server(new EmbeddedServer);
    server->m_backend = backend;
    if (options.mailOutFolder.isNull() && !backend->isInMemory())
        options.mailOutFolder = defaultMailOutFolder(*backend);
    server->m_env = std::make_unique<ServerEnvironment>(std::make_shared<LocalStore>(backend), std::move(options));
    server->m_host = std::make_unique<FunctionsHost>(*server->m_env, allFunctions());
    server->m_watches = std::make_unique<Watches>();
    server->m_watches->subscriptions = startServerWatches(*server->m_env);
    if (withAccessRules) {
        backend->setAccessRules(std::make_shared<ServerRules>());
        server->m_rules = true;
    }
    return server;
}

EmbeddedServer::~EmbeddedServer()
{
    m_host.reset(); // no call runs past this point
    m_watches.reset();
    if (m_env)
        m_env->stop();
    if (m_rules)
        m_backend->setAccessRules(nullptr);
}

QString EmbeddedServer::url() const
{
    return m_host->url();
}

QString EmbeddedServer::defaultMailOutFolder(const cloud::local::LocalBackend& backend)
{
    // The stored objects are in local-cloud/storage: the mail goes beside them.
    QDir folder(backend.storageFolder());
    folder.cdUp();
    return folder.filePath(QStringLiteral("mail-out"));
}

} // namespace zerya::server
