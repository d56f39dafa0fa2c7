#pragma once

// The workspace's server for the embedded backend: its functions answer on
// a loopback endpoint of their own, its access rules guard every client's
// request, and its sandboxes stand in for WhatsApp and the mail servers.

#include "server/server_environment.h"

#include <QString>

#include <memory>

namespace zerya::server {

class WorkspaceServer;

class EmbeddedServer {
public:
    // Listens on 127.0.0.1 at a free port, ready when it returns; installs
    // the access rules on the backend. Throws std::runtime_error when no
    // port can be opened.
    static std::unique_ptr<EmbeddedServer> start(std::shared_ptr<cloud::local::LocalBackend> backend,
                                                 ServerOptions options = {}, bool withAccessRules = true);
    // Stops listening, waits for the calls in progress, ends the watches and
    // takes the rules away.
    ~EmbeddedServer();
    EmbeddedServer(const EmbeddedServer&) = delete;
    EmbeddedServer& operator=(const EmbeddedServer&) = delete;

    // "http://127.0.0.1:<port>", the functions host of the process.
    QString url() const;
    ServerEnvironment& environment();

    // <data folder>/local-cloud/mail-out for a backend opened on local-cloud/.
    static QString defaultMailOutFolder(const cloud::local::LocalBackend& backend);

private:
    EmbeddedServer() = default;

    std::shared_ptr<cloud::local::LocalBackend> m_backend;
    std::unique_ptr<WorkspaceServer> m_server;
    bool m_rules = false;
};

} // namespace zerya::server
