/*
 * Sends account creation, account changes and workspace provisioning to three cloud functions.
 * Each public method has a static builder fill an ordered map of arguments, then passes it to one
 * private call that converts it for the client and turns failures into AdminException. A flag
 * settled in the constructor says whether the caller belongs to the operator's workspace. Creation
 * and update use it to hold back the operator's own rights before anything is sent; provisioning
 * does not look at it.
 */
#include "users/data/admin_repository.h"

#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"

namespace zerya::data {

namespace {

// Order and duplicates are kept. An empty list gives an empty list, not null, so it still goes out
// as a value.
QVariantList adminTabList(const QStringList& tabs)
{
    QVariantList list;
    for (const QString& t : tabs)
        list << t;
    return list;
}

// Tells "not set" from "set to false or empty": a canHr holding false is sent as false and a
// cityId holding an empty text is sent empty, while an unset one adds no key at all.
template<class T>
void adminIfGiven(AdminRepository::Arguments& args, const char* key, const std::optional<T>& value)
{
    if (value)
        args.insert(QString::fromLatin1(key), QVariant::fromValue(*value));
}

// Here an empty text counts as not set, so a password field left blank puts no password key in the
// update.
void adminIfNotEmpty(AdminRepository::Arguments& args, const char* key, const std::optional<QString>& value)
{
    if (value && !value->isEmpty())
        args.insert(QString::fromLatin1(key), *value);
}

// The key goes in either way: true, false, or an invalid QVariant that stands for null.
void adminNullable(AdminRepository::Arguments& args, const char* key, const std::optional<bool>& value)
{
    args.insert(QString::fromLatin1(key), value ? QVariant(*value) : QVariant());
}

// QVariantMap sorts by key, so the order in which the arguments were built ends here; they are
// matched by name from now on.
QVariantMap adminWireMap(const AdminRepository::Arguments& args)
{
    QVariantMap map;
    for (const QString& key : args.keys())
        map.insert(key, args.value(key));
    return map;
}

// Another workspace never sends the operator's own rights.
void adminDropOperatorRights(AdminRepository::Arguments& args, bool espaceOperateur)
{
    if (espaceOperateur)
        return;
    // What may stay is copied into a new map, so no entry is removed while the keys are being
    // walked.
    AdminRepository::Arguments kept;
    for (const QString& key : args.keys())
        if (!AdminRepository::operatorOnlyKeys().contains(key))
            kept.insert(key, args.value(key));
    args = std::move(kept);
}

} // namespace

AdminRepository::AdminRepository(CallableClient client, QString callerTenantId,
                                 std::optional<QString> operatorTenantId)
    : m_client(std::move(client))
{
    // A given operatorTenantId wins even when it is empty. The process setting is read only
    // without one, and only once a cloud app exists; otherwise the operator is unknown and the
    // text is empty.
    const QString op = operatorTenantId ? *operatorTenantId
                                        : (cloud::hasCloudApp() ? cloud::cloudSettings().operatorTenantId : QString());
    // The emptiness test comes first so that an unknown operator never matches a caller whose
    // workspace is empty too: "" against "" gives false.
    m_espaceOperateur = !op.isEmpty() && callerTenantId == op;
}

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid.
const QStringList& AdminRepository::operatorOnlyKeys()
{
    static const QStringList keys{QStringLiteral("billing"), QStringLiteral("canParcUsage"),
                                  QStringLiteral("canDigestNumbers")};
    return keys;
}

// Each key goes out whatever its value, defaults included. Billing is absent because NewAccount
// has no such member; the operator's other two rights are present and are set to false beforehand
// by createUser where needed.
AdminRepository::Arguments AdminRepository::createArguments(const NewAccount& a)
{
    Arguments args;
    args.insert(QStringLiteral("email"), a.email);
    args.insert(QStringLiteral("password"), a.password);
    args.insert(QStringLiteral("displayName"), a.displayName);
    args.insert(QStringLiteral("role"), a.role);
    args.insert(QStringLiteral("civility"), a.civility);
    args.insert(QStringLiteral("inboxMineFirst"), a.inboxMineFirst);
    args.insert(QStringLiteral("idSuc"), a.idSuc);
    args.insert(QStringLiteral("canRegisterSale"), a.canRegisterSale);
    args.insert(QStringLiteral("canViewOperations"), a.canViewOperations);
    args.insert(QStringLiteral("canManageDebts"), a.canManageDebts);
    args.insert(QStringLiteral("canHandoffs"), a.canHandoffs);
    args.insert(QStringLiteral("canHr"), a.canHr);
    args.insert(QStringLiteral("canComments"), a.canComments);
    args.insert(QStringLiteral("canCommercialPay"), a.canCommercialPay);
    args.insert(QStringLiteral("canAiStudio"), a.canAiStudio);
    args.insert(QStringLiteral("canSalesTrend"), a.canSalesTrend);
    args.insert(QStringLiteral("canAiSilence"), a.canAiSilence);
    args.insert(QStringLiteral("canDigestNumbers"), a.canDigestNumbers);
    args.insert(QStringLiteral("canParcUsage"), a.canParcUsage);
    args.insert(QStringLiteral("canProductFollowup"), a.canProductFollowup);
    args.insert(QStringLiteral("notifyOperations"), a.notifyOperations);
    args.insert(QStringLiteral("isCashier"), a.isCashier);
    args.insert(QStringLiteral("canEditContact"), a.canEditContact);
    args.insert(QStringLiteral("canCreateContact"), a.canCreateContact);
    args.insert(QStringLiteral("canSetStage"), a.canSetStage);
    args.insert(QStringLiteral("canSubscription"), a.canSubscription);
    args.insert(QStringLiteral("canFidelisation"), a.canFidelisation);
    args.insert(QStringLiteral("canRecovery"), a.canRecovery);
    args.insert(QStringLiteral("cityId"), a.cityId);
    args.insert(QStringLiteral("canManageStock"), a.canManageStock);
    args.insert(QStringLiteral("canManageStockAll"), a.canManageStockAll);
    args.insert(QStringLiteral("tabs"), adminTabList(a.tabs));
    args.insert(QStringLiteral("canSeeCashTotals"), a.canSeeCashTotals);
    args.insert(QStringLiteral("canProforma"), a.canProforma);
    args.insert(QStringLiteral("canPurchaseOrders"), a.canPurchaseOrders);
    args.insert(QStringLiteral("canProductCampaign"), a.canProductCampaign);
    args.insert(QStringLiteral("canContracts"), a.canContracts);
    args.insert(QStringLiteral("canAssign"), a.canAssign);
    args.insert(QStringLiteral("canChangeStatus"), a.canChangeStatus);
    args.insert(QStringLiteral("canReminders"), a.canReminders);
    args.insert(QStringLiteral("canEmailClient"), a.canEmailClient);
    return args;
}

// Builds the change without looking at the caller's workspace; updateUser removes the operator's
// rights afterwards. The helper picked for each member decides what an unset or empty value does,
// so a new member needs the right one.
AdminRepository::Arguments AdminRepository::updateArguments(const AccountChanges& c)
{
    Arguments args;
    args.insert(QStringLiteral("uid"), c.uid);
    adminIfNotEmpty(args, "displayName", c.displayName);
    adminIfNotEmpty(args, "password", c.password);
    adminIfGiven(args, "civility", c.civility);
    adminIfGiven(args, "inboxMineFirst", c.inboxMineFirst);
    adminIfGiven(args, "idSuc", c.idSuc);
    adminIfGiven(args, "canRegisterSale", c.canRegisterSale);
    adminIfGiven(args, "canViewOperations", c.canViewOperations);
    adminIfGiven(args, "canManageDebts", c.canManageDebts);
    adminIfGiven(args, "canAiStudio", c.canAiStudio);
    adminIfGiven(args, "canComments", c.canComments);
    adminIfGiven(args, "canCommercialPay", c.canCommercialPay);
    adminIfGiven(args, "canHr", c.canHr);
    adminIfGiven(args, "canHandoffs", c.canHandoffs);
    adminIfGiven(args, "canSalesTrend", c.canSalesTrend);
    adminIfGiven(args, "canAiSilence", c.canAiSilence);
    adminIfGiven(args, "canDigestNumbers", c.canDigestNumbers);
    adminIfGiven(args, "canParcUsage", c.canParcUsage);
    adminIfGiven(args, "canProductFollowup", c.canProductFollowup);
    adminIfGiven(args, "notifyOperations", c.notifyOperations);
    adminIfGiven(args, "isCashier", c.isCashier);
    // A change that leaves one of these unset sends null for it, even when it only touches, say,
    // the civility. A caller that means true or false has to set it.
    adminNullable(args, "canEditContact", c.canEditContact);
    adminNullable(args, "canCreateContact", c.canCreateContact);
    adminNullable(args, "canSetStage", c.canSetStage);
    adminIfGiven(args, "canSubscription", c.canSubscription);
    adminIfGiven(args, "canFidelisation", c.canFidelisation);
    adminIfGiven(args, "canRecovery", c.canRecovery);
    adminIfGiven(args, "billing", c.billing);
    adminIfGiven(args, "cityId", c.cityId);
    adminIfGiven(args, "canManageStock", c.canManageStock);
    adminIfGiven(args, "canManageStockAll", c.canManageStockAll);
    // A set but empty list is sent, unlike an empty displayName.
    if (c.tabs)
        args.insert(QStringLiteral("tabs"), adminTabList(*c.tabs));
    adminIfGiven(args, "canSeeCashTotals", c.canSeeCashTotals);
    adminIfGiven(args, "canProforma", c.canProforma);
    adminIfGiven(args, "canPurchaseOrders", c.canPurchaseOrders);
    adminIfGiven(args, "canProductCampaign", c.canProductCampaign);
    adminIfGiven(args, "canContracts", c.canContracts);
    adminIfGiven(args, "canAssign", c.canAssign);
    adminIfGiven(args, "canChangeStatus", c.canChangeStatus);
    adminIfGiven(args, "canReminders", c.canReminders);
    adminIfGiven(args, "canEmailClient", c.canEmailClient);
    adminIfNotEmpty(args, "role", c.role);
    return args;
}

AdminRepository::Arguments AdminRepository::provisionArguments(const NewTenant& t)
{
    Arguments args;
    args.insert(QStringLiteral("tenantId"), t.tenantId);
    args.insert(QStringLiteral("name"), t.name);
    // The one name given fills both keys.
    args.insert(QStringLiteral("displayName"), t.name);
    args.insert(QStringLiteral("brandColor"), t.brandColor);
    // NewTenant carries no logo, so the key is sent as null.
    args.insert(QStringLiteral("logoUrl"), QVariant());
    args.insert(QStringLiteral("lang"), t.lang);
    args.insert(QStringLiteral("phoneNumberId"), t.phoneNumberId);
    args.insert(QStringLiteral("wabaId"), t.wabaId);
    args.insert(QStringLiteral("token"), t.token);
    args.insert(QStringLiteral("adminEmail"), t.adminEmail);
    args.insert(QStringLiteral("adminPassword"), t.adminPassword);
    args.insert(QStringLiteral("adminName"), t.adminName);
    return args;
}

// The account is taken by value: the coroutine's frame owns it across the suspension, and the
// changes made below stay out of the caller's record.
QCoro::Task<QString> AdminRepository::createUser(NewAccount account) const
{
    // The record keeps all its members: another workspace's sends them off.
    if (!m_espaceOperateur) {
        account.canParcUsage = false;
        account.canDigestNumbers = false;
    }
    Arguments args = createArguments(account);
    const QVariantMap result = co_await call(QStringLiteral("createTenantUser"), std::move(args));
    // A missing key yields an invalid QVariant, which is null as well, so both cases end in an
    // empty text.
    const QVariant uid = result.value(QStringLiteral("uid"));
    co_return uid.isNull() ? QString() : uid.toString();
}

QCoro::Task<void> AdminRepository::updateUser(AccountChanges changes) const
{
    Arguments args = updateArguments(changes);
    // Unlike in createUser, the keys disappear instead of being set to false: with canParcUsage
    // set to true, another workspace's update carries no canParcUsage at all, so it asks for
    // neither value.
    adminDropOperatorRights(args, m_espaceOperateur);
    co_await call(QStringLiteral("adminUpdateUser"), std::move(args));
}

// The answer is discarded: returning without an exception is the only sign of success.
QCoro::Task<void> AdminRepository::provisionTenant(NewTenant tenant) const
{
    co_await call(QStringLiteral("provisionTenant"), provisionArguments(tenant));
}

QCoro::Task<QVariantMap> AdminRepository::call(QString name, Arguments args) const
{
    // The client is copied: the repository may go while the call runs.
    const CallableClient client = m_client;
    // Reads no member after this point, only locals and parameters held by the coroutine's frame.
    const QVariantMap wire = adminWireMap(args);
    QVariantMap result;
    try {
        result = co_await client.call(std::move(name), wire);
    } catch (const CallableException& e) {
        // The function's own message is passed on, since it is shown to the user as it is.
        throw AdminException(e.message());
    } catch (...) {
        // Other exceptions, whatever their type, are replaced by the general text, so callers have
        // a single type to catch.
        throw AdminException(AdminException::kGeneric);
    }
    co_return result;
}

} // namespace zerya::data
