#pragma once

// Paths of the cloud documents the catalogue owns. Currencies are named by
// their code, payment modes by their code in decimal.

#include "common/cloud/cloud_paths.h"

namespace zerya::cloudpath {

inline QString catalog(const QString& tenantId)
{
    return tenant(tenantId) + QStringLiteral("/catalog");
}

inline QString categories(const QString& tenantId)
{
    return tenant(tenantId) + QStringLiteral("/categories");
}

inline QString expenseCategories(const QString& tenantId)
{
    return tenant(tenantId) + QStringLiteral("/expenseCategories");
}

inline QString currencies(const QString& tenantId)
{
    return tenant(tenantId) + QStringLiteral("/currencies");
}

inline QString paymentModes(const QString& tenantId)
{
    return tenant(tenantId) + QStringLiteral("/paymentModes");
}

inline QString adProduct(const QString& tenantId)
{
    return tenant(tenantId) + QStringLiteral("/automations/adProduct");
}

inline QString onlineProducts(const QString& tenantId)
{
    return tenant(tenantId) + QStringLiteral("/automations/onlineProducts");
}

inline QString invoiceSettings(const QString& tenantId)
{
    return tenant(tenantId) + QStringLiteral("/automations/invoice");
}

} // namespace zerya::cloudpath
