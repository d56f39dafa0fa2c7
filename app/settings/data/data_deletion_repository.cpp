/*
 * Asks the server for a deletion code, then sends it the one the user typed; an exception from
 * either call reaches the awaiting caller.
 */
#include "settings/data/data_deletion_repository.h"

namespace zerya::data {

DataDeletionRepository::DataDeletionRepository(CallableClient client) : m_client(std::move(client)) {}

QCoro::Task<DeletionCode> DataDeletionRepository::requestCode() const
{
    const QVariantMap none;
    const QVariantMap result = co_await m_client.call(QStringLiteral("requestDataDeletion"), none);
    DeletionCode code;
    // A missing or null duration keeps the default of 15 minutes, where converting it would give
    // 0; a reply of 10.0 gives 10.
    const QVariant minutes = result.value(QStringLiteral("expiresInMinutes"));
    if (minutes.isValid() && !minutes.isNull())
        code.expiresInMinutes = static_cast<int>(minutes.toDouble());
    code.maskedEmail = result.value(QStringLiteral("email")).toString();
    co_return code;
}

QCoro::Task<void> DataDeletionRepository::confirm(QString code) const
{
    QVariantMap args{{QStringLiteral("code"), code.trimmed()}};
    co_await m_client.call(QStringLiteral("confirmDataDeletion"), std::move(args));
}

} // namespace zerya::data
