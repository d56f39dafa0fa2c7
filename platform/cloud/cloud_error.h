#pragma once

// Failures of the cloud client. The text form is "[service/code] message",
// as callers test the code in the text ("permission-denied", …).

#include <QString>

#include <stdexcept>

namespace zerya::cloud {

class CloudException : public std::runtime_error {
public:
    // service: "cloud_firestore", "firebase_auth" or "firebase_storage".
    CloudException(QString service, QString code, QString message);

    const QString& service() const { return m_service; }
    const QString& code() const { return m_code; }
    const QString& message() const { return m_message; }
    QString text() const { return QString::fromUtf8(what()); }

private:
    QString m_service;
    QString m_code;
    QString m_message;
};

// Document database errors: "permission-denied", "not-found", "unavailable",
// "deadline-exceeded", "resource-exhausted", "failed-precondition",
// "already-exists", "invalid-argument", "cancelled", "aborted" (a
// transaction met another client's write), "unauthenticated", "internal".
class FirestoreException : public CloudException {
public:
    FirestoreException(QString code, QString message);
};

// Authentication errors: "invalid-email", "user-not-found", "wrong-password",
// "invalid-credential", "user-disabled", "too-many-requests",
// "email-already-in-use", "weak-password", "requires-recent-login",
// "network-request-failed", "no-current-user".
class AuthException : public CloudException {
public:
    AuthException(QString code, QString message);
};

// Storage errors: "object-not-found", "unauthorized", "canceled",
// "invalid-url", "invalid-argument", "retry-limit-exceeded", "unknown".
class StorageException : public CloudException {
public:
    StorageException(QString code, QString message);
};

} // namespace zerya::cloud
