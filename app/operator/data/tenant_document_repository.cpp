#include "operator/data/tenant_document_repository.h"

#include "base/values.h"
#include "common/cloud/cloud_paths.h"
#include "common/cloud/safe_reads.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"

namespace zerya::data {

namespace {

TenantSectorRef tenantDocSectorOf(const cloud::DocumentSnapshot& snap)
{
    return TenantSectorRef{values::text(snap.data, QStringLiteral("sectorId")),
                           values::text(snap.data, QStringLiteral("sectorName"))};
}

} // namespace

TenantDocumentRepository::TenantDocumentRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents)
    : m_tenantId(std::move(tenantId))
    , m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
{
}

Stream<TenantSectorRef> TenantDocumentRepository::watchSector() const
{
    const cloud::DocumentReference ref = m_documents->doc(cloudpath::tenant(m_tenantId));
    return services::SafeDocSnapshots::safeSnapshots(ref).map(&tenantDocSectorOf);
}

} // namespace zerya::data
