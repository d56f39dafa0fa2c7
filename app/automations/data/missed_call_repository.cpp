/*
 * Reads and writes a workspace's missed-call replies, held as one settings document with a
 * collection of agent documents below it. The two streams turn each snapshot into models, and the
 * writes are merges of just the keys they name, so message, switch and mode can change
 * independently. Nothing is cached here: a write shows up through the streams.
 */
#include "automations/data/missed_call_repository.h"

#include "common/cloud/cloud_paths.h"
#include "common/cloud/safe_reads.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/document_store.h"

namespace zerya::data {

namespace {

QString missedCallPath(const QString& tenantId)
{
    return cloudpath::tenant(tenantId) + QStringLiteral("/automations/missedCall");
}

// Built on the settings path, so the agents sit beneath that document: for tenant t1,
// "tenants/t1/automations/missedCall/agents".
QString missedCallAgentsPath(const QString& tenantId)
{
    return missedCallPath(tenantId) + QStringLiteral("/agents");
}

} // namespace

MissedCallRepository::MissedCallRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents)
    : m_tenantId(std::move(tenantId))
    , m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
{
}

// No test for a missing document: its data goes to fromMap like any other, and the defaults come
// from there.
Stream<models::MissedCallSettings> MissedCallRepository::watch() const
{
    const cloud::DocumentReference ref = m_documents->doc(missedCallPath(m_tenantId));
    return services::SafeDocSnapshots::safeSnapshots(ref).map(
        [](const cloud::DocumentSnapshot& snapshot) { return models::MissedCallSettings::fromMap(snapshot.data); });
}

Stream<QMap<QString, models::MissedCallAgent>> MissedCallRepository::watchAgents() const
{
    const cloud::CollectionReference agents = m_documents->collection(missedCallAgentsPath(m_tenantId));
    return services::SafeQuerySnapshots::safeSnapshots(agents).map([](const cloud::QuerySnapshot& snapshot) {
        // Starts empty at each snapshot, so an agent whose document was deleted drops out without
        // any handling of removals.
        QMap<QString, models::MissedCallAgent> out;
        for (const cloud::DocumentSnapshot& doc : snapshot.docs)
            out.insert(doc.id, models::MissedCallAgent::fromMap(doc.data));
        return out;
    });
}

QCoro::Task<void> MissedCallRepository::save(models::AutoMessageContent content, bool enabled) const
{
    QVariantMap data = content.toMap();
    // Inserted after the content, so the argument wins should the content's map hold the same key.
    // The mode is not added here; setMode writes it.
    data.insert(QStringLiteral("enabled"), enabled);
    // A marker that the server replaces with its own time, so the clock of this machine plays no
    // part.
    data.insert(QStringLiteral("updatedAt"), cloud::FieldValue::serverTimestamp());
    const cloud::DocumentReference ref = m_documents->doc(missedCallPath(m_tenantId));
    co_await ref.set(std::move(data), true);
}

// Sends the switch alone, so the message survives being turned off and is there when it is turned
// on again. The update time is not touched.
QCoro::Task<void> MissedCallRepository::setEnabled(bool enabled) const
{
    QVariantMap data{{QStringLiteral("enabled"), enabled}};
    const cloud::DocumentReference ref = m_documents->doc(missedCallPath(m_tenantId));
    co_await ref.set(std::move(data), true);
}

QCoro::Task<void> MissedCallRepository::setMode(QString mode) const
{
    QVariantMap data{{QStringLiteral("mode"), mode}};
    const cloud::DocumentReference ref = m_documents->doc(missedCallPath(m_tenantId));
    co_await ref.set(std::move(data), true);
}

QCoro::Task<void> MissedCallRepository::saveAgent(QString uid, models::AutoMessageContent content,
                                                  models::AgentBranch branch) const
{
    // Through the collection: a user id holding '/' names no other document.
    const cloud::DocumentReference ref = m_documents->collection(missedCallAgentsPath(m_tenantId)).doc(uid);
    QVariantMap data = content.toMap();
    // Later inserts replace equal keys: the branch wins over the content, and the switch and time
    // below win over both.
    data.insert(branch.toMap());
    data.insert(QStringLiteral("enabled"), true);
    data.insert(QStringLiteral("updatedAt"), cloud::FieldValue::serverTimestamp());
    co_await ref.set(std::move(data), true);
}

// Unlike saveAgent, this can switch an agent off, and it leaves the stored message and branch
// alone.
QCoro::Task<void> MissedCallRepository::setAgentEnabled(QString uid, bool enabled) const
{
    const cloud::DocumentReference ref = m_documents->collection(missedCallAgentsPath(m_tenantId)).doc(uid);
    QVariantMap data{{QStringLiteral("enabled"), enabled}};
    co_await ref.set(std::move(data), true);
}

QCoro::Task<void> MissedCallRepository::deleteAgent(QString uid) const
{
    const cloud::DocumentReference ref = m_documents->collection(missedCallAgentsPath(m_tenantId)).doc(uid);
    co_await ref.remove();
}

QCoro::Task<void> MissedCallRepository::deleteAll() const
{
    const cloud::CollectionReference agents = m_documents->collection(missedCallAgentsPath(m_tenantId));
    // Read once before the loop, so the removals work through a fixed list while the collection
    // shrinks.
    const cloud::QuerySnapshot snapshot = co_await services::safeGet(agents);
    for (const cloud::DocumentSnapshot& doc : snapshot.docs) {
        const cloud::DocumentReference ref = agents.doc(doc.id);
        co_await ref.remove();
    }
    // Last on purpose of order: if an agent's removal throws, the settings are still there, and a
    // second call begins with the agents that remain.
    const cloud::DocumentReference settings = m_documents->doc(missedCallPath(m_tenantId));
    co_await settings.remove();
}

} // namespace zerya::data
