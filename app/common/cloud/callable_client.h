#pragma once

// The one client of the cloud functions: POST <host>/<name> with the JSON
// body {"data": args} and the signed-in user's ID token as bearer; the
// reply's "result" object comes back. Every failure is a CallableException
// whose message is a French sentence fit for the user, except a failure of
// the authentication service while it hands out the token, which reaches
// the caller unchanged. The client keeps no state between calls; clients of
// the process's connection tell FunctionsHealth whether its host answered.

#include "base/errors.h"

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace zerya::cloud {
class Auth;
}

namespace zerya::data {

// The server's message is meant for the user.
class CallableException : public UserFacingError {
public:
    enum class Cause {
        Server,      // the host answered: a refusal or an error of its own
        Unreachable, // the request never reached the host
        NoHost,      // no functions host is configured on this computer
    };

    // status: the server's status ("PERMISSION_DENIED", …), "unknown" when
    // the server gave none, "unavailable" when the request never reached it
    // (the cause is then Unreachable, else Server).
    CallableException(QString message, QString status);

    const QString& status() const { return m_status; }
    Cause cause() const { return m_cause; }

    // "Réseau indisponible. Vérifiez votre connexion." / "unavailable".
    static CallableException networkUnavailable();
    // The one sentence for actions that need the workspace's server when
    // this computer has none / "unavailable" (the work a network failure
    // hands over, such as the offline queue, stays the same).
    static CallableException noFunctionsHost();

private:
    CallableException(QString message, QString status, Cause cause);

    QString m_status;
    Cause m_cause;
};

class CallableClient {
public:
    // The process's cloud connection (cloud_app.h), read at each call: its
    // functions host and its authentication. With no functions host (the
    // embedded backend has no functions) every call fails with
    // noFunctionsHost().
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
    // The same result as the reply's JSON (parsed on the pool when long):
    // for a long answer its caller reads in parts, on several threads,
    // rather than as one tree of variants.
    QCoro::Task<QJsonObject> callJson(QString name, QVariantMap args = {}) const;
    // The same, or nothing when no server answers or the one that answers
    // does not know the function yet: the device then works it out itself.
    // A refusal of the server still throws.
    QCoro::Task<std::optional<QVariantMap>> callIfKnown(QString name, QVariantMap args = {}) const;

private:
    bool m_fromCloudApp = false;
    QString m_host;
    std::shared_ptr<cloud::Auth> m_auth;
    QPointer<QNetworkAccessManager> m_network;
};

} // namespace zerya::data
