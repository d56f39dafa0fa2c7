#pragma once

// Paths of the cloud collections only contacts reach; the shared ones are
// in common/cloud/cloud_paths.h.

#include "common/cloud/cloud_paths.h"

namespace zerya::cloudpath {

inline QString sectors(const QString& tenantId)
{
    return tenant(tenantId) + QStringLiteral("/sectors");
}

inline QString cities(const QString& tenantId)
{
    return tenant(tenantId) + QStringLiteral("/cities");
}

inline QString stages(const QString& tenantId)
{
    return tenant(tenantId) + QStringLiteral("/stages");
}

// The pipeline settings, with the loss reasons.
inline QString pipelineSettings(const QString& tenantId)
{
    return tenant(tenantId) + QStringLiteral("/automations/pipeline");
}

} // namespace zerya::cloudpath
