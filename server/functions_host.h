#pragma once

// The callable protocol on the loopback: POST /<function> with the JSON body
// {"data": …} and the caller's ID token as bearer; the reply is 200
// {"result": …} or {"error": {"message", "status"}}. The token is verified
// with the embedded accounts' key; each call runs as one transaction on the
// backend's worker. Beside them, the pages clients open from their links
// (server/pages/client_pages.h).

#include "server/function_table.h"

#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <thread>

namespace httplib {
class Server;
}

namespace zerya::server {

class ServerEnvironment;
class Store;

// Who calls: the bearer token verified, then the account as it stands at
// each call, so that a demoted, disabled or deleted account keeps no right
// its token still names.
class CallerIdentity {
public:
    virtual ~CallerIdentity() = default;
    // The claims of a token that verifies; none otherwise. Any thread.
    virtual std::optional<QVariantMap> verify(const QString& token) = 0;
    // The account's custom claims now; none for an unknown or disabled
    // account. On the store's worker.
    virtual std::optional<QVariantMap> currentClaims(Store& store, const QString& uid) = 0;
};

// Where the functions are served.
struct HostAddress {
    QString host = QStringLiteral("127.0.0.1");
    int port = 0; // 0: any free port
    // PEM files: served over TLS with them; none: plain HTTP (the loopback,
    // or behind the operator's TLS proxy).
    QString certificateFile;
    QString privateKeyFile;
};

class FunctionsHost {
public:
    // Without an identity, the embedded backend's accounts.
    FunctionsHost(ServerEnvironment& env, FunctionTable functions, std::unique_ptr<CallerIdentity> identity = {},
                  HostAddress address = {});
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
    std::unique_ptr<CallerIdentity> m_identity;
    HostAddress m_address;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
};

} // namespace zerya::server
