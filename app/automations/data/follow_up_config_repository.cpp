/*
 * Keeps a workspace's follow-up settings in one fixed document, read as a live stream and saved by
 * merging. Both directions build the path with the same helper, so they cannot drift apart.
 */
#include "automations/data/follow_up_config_repository.h"

#include "common/cloud/cloud_paths.h"
#include "common/cloud/safe_reads.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/document_store.h"

namespace zerya::data {

namespace {

QString followUpConfigPath(const QString& tenantId)
{
    return cloudpath::tenant(tenantId) + QStringLiteral("/automations/followUp");
}

} // namespace

FollowUpConfigRepository::FollowUpConfigRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents)
    : m_tenantId(std::move(tenantId))
    , m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
{
}

// Each snapshot is converted afresh from its whole map, so nothing is carried over from the
// previous one.
Stream<models::FollowUpConfig> FollowUpConfigRepository::watch() const
{
    const cloud::DocumentReference ref = m_documents->doc(followUpConfigPath(m_tenantId));
    return services::SafeDocSnapshots::safeSnapshots(ref).map(
        [](const cloud::DocumentSnapshot& snapshot) { return models::FollowUpConfig::fromMap(snapshot.data); });
}

QCoro::Task<void> FollowUpConfigRepository::save(models::FollowUpConfig config) const
{
    QVariantMap data = config.toMap();
    // Inserted after toMap, so it replaces any value under that key. The time is filled in by the
    // server, which keeps a wrong device clock out of it.
    data.insert(QStringLiteral("updatedAt"), cloud::FieldValue::serverTimestamp());
    const cloud::DocumentReference ref = m_documents->doc(followUpConfigPath(m_tenantId));
    co_await ref.set(std::move(data), true);
}

} // namespace zerya::data
