#include "common/cloud/operator_workspace.h"

#include "platform/cloud/cloud_app.h"

namespace zerya {

bool isOperatorWorkspace(const models::AppUser* user)
{
    // An empty setting names no workspace, not the one of a user without any.
    const QString operatorTenantId = cloud::hasCloudApp() ? cloud::cloudSettings().operatorTenantId : QString();
    return user && !operatorTenantId.isEmpty() && user->tenantId == operatorTenantId;
}

} // namespace zerya
