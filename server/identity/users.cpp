/*
 * Creates and edits workspace accounts and opens new workspaces, through three functions that
 * addUsersFunctions puts in the table. Each one checks its request with the small helpers, which
 * throw an HttpsError on bad input, before it changes anything. A profile is stored twice, under
 * the top-level users path and under the workspace's own users path, so a change has to reach both
 * copies. The role is also written to the account's claims. Account calls are not part of the
 * document transaction, so the two creating functions delete the new account themselves when a
 * later step fails.
 */
#include "server/functions.h"
#include "server/identity/accounts.h"

#include "base/values.h"
#include "platform/cloud/cloud_error.h"
#include "platform/cloud/cloud_value.h"
#include "server/call_context.h"
#include "server/function_table.h"
#include "server/server_environment.h"
#include "server/outbound/templates_store.h"

#include <QRegularExpression>

namespace zerya::server {

using cloud::FieldValue;

namespace {

// The roles an administrator hands out; "super_admin" is the platform's own.
const QStringList& usersRoles()
{
    // Built once, on the first call. usersRole tests requests against this list, so a role added
    // here becomes assignable at once.
    static const QStringList roles{"agent", "commercial", "technicien", "presence", "tenant_admin"};
    return roles;
}

// The account's flags with their value for a new account.
struct UsersFlag {
    // Serves both as the field name in the request and as the field name in the stored profile, so
    // renaming one cuts it off from profiles already stored.
    const char* key;
    // Used by createTenantUser when the request leaves the flag out. adminUpdateUser does not read
    // it: there an omitted flag keeps its stored value.
    bool byDefault;
};
// Both createTenantUser and adminUpdateUser loop over this table, so a new flag needs only a line
// here. "billing" is not in it; adminUpdateUser handles that one separately, with its own
// permission test.
constexpr UsersFlag kUsersFlags[] = {
    {"inboxMineFirst", false},    {"canRegisterSale", false},   {"canViewOperations", false},
    {"canManageDebts", false},    {"canHandoffs", false},       {"canHr", false},
    {"canComments", false},       {"canCommercialPay", false},  {"canAiStudio", false},
    {"canSalesTrend", false},     {"canAiSilence", false},      {"canDigestNumbers", false},
    {"canParcUsage", false},      {"canProductFollowup", false}, {"notifyOperations", false},
    {"isCashier", false},         {"canEditContact", true},     {"canCreateContact", true},
    {"canSetStage", true},        {"canSubscription", false},   {"canFidelisation", false},
    {"canRecovery", false},       {"canManageStock", false},    {"canManageStockAll", false},
    {"canSeeCashTotals", true},   {"canProforma", false},       {"canPurchaseOrders", false},
    {"canProductCampaign", false}, {"canContracts", false},     {"canAssign", false},
    {"canChangeStatus", false},   {"canReminders", false},      {"canEmailClient", false},
};
// The least length accepted, also quoted in the error texts, so the rule and the message stay in
// step.
constexpr int kUsersMinPassword = 6;
constexpr int kUsersMaxTabs = 10;

// The match is exact and case-sensitive: "agent" passes, "Agent" is refused. As "super_admin" is
// not in the list, neither function that takes a role from the request can grant it.
QString usersRole(const QVariantMap& data)
{
    const QString role = args::requiredText(data, QStringLiteral("role"), QStringLiteral("Le rôle"));
    if (!usersRoles().contains(role))
        throw HttpsError::invalidArgument(QStringLiteral("Rôle inconnu : « %1 ».").arg(role));
    return role;
}

QString usersEmail(const QVariantMap& data)
{
    const QString email =
        args::requiredText(data, QStringLiteral("email"), QStringLiteral("L'adresse e-mail")).trimmed().toLower();
    static const QRegularExpression shape(QRegularExpression::anchoredPattern(QStringLiteral("[^@\\s]+@[^@\\s]+\\.[^@\\s]+")));
    if (!shape.match(email).hasMatch())
        throw HttpsError::invalidArgument(QStringLiteral("Adresse e-mail invalide."));
    return email;
}

// The password is checked here, never echoed.
QString usersPassword(const QVariantMap& data, const QString& key)
{
    // Takes the raw value rather than a converted one, so the number 123456 is refused although it
    // would give six characters as text. Nothing is trimmed: spaces count and are kept.
    const QVariant v = data.value(key);
    if (v.typeId() != QMetaType::QString || v.toString().size() < kUsersMinPassword)
        throw HttpsError::invalidArgument(
            QStringLiteral("Le mot de passe doit contenir au moins %1 caractères.").arg(kUsersMinPassword));
    return v.toString();
}

// An empty text is valid and means no civility, which lets adminUpdateUser clear the field.
QString usersCivility(const QVariantMap& data)
{
    const QString civility = args::optionalText(data, QStringLiteral("civility"));
    if (!civility.isEmpty() && civility != u"m" && civility != u"mme")
        throw HttpsError::invalidArgument(QStringLiteral("Civilité inconnue."));
    return civility;
}

// A branch of attachment must be one of the workspace's; empty: none.
QString usersCity(CallContext& ctx, const QVariantMap& data)
{
    const QString cityId = args::optionalText(data, QStringLiteral("cityId")).trimmed();
    if (cityId.isEmpty())
        return cityId;
    // The slash test must come first: the id is appended to a document path, and "a/b" would
    // address a document at another depth. Only an id without a slash reaches the lookup, which
    // runs inside the call's transaction.
    if (cityId.contains(u'/') || !ctx.tx().exists(ctx.tenantPath(QStringLiteral("/cities/") + cityId)))
        throw HttpsError::invalidArgument(QStringLiteral("Succursale inconnue."));
    return cityId;
}

QVariantList usersTabs(const QVariantMap& data)
{
    // Copied from a list of strings into a QVariantList, the form in which the profile map holds
    // it.
    QVariantList tabs;
    for (const QString& t : args::textList(data, QStringLiteral("tabs"), QStringLiteral("Les écrans"), kUsersMaxTabs))
        tabs << t;
    return tabs;
}

// billing, canParcUsage and canDigestNumbers open the operator's tools: only
// its own workspace (or the operator itself) hands them out.
const QStringList& usersOperatorOnly()
{
    static const QStringList keys{"billing", "canParcUsage", "canDigestNumbers"};
    return keys;
}

bool usersInOperatorWorkspace(CallContext& ctx)
{
    // Either condition is enough: a super admin passes from whatever workspace the call is made
    // in.
    return ctx.caller().isSuperAdmin() || ctx.inOperatorWorkspace();
}

// Throws only when one of the reserved rights is asked for as true. A request with canParcUsage
// set to false passes, so an ordinary administrator can still withdraw that right.
void usersRefuseOperatorRights(CallContext& ctx)
{
    if (usersInOperatorWorkspace(ctx))
        return;
    for (const QString& key : usersOperatorOnly())
        if (args::flag(ctx.data(), key))
            throw HttpsError::permissionDenied(
                QStringLiteral("Ce droit ne s'attribue que depuis l'espace de l'opérateur de la plateforme."));
}

// Returns the error instead of throwing it, so the caller's own throw statement ends its path.
// Codes not listed here become a plain internal error that does not carry the service's message;
// only "unavailable" passes its message on.
HttpsError usersAccountError(const cloud::AuthException& e)
{
    if (e.code() == u"email-already-in-use")
        return HttpsError::alreadyExists(QStringLiteral("Cette adresse e-mail est déjà utilisée par un autre compte."));
    if (e.code() == u"invalid-email")
        return HttpsError::invalidArgument(QStringLiteral("Adresse e-mail invalide."));
    if (e.code() == u"weak-password")
        return HttpsError::invalidArgument(
            QStringLiteral("Le mot de passe doit contenir au moins %1 caractères.").arg(kUsersMinPassword));
    if (e.code() == u"user-not-found")
        return HttpsError::notFound(QStringLiteral("Ce compte n'existe plus."));
    if (e.code() == u"unavailable")
        return HttpsError::unavailable(e.message());
    return HttpsError::internal();
}

QVariant createTenantUser(CallContext& ctx)
{
    // Runs before any field is read, so a refused right leaves neither an account nor a document
    // behind.
    usersRefuseOperatorRights(ctx);
    const QString tenant = ctx.tenant();
    const QVariantMap& data = ctx.data();
    const QString email = usersEmail(data);
    const QString password = usersPassword(data, QStringLiteral("password"));
    const QString name = args::requiredText(data, QStringLiteral("displayName"), QStringLiteral("Le nom")).trimmed();
    const QString role = usersRole(data);

    // The whole map is built before the account is created, because usersCivility, usersCity and
    // usersTabs can still throw; at this point there is nothing to undo.
    QVariantMap profile{
        {QStringLiteral("email"), email},
        {QStringLiteral("displayName"), name},
        {QStringLiteral("role"), role},
        {QStringLiteral("tenantId"), tenant},
        {QStringLiteral("civility"), usersCivility(data)},
        {QStringLiteral("idSuc"), args::optionalText(data, QStringLiteral("idSuc")).trimmed()},
        {QStringLiteral("cityId"), usersCity(ctx, data)},
        {QStringLiteral("tabs"), usersTabs(data)},
        {QStringLiteral("createdAt"), FieldValue::serverTimestamp()},
        {QStringLiteral("createdBy"), ctx.caller().uid},
    };
    // Writes every flag of the table, given or not, so a new profile is complete. Without
    // canSetStage in the request it stores true, without canAssign it stores false.
    for (const UsersFlag& f : kUsersFlags)
        profile.insert(QString::fromLatin1(f.key), args::flag(data, QString::fromLatin1(f.key), f.byDefault));

    Accounts& accounts = ctx.env().accounts();
    QString uid;
    try {
        // The uid comes from the account service and names both documents below, so the account
        // has to exist before they can be written.
        uid = accounts.createAccount(email, password, name);
    } catch (const cloud::AuthException& e) {
        throw usersAccountError(e);
    }
    ServerTransaction& tx = ctx.tx();
    try {
        tx.set(QStringLiteral("users/") + uid, profile);
        tx.set(ctx.tenantPath(QStringLiteral("/users/") + uid), profile);
        // The claims name the workspace only once its documents are stored.
        tx.commit();
        accounts.setCustomClaims(uid, {{QStringLiteral("tenantId"), tenant}, {QStringLiteral("role"), role}});
    } catch (...) {
        // A fresh transaction on the same store, because the failure may come from
        // setCustomClaims, after tx has already been committed. Removing both paths covers that
        // case as well as a failed commit.
        ServerTransaction undo(tx.store());
        undo.remove(QStringLiteral("users/") + uid);
        undo.remove(ctx.tenantPath(QStringLiteral("/users/") + uid));
        undo.commit();
        accounts.deleteAccount(uid); // nothing half made
        // Passes on the original exception once the cleanup is done.
        throw;
    }
    return QVariantMap{{QStringLiteral("uid"), uid}};
}

QVariant adminUpdateUser(CallContext& ctx)
{
    const QVariantMap& data = ctx.data();
    const QString uid = args::documentId(data, QStringLiteral("uid"), QStringLiteral("Le compte"));
    // The path lies in the caller's workspace, so the read below doubles as the membership test: a
    // uid from another workspace is not found there.
    const QString memberPath = ctx.tenantPath(QStringLiteral("/users/") + uid);
    ServerTransaction& tx = ctx.tx();
    const std::optional<QVariantMap> member = tx.get(memberPath);
    if (!member)
        throw HttpsError::notFound(QStringLiteral("Ce compte n'appartient pas à votre entreprise."));
    const bool operatorCaller = ctx.caller().isSuperAdmin();
    usersRefuseOperatorRights(ctx);
    // Tests the role the target holds now, not the one requested, so a workspace administrator
    // cannot change a super admin's profile, password or role.
    if (values::text(*member, QStringLiteral("role")) == u"super_admin" && !operatorCaller)
        throw HttpsError::permissionDenied(QStringLiteral("Ce compte ne se modifie que par l'opérateur."));

    // A member absent or null stays as it is.
    const auto given = [&data](const QString& key) { return data.contains(key) && !data.value(key).isNull(); };
    // Collects only the fields to write. All checks run while it fills, so an invalid field late
    // in the request stops the call before a document or the account is touched.
    QVariantMap changes;
    if (given(QStringLiteral("displayName"))) {
        const QString name = args::optionalText(data, QStringLiteral("displayName")).trimmed();
        // A name that is blank after trimming is ignored rather than stored. The civility, idSuc
        // and cityId fields differ: an empty text there clears the stored value.
        if (!name.isEmpty())
            changes.insert(QStringLiteral("displayName"), name);
    }
    // Stays empty when no role is requested, and the claims are then left alone further down.
    QString role;
    if (given(QStringLiteral("role")) && !args::optionalText(data, QStringLiteral("role")).isEmpty()) {
        role = usersRole(data);
        changes.insert(QStringLiteral("role"), role);
    }
    if (given(QStringLiteral("civility")))
        changes.insert(QStringLiteral("civility"), usersCivility(data));
    if (given(QStringLiteral("idSuc")))
        changes.insert(QStringLiteral("idSuc"), args::optionalText(data, QStringLiteral("idSuc")).trimmed());
    if (given(QStringLiteral("cityId")))
        changes.insert(QStringLiteral("cityId"), usersCity(ctx, data));
    if (given(QStringLiteral("tabs")))
        changes.insert(QStringLiteral("tabs"), usersTabs(data));
    // Goes through the same table as creation but skips flags that were not given: a request with
    // only canAssign changes that one flag and resets no other to its default.
    for (const UsersFlag& f : kUsersFlags) {
        const QString key = QString::fromLatin1(f.key);
        if (given(key))
            changes.insert(key, args::flag(data, key));
    }
    // The operator's console is the platform's: only the operator opens it to someone.
    if (given(QStringLiteral("billing"))) {
        // Stricter than usersRefuseOperatorRights: outside the operator's workspace even a false
        // value is refused here, so billing can be neither granted nor withdrawn.
        if (!usersInOperatorWorkspace(ctx))
            throw HttpsError::permissionDenied(QStringLiteral("Seul l'opérateur de la plateforme attribue la facturation."));
        changes.insert(QStringLiteral("billing"), args::flag(data, QStringLiteral("billing")));
    }
    // An empty password means no change, so a form may send the field blank; one to five
    // characters are refused by usersPassword.
    QString password;
    if (given(QStringLiteral("password")) && !args::optionalText(data, QStringLiteral("password")).isEmpty())
        password = usersPassword(data, QStringLiteral("password"));

    Accounts& accounts = ctx.env().accounts();
    // Checked before the writes, since a profile can be present while its account is gone.
    if (!accounts.account(uid))
        throw HttpsError::notFound(QStringLiteral("Ce compte n'existe plus."));
    // With only a new password in the request the map is empty and neither document is written.
    if (!changes.isEmpty()) {
        // The same changes go to both copies. The workspace copy was read above and so is known to
        // exist; the top-level copy was not, and is merged.
        tx.update(memberPath, changes);
        tx.merge(QStringLiteral("users/") + uid, changes);
    }
    try {
        if (!password.isEmpty())
            accounts.setPassword(uid, password);
        if (!role.isEmpty()) {
            // Starts from the current claims and replaces only the role, so that tenantId and
            // other entries are still in the map handed back.
            QVariantMap claims = accounts.customClaims(uid);
            claims.insert(QStringLiteral("role"), role);
            accounts.setCustomClaims(uid, claims);
        }
    } catch (const cloud::AuthException& e) {
        throw usersAccountError(e);
    }
    return QVariantMap{{QStringLiteral("ok"), true}};
}

QVariant provisionTenant(CallContext& ctx)
{
    // The role test is made here, before any input is read; the table entry for this function
    // names no access level.
    if (!ctx.caller().isSuperAdmin())
        throw HttpsError::permissionDenied(QStringLiteral("Réservé à l'opérateur de la plateforme."));
    const QVariantMap& data = ctx.data();
    const QString tenantId = args::requiredText(data, QStringLiteral("tenantId"), QStringLiteral("L'identifiant"));
    const QString name = args::requiredText(data, QStringLiteral("name"), QStringLiteral("Le nom de l'entreprise"));
    // The default given here covers a missing field; an empty text gets the same colour further
    // down.
    const QString colour = args::optionalText(data, QStringLiteral("brandColor"), QStringLiteral("#E4322B"));
    const QString lang = args::optionalText(data, QStringLiteral("lang"));
    const QString phoneNumberId =
        args::requiredText(data, QStringLiteral("phoneNumberId"), QStringLiteral("Le phone_number_id"));
    // Optional: without it the sandbox gives the workspace an account id of its own.
    const QString wabaId = args::optionalText(data, QStringLiteral("wabaId"));
    // The WhatsApp account is the sandbox's here: the token is required, and neither kept nor logged.
    args::requiredText(data, QStringLiteral("token"), QStringLiteral("Le token WhatsApp"));
    // Wraps the value in a one-entry map so that usersEmail, which reads the key "email", applies
    // the same trimming, lower case and shape test to the administrator's address.
    const QString adminEmail = usersEmail(QVariantMap{{QStringLiteral("email"), data.value(QStringLiteral("adminEmail"))}});
    const QString adminPassword = usersPassword(data, QStringLiteral("adminPassword"));
    const QString adminName = args::requiredText(data, QStringLiteral("adminName"), QStringLiteral("Le nom de l'administrateur"));

    // The id becomes a segment of document paths, so characters such as the slash must stay out.
    // "shop_01" passes, "shop/01" and an id of 65 characters do not.
    static const QRegularExpression validId(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    if (!validId.match(tenantId).hasMatch())
        throw HttpsError::invalidArgument(QStringLiteral("Identifiant d'entreprise invalide : « %1 » (lettres, chiffres, - "
                                                         "et _, 64 caractères au plus).")
                                              .arg(tenantId));
    QString brand = colour.isEmpty() ? QStringLiteral("#E4322B") : colour;
    // Accepts six or eight hex digits with or without the leading "#". "1A2B3C" passes and is
    // stored as "#1A2B3C"; the short form "#FFF" is refused.
    static const QRegularExpression validColour(QStringLiteral("^#?([0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})$"));
    if (!validColour.match(brand).hasMatch())
        throw HttpsError::invalidArgument(QStringLiteral("Couleur invalide : « %1 » (attendu : #RRGGBB).").arg(brand));
    if (!brand.startsWith(u'#'))
        brand.prepend(u'#');
    const QString tenantPath = QStringLiteral("tenants/") + tenantId;
    ServerTransaction& tx = ctx.tx();
    // Refuses a taken identifier before an account is made for it. It does not settle a race
    // between two requests; the create call below does.
    if (tx.exists(tenantPath))
        throw HttpsError::alreadyExists(QStringLiteral("L'entreprise « %1 » existe déjà.").arg(tenantId));

    Accounts& accounts = ctx.env().accounts();
    QString adminUid;
    try {
        adminUid = accounts.createAccount(adminEmail, adminPassword, adminName);
    } catch (const cloud::AuthException& e) {
        // Handled apart from usersAccountError so that the message can quote the address, one of
        // several fields in this request.
        if (e.code() == u"email-already-in-use")
            throw HttpsError::alreadyExists(QStringLiteral("Un compte utilise déjà l'adresse %1.").arg(adminEmail));
        throw usersAccountError(e);
    }
    try {
        // Created, not set: two requests for one identifier make one workspace.
        tx.create(tenantPath, {{QStringLiteral("displayName"), name},
                               {QStringLiteral("brandColor"), brand},
                               {QStringLiteral("modules"), QVariantMap{{QStringLiteral("whatsapp"), true},
                                                                       {QStringLiteral("email"), false}}},
                               {QStringLiteral("createdAt"), FieldValue::serverTimestamp()},
                               {QStringLiteral("name"), name},
                               {QStringLiteral("lang"), lang},
                               {QStringLiteral("createdBy"), ctx.caller().uid}});
        linkSandboxWhatsapp(tx, tenantId, wabaId);
        // Written after the sandbox link, so the number from the request is the last value given
        // to this field.
        tx.update(tenantPath, {{QStringLiteral("whatsapp.phoneNumberId"), phoneNumberId}});
        const QVariantMap profile{{QStringLiteral("displayName"), adminName},
                                  {QStringLiteral("email"), adminEmail},
                                  {QStringLiteral("role"), QStringLiteral("tenant_admin")},
                                  {QStringLiteral("tenantId"), tenantId},
                                  {QStringLiteral("createdAt"), FieldValue::serverTimestamp()}};
        tx.set(QStringLiteral("users/") + adminUid, profile);
        tx.set(tenantPath + QStringLiteral("/users/") + adminUid, profile);
        // The claims name the workspace only once its documents are stored.
        tx.commit();
        accounts.setCustomClaims(adminUid, {{QStringLiteral("tenantId"), tenantId},
                                            {QStringLiteral("role"), QStringLiteral("tenant_admin")}});
    } catch (...) {
        // The account goes first, whichever exception arrived; sorting out the error for the
        // caller comes after.
        accounts.deleteAccount(adminUid); // nothing half made
        try {
            // Rethrows the current exception inside a new try, so the handlers below can pick it
            // by type. Exceptions of other types leave from here unchanged.
            throw;
        } catch (const cloud::FirestoreException& e) {
            // The case of two requests at once: both passed the exists test, the other one stored
            // the workspace first, and this caller gets the same message as from the early test.
            if (e.code() == u"already-exists")
                throw HttpsError::alreadyExists(QStringLiteral("L'entreprise « %1 » existe déjà.").arg(tenantId));
            throw;
        } catch (const cloud::AuthException& e) {
            throw usersAccountError(e);
        }
    }
    return QVariantMap{{QStringLiteral("tenantId"), tenantId}, {QStringLiteral("uid"), adminUid}};
}

} // namespace

// The text names are how callers reach these functions, so they have to stay as clients know them.
// The first two are registered with admin access, which their bodies do not test again.
void addUsersFunctions(FunctionTable& table)
{
    table.add(QStringLiteral("createTenantUser"), createTenantUser, Access::admin());
    table.add(QStringLiteral("adminUpdateUser"), adminUpdateUser, Access::admin());
    table.add(QStringLiteral("provisionTenant"), provisionTenant);
}

} // namespace zerya::server
