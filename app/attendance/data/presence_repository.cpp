#include "attendance/data/presence_repository.h"

#include "common/cloud/cloud_paths.h"
#include "common/cloud/safe_reads.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"

#include <stdexcept>

namespace zerya::data {

PresenceRepository::PresenceRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents,
                                       CallableClient client)
    : m_tenantId(std::move(tenantId))
    , m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
    , m_client(std::move(client))
{
}

QCoro::Task<QList<models::RubriquePaie>> PresenceRepository::fetchRubriques() const
{
    if (!m_documents)
        throw std::runtime_error("no cloud connection");
    const cloud::Query query = m_documents->collection(cloudpath::tenant(m_tenantId) + QStringLiteral("/rhRubriques"))
                                   .orderBy(QStringLiteral("ordre"));
    const cloud::QuerySnapshot snap = co_await services::safeGet(query);
    QList<models::RubriquePaie> out;
    out.reserve(snap.size());
    for (const cloud::DocumentSnapshot& doc : snap.docs)
        out.append(models::RubriquePaie::fromMap(doc.id, doc.data));
    co_return out;
}

} // namespace zerya::data
