#pragma once

// The accounts the server manages: created, given their custom claims
// ("tenantId", "role", …), disabled, given a new password, deleted, and
// read at each call as they stand. The embedded backend keeps them in its
// database; a Firebase project in its Auth service (identity_accounts.h).
// Calls are synchronous (the server makes them on its worker) and fail with
// cloud::AuthException and the embedded accounts' codes: "invalid-email",
// "weak-password", "email-already-in-use", "user-not-found",
// "user-disabled", "invalid-argument", and "unavailable" when the service
// that keeps them cannot be reached.

#include "platform/cloud/auth.h"

#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace zerya::cloud::local {
class LocalAuthAdmin;
class LocalBackend;
} // namespace zerya::cloud::local

namespace zerya::server {

class Accounts {
public:
    virtual ~Accounts() = default;

    // The e-mail is kept trimmed and in lower case; returns the new uid.
    // Refuses a malformed e-mail ("invalid-email"), a password of fewer
    // than 6 characters ("weak-password"), an e-mail in use.
    virtual QString createAccount(const QString& email, const QString& password, const QString& displayName = {}) = 0;
    // Replaces the account's custom claims; reserved names ("uid", "email",
    // "iat", "exp", …) are refused with "invalid-argument".
    virtual void setCustomClaims(const QString& uid, const QVariantMap& claims) = 0;
    virtual void setDisabled(const QString& uid, bool disabled) = 0;
    // "weak-password" as at creation; "user-disabled" for a disabled account.
    virtual void setPassword(const QString& uid, const QString& password) = 0;
    virtual void deleteAccount(const QString& uid) = 0;

    virtual std::optional<cloud::AuthUser> account(const QString& uid) const = 0;
    virtual std::optional<cloud::AuthUser> accountByEmail(const QString& email) const = 0;
    // A disabled account's too; "user-not-found" for an unknown one.
    virtual QVariantMap customClaims(const QString& uid) const = 0;
    // False for an unknown account.
    virtual bool isDisabled(const QString& uid) const = 0;

    // The claims as they stand now, none for an unknown or disabled account:
    // read afresh at each call, so that a demoted or disabled account loses
    // its rights at its next call, whatever its ID token still says.
    virtual std::optional<QVariantMap> currentClaims(const QString& uid) const = 0;
};

// The embedded backend's accounts (LocalAuthAdmin), on its worker.
class LocalAccounts final : public Accounts {
public:
    explicit LocalAccounts(std::shared_ptr<cloud::local::LocalBackend> backend, int pbkdf2Iterations = 0 /* default */);
    ~LocalAccounts() override;

    QString createAccount(const QString& email, const QString& password, const QString& displayName = {}) override;
    void setCustomClaims(const QString& uid, const QVariantMap& claims) override;
    void setDisabled(const QString& uid, bool disabled) override;
    void setPassword(const QString& uid, const QString& password) override;
    void deleteAccount(const QString& uid) override;
    std::optional<cloud::AuthUser> account(const QString& uid) const override;
    std::optional<cloud::AuthUser> accountByEmail(const QString& email) const override;
    QVariantMap customClaims(const QString& uid) const override;
    bool isDisabled(const QString& uid) const override;
    std::optional<QVariantMap> currentClaims(const QString& uid) const override;

private:
    std::shared_ptr<cloud::local::LocalBackend> m_backend;
    std::unique_ptr<cloud::local::LocalAuthAdmin> m_admin;
};

} // namespace zerya::server
