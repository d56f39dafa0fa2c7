#pragma once

// The only way to create or change an account and to provision a new
// workspace: the three cloud functions that write the user documents on
// the server. Every failure reaches the caller as an AdminException whose
// message is shown as it is.

#include "base/errors.h"
#include "base/ordered_map.h"
#include "common/cloud/callable_client.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zerya::data {

class AdminException : public UserFacingError {
public:
    using UserFacingError::UserFacingError;

    static inline const QString kGeneric = QStringLiteral("Échec de l'opération. Réessayez.");
};

// A new account; what the caller leaves is sent at its default. There is
// no workspace member: the server takes the caller's.
struct NewAccount {
    QString email;
    QString password;
    QString displayName;
    QString role; // "agent", "commercial", "technicien", "presence" or "tenant_admin"
    QString civility; // empty, "m" or "mme"
    bool inboxMineFirst = false;
    QString idSuc;
    bool canRegisterSale = false;
    bool canViewOperations = false;
    bool canManageDebts = false;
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
    bool notifyOperations = false;
    bool isCashier = false;
    bool canEditContact = true;
    bool canCreateContact = true;
    bool canSetStage = true;
    bool canSubscription = false;
    bool canFidelisation = false;
    bool canRecovery = false;
    QString cityId; // a branch, empty for none
    bool canManageStock = false;
    bool canManageStockAll = false;
    QStringList tabs; // tab keys in bar order
    bool canSeeCashTotals = true;
    bool canProforma = false;
    bool canPurchaseOrders = false;
    bool canProductCampaign = false;
    bool canContracts = false;
    bool canAssign = false;
    bool canChangeStatus = false;
    bool canReminders = false;
    bool canEmailClient = false;
};

// What changes on an account: only what is set is sent, except the three
// contact rights, always sent (null when not set).
struct AccountChanges {
    QString uid;
    std::optional<QString> displayName; // an empty text is not sent
    std::optional<QString> password;    // likewise
    std::optional<QString> role;        // likewise
    std::optional<QString> civility;
    std::optional<bool> inboxMineFirst;
    std::optional<QString> idSuc;
    std::optional<QString> cityId;
    std::optional<QStringList> tabs;
    std::optional<bool> billing;
    std::optional<bool> canRegisterSale;
    std::optional<bool> canViewOperations;
    std::optional<bool> canManageDebts;
    std::optional<bool> canHandoffs;
    std::optional<bool> canHr;
    std::optional<bool> canComments;
    std::optional<bool> canCommercialPay;
    std::optional<bool> canAiStudio;
    std::optional<bool> canSalesTrend;
    std::optional<bool> canAiSilence;
    std::optional<bool> canDigestNumbers;
    std::optional<bool> canParcUsage;
    std::optional<bool> canProductFollowup;
    std::optional<bool> notifyOperations;
    std::optional<bool> isCashier;
    std::optional<bool> canEditContact;
    std::optional<bool> canCreateContact;
    std::optional<bool> canSetStage;
    std::optional<bool> canSubscription;
    std::optional<bool> canFidelisation;
    std::optional<bool> canRecovery;
    std::optional<bool> canManageStock;
    std::optional<bool> canManageStockAll;
    std::optional<bool> canSeeCashTotals;
    std::optional<bool> canProforma;
    std::optional<bool> canPurchaseOrders;
    std::optional<bool> canProductCampaign;
    std::optional<bool> canContracts;
    std::optional<bool> canAssign;
    std::optional<bool> canChangeStatus;
    std::optional<bool> canReminders;
    std::optional<bool> canEmailClient;
};

// A new workspace and its first administrator. The WhatsApp token and the
// password are neither kept nor logged.
struct NewTenant {
    QString tenantId;
    QString name;
    QString brandColor;
    QString lang;
    QString phoneNumberId;
    QString wabaId;
    QString token;
    QString adminEmail;
    QString adminPassword;
    QString adminName;
};

class AdminRepository {
public:
    using Arguments = OrderedMap<QString, QVariant>;

    // callerTenantId: the signed-in administrator's workspace. The operator's
    // own rights (billing, canParcUsage, canDigestNumbers) are sent only from
    // the operator's workspace (operatorTenantId; none: the process setting).
    explicit AdminRepository(CallableClient client = CallableClient(), QString callerTenantId = {},
                             std::optional<QString> operatorTenantId = std::nullopt);

    bool espaceOperateur() const { return m_espaceOperateur; }
    // The keys that only the operator's workspace hands out.
    static const QStringList& operatorOnlyKeys();

    // The new account's identifier; empty when the server answered none.
    QCoro::Task<QString> createUser(NewAccount account) const;
    QCoro::Task<void> updateUser(AccountChanges changes) const;
    QCoro::Task<void> provisionTenant(NewTenant tenant) const;

    // The arguments of the three calls, members in the order they are built.
    static Arguments createArguments(const NewAccount& account);
    static Arguments updateArguments(const AccountChanges& changes);
    static Arguments provisionArguments(const NewTenant& tenant);

private:
    // The call's result; every failure becomes an AdminException.
    QCoro::Task<QVariantMap> call(QString name, Arguments args) const;

    CallableClient m_client;
    bool m_espaceOperateur = false;
};

} // namespace zerya::data
