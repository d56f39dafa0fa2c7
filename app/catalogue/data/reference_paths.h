#pragma once

// Paths of the workspace's reference lists kept by the catalogue: one
// document per currency (named by its code) and per payment mode (named by
// its code in decimal).

#include "common/cloud/cloud_paths.h"

namespace zerya::cloudpath {

inline QString currencies(const QString& tenantId)
{
    return tenant(tenantId) + QStringLiteral("/currencies");
}

inline QString paymentModes(const QString& tenantId)
{
    return tenant(tenantId) + QStringLiteral("/paymentModes");
}

} // namespace zerya::cloudpath
