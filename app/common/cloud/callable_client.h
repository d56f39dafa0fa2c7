#pragma once

// The one client of the cloud functions: POST <host>/<name> with the JSON
// body {"data": args} and the signed-in user's ID token as bearer; the
// reply's "result" object comes back. Every failure is a CallableException
// whose message is a French sentence fit for the user, except a failure of
// the authentication service while it hands out the token, which reaches
// the caller unchanged. The client keeps no state between calls.

#include "base/errors.h"

#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>

class QNetworkAccessManager;

namespace zerya::cloud {
class Auth;
}

namespace zerya::data {

// The server's message is meant for the user.
class CallableException : public UserFacingError {
public:
    // status: the server's status ("PERMISSION_DENIED", …), "unknown" when
    // the server gave none, "unavailable" when the request never reached it.
    CallableException(QString message, QString status);

    const QString& status() const { return m_status; }

    // "Réseau indisponible. Vérifiez votre connexion." / "unavailable".
    static CallableException networkUnavailable();

private:
    QString m_status;
};

class CallableClient {
public:
    // The process's cloud connection (cloud_app.h), read at each call: its
    // functions host and its authentication. With no functions host (the
    // embedded backend has no functions) every call fails "unavailable".
    CallableClient();
    // An explicit host ("https://…" or "http://127.0.0.1:port", no trailing
    // '/') and authentication (null: calls go unsigned). Without a network
    // manager, calls share one of the calling thread's.
    CallableClient(QString functionsHost, std::shared_ptr<cloud::Auth> auth,
                   QNetworkAccessManager* network = nullptr);

    // The "result" object of the reply, or an empty map when the result is
    // not an object. After a 401 with a signed-in user, retries once with a
    // freshly issued token. Sets no time-out of its own. The client may be
    // dropped while a call runs.
    QCoro::Task<QVariantMap> call(QString name, QVariantMap args = {}) const;

private:
    bool m_fromCloudApp = false;
    QString m_host;
    std::shared_ptr<cloud::Auth> m_auth;
    QPointer<QNetworkAccessManager> m_network;
};

} // namespace zerya::data
