/*
 * Appends a fixed suffix to the tenant's root, so no two tenants share a path; cashEntries and
 * pendingExpenses name collections, cashSettings a single document.
 */
#pragma once

// Paths of the cash register's cloud collections.

#include "common/cloud/cloud_paths.h"

namespace zerya::cloudpath {

inline QString cashEntries(const QString& tenantId)
{
    return tenant(tenantId) + QStringLiteral("/cashEntries");
}

inline QString pendingExpenses(const QString& tenantId)
{
    return tenant(tenantId) + QStringLiteral("/pendingExpenses");
}

inline QString cashSettings(const QString& tenantId)
{
    return tenant(tenantId) + QStringLiteral("/automations/cash");
}

} // namespace zerya::cloudpath
