/*
 * Follows the latest campaigns of a workspace as a live query and wraps two cloud functions for
 * the detail page. Both calls turn a server refusal into a CampaignException carrying the server's
 * text, but they differ on other failures: detail() replaces them with a fixed sentence,
 * enableInsights() lets them through.
 */
#include "campaigns/data/campaign_repository.h"

#include "common/cloud/safe_reads.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"

namespace zerya::data {

namespace {

const QString kUnreadableDetail = QStringLiteral("Détail de campagne illisible. Réessayez.");

} // namespace

CampaignRepository::CampaignRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents,
                                       CallableClient client)
    : m_tenantId(std::move(tenantId)), m_documents(std::move(documents)), m_client(std::move(client))
{
}

// Chosen at each use and not in the constructor, so a repository built without a store follows the
// process's current connection.
cloud::DocumentStore& CampaignRepository::documents() const
{
    return m_documents ? *m_documents : *cloud::cloudServices().documents;
}

Stream<QList<models::Campaign>> CampaignRepository::watchRecent() const
{
    // Through doc(): a workspace id holding "/" is refused instead of naming another path.
    const cloud::Query query = documents()
                                   .collection(QStringLiteral("tenants"))
                                   .doc(m_tenantId)
                                   .collection(QStringLiteral("campaigns"))
                                   .orderBy(QStringLiteral("at"), true)
                                   .limit(kRecentLimit);
    return services::SafeQuerySnapshots::safeSnapshots(query).map([](const cloud::QuerySnapshot& snap) {
        QList<models::Campaign> list;
        list.reserve(snap.docs.size());
        for (const auto& doc : snap.docs)
            list.append(models::Campaign::fromMap(doc.id, doc.data));
        return list;
    });
}

QVariantMap CampaignRepository::detailArgs(const QString& campaignId)
{
    return {{QStringLiteral("campaignId"), campaignId}};
}

QCoro::Task<models::CampaignDetail> CampaignRepository::detail(QString campaignId) const
{
    // Starts as the fixed sentence, and only a server refusal overwrites it. The reply is parsed
    // inside the try as well, so one that fromMap() rejects ends in this same sentence.
    QString failure = kUnreadableDetail;
    try {
        const QVariantMap result = co_await m_client.call(QStringLiteral("campaignDetail"), detailArgs(campaignId));
        co_return models::CampaignDetail::fromMap(result);
    } catch (const CallableException& e) {
        failure = e.message();
    } catch (...) {
    }
    throw CampaignException(failure);
}

QCoro::Task<void> CampaignRepository::enableInsights() const
{
    QString refusal;
    try {
        co_await m_client.call(QStringLiteral("enableTemplateInsights"), QVariantMap());
        // Success leaves here; the throw below is reached only after a refusal.
        co_return;
    } catch (const CallableException& e) {
        refusal = e.message();
    }
    throw CampaignException(refusal);
}

} // namespace zerya::data
