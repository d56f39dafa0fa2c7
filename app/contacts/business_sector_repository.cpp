#include "settings/business_sector_repository.h"

#include "common/cloud/callable_client.h"
#include "common/cloud/safe_reads.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"

namespace zerya::data {

using models::BusinessSector;

namespace {

QList<BusinessSector> sectorsOf(const cloud::QuerySnapshot& snap)
{
    QList<BusinessSector> out;
    for (const auto& doc : snap.docs)
        out << BusinessSector::fromMap(doc.id, doc.data);
    return out;
}

} // namespace

BusinessSectorRepository::BusinessSectorRepository(std::shared_ptr<cloud::DocumentStore> documents)
    : m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
{
}

QCoro::Task<QList<BusinessSector>> BusinessSectorRepository::fetch() const
{
    const cloud::Query query = m_documents->collection(QStringLiteral("businessSectors")).orderBy(QStringLiteral("order"));
    const cloud::QuerySnapshot snap = co_await services::safeGet(query);
    QList<BusinessSector> out;
    for (const BusinessSector& s : sectorsOf(snap))
        if (s.active)
            out << s;
    co_return out;
}

QCoro::Task<QList<BusinessSector>> BusinessSectorRepository::fetchAll() const
{
    const cloud::Query query = m_documents->collection(QStringLiteral("businessSectors"));
    const cloud::QuerySnapshot snap = co_await services::safeGet(query);
    co_return sectorsOf(snap);
}

QCoro::Task<void> BusinessSectorRepository::setTenantSector(QString tenantId, QString sectorId) const
{
    const CallableClient client;
    QVariantMap args{{QStringLiteral("tenantId"), tenantId}, {QStringLiteral("sectorId"), sectorId}};
    co_await client.call(QStringLiteral("setTenantSector"), std::move(args));
}

} // namespace zerya::data
