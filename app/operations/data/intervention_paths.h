#pragma once

// Paths of the interventions and their notice settings.

#include "common/cloud/cloud_paths.h"

namespace zerya::cloudpath {

inline QString interventions(const QString& tenantId)
{
    return tenant(tenantId) + QStringLiteral("/interventions");
}

inline QString interventionSettings(const QString& tenantId)
{
    return tenant(tenantId) + QStringLiteral("/automations/interventions");
}

} // namespace zerya::cloudpath
