/*
 * Ties a WorkspaceServer to a local backend for one object's lifetime: both share the backend, and
 * the access rules are hung on it last.
 */
#include "server/embedded_server.h"

#include "platform/cloud/local/local_backend.h"
#include "server/rules.h"
#include "server/store.h"
#include "server/workspace_server.h"

#include <QDir>

namespace zerya::server {

std::unique_ptr<EmbeddedServer> EmbeddedServer::start(std::shared_ptr<cloud::local::LocalBackend> backend,
                                                      ServerOptions options, bool withAccessRules)
{
    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<EmbeddedServer> server(new EmbeddedServer);
    server->m_backend = backend;
    // Only a null folder gets the default; an empty but non-null one is kept as given.
    if (options.mailOutFolder.isNull() && !backend->isInMemory())
        options.mailOutFolder = defaultMailOutFolder(*backend);
    server->m_server = std::make_unique<WorkspaceServer>(std::make_shared<LocalStore>(backend), std::move(options));
    if (withAccessRules) {
        backend->setAccessRules(std::make_shared<ServerRules>());
        // Set only here, so if building the server throws, the destructor leaves the backend's
        // rules alone.
        server->m_rules = true;
    }
    return server;
}

EmbeddedServer::~EmbeddedServer()
{
    // Reset by hand because members are destroyed after this body, when the rules would already be
    // gone.
    m_server.reset();
    if (m_rules)
        m_backend->setAccessRules(nullptr);
}

QString EmbeddedServer::url() const
{
    return m_server->url();
}

ServerEnvironment& EmbeddedServer::environment()
{
    return m_server->environment();
}

QString EmbeddedServer::defaultMailOutFolder(const cloud::local::LocalBackend& backend)
{
    // The stored objects are in local-cloud/storage: the mail goes beside them.
    QDir folder(backend.storageFolder());
    folder.cdUp();
    return folder.filePath(QStringLiteral("mail-out"));
}

} // namespace zerya::server
