#pragma once

// The callable protocol on the loopback: POST /<function> with the JSON body
// {"data": …} and the caller's ID token as bearer; the reply is 200
// {"result": …} or {"error": {"message", "status"}}. The token is verified
// with the embedded accounts' key; each call runs as one transaction on the
// backend's worker. Beside them, the pages clients open from their links
// (server/client_pages.h).

#include "server/function_table.h"

#include <QString>

#include <memory>
#include <thread>

namespace httplib {
class Server;
}

namespace zerya::cloud::local {
class LocalAuthAdmin;
}

namespace zerya::server {

class ServerEnvironment;

class FunctionsHost {
public:
    FunctionsHost(ServerEnvironment& env, FunctionTable functions);
    ~FunctionsHost();
    FunctionsHost(const FunctionsHost&) = delete;
    FunctionsHost& operator=(const FunctionsHost&) = delete;

    int port() const { return m_port; }
    QString url() const;

    struct Answer {
        int httpStatus = 200;
        QByteArray body; // JSON
    };
    // One call as the endpoint serves it (any thread but the worker).
    Answer serve(const QString& function, const QByteArray& body, const QString& bearerToken);

private:
    ServerEnvironment& m_env;
    FunctionTable m_functions;
    std::unique_ptr<cloud::local::LocalAuthAdmin> m_accounts;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
};

} // namespace zerya::server
