#pragma once

// Authentication by e-mail and password, with ID tokens whose claims carry
// the workspace ("tenantId") and the role ("role"). Failures throw
// AuthException with the codes listed in cloud_error.h.

#include "base/stream.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zerya::cloud {

struct AuthUser {
    QString uid;
    QString email;
    QString displayName;
    QString photoUrl;
    bool operator==(const AuthUser&) const = default;
};

struct IdTokenResult {
    QString token;
    QDateTime issuedAt;
    QDateTime expirationTime;
    QVariantMap claims; // custom claims ("tenantId", "role") and the standard ones
};

// Who a pair of credentials names, checked without signing anyone in.
struct VerifiedCredentials {
    QString uid;
    QVariantMap claims; // as in an ID token: "tenantId", "role", …
};

class Auth {
public:
    virtual ~Auth() = default;

    virtual std::optional<AuthUser> currentUser() const = 0;
    // Every change of signed-in user (none when signed out); the current
    // state is sent to each new listener first.
    virtual Stream<std::optional<AuthUser>> authStateChanges() = 0;

    virtual QCoro::Task<AuthUser> signInWithEmailAndPassword(QString email, QString password) = 0;
    virtual QCoro::Task<AuthUser> createUserWithEmailAndPassword(QString email, QString password) = 0;
    virtual QCoro::Task<void> signOut() = 0;

    // Of the current user; "no-current-user" when signed out. A cached token
    // is reused until five minutes before it expires, unless forced.
    virtual QCoro::Task<QString> getIdToken(bool forceRefresh = false) = 0;
    virtual QCoro::Task<IdTokenResult> getIdTokenResult(bool forceRefresh = false) = 0;

    virtual QCoro::Task<void> reauthenticate(QString email, QString password) = 0;
    // Checks an account's credentials (any account) apart from the session:
    // the current user stays signed in, and the check's tokens are dropped
    // at once. Fails as sign-in does.
    virtual QCoro::Task<VerifiedCredentials> verifyCredentials(QString email, QString password) = 0;
    virtual QCoro::Task<void> updatePassword(QString newPassword) = 0;
    virtual QCoro::Task<void> updateDisplayName(QString displayName) = 0;
    virtual QCoro::Task<void> sendPasswordResetEmail(QString email) = 0;
};

} // namespace zerya::cloud
