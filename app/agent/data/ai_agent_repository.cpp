/*
 * Reads and writes the aiConfig map inside one tenant document, and asks the cloud for a usage
 * report. Access to the store goes through tenantDoc, which refuses an unusable tenant id. load
 * builds its record from loadMap; save merges a whole record, while replaceKeys, also used by
 * saveKnowledgeText, updates single entries by dotted path. usage goes through the callable client
 * instead and touches no document.
 */
#include "agent/data/ai_agent_repository.h"

#include "base/errors.h"
#include "common/cloud/cloud_paths.h"
#include "common/cloud/safe_reads.h"
#include "common/models/record_reading.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"

namespace zerya::data {

namespace {

const QString kAiConfigKey = QStringLiteral("aiConfig");

// Built outside the coroutines: GCC 12 cannot hold a braced list in one.
QVariantMap aiRepoUnderConfig(const QVariantMap& keys)
{
    // Turns each key into a dotted field path: "knowledgeText" becomes "aiConfig.knowledgeText",
    // so the update replaces that one entry and leaves its neighbours in the map alone.
    QVariantMap fields;
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        fields.insert(kAiConfigKey + QLatin1Char('.') + it.key(), it.value());
    return fields;
}

QVariantMap aiRepoConfigDoc(const QVariantMap& config)
{
    return QVariantMap{{kAiConfigKey, config}};
}

} // namespace

AiAgentRepository::AiAgentRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents,
                                     CallableClient client)
    : m_tenantId(std::move(tenantId))
    , m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
    , m_client(std::move(client))
{
}

cloud::DocumentReference AiAgentRepository::tenantDoc() const
{
    // A slash in the id would add segments to the path and point at another place in the store, so
    // it is refused like an empty id.
    if (m_tenantId.isEmpty() || m_tenantId.contains(QLatin1Char('/')))
        throw UserFacingError(QStringLiteral("Aucune entreprise."));
    return m_documents->doc(cloudpath::tenant(m_tenantId));
}

QCoro::Task<QVariantMap> AiAgentRepository::loadMap() const
{
    const cloud::DocumentSnapshot snap = co_await services::safeGetDoc(tenantDoc());
    co_return models::reading::map(snap.data, kAiConfigKey).value_or(QVariantMap());
}

QCoro::Task<models::AiConfig> AiAgentRepository::load() const
{
    const QVariantMap stored = co_await loadMap();
    co_return models::AiConfig::fromMap(stored);
}

QCoro::Task<void> AiAgentRepository::save(models::AiConfig config) const
{
    const QVariantMap data = aiRepoConfigDoc(config.toMap());
    // The true asks for a merge, so the tenant document's other fields stay as they are.
    co_await tenantDoc().set(data, true);
}

QCoro::Task<void> AiAgentRepository::replaceKeys(QVariantMap keys) const
{
    // With nothing to write no request is made, and the tenant id is not checked either.
    if (keys.isEmpty())
        co_return;
    const QVariantMap fields = aiRepoUnderConfig(keys);
    co_await tenantDoc().update(fields);
}

QCoro::Task<void> AiAgentRepository::saveKnowledgeText(QString text) const
{
    QVariantMap keys;
    keys.insert(QStringLiteral("knowledgeText"), text);
    co_await replaceKeys(keys);
}

QVariantMap AiAgentRepository::usageArguments(const QString& period, const QString& du, const QString& au)
{
    QVariantMap args;
    if (!period.isEmpty())
        args.insert(QStringLiteral("period"), period);
    if (!du.isEmpty())
        args.insert(QStringLiteral("from"), du);
    if (!au.isEmpty())
        args.insert(QStringLiteral("to"), au);
    return args;
}

QCoro::Task<models::AiUsageReport> AiAgentRepository::usage(QString period, QString du, QString au) const
{
    const QVariantMap args = usageArguments(period, du, au);
    const CallableClient client = m_client;
    const QVariantMap answer = co_await client.call(QStringLiteral("aiUsageReport"), args);
    co_return models::AiUsageReport::fromMap(answer);
}

} // namespace zerya::data
