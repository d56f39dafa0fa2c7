/*
 * Each subclass fixes the service name and passes the rest to CloudException, which builds the
 * text that what() returns.
 */
#include "platform/cloud/cloud_error.h"

namespace zerya::cloud {

// The base is initialised before the members, so the text is formatted before the strings are
// moved from. Example start: "[firebase_auth/user-not-found]".
CloudException::CloudException(QString service, QString code, QString message)
    : std::runtime_error(QStringLiteral("[%1/%2] %3").arg(service, code, message).toStdString()),
      m_service(std::move(service)), m_code(std::move(code)), m_message(std::move(message))
{
}

FirestoreException::FirestoreException(QString code, QString message)
    : CloudException(QStringLiteral("cloud_firestore"), std::move(code), std::move(message))
{
}

AuthException::AuthException(QString code, QString message)
    : CloudException(QStringLiteral("firebase_auth"), std::move(code), std::move(message))
{
}

StorageException::StorageException(QString code, QString message)
    : CloudException(QStringLiteral("firebase_storage"), std::move(code), std::move(message))
{
}

} // namespace zerya::cloud
