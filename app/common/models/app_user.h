#pragma once

// The signed-in user as every screen sees it: identity, workspace, role,
// branches, chosen tabs and rights. Screens ask the role tests and the
// `may…` rights below and never compare role texts themselves.

#include <QString>
#include <QStringView>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

// The six roles ("agent" is the default).
namespace roles {
inline constexpr QStringView agent = u"agent";
inline constexpr QStringView tenantAdmin = u"tenant_admin";
inline constexpr QStringView superAdmin = u"super_admin";
inline constexpr QStringView commercial = u"commercial";
inline constexpr QStringView technicien = u"technicien";
inline constexpr QStringView presence = u"presence";
} // namespace roles

struct AppUser {
    QString uid;
    QString displayName;
    QString email;
    std::optional<QString> photoUrl;
    QString tenantId;
    QString role = QStringLiteral("agent");
    bool canRegisterSale = false;
    bool canViewOperations = false;
    bool canManageDebts = false;
    bool notifyOperations = false; // the home shell announces new cash-ins
    bool canEditContact = true;
    bool canCreateContact = true;
    bool canSetStage = true;
    bool canSubscription = false;
    bool canFidelisation = false;
    bool canRecovery = false;
    bool billing = false;
    QString idSuc;  // point-of-sale code stamped on the user's sales
    QString cityId; // the user's own branch
    bool canManageStock = false;
    bool canManageStockAll = false;
    QStringList tabs; // tab keys chosen for this user by an administrator
    bool canSeeCashTotals = true;
    bool canProforma = false;
    bool canPurchaseOrders = false;
    bool canProductCampaign = false;
    bool canContracts = false;
    bool canAssign = false;
    bool canChangeStatus = false;
    bool canReminders = false;
    bool canEmailClient = false;
    bool canHandoffs = false;
    bool canHr = false;
    bool canComments = false;
    bool canCommercialPay = false;
    bool canAiStudio = false;
    bool canSalesTrend = false;
    bool canAiSilence = false;
    bool canDigestNumbers = false;
    bool canParcUsage = false;
    bool canProductFollowup = false;
    QStringList relationCities; // branches where the user is a relation agent
    QStringList cashCities;     // branches where the user is a cashier
    bool inboxMineFirst = false;

    AppUser() = default;
    // A freshly opened session: every right at its default until the
    // workspace's user document arrives.
    AppUser(QString uid, QString displayName, QString email, QString tenantId, QString role,
            std::optional<QString> photoUrl = std::nullopt);

    // From the workspace's user document `tenants/{tenantId}/users/{uid}`.
    // Flags count only when they hold the boolean true (canSeeCashTotals only
    // an explicit false hides); never fails.
    static AppUser fromMap(const QString& uid, const QVariantMap& data);

    // A contact right (canEditContact, canCreateContact, canSetStage): the
    // stored flag when the key is present, else the role's default: every
    // role but "commercial" (canCreateContact only) and "technicien" (none).
    // Without `role`, the data's role, else "agent".
    static bool contactRight(const QVariantMap& data, const QString& key,
                             const std::optional<QString>& role = std::nullopt);

    // A copy with a new display name and, when given, a new e-mail, photo URL
    // and notifyOperations.
    AppUser copyWith(const QString& displayName, const std::optional<QString>& email = std::nullopt,
                     const std::optional<QString>& photoUrl = std::nullopt,
                     std::optional<bool> notifyOperations = std::nullopt) const;

    // Role tests.
    bool isAdmin() const; // "tenant_admin" or "super_admin"
    bool isSuperAdmin() const;
    bool isCommercial() const;
    bool isTechnician() const;
    bool isPresence() const; // the clock-in station's account
    bool isRelationAgent() const { return !relationCities.isEmpty(); }
    bool isCityCashier() const { return !cashCities.isEmpty(); }

    // Rights: an administrator has them all except mayBilling.
    bool mayCash() const { return isAdmin() || isCityCashier(); }
    bool mayRegisterSale() const { return isAdmin() || canRegisterSale; }
    bool mayViewOperations() const { return isAdmin() || canViewOperations; }
    bool mayManageDebts() const { return isAdmin() || canManageDebts; }
    bool mayEditContact() const { return isAdmin() || canEditContact; }
    bool mayCreateContact() const { return isAdmin() || canCreateContact; }
    bool maySetStage() const { return isAdmin() || canSetStage; }
    bool maySubscription() const { return isAdmin() || canSubscription; }
    bool mayFidelisation() const { return isAdmin() || canFidelisation; }
    bool mayRecovery() const { return isAdmin() || canRecovery; }
    // The platform's workspace management: a workspace administrator alone
    // does not have it.
    bool mayBilling() const { return isSuperAdmin() || billing; }
    bool mayManageStock() const { return isAdmin() || canManageStock || canManageStockAll; }
    bool mayManageStockAnywhere() const { return isAdmin() || canManageStockAll; }
    bool mayProforma() const { return isAdmin() || canProforma; }
    bool mayPurchaseOrders() const { return isAdmin() || canPurchaseOrders; }
    bool mayProductCampaign() const { return isAdmin() || canProductCampaign; }
    bool mayContracts() const { return isAdmin() || canContracts; }
    bool mayAssign() const { return isAdmin() || canAssign; }
    bool mayChangeStatus() const { return isAdmin() || canChangeStatus; }
    bool mayReminders() const { return isAdmin() || canReminders; }
    bool mayEmailClient() const { return isAdmin() || canEmailClient; }
    bool mayHandoffs() const { return isAdmin() || canHandoffs; }
    bool mayHr() const { return isAdmin() || canHr; }
    bool mayComments() const { return isAdmin() || canComments; }
    bool mayCommercialPay() const { return isAdmin() || canHr || canCommercialPay; }
    bool mayAiStudio() const { return isAdmin() || canAiStudio; }
    bool maySalesTrend() const { return isAdmin() || canSalesTrend; }
    bool mayAiSilence() const { return isAdmin() || canAiSilence; }
    bool mayDigestNumbers() const { return isAdmin() || canDigestNumbers; }
    bool mayParcUsage() const { return isAdmin() || canParcUsage; }
    bool mayProductFollowup() const { return isAdmin() || canProductFollowup; }

    bool operator==(const AppUser&) const = default;
};

} // namespace zerya::models
