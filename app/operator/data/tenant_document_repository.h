#pragma once

// The one document of another workspace the operator's console reads
// itself: `tenants/{id}`, live, for its business sector. Everything else of
// other workspaces goes through the operator's cloud functions.

#include "base/stream.h"

#include <QString>

#include <memory>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {

struct TenantSectorRef {
    QString sectorId;   // empty: none
    QString sectorName; // empty: none
    bool operator==(const TenantSectorRef&) const = default;
};

class TenantDocumentRepository {
public:
    // Null documents: the process's cloud connection.
    explicit TenantDocumentRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents = nullptr);

    // The workspace's sector as its document holds it; missing fields and a
    // missing document read as empty texts.
    Stream<TenantSectorRef> watchSector() const;

private:
    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
};

} // namespace zerya::data
