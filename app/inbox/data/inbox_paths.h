#pragma once

// Paths of the cloud documents and collections only the inbox reaches; the
// shared ones are in common/cloud/cloud_paths.h.

#include "common/cloud/cloud_paths.h"

namespace zerya::cloudpath {

// The Dosra link's settings (automatic refresh).
inline QString dosraSettings(const QString& tenantId)
{
    return tenant(tenantId) + QStringLiteral("/automations/dosra");
}

} // namespace zerya::cloudpath
