#pragma once

// Paths of the contracts feature's cloud documents and storage folder.

#include "common/cloud/cloud_paths.h"

namespace zerya::cloudpath {

inline QString contracts(const QString& tenantId)
{
    return tenant(tenantId) + QStringLiteral("/contracts");
}

inline QString contractTemplates(const QString& tenantId)
{
    return tenant(tenantId) + QStringLiteral("/contractTemplates");
}

inline QString contractSettings(const QString& tenantId)
{
    return tenant(tenantId) + QStringLiteral("/automations/contracts");
}

// Under tenants/{tenantId}/config/ in the object storage.
inline const QString kContractsStorageFolder = QStringLiteral("contracts");

} // namespace zerya::cloudpath
