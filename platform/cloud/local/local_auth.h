#pragma once

// Authentication by the embedded backend. LocalAuthAdmin plays the server:
// the accounts (salted PBKDF2 hashes, custom claims, disabled flag), the
// throttling of wrong passwords and the signing of ID tokens, all in the
// backend's database. LocalAuth is one device's client: its signed-in user,
// kept per device in the database so that a new client on the same data
// folder finds it again, its cached ID token and its auth state stream.

#include "platform/cloud/auth.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace zerya::cloud::local {

class DeviceFaults;
class LocalBackend;

// Iterations of PBKDF2-HMAC-SHA256 for new hashes; each account keeps the
// count its hash was made with, so changing it later does not lock anyone out.
inline constexpr int kDefaultPbkdf2Iterations = 100000;

// Accounts and tokens: the server side, also used directly by the
// command-line tool and the test fixtures. Throws AuthException. Its public
// calls run on the backend's worker and wait for it; the private ones are
// the worker's own.
class LocalAuthAdmin {
public:
    explicit LocalAuthAdmin(std::shared_ptr<LocalBackend> backend, int pbkdf2Iterations = kDefaultPbkdf2Iterations);

    // Validates as sign-up does ("invalid-email", "weak-password",
    // "email-already-in-use"); returns the new uid. Signs nobody in.
    QString createAccount(const QString& email, const QString& password, const QString& displayName = {});
    // Replaces the account's custom claims; reserved names ("uid", "email",
    // "iat", "exp") are refused with "invalid-argument".
    void setCustomClaims(const QString& uid, const QVariantMap& claims);
    void setDisabled(const QString& uid, bool disabled);
    // Validates as a password change does ("weak-password").
    void setPassword(const QString& uid, const QString& password);
    void deleteAccount(const QString& uid);

    std::optional<AuthUser> account(const QString& uid) const;
    std::optional<AuthUser> accountByEmail(const QString& email) const;
    QList<AuthUser> listAccounts() const; // by e-mail
    QVariantMap customClaims(const QString& uid) const;
    bool isDisabled(const QString& uid) const;

    // The claims of a token whose signature holds and which has not expired.
    std::optional<QVariantMap> verifyIdToken(const QString& token) const;

    // On the backend's worker (the access rules): the account's current
    // custom claims, none for an unknown or disabled account. Read afresh
    // each time, so a change of role or workspace counts at once.
    static std::optional<QVariantMap> claimsOnWorker(LocalBackend& backend, const QString& uid);

    int pbkdf2Iterations() const { return m_iterations; }

private:
    friend class LocalAuth;
    struct Account;

    std::optional<Account> find(const QString& column, const QString& value) const;
    // Sign-in's check: throttling, password, disabled flag.
    AuthUser checkPassword(const QString& email, const QString& password);
    std::pair<qint64, qint64> failureStreak(const QString& uid) const; // (count, first failure ms)
    bool isBlocked(const QString& uid, qint64 nowMs) const;
    void recordFailure(const QString& uid, qint64 nowMs);
    void updateDisplayName(const QString& uid, const QString& displayName);
    void recordPasswordReset(const QString& email);
    // Signs a fresh token with the account's current claims; "user-not-found"
    // or "user-disabled" when the account can no longer have one.
    IdTokenResult mintToken(const QString& uid) const;

    std::shared_ptr<LocalBackend> m_backend;
    int m_iterations;
    QByteArray m_tokenKey;
};

// Calls that reach the server fail "network-request-failed" while the
// device's faults say unreachable; signing out and a cached token do not.
// A refresh that finds the account disabled or deleted signs the device out.
class LocalAuth final : public Auth {
public:
    // device: the name under which this client's signed-in user is kept;
    // faults: switches of the device's connection (none: always reachable).
    explicit LocalAuth(std::shared_ptr<LocalBackend> backend, std::shared_ptr<DeviceFaults> faults = {},
                       QString device = QStringLiteral("default"),
                       int pbkdf2Iterations = kDefaultPbkdf2Iterations);
    ~LocalAuth() override;
    LocalAuth(const LocalAuth&) = delete;
    LocalAuth& operator=(const LocalAuth&) = delete;

    std::optional<AuthUser> currentUser() const override { return m_user; }
    // The current state goes to the first listener of each returned stream.
    Stream<std::optional<AuthUser>> authStateChanges() override;

    QCoro::Task<AuthUser> signInWithEmailAndPassword(QString email, QString password) override;
    QCoro::Task<AuthUser> createUserWithEmailAndPassword(QString email, QString password) override;
    QCoro::Task<void> signOut() override;

    QCoro::Task<QString> getIdToken(bool forceRefresh = false) override;
    QCoro::Task<IdTokenResult> getIdTokenResult(bool forceRefresh = false) override;

    // Another account's e-mail: "invalid-credential"; wrong passwords count
    // towards the account's sign-in block as at sign-in.
    QCoro::Task<void> reauthenticate(QString email, QString password) override;
    // Wrong passwords count towards the account's sign-in block.
    QCoro::Task<VerifiedCredentials> verifyCredentials(QString email, QString password) override;
    // Within five minutes of the last sign-in or reauthentication.
    QCoro::Task<void> updatePassword(QString newPassword) override;
    QCoro::Task<void> updateDisplayName(QString displayName) override;
    // Records the request; the embedded backend sends no mail.
    QCoro::Task<void> sendPasswordResetEmail(QString email) override;

    std::optional<QVariantMap> verifyIdToken(const QString& token) const { return m_admin.verifyIdToken(token); }

    LocalAuthAdmin& admin() { return m_admin; }
    const QString& device() const { return m_device; }

private:
    struct Watcher;

    void requireReachable() const;
    const AuthUser& requireUser() const;
    // Signs the device in (or out, with nullopt) and tells the watchers when
    // the signed-in user changed. The stored session is the worker's part.
    void setSession(std::optional<AuthUser> user, std::optional<IdTokenResult> token, qint64 authenticatedAtMs);
    QCoro::Task<void> endSession();
    // On the backend's worker: the device's session row (none for an empty uid).
    static void storeSession(LocalBackend& backend, const QString& device, const QString& uid,
                             qint64 authenticatedAtMs);
    QCoro::Task<IdTokenResult> freshToken(bool forceRefresh);
    void restoreSession();
    void pruneWatchers();

    LocalAuthAdmin m_admin;
    std::shared_ptr<LocalBackend> m_backend;
    std::shared_ptr<DeviceFaults> m_faults;
    QString m_device;
    std::optional<AuthUser> m_user;
    qint64 m_authenticatedAtMs = 0; // last sign-in or reauthentication
    std::optional<IdTokenResult> m_token;
    std::vector<std::shared_ptr<Watcher>> m_watchers;
};

} // namespace zerya::cloud::local
