/*
 * Decides from the user and tenant passed in who may manage ads and on which workspace, refusing
 * with false or no value.
 */
#include "ads/models/ad_access.h"

#include "common/models/app_user.h"
#include "common/models/tenant.h"

namespace zerya::models {

bool adsMayManage(const AppUser* user)
{
    return user && user->isAdmin();
}

bool adsMayRouteWhatsapp(const AppUser* user, const Tenant* tenant)
{
    return adsMayManage(user) && tenant && tenant->modules.whatsapp;
}

std::optional<QString> adsWorkspace(const AppUser* user, const QString& asked)
{
    const QString wanted = asked.trimmed();
    if (!user)
        return wanted.isEmpty() ? std::optional<QString>(QString()) : std::nullopt;
    if (wanted.isEmpty() || wanted == user->tenantId)
        return user->tenantId;
    // Reached with a non-empty id other than the user's own, where isAdmin is not enough.
    if (!user->isSuperAdmin())
        return std::nullopt;
    return wanted;
}

} // namespace zerya::models
