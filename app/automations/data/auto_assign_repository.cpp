/*
 * Maps automatic assignment rules to documents of one workspace and keeps their time offset in the
 * workspace document itself. Rules are read as a live stream, while each write is a separate task
 * that touches a single document. Changes to existing documents are merged, so keys that are not
 * named survive.
 */
#include "automations/data/auto_assign_repository.h"

#include "base/values.h"
#include "common/cloud/cloud_paths.h"
#include "common/cloud/safe_reads.h"
#include "platform/cloud/document_store.h"

namespace zerya::data {

using models::AssignmentRule;

// There is no fallback here: the methods use the store directly, so it must not be null.
AutoAssignRepository::AutoAssignRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents)
    : m_tenantId(std::move(tenantId)), m_documents(std::move(documents))
{
}

// For the workspace "t1" this is "tenants/t1/assignmentRules".
QString AutoAssignRepository::collectionPath() const
{
    return cloudpath::tenant(m_tenantId) + QStringLiteral("/assignmentRules");
}

Stream<QList<AssignmentRule>> AutoAssignRepository::watch() const
{
    const cloud::Query query = m_documents->collection(collectionPath()).orderBy(QStringLiteral("startMinutes"));
    return services::SafeQuerySnapshots::safeSnapshots(query).map([](const cloud::QuerySnapshot& snapshot) {
        QList<AssignmentRule> rules;
        rules.reserve(snapshot.docs.size());
        for (const cloud::DocumentSnapshot& doc : snapshot.docs)
            rules << AssignmentRule::fromMap(doc.id, doc.data);
        return rules;
    });
}

// Taken by value, like the other task arguments: the coroutine keeps its own copy, where a
// reference could dangle across the co_await.
QCoro::Task<void> AutoAssignRepository::add(AssignmentRule rule) const
{
    const cloud::CollectionReference rules = m_documents->collection(collectionPath());
    co_await rules.add(rule.toMap());
}

// The document is chosen by `id` alone; the identifier inside `rule` plays no part in the path.
QCoro::Task<void> AutoAssignRepository::update(QString id, AssignmentRule rule) const
{
    const cloud::DocumentReference doc = m_documents->collection(collectionPath()).doc(id);
    co_await doc.set(rule.toMap(), true);
}

QCoro::Task<void> AutoAssignRepository::remove(QString id) const
{
    const cloud::DocumentReference doc = m_documents->collection(collectionPath()).doc(id);
    co_await doc.remove();
}

QCoro::Task<void> AutoAssignRepository::setEnabled(QString id, bool enabled) const
{
    const cloud::DocumentReference doc = m_documents->collection(collectionPath()).doc(id);
    // Only this key is sent, so switching a rule does not write back an older copy of its times.
    QVariantMap data{{QStringLiteral("enabled"), enabled}};
    co_await doc.set(std::move(data), true);
}

QCoro::Task<int> AutoAssignRepository::timezoneOffset() const
{
    const cloud::DocumentReference tenant = m_documents->doc(cloudpath::tenant(m_tenantId));
    const cloud::DocumentSnapshot snapshot = co_await services::safeGetDoc(tenant);
    // The offset sits one level down: a stored 60 gives 60, and without it the result is 120, that
    // is UTC+2.
    const QVariantMap autoAssign = values::map(snapshot.data, QStringLiteral("autoAssign"));
    co_return int(values::integer(autoAssign, QStringLiteral("tzOffsetMinutes"), kDefaultOffsetMinutes));
}

QCoro::Task<void> AutoAssignRepository::setTimezoneOffset(int minutes) const
{
    const cloud::DocumentReference tenant = m_documents->doc(cloudpath::tenant(m_tenantId));
    // Nested as timezoneOffset reads it; a flat key would not be found again.
    QVariantMap data{{QStringLiteral("autoAssign"), QVariantMap{{QStringLiteral("tzOffsetMinutes"), minutes}}}};
    co_await tenant.set(std::move(data), true);
}

} // namespace zerya::data
