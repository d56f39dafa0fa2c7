#pragma once

// Paths of the cash register's cloud collections.

#include "common/cloud/cloud_paths.h"

namespace zerya::cloudpath {

inline QString expenseCategories(const QString& tenantId)
{
    return tenant(tenantId) + QStringLiteral("/expenseCategories");
}

} // namespace zerya::cloudpath
