/*
 * Streams a workspace's campaign rules and writes them after checking the person's right again on
 * each write. That check works on the copies of the user and workspace taken at construction. add
 * and update share payload, so both store the same set of keys, while setEnabled merges a single
 * one.
 */
#include "ads/data/campaign_routing_repository.h"

#include "ads/models/ad_access.h"
#include "base/errors.h"
#include "base/log.h"
#include "common/cloud/cloud_paths.h"
#include "common/cloud/safe_reads.h"
#include "common/models/record_reading.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"

namespace zerya::data {

namespace {

const char kCampaignRoutingTag[] = "[ROUTAGE_PUB]";
const QString kCampaignRoutingPriority = QStringLiteral("priority");
const QString kCampaignRoutingEnabled = QStringLiteral("enabled");

// Built outside the coroutine: GCC 12 cannot hold a braced list in one.
QVariantMap campaignRoutingField(const QString& key, const QVariant& value)
{
    return QVariantMap{{key, value}};
}

QList<models::CampaignRule> campaignRoutingRulesOf(const cloud::QuerySnapshot& snap)
{
    QList<models::CampaignRule> rules;
    // Room for every document; the list ends up shorter when some are skipped.
    rules.reserve(snap.size());
    for (const cloud::DocumentSnapshot& doc : snap.docs) {
        // One broken document must not hide the others.
        try {
            rules << models::CampaignRule::fromMap(doc.id, doc.data);
        } catch (const models::FormatError& e) {
            zlog(kCampaignRoutingTag, QStringLiteral("règle illisible ") + doc.id + QStringLiteral(" : ") + e.message());
        }
    }
    return rules;
}

} // namespace

CampaignRoutingRepository::CampaignRoutingRepository(QString tenantId, std::optional<models::AppUser> user,
                                                     std::optional<models::Tenant> tenant,
                                                     std::shared_ptr<cloud::DocumentStore> documents)
    : m_tenantId(std::move(tenantId))
    , m_user(std::move(user))
    , m_tenant(std::move(tenant))
    , m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
{
}

QVariantMap CampaignRoutingRepository::payload(const CampaignRuleFields& fields, int priority)
{
    // Every key is present even when its text is empty. update merges, and a merge leaves absent
    // keys alone, so dropping an empty keyword here would keep the old one in the store. The
    // agent's identifier and name go as given, while " promo " as a keyword becomes "promo".
    return {{QStringLiteral("sourceId"), fields.sourceId.trimmed()},
            {QStringLiteral("keyword"), fields.keyword.trimmed()},
            {QStringLiteral("agentUid"), fields.agentUid},
            {QStringLiteral("agentName"), fields.agentName},
            {QStringLiteral("stage"), fields.stage.trimmed()},
            {kCampaignRoutingPriority, priority},
            {kCampaignRoutingEnabled, fields.enabled}};
}

QString CampaignRoutingRepository::collectionPath() const
{
    return cloudpath::tenant(m_tenantId) + QStringLiteral("/campaignRules");
}

void CampaignRoutingRepository::checkMayWrite() const
{
    // The right is the workspace's own: a tenant record of another one counts for nothing.
    const models::Tenant* tenant = m_tenant && m_tenant->id == m_tenantId ? &*m_tenant : nullptr;
    // The same rule for the person: a user of another workspace is passed on as null.
    const models::AppUser* user = m_user && m_user->tenantId == m_tenantId ? &*m_user : nullptr;
    // The empty identifier is tested on its own because it would equal the empty identifier of a
    // blank user or tenant record, and both comparisons above would then match.
    if (m_tenantId.isEmpty() || !models::adsMayRouteWhatsapp(user, tenant))
        throw UserFacingError(QStringLiteral("Accès refusé : réservé à l'administrateur."));
}

Stream<QList<models::CampaignRule>> CampaignRoutingRepository::watch() const
{
    // Ascending order, so a rule of priority 0 comes before one of priority 5.
    const cloud::Query query = m_documents->collection(collectionPath()).orderBy(kCampaignRoutingPriority);
    return services::SafeQuerySnapshots::safeSnapshots(query).map(&campaignRoutingRulesOf);
}

QCoro::Task<void> CampaignRoutingRepository::add(CampaignRuleFields fields) const
{
    checkMayWrite();
    const cloud::CollectionReference rules = m_documents->collection(collectionPath());
    // Priority 0 places the new rule ahead of those with a positive priority.
    const cloud::DocumentReference added = co_await rules.add(payload(fields, 0));
    Q_UNUSED(added);
}

QCoro::Task<void> CampaignRoutingRepository::update(QString id, CampaignRuleFields fields, int priority) const
{
    checkMayWrite();
    const cloud::DocumentReference doc = m_documents->collection(collectionPath()).doc(id);
    // The priority is always rewritten, so the caller must pass the rule's current one to keep its
    // place; passing 0 for a rule at 5 would move it forward.
    co_await doc.set(payload(fields, priority), true);
}

QCoro::Task<void> CampaignRoutingRepository::setEnabled(QString id, bool enabled) const
{
    checkMayWrite();
    const cloud::DocumentReference doc = m_documents->collection(collectionPath()).doc(id);
    // The merge matters here: the map holds one key, and the six others must survive the switch.
    co_await doc.set(campaignRoutingField(kCampaignRoutingEnabled, enabled), true);
}

QCoro::Task<void> CampaignRoutingRepository::remove(QString id) const
{
    checkMayWrite();
    const cloud::DocumentReference doc = m_documents->collection(collectionPath()).doc(id);
    co_await doc.remove();
}

} // namespace zerya::data
