#pragma once

// Authentication by the remote backend over the Identity Toolkit and Secure
// Token REST endpoints. The signed-in user survives a restart as with the
// vendor's SDK: the refresh token, a secret, in the keyring (SecretStore);
// the user's non-secret record in a small JSON file of the given folder. At
// start-up the stored user is signed in at once (the application starts
// offline), then its refresh token is tried: a refused one signs out, a
// network failure keeps the user signed in.

#include "platform/cloud/auth.h"
#include "platform/cloud/cloud_error.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QJsonObject;
class QNetworkAccessManager;

namespace zerya {
class Completion;
}

namespace zerya::secrets {
class SecretStore;
}

namespace zerya::cloud::remote {

struct RestAuthOptions {
    QString apiKey;       // secret of the cloud project: never logged
    QString projectId;    // names the keyring entry
    QString emulatorHost; // "127.0.0.1:9099"; empty: Google's servers
    QString folder;       // where the signed-in user's record is kept
    int timeoutMs = 20000;
};

// The failure a REST error message stands for ("EMAIL_NOT_FOUND",
// "WEAK_PASSWORD : Password should be …"), with its French message.
// Messages it does not know give "internal".
AuthException authErrorFromRest(const QString& serverMessage);

class RestAuth final : public Auth {
public:
    // network: the manager the requests go through (none: one of its own).
    RestAuth(RestAuthOptions options, std::shared_ptr<secrets::SecretStore> secrets, QNetworkAccessManager* network = nullptr);
    ~RestAuth() override;
    RestAuth(const RestAuth&) = delete;
    RestAuth& operator=(const RestAuth&) = delete;

    // Ends once the user stored at start-up has been checked with the server
    // (or could not be, offline). Calls that need a token wait for it.
    QCoro::Task<void> restored();

    std::optional<AuthUser> currentUser() const override { return m_user; }
    Stream<std::optional<AuthUser>> authStateChanges() override;

    QCoro::Task<AuthUser> signInWithEmailAndPassword(QString email, QString password) override;
    QCoro::Task<AuthUser> createUserWithEmailAndPassword(QString email, QString password) override;
    // Local: works offline. Forgets the stored refresh token and record.
    QCoro::Task<void> signOut() override;

    // Concurrent refreshes share one request. A refresh the server refuses
    // (account disabled or deleted, token revoked) signs the user out.
    QCoro::Task<QString> getIdToken(bool forceRefresh = false) override;
    QCoro::Task<IdTokenResult> getIdTokenResult(bool forceRefresh = false) override;

    // Another account's credentials: "invalid-credential".
    QCoro::Task<void> reauthenticate(QString email, QString password) override;
    // A password sign-in whose tokens are read for their claims and dropped.
    QCoro::Task<VerifiedCredentials> verifyCredentials(QString email, QString password) override;
    // The server asks for a recent sign-in ("requires-recent-login").
    QCoro::Task<void> updatePassword(QString newPassword) override;
    QCoro::Task<void> updateDisplayName(QString displayName) override;
    QCoro::Task<void> sendPasswordResetEmail(QString email) override;

    // The keyring entry of the refresh token.
    QString secretKey() const { return secretKeyFor(m_options.projectId); }
    static QString secretKeyFor(const QString& projectId);

private:
    struct Watcher;
    struct Refresh;

    QCoro::Task<QJsonObject> post(QString endpoint, QJsonObject body);
    QCoro::Task<void> restoreSession(std::shared_ptr<Completion> done);
    // The account as the server has it (e-mail, display name, photo).
    QCoro::Task<std::optional<AuthUser>> lookupAccount(QString idToken);
    // Same user: the record follows the account, the auth state stream stays silent.
    QCoro::Task<void> refreshProfile(QString idToken, quint64 generation);
    QCoro::Task<IdTokenResult> freshToken(bool forceRefresh);
    QCoro::Task<IdTokenResult> refresh();
    // Signs the user in with the tokens of a sign-in or sign-up reply.
    QCoro::Task<AuthUser> startSession(QJsonObject reply);
    // Takes the tokens of a reply that renewed them (password change,
    // reauthentication), for the same user.
    QCoro::Task<void> adoptTokens(QJsonObject reply, quint64 generation);
    QCoro::Task<void> storeRefreshToken(QString refreshToken, quint64 generation);
    QCoro::Task<void> endSession(const QString& reason);
    void setSession(std::optional<AuthUser> user);
    const AuthUser& requireUser() const;
    void writeRecord() const;
    void removeRecord() const;
    void pruneWatchers();

    RestAuthOptions m_options;
    std::shared_ptr<secrets::SecretStore> m_secrets;
    std::unique_ptr<QNetworkAccessManager> m_ownNetwork;
    QNetworkAccessManager* m_network;
    std::optional<AuthUser> m_user;
    QString m_refreshToken;
    std::optional<IdTokenResult> m_token;
    qint64 m_tokenReuseUntilMs = 0;
    quint64 m_generation = 0; // bumped by every sign-in and sign-out
    std::shared_ptr<Refresh> m_refresh;
    std::shared_ptr<Completion> m_restore;
    std::vector<std::shared_ptr<Watcher>> m_watchers;
    std::shared_ptr<int> m_alive; // its weak copies tell a resumed task whether this object still exists
};

} // namespace zerya::cloud::remote
