#pragma once

// The workspace's server over one store: its environment, its functions on
// an HTTP endpoint and its watches (reactions, books, reminders). The
// embedded backend's server is one; zerya-server runs another over a
// Firebase project.

#include "server/functions_host.h"
#include "server/server_environment.h"

#include <QString>

#include <memory>
#include <vector>

namespace zerya::server {

class Accounts;
class Store;

class WorkspaceServer {
public:
    // Listening when it returns. Without an identity and accounts, the
    // embedded backend's (the store must then be it). Throws
    // std::runtime_error when the address cannot be opened.
    WorkspaceServer(std::shared_ptr<Store> store, ServerOptions options, std::unique_ptr<CallerIdentity> identity = {},
                    HostAddress address = {}, std::shared_ptr<Accounts> accounts = {});
    // Stops listening and waits for the calls in progress, ends the
    // watches, then the jobs of the worker.
    ~WorkspaceServer();
    WorkspaceServer(const WorkspaceServer&) = delete;
    WorkspaceServer& operator=(const WorkspaceServer&) = delete;

    QString url() const;
    int port() const;
    ServerEnvironment& environment() { return *m_env; }
    const std::shared_ptr<Store>& store() const { return m_store; }

private:
    std::shared_ptr<Store> m_store;
    std::unique_ptr<ServerEnvironment> m_env;
    std::unique_ptr<FunctionsHost> m_host;
    std::vector<Subscription> m_watches;
};

} // namespace zerya::server
