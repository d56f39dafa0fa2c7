#pragma once

// A Firebase project's accounts through Firebase Auth's admin REST API
// (Identity Toolkit v1: projects/{project}/accounts, :lookup, :update,
// :delete), for the server that serves a Firebase project. Each call is one
// synchronous request (a few seconds at most) carrying the bearer the
// caller's source gives at that moment: a service account's access token,
// or "owner" for the Auth emulator. Nothing is kept between calls, so every
// instance of the server sees an account as it stands now. Arguments are
// checked as the embedded accounts check them before anything is sent. No
// token, password or key is logged.

#include "server/identity/accounts.h"

#include <QString>

#include <functional>
#include <optional>

class QJsonObject;

namespace zerya::server {

// A service account's access token for these calls is asked with this scope
// (the one the Firestore calls can share).
inline constexpr char kIdentityToolkitScope[] = "https://www.googleapis.com/auth/cloud-platform";

struct IdentityToolkitOptions {
    QString projectId;
    // The service's address: the production one, or the emulator's
    // (identityToolkitEmulatorAddress).
    QString address = QStringLiteral("https://identitytoolkit.googleapis.com");
    // Asked before each request; none: the call fails "unavailable".
    std::function<std::optional<QString>()> bearer;
    // For connecting and for the answer, each.
    int timeoutSeconds = 5;
};

// "http://<host:port>/identitytoolkit.googleapis.com", the Auth emulator's
// address of the service.
QString identityToolkitEmulatorAddress(const QString& hostAndPort);

class IdentityToolkitAccounts final : public Accounts {
public:
    explicit IdentityToolkitAccounts(IdentityToolkitOptions options);
    ~IdentityToolkitAccounts() override;

    QString createAccount(const QString& email, const QString& password, const QString& displayName = {}) override;
    // Also refuses the names Firebase keeps for its ID tokens ("sub",
    // "firebase", …) and claims longer than 1000 characters in JSON.
    void setCustomClaims(const QString& uid, const QVariantMap& claims) override;
    void setDisabled(const QString& uid, bool disabled) override;
    void setPassword(const QString& uid, const QString& password) override;
    void deleteAccount(const QString& uid) override;
    std::optional<cloud::AuthUser> account(const QString& uid) const override;
    std::optional<cloud::AuthUser> accountByEmail(const QString& email) const override;
    QVariantMap customClaims(const QString& uid) const override;
    bool isDisabled(const QString& uid) const override;
    // One lookup per call, by design: a cached answer would let a demoted
    // account keep its rights.
    std::optional<QVariantMap> currentClaims(const QString& uid) const override;

private:
    // The account's record as the service answers it; none when unknown.
    std::optional<QJsonObject> lookup(const QString& field, const QString& value) const;
    // Its record, or "user-not-found".
    QJsonObject existing(const QString& uid) const;
    void update(const QJsonObject& changes) const;
    QJsonObject post(const QString& method, const QJsonObject& body) const;

    IdentityToolkitOptions m_options;
};

} // namespace zerya::server
