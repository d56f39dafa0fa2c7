#pragma once

// Paths of the cloud documents, collections and stored objects only sync
// reaches; the shared ones are in common/cloud/cloud_paths.h.

#include "common/cloud/cloud_paths.h"

namespace zerya::cloudpath {

inline QString counters(const QString& tenantId)
{
    return tenant(tenantId) + QStringLiteral("/counters");
}

inline QString counter(const QString& tenantId, const QString& counterId)
{
    return counters(tenantId) + QLatin1Char('/') + counterId;
}

inline QString searchIndex(const QString& tenantId)
{
    return tenant(tenantId) + QStringLiteral("/searchIndex");
}

inline QString quickReplies(const QString& tenantId)
{
    return tenant(tenantId) + QStringLiteral("/quickReplies");
}

// A sent medium's stored object: "tenants/{tenantId}/outbox/{name}".
inline QString outboxObject(const QString& tenantId, const QString& name)
{
    return tenant(tenantId) + QStringLiteral("/outbox/") + name;
}

} // namespace zerya::cloudpath
