#pragma once

// Paths of the ad register's cloud documents.

#include "common/cloud/cloud_paths.h"

namespace zerya::cloudpath {

inline QString adCampaigns(const QString& tenantId)
{
    return tenant(tenantId) + QStringLiteral("/adCampaigns");
}

} // namespace zerya::cloudpath
