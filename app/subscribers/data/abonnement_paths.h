/*
 * Builds the cloud paths of one tenant's subscriber data by adding a fixed suffix to
 * tenant(tenantId). Five functions name collections and aboReglages names a single document, which
 * decides whether a caller uses collection() or doc().
 */
#pragma once

// Paths of the subscribers module's cloud documents, all written by the
// application itself.

#include "common/cloud/cloud_paths.h"

namespace zerya::cloudpath {

inline QString abonnes(const QString& tenantId)
{
    return tenant(tenantId) + QStringLiteral("/abonnes");
}

inline QString aboFormules(const QString& tenantId)
{
    return tenant(tenantId) + QStringLiteral("/aboFormules");
}

inline QString aboServices(const QString& tenantId)
{
    return tenant(tenantId) + QStringLiteral("/aboServices");
}

inline QString aboPrestations(const QString& tenantId)
{
    return tenant(tenantId) + QStringLiteral("/aboPrestations");
}

inline QString aboPaiements(const QString& tenantId)
{
    return tenant(tenantId) + QStringLiteral("/aboPaiements");
}

inline QString aboReglages(const QString& tenantId)
{
    return tenant(tenantId) + QStringLiteral("/automations/abonnements");
}

} // namespace zerya::cloudpath
