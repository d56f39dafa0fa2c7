#pragma once

// Paths of the trade documents and the suppliers' address book.

#include "common/cloud/cloud_paths.h"

namespace zerya::cloudpath {

// "purchaseOrders" or "proformas" (the collection of the kind).
inline QString tradeDocs(const QString& tenantId, const QString& collection)
{
    return tenant(tenantId) + QLatin1Char('/') + collection;
}

inline QString suppliers(const QString& tenantId)
{
    return tenant(tenantId) + QStringLiteral("/suppliers");
}

} // namespace zerya::cloudpath
