#pragma once

// Who the activity screen shows and what he may see, and what every block's
// read shares: its time bound and the day keys the functions are asked with.

#include "common/models/app_user.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace zerya::models {

// The shown user (the signed-in one, or the agent the dashboard chose),
// captured once when the screen first gets its dependencies.
struct ActivityIdentity {
    models::AppUser user; // the shown user's profile: rights and branches
    QString tenantId;
    QString uid;
    QString displayName;
    QString role;
    QStringList cashCities;  // the user's `cashCities`
    QString cityId;          // the user's own branch, for the stock reads
    bool isHome = false;     // the workspace is the operator's own
    bool stockAllowed = false; // mayManageStock and a non-empty cityId
    bool mayHandoffs = false;
    bool mayManageDebts = false;

    static ActivityIdentity from(const models::AppUser& user);
    bool isCashier() const { return !cashCities.isEmpty(); }
    bool isCommercial() const { return role == QLatin1String("commercial"); }
};

// How long one block's read may take before the block shows its failure.
inline constexpr qint64 kActivityBoundMs = 20'000;

// The day's key: yyyy-MM-dd.
QString cleJour(const QDateTime& at);
QString cleJour(const QDate& day);

} // namespace zerya::models
