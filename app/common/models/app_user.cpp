/*
 * Turns a stored user map into an AppUser value and answers the role questions that the header's
 * inline `may…` tests build on. fromMap starts from a default user and fills it field by field
 * through small readers, so the reader's fallback decides what a missing key means. Most rights
 * are off when absent. The three contact rights take a default that depends on the role, and the
 * cash totals are opt-out. Nothing is shared between calls: a changed user is a new copy.
 */
#include "common/models/app_user.h"

#include "base/values.h"
#include "common/models/record_reading.h"

#include <utility>

namespace zerya::models {

namespace {

QString textOf(const QVariantMap& data, const QString& key, const QString& fallback = {})
{
    return values::text(data, key, fallback);
}

// The text "true" or the number 1 grants nothing, and a missing key reads as off.
bool flagOf(const QVariantMap& data, const QString& key)
{
    return reading::isTrue(data.value(key));
}

// Branch names: numbers and flags keep their text form; nulls and nested
// values name no branch.
QStringList citiesOf(const QVariant& stored)
{
    QStringList out;
    for (const QVariant& item : values::asList(stored)) {
        // The filter matters beyond display: isRelationAgent and isCityCashier test only whether
        // the list is empty, so one junk entry would be enough to make mayCash true.
        if (reading::isScalar(item))
            out.append(values::asText(item));
    }
    return out;
}

} // namespace

// Rights keep their member initializers here whatever the role: canEditContact is true even for
// "technicien", where fromMap without that key gives false.
AppUser::AppUser(QString uid, QString displayName, QString email, QString tenantId, QString role,
                 std::optional<QString> photoUrl)
    : uid(std::move(uid)), displayName(std::move(displayName)), email(std::move(email)),
      photoUrl(std::move(photoUrl)), tenantId(std::move(tenantId)), role(std::move(role))
{
}

AppUser AppUser::fromMap(const QString& uid, const QVariantMap& data)
{
    AppUser u;
    u.uid = uid;
    u.displayName = textOf(data, QStringLiteral("displayName"));
    u.email = textOf(data, QStringLiteral("email"));
    const QVariant photo = data.value(QStringLiteral("photoUrl"));
    // The type test keeps a number or flag from becoming a URL through toString. Without a text
    // the optional stays unset, which is distinct from an empty text.
    if (!reading::isNull(photo) && photo.typeId() == QMetaType::QString)
        u.photoUrl = photo.toString();
    u.tenantId = textOf(data, QStringLiteral("tenantId"));
    // The role is kept as stored, not checked against the known ones. An unknown role fails the
    // role tests and gets the contact defaults of an agent.
    u.role = textOf(data, QStringLiteral("role"), QStringLiteral("agent"));
    u.canRegisterSale = flagOf(data, QStringLiteral("canRegisterSale"));
    u.canViewOperations = flagOf(data, QStringLiteral("canViewOperations"));
    u.canManageDebts = flagOf(data, QStringLiteral("canManageDebts"));
    u.notifyOperations = flagOf(data, QStringLiteral("notifyOperations"));
    // No role is passed, so contactRight reads it from the same map with the same fallback. The
    // result does not depend on u.role being set first.
    u.canEditContact = contactRight(data, QStringLiteral("canEditContact"));
    u.canCreateContact = contactRight(data, QStringLiteral("canCreateContact"));
    u.canSetStage = contactRight(data, QStringLiteral("canSetStage"));
    u.canSubscription = flagOf(data, QStringLiteral("canSubscription"));
    u.canFidelisation = flagOf(data, QStringLiteral("canFidelisation"));
    u.canRecovery = flagOf(data, QStringLiteral("canRecovery"));
    u.billing = flagOf(data, QStringLiteral("billing"));
    u.idSuc = textOf(data, QStringLiteral("idSuc"));
    u.cityId = textOf(data, QStringLiteral("cityId"));
    u.canManageStock = flagOf(data, QStringLiteral("canManageStock"));
    u.canManageStockAll = flagOf(data, QStringLiteral("canManageStockAll"));
    u.tabs = reading::tabKeysOf(data.value(QStringLiteral("tabs")));
    // Totals are shown unless explicitly hidden.
    const QVariant totals = data.value(QStringLiteral("canSeeCashTotals"));
    // The type is tested before the value because toBool would also turn the text "false" or a 0
    // into false and hide the totals.
    u.canSeeCashTotals = !(totals.typeId() == QMetaType::Bool && !totals.toBool());
    u.canProforma = flagOf(data, QStringLiteral("canProforma"));
    u.canPurchaseOrders = flagOf(data, QStringLiteral("canPurchaseOrders"));
    u.canProductCampaign = flagOf(data, QStringLiteral("canProductCampaign"));
    u.canContracts = flagOf(data, QStringLiteral("canContracts"));
    u.canAssign = flagOf(data, QStringLiteral("canAssign"));
    u.canChangeStatus = flagOf(data, QStringLiteral("canChangeStatus"));
    u.canReminders = flagOf(data, QStringLiteral("canReminders"));
    u.canEmailClient = flagOf(data, QStringLiteral("canEmailClient"));
    u.canHandoffs = flagOf(data, QStringLiteral("canHandoffs"));
    u.canHr = flagOf(data, QStringLiteral("canHr"));
    u.canComments = flagOf(data, QStringLiteral("canComments"));
    u.canCommercialPay = flagOf(data, QStringLiteral("canCommercialPay"));
    u.canAiStudio = flagOf(data, QStringLiteral("canAiStudio"));
    u.canSalesTrend = flagOf(data, QStringLiteral("canSalesTrend"));
    u.canAiSilence = flagOf(data, QStringLiteral("canAiSilence"));
    u.canDigestNumbers = flagOf(data, QStringLiteral("canDigestNumbers"));
    u.canParcUsage = flagOf(data, QStringLiteral("canParcUsage"));
    u.canProductFollowup = flagOf(data, QStringLiteral("canProductFollowup"));
    u.relationCities = citiesOf(data.value(QStringLiteral("relationCities")));
    u.cashCities = citiesOf(data.value(QStringLiteral("cashCities")));
    u.inboxMineFirst = flagOf(data, QStringLiteral("inboxMineFirst"));
    return u;
}

bool AppUser::contactRight(const QVariantMap& data, const QString& key, const std::optional<QString>& role)
{
    // A present key decides alone: "technicien" with canSetStage true gets the right. A key
    // present but null counts as present and gives false, unlike a missing one.
    if (data.contains(key))
        return reading::isTrue(data.value(key));
    const QString r = role ? *role : textOf(data, QStringLiteral("role"), QStringLiteral("agent"));
    if (r == roles::technicien)
        return false;
    // So canCreateContact gives true, canEditContact and canSetStage false. The key is not
    // checked, so for other roles an unknown key gives true.
    if (r == roles::commercial)
        return key == u"canCreateContact";
    return true;
}

// The display name is replaced even by an empty text. An unset optional means "keep", so this
// cannot return the photo to unset; role and rights carry over unchanged.
AppUser AppUser::copyWith(const QString& newDisplayName, const std::optional<QString>& newEmail,
                          const std::optional<QString>& newPhotoUrl, std::optional<bool> newNotifyOperations) const
{
    AppUser copy = *this;
    copy.displayName = newDisplayName;
    if (newEmail)
        copy.email = *newEmail;
    if (newPhotoUrl)
        copy.photoUrl = *newPhotoUrl;
    if (newNotifyOperations)
        copy.notifyOperations = *newNotifyOperations;
    return copy;
}

// The comparison is exact and case-sensitive. A super administrator counts too, which is how that
// role passes the `may…` tests that start with isAdmin().
bool AppUser::isAdmin() const
{
    return role == roles::tenantAdmin || role == roles::superAdmin;
}

bool AppUser::isSuperAdmin() const
{
    return role == roles::superAdmin;
}

bool AppUser::isCommercial() const
{
    return role == roles::commercial;
}

bool AppUser::isTechnician() const
{
    return role == roles::technicien;
}

bool AppUser::isPresence() const
{
    return role == roles::presence;
}

} // namespace zerya::models
