#pragma once

// ID tokens of a Firebase project, verified as a third-party JWT library
// must: RS256 signed by one of the identity service's published keys (its
// `kid`), for this project (`aud`, `iss`), not expired, issued and
// authenticated in the past, naming a user (`sub`). The published keys are
// X.509 certificates by key id, kept as long as their answer's
// Cache-Control max-age says. Against the Auth emulator, whose tokens are
// unsigned, only the claims are checked.

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace zerya::server {

class IdTokenKeys {
public:
    IdTokenKeys();
    ~IdTokenKeys();
    IdTokenKeys(const IdTokenKeys&);
    IdTokenKeys& operator=(const IdTokenKeys&);
    IdTokenKeys(IdTokenKeys&&) noexcept;
    IdTokenKeys& operator=(IdTokenKeys&&) noexcept;

    // The answer of the keys' address: {"kid": "-----BEGIN CERTIFICATE-----…"}.
    // A key that does not read is left out; none read: an empty set.
    static IdTokenKeys fromCertificates(const QByteArray& json);
    // "public, max-age=19302, must-revalidate, no-transform" → 19302 s; none: 0.
    static qint64 maxAgeSeconds(const QByteArray& cacheControl);

    bool isEmpty() const;
    bool contains(const QString& kid) const;
    // Whether `signature` is the key's RS256 signature of `signed`.
    bool verifies(const QString& kid, const QByteArray& signedPart, const QByteArray& signature) const;

private:
    struct Key;
    QHash<QString, std::shared_ptr<Key>> m_keys;
};

// The published keys at their address, fetched again once the max-age of
// their last answer has passed. A fetch that fails keeps the keys held, and
// is tried again after a minute. Safe to call from several threads.
class IdTokenKeySource {
public:
    struct Answer {
        int status = 0;
        QByteArray body;
        QByteArray cacheControl;
    };
    // A GET of the address; none when it cannot be reached.
    using Fetch = std::function<std::optional<Answer>(const QString& url)>;

    // Without `fetch`, an HTTP(S) GET with a timeout of a few seconds.
    explicit IdTokenKeySource(QString url, Fetch fetch = {});
    ~IdTokenKeySource();

    IdTokenKeys keys(const QDateTime& now);
    int fetches() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

class IdTokenVerifier {
public:
    struct Settings {
        QString projectId;
        // The Auth emulator's tokens carry no signature: their claims only.
        bool emulator = false;
        // A token issued a little ahead of this machine's clock is taken.
        qint64 clockSkewSeconds = 0;
    };

    explicit IdTokenVerifier(Settings settings);

    void setKeys(IdTokenKeys keys) { m_keys = std::move(keys); }
    const IdTokenKeys& keys() const { return m_keys; }

    // The token's claims ("user_id", "email", custom claims…), with "uid"
    // set to its subject; none when any check fails. `why`, when given, says
    // which (for the server's log, never the token itself).
    std::optional<QVariantMap> verify(const QString& token, const QDateTime& now, QString* why = nullptr) const;

private:
    Settings m_settings;
    IdTokenKeys m_keys;
};

} // namespace zerya::server
