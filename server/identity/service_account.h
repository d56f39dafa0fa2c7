#pragma once

// A service account's access to a Firebase project from outside it: its
// JSON key (e-mail, private key, token address) signs an RS256 assertion,
// exchanged at the token address for an access token, kept and renewed a
// few minutes before it expires. Neither the key nor a token is logged.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace zerya::server {

class ServiceAccount {
public:
    struct Exchange {
        int status = 0;
        QByteArray body;
    };
    // A form POST to the token address; none when it cannot be reached.
    using Post = std::function<std::optional<Exchange>(const QString& url, const QByteArray& form)>;

    // The key file's contents; std::runtime_error with a French sentence
    // when it is not a service account's key. Without `post`, an HTTP(S)
    // POST with a timeout of a few seconds.
    explicit ServiceAccount(const QByteArray& keyJson, Post post = {});
    ~ServiceAccount();

    QString email() const;
    QString projectId() const;

    // The signed assertion asking `scope` for an hour from `now`.
    QByteArray assertion(const QDateTime& now, const QString& scope) const;

    // A valid access token for `scope`, asked again when the one held ends
    // within five minutes; none when the exchange fails (`why` says why, for
    // the log).
    std::optional<QString> accessToken(const QDateTime& now, const QString& scope, QString* why = nullptr);
    int exchanges() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace zerya::server
