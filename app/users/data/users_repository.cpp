/*
 * Streams the workspace's user documents as rows, and turns what an account form holds into a
 * creation record or a set of changes. Both conversions read rights by text key from the form's
 * droits, then copy them into named fields. A new right therefore needs its line in each
 * conversion, with the same key as in droitsCompte. The edit path compares the form with the row
 * it was opened from, so that row must be the one the changes are meant for.
 */
#include "users/data/users_repository.h"

#include "base/errors.h"
#include "common/cloud/cloud_paths.h"
#include "common/cloud/safe_reads.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"

namespace zerya::data {

namespace {

// One row per document; UserRow::fromDoc fills in missing fields, so an incomplete document still
// gives a row.
QList<models::UserRow> usersRowsOf(const cloud::QuerySnapshot& snap)
{
    QList<models::UserRow> rows;
    rows.reserve(snap.docs.size());
    for (const cloud::DocumentSnapshot& doc : snap.docs)
        rows.append(models::UserRow::fromDoc(doc.id, doc.data));
    return rows;
}

} // namespace

UsersRepository::UsersRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents)
    : m_tenantId(std::move(tenantId))
    , m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
{
}

Stream<QList<models::UserRow>> UsersRepository::watch() const
{
    // Checked before the path is built: a slash would change its depth. The throw happens at the
    // call, not inside the stream.
    if (m_tenantId.isEmpty() || m_tenantId.contains(QLatin1Char('/')))
        throw UserFacingError(QStringLiteral("Aucune entreprise."));
    const cloud::Query query = m_documents->collection(cloudpath::tenantUsers(m_tenantId));
    return services::SafeQuerySnapshots::safeSnapshots(query).map(&usersRowsOf);
}

NewAccount nouveauCompteDepuis(const models::EtatCompte& e, const QString& email, const QString& password)
{
    // A key the droits do not hold reads as false, so a right is granted only when the form has it
    // on.
    const auto on = [&e](const char* key) { return e.droits.value(QString::fromLatin1(key), false); };
    NewAccount a;
    a.email = email.trimmed();
    a.password = password;
    a.displayName = e.displayName.trimmed();
    a.role = e.role;
    a.civility = e.civility;
    a.inboxMineFirst = e.mineFirst;
    a.idSuc = e.idSuc;
    a.canRegisterSale = on("canRegisterSale");
    a.canViewOperations = on("canViewOperations");
    a.canManageDebts = on("canManageDebts");
    a.canHandoffs = on("canHandoffs");
    a.canHr = on("canHr");
    a.canComments = on("canComments");
    a.canCommercialPay = on("canCommercialPay");
    a.canAiStudio = on("canAiStudio");
    a.canSalesTrend = on("canSalesTrend");
    a.canAiSilence = on("canAiSilence");
    a.canDigestNumbers = on("canDigestNumbers");
    a.canParcUsage = on("canParcUsage");
    a.canProductFollowup = on("canProductFollowup");
    a.notifyOperations = on("notifyOperations");
    a.isCashier = on("isCashier");
    a.canEditContact = on("canEditContact");
    a.canCreateContact = on("canCreateContact");
    a.canSetStage = on("canSetStage");
    a.canSubscription = on("canSubscription");
    a.canFidelisation = on("canFidelisation");
    a.canRecovery = on("canRecovery");
    a.cityId = e.cityId;
    a.canManageStock = on("canManageStock");
    a.canManageStockAll = on("canManageStockAll");
    a.tabs = e.tabs;
    a.canSeeCashTotals = on("canSeeCashTotals");
    a.canProforma = on("canProforma");
    a.canPurchaseOrders = on("canPurchaseOrders");
    a.canProductCampaign = on("canProductCampaign");
    a.canContracts = on("canContracts");
    a.canAssign = on("canAssign");
    a.canChangeStatus = on("canChangeStatus");
    a.canReminders = on("canReminders");
    a.canEmailClient = on("canEmailClient");
    return a;
}

// A field left unset means no change. An emptied field is still a change: a point of sale going
// from "12" to blank is sent as an empty string.
AccountChanges changementsDepuis(const models::UserRow& row, const models::EtatCompte& e, const QString& password)
{
    AccountChanges c;
    c.uid = row.uid;
    // A document without a name gives a row showing "—"; left alone in the form, it compares equal
    // and is not written back.
    const QString name = e.displayName.trimmed();
    if (name != row.displayName)
        c.displayName = name;
    // An empty password keeps the current one. It is not trimmed, so spaces count as part of it.
    if (!password.isEmpty())
        c.password = password;
    if (e.idSuc.trimmed() != row.idSuc.trimmed())
        c.idSuc = e.idSuc.trimmed();
    // Joined in order, so moving a tab counts as a change: "a|b" differs from "b|a".
    if (e.tabs.join(u'|') != row.tabs.join(u'|'))
        c.tabs = e.tabs;
    if (e.role != row.role)
        c.role = e.role;
    if (e.civility != row.civility)
        c.civility = e.civility;
    if (e.mineFirst != row.mineFirst)
        c.inboxMineFirst = e.mineFirst;
    if (e.cityId != row.cityId)
        c.cityId = e.cityId;

    // Fills the slot only when the form and the row differ: on in the row and off in the form
    // gives false, off in both leaves it unset. With always, the slot is filled in either case.
    const auto flag = [&](const char* key, std::optional<bool>& slot, bool always = false) {
        const QString k = QString::fromLatin1(key);
        const bool now = e.droits.value(k, false);
        if (always || now != row.droit(k))
            slot = now;
    };
    flag("canEditContact", c.canEditContact, true);
    flag("canCreateContact", c.canCreateContact, true);
    flag("canSetStage", c.canSetStage, true);
    // Billing can change here although nouveauCompteDepuis leaves it out, in line with
    // droitVisible, which shows it only when editing.
    flag("billing", c.billing);
    flag("canRegisterSale", c.canRegisterSale);
    flag("canViewOperations", c.canViewOperations);
    flag("canManageDebts", c.canManageDebts);
    flag("canHandoffs", c.canHandoffs);
    flag("canHr", c.canHr);
    flag("canComments", c.canComments);
    flag("canCommercialPay", c.canCommercialPay);
    flag("canAiStudio", c.canAiStudio);
    flag("canSalesTrend", c.canSalesTrend);
    flag("canAiSilence", c.canAiSilence);
    flag("canDigestNumbers", c.canDigestNumbers);
    flag("canParcUsage", c.canParcUsage);
    flag("canProductFollowup", c.canProductFollowup);
    flag("notifyOperations", c.notifyOperations);
    flag("isCashier", c.isCashier);
    flag("canSubscription", c.canSubscription);
    flag("canFidelisation", c.canFidelisation);
    flag("canRecovery", c.canRecovery);
    flag("canManageStock", c.canManageStock);
    flag("canManageStockAll", c.canManageStockAll);
    flag("canSeeCashTotals", c.canSeeCashTotals);
    flag("canProforma", c.canProforma);
    flag("canPurchaseOrders", c.canPurchaseOrders);
    flag("canProductCampaign", c.canProductCampaign);
    flag("canContracts", c.canContracts);
    flag("canAssign", c.canAssign);
    flag("canChangeStatus", c.canChangeStatus);
    flag("canReminders", c.canReminders);
    flag("canEmailClient", c.canEmailClient);
    return c;
}

} // namespace zerya::data
