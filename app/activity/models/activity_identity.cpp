/*
 * Flattens a user's profile into the plain values the activity blocks read, and formats day keys.
 * The rights are worked out once, in from, and do not follow later changes of the user.
 */
#include "activity/models/activity_identity.h"

#include "common/cloud/operator_workspace.h"

namespace zerya::models {

ActivityIdentity ActivityIdentity::from(const models::AppUser& user)
{
    ActivityIdentity id;
    id.user = user;
    id.tenantId = user.tenantId;
    id.uid = user.uid;
    id.displayName = user.displayName;
    id.role = user.role;
    id.cashCities = user.cashCities;
    id.cityId = user.cityId;
    id.isHome = isOperatorWorkspace(&user);
    // A city of blanks only counts as none here, although cityId is copied untrimmed.
    id.stockAllowed = user.mayManageStock() && !user.cityId.trimmed().isEmpty();
    id.mayHandoffs = user.mayHandoffs();
    id.mayManageDebts = user.mayManageDebts();
    return id;
}

QString cleJour(const QDateTime& at)
{
    return at.toString(QStringLiteral("yyyy-MM-dd"));
}

QString cleJour(const QDate& day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace zerya::models
