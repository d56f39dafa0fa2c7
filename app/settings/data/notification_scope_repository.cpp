/*
 * Reads and writes one boolean of the workspace's notification settings. Watching maps each
 * document snapshot to a bool through cityScopedOf, and setting merges the field into the same
 * document, as both build its path with notificationsPath.
 */
#include "settings/data/notification_scope_repository.h"

#include "common/cloud/safe_reads.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"

namespace zerya::data {

namespace {

QString notificationsPath(const QString& tenantId)
{
    return QStringLiteral("tenants/") + tenantId + QStringLiteral("/automations/notifications");
}

bool cityScopedOf(const cloud::DocumentSnapshot& snap)
{
    const QVariant v = snap.data.value(QStringLiteral("cityScoped"));
    // The type is checked because QVariant would also convert the number 1 or the text "true" to
    // true; those values, like a missing field, leave the switch off.
    return v.typeId() == QMetaType::Bool && v.toBool();
}

} // namespace

NotificationScopeRepository::NotificationScopeRepository(QString tenantId,
                                                         std::shared_ptr<cloud::DocumentStore> documents)
    : m_tenantId(std::move(tenantId))
    , m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
{
}

Stream<bool> NotificationScopeRepository::watchCityScopedNotifications() const
{
    const cloud::DocumentReference ref = m_documents->doc(notificationsPath(m_tenantId));
    return services::SafeDocSnapshots::safeSnapshots(ref).map(&cityScopedOf);
}

QCoro::Task<void> NotificationScopeRepository::setCityScopedNotifications(bool value) const
{
    QVariantMap data{{QStringLiteral("cityScoped"), value}};
    const cloud::DocumentReference ref = m_documents->doc(notificationsPath(m_tenantId));
    // The merge flag leaves the document's other fields as they are.
    co_await ref.set(data, true);
}

} // namespace zerya::data
