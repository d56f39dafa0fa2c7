#pragma once

// Paths of the stock module's cloud collections, all written by the server
// but the settings document.

#include "common/cloud/cloud_paths.h"

namespace zerya::cloudpath {

inline QString stockLevels(const QString& tenantId)
{
    return tenant(tenantId) + QStringLiteral("/stockLevels");
}

inline QString stockMoves(const QString& tenantId)
{
    return tenant(tenantId) + QStringLiteral("/stockMoves");
}

inline QString stockAgents(const QString& tenantId)
{
    return tenant(tenantId) + QStringLiteral("/stockAgents");
}

inline QString stockHandovers(const QString& tenantId)
{
    return tenant(tenantId) + QStringLiteral("/stockHandovers");
}

inline QString stockPendingEntries(const QString& tenantId)
{
    return tenant(tenantId) + QStringLiteral("/stockPendingEntries");
}

inline QString stockSettings(const QString& tenantId)
{
    return tenant(tenantId) + QStringLiteral("/automations/stock");
}

// Inventories, written by the server; the application writes only the
// count fields of their lines.
inline QString inventories(const QString& tenantId)
{
    return tenant(tenantId) + QStringLiteral("/inventories");
}

inline QString inventoryLines(const QString& tenantId, const QString& inventoryId)
{
    return inventories(tenantId) + QLatin1Char('/') + inventoryId + QStringLiteral("/lines");
}

// The field operations, read only for the clients of the sales behind moves.
inline QString stockSaleOperations(const QString& tenantId)
{
    return tenant(tenantId) + QStringLiteral("/operations");
}

} // namespace zerya::cloudpath
