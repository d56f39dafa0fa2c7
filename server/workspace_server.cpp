/*
 * Builds the environment, then the host and the watches that work on it, and takes them down host
 * first, so the environment is stopped only once neither can use it.
 */
#include "server/workspace_server.h"

#include "server/functions.h"
#include "server/store.h"

namespace zerya::server {

WorkspaceServer::WorkspaceServer(std::shared_ptr<Store> store, ServerOptions options,
                                 std::unique_ptr<CallerIdentity> identity, HostAddress address,
                                 std::shared_ptr<Accounts> accounts)
    : m_store(std::move(store))
{
    // The store parameter was moved from above and is empty by now, hence m_store.
    m_env = std::make_unique<ServerEnvironment>(m_store, std::move(options), std::move(accounts));
    m_host = std::make_unique<FunctionsHost>(*m_env, allFunctions(), std::move(identity), std::move(address));
    m_watches = startServerWatches(*m_env);
}

WorkspaceServer::~WorkspaceServer()
{
    m_host.reset(); // no call runs past this point
    m_watches.clear();
    m_env->stop();
}

QString WorkspaceServer::url() const
{
    return m_host->url();
}

int WorkspaceServer::port() const
{
    return m_host->port();
}

} // namespace zerya::server
