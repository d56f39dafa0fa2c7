/*
 * Streams the conversations whose aiMuted flag is true, as handoff lines built from the
 * conversation alone. An unusable tenant id throws from watchMuets itself, not through the
 * stream's error path.
 */
#include "agent/data/ai_muted_repository.h"

#include "base/errors.h"
#include "common/cloud/cloud_paths.h"
#include "common/cloud/safe_reads.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"

namespace zerya::data {

namespace {

QList<models::AiHandoff> aiMutedLinesOf(const cloud::QuerySnapshot& snap)
{
    QList<models::AiHandoff> lines;
    lines.reserve(snap.docs.size());
    for (const cloud::DocumentSnapshot& doc : snap.docs)
        lines.append(models::AiHandoff::fromConversation(doc));
    return lines;
}

} // namespace

AiMutedRepository::AiMutedRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents)
    : m_tenantId(std::move(tenantId))
    , m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
{
}

Stream<QList<models::AiHandoff>> AiMutedRepository::watchMuets() const
{
    if (m_tenantId.isEmpty() || m_tenantId.contains(QLatin1Char('/')))
        throw UserFacingError(QStringLiteral("Aucune entreprise."));
    // Only a stored true matches, so a conversation leaves the list once its flag is cleared. The
    // order is applied before the limit: with 350 muted conversations, the 300 with the latest
    // messages are given.
    const cloud::Query query = m_documents->collection(cloudpath::conversations(m_tenantId))
                                   .where(QStringLiteral("aiMuted"), cloud::FilterOp::Equal, true)
                                   .orderBy(QStringLiteral("lastMessageTime"), true)
                                   .limit(kMax);
    return services::SafeQuerySnapshots::safeSnapshots(query).map(&aiMutedLinesOf);
}

} // namespace zerya::data
