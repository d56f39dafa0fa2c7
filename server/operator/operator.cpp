/*
 * Registers the callable functions with which the platform operator lists workspaces, switches
 * their channels, links their CRM, deletes them, sends broadcasts and handles workspace requests.
 * Each handler first calls operatorRequire, then checks its arguments, then reads and writes
 * through the transaction of its CallContext, and answers with a map. Refusals are thrown as
 * HttpsError with a French message; only operatorBroadcast catches them, to turn a failed
 * workspace into a result row. Deep deletion alone commits by itself, because login accounts must
 * go after the documents. Secrets are written but answered only as flags such as hasToken and
 * hasPassword.
 */
#include "server/functions.h"
#include "server/identity/accounts.h"

#include "base/clock.h"
#include "base/values.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/document_store.h"
#include "platform/cloud/local/document_server.h"
#include "platform/cloud/local/local_auth.h"
#include "platform/cloud/local/local_backend.h"
#include "platform/sqlite/sqlite.h"
#include "server/call_context.h"
#include "server/outbound/campaigns_send.h"
#include "server/function_table.h"
#include "server/outbound/mail_out.h"
#include "server/server_environment.h"
#include "server/outbound/templates_store.h"
#include "server/outbound/whatsapp_out.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <algorithm>

// The platform operator's console over every workspace. Where things live:
// - a workspace's CRM link in its document's `crm` map, the token apart in
//   tenants/{t}/serverSecrets/crm (never returned, only `hasToken`);
// - the platform's own sender in platformSecrets/email, password included;
// - the requests the platform's website deposits in workspaceRequests;
// - the notices of a "push" broadcast in tenants/{t}/operatorNotices (no
//   push channel runs on one computer: the notice is what a device would get).
// None of the root collections above is readable by any client.

namespace zerya::server {

namespace {

using cloud::FieldValue;

// The LL suffix makes the whole product 64-bit: 30 days are 2,592,000,000 ms, more than a 32-bit
// int can hold.
constexpr qint64 kOperatorActiveMs = 30LL * 24 * 3600 * 1000;
constexpr int kOperatorMaxBroadcast = 5000;
constexpr int kOperatorMaxTitle = 120;
constexpr int kOperatorMaxBody = 4000;
// Shorter than kOperatorMaxBody because on this channel the body travels as one parameter inside a
// template message.
constexpr int kOperatorMaxWhatsappBody = 900;

const QString kOperatorOnly = QStringLiteral("Réservé à l'opérateur de la plateforme.");
const QString kOperatorPlatformMail = QStringLiteral("platformSecrets/email");
const QString kOperatorRequests = QStringLiteral("workspaceRequests");
// Stands in for a sender name that was not saved, both in the settings shown to the console and in
// the From line of an e-mail broadcast.
const QString kOperatorSenderName = QStringLiteral("Zerya Business");

// Builds the root of all workspace paths here; the id must hold no '/', or the result would name a
// document deeper in the tree. Callers check this beforehand, through args::documentId or by hand
// in operatorBroadcast.
QString operatorTenantPath(const QString& tenantId)
{
    return QStringLiteral("tenants/") + tenantId;
}

// The super administrator, or (readOnly) a holder of the billing right.
void operatorRequire(CallContext& ctx, bool readOnly)
{
    // The super administrator passes whatever readOnly says and needs no workspace of their own.
    if (ctx.caller().isSuperAdmin())
        return;
    // The profile is looked at only for a caller who belongs to a workspace, and only for handlers
    // that change nothing.
    if (readOnly && !ctx.caller().tenantId.isEmpty()) {
        const QVariant billing = ctx.profile().value(QStringLiteral("billing"));
        // The type is tested as well as the value, since QVariant::toBool alone would also accept
        // the text "true" or the number 1 as a granted right.
        if (billing.typeId() == QMetaType::Bool && billing.toBool())
            return;
    }
    throw HttpsError::permissionDenied(kOperatorOnly);
}

// Reads tenantId from the call and makes sure the workspace exists, so that handlers can update it
// without checking again. When document is given it receives the data just read, which spares a
// second read; it is left untouched if the function throws.
QString operatorTenantArg(CallContext& ctx, QVariantMap* document = nullptr)
{
    const QString tenantId = args::documentId(ctx.data(), QStringLiteral("tenantId"), QStringLiteral("L'entreprise"));
    const std::optional<QVariantMap> doc = ctx.tx().get(operatorTenantPath(tenantId));
    if (!doc)
        throw HttpsError::notFound(QStringLiteral("Entreprise introuvable."));
    if (document)
        *document = *doc;
    return tenantId;
}

// The registered name; a workspace made without one answers its display name.
QString operatorTenantName(const QString& tenantId, const QVariantMap& doc)
{
    // The first key with visible text wins: a name of only spaces is skipped, and a workspace with
    // neither key answers its id. operatorDeleteDeep compares the typed confirmation with this
    // same result, so a change here also changes what must be typed there.
    for (const char* key : {"name", "displayName"}) {
        const QString name = values::text(doc, QString::fromLatin1(key)).trimmed();
        if (!name.isEmpty())
            return name;
    }
    return tenantId;
}

// Milliseconds since 1970 for a stored date. A missing date gives an invalid QVariant and not 0,
// which would read as 1 January 1970.
QVariant operatorMillis(const QVariant& stored)
{
    const std::optional<QDateTime> at = values::asOptionalDate(stored);
    return at ? QVariant(at->toMSecsSinceEpoch()) : QVariant();
}

// One line of text, trimmed: absent is empty, anything but a text refused.
QString operatorLine(const QVariantMap& data, const QString& key, int maxLength, const QString& label)
{
    const QVariant v = data.value(key);
    // Tested before toString, which would otherwise quietly turn a number or a flag into text.
    if (v.isValid() && !v.isNull() && v.typeId() != QMetaType::QString)
        throw HttpsError::invalidArgument(QStringLiteral("%1 : un texte est attendu.").arg(label));
    // Trimming comes first, so a line break at either end is dropped and only one inside the text
    // is refused. Results end up in one-line places such as a mail subject or a From name.
    const QString text = v.toString().trimmed();
    if (text.contains(u'\r') || text.contains(u'\n') || text.contains(QChar(0)))
        throw HttpsError::invalidArgument(QStringLiteral("%1 ne doit pas contenir de retour à la ligne.").arg(label));
    // The length is measured after trimming and in UTF-16 units, so a character outside the basic
    // plane, such as most emoji, counts as two.
    if (text.size() > maxLength)
        throw HttpsError::invalidArgument(QStringLiteral("%1 : %2 caractères au plus.").arg(label).arg(maxLength));
    return text;
}

// The same checks as operatorLine, except that line breaks inside the text are kept; meant for
// message bodies and notes.
QString operatorLongText(const QVariantMap& data, const QString& key, int maxLength, const QString& label)
{
    const QVariant v = data.value(key);
    if (v.isValid() && !v.isNull() && v.typeId() != QMetaType::QString)
        throw HttpsError::invalidArgument(QStringLiteral("%1 : un texte est attendu.").arg(label));
    const QString text = v.toString().trimmed();
    if (text.size() > maxLength)
        throw HttpsError::invalidArgument(QStringLiteral("%1 : %2 caractères au plus.").arg(label).arg(maxLength));
    return text;
}

// A flag given or not; anything but a flag refused.
std::optional<bool> operatorOptionalFlag(const QVariantMap& data, const QString& key)
{
    const QVariant v = data.value(key);
    // Absent and null both mean "not given", which callers must keep apart from false:
    // operatorSetModules leaves a channel alone on the first and switches it off on the second.
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    if (v.typeId() != QMetaType::Bool)
        throw HttpsError::invalidArgument(QStringLiteral("« %1 » : vrai ou faux est attendu.").arg(key));
    return v.toBool();
}

// The CRM link as the console reads it; the token is never part of it.
QVariantMap operatorCrmPublic(const QVariantMap& stored)
{
    // Copies named keys one by one instead of returning the stored map, so a field added to the
    // document later stays out of the answer until it is listed here.
    QVariantMap crm;
    crm.insert(QStringLiteral("enabled"), values::flag(stored, QStringLiteral("enabled")));
    crm.insert(QStringLiteral("endpoint"), values::text(stored, QStringLiteral("endpoint")));
    crm.insert(QStringLiteral("label"), values::text(stored, QStringLiteral("label")));
    crm.insert(QStringLiteral("hasToken"), values::flag(stored, QStringLiteral("hasToken")));
    crm.insert(QStringLiteral("legacy"), values::flag(stored, QStringLiteral("legacy")));
    crm.insert(QStringLiteral("configured"), values::flag(stored, QStringLiteral("configured")));
    const QString by = values::text(stored, QStringLiteral("updatedByEmail"));
    // The key is left out altogether when nobody is recorded, so readers must expect it to be
    // missing.
    if (!by.isEmpty())
        crm.insert(QStringLiteral("updatedByEmail"), by);
    return crm;
}

// Looks at the role written in a member's document, to choose the recipients of a broadcast; it
// grants nothing to a caller, which is the work of operatorRequire.
bool operatorIsAdminRole(const QVariantMap& member)
{
    const QString role = values::text(member, QStringLiteral("role"));
    return role == u"tenant_admin" || role == u"super_admin";
}

// Listing ------------------------------------------------------------------------

QVariantMap operatorSummary(ServerTransaction& tx, const cloud::local::StoredDoc& tenant, const QDateTime& now)
{
    // A reference into tenant, so it is valid only as long as the caller's document lives.
    const QVariantMap& d = tenant.data;
    const QVariantMap whatsapp = values::map(d, QStringLiteral("whatsapp"));
    qint64 users = 0;
    qint64 active = 0;
    std::optional<QDateTime> lastSeen;
    QString lastSeenBy;
    // One pass over the members gives the head count, the number of recent ones and the latest
    // visit. A member never seen counts in users only.
    for (const cloud::local::StoredDoc& member : tx.list(tenant.path + QStringLiteral("/users"))) {
        ++users;
        const std::optional<QDateTime> seen = values::optionalDate(member.data, QStringLiteral("lastSeenAt"));
        if (!seen)
            continue;
        // The limit is inclusive: a visit exactly 30 days before now still counts as active. A
        // date later than now gives a negative distance and counts too.
        if (seen->msecsTo(now) <= kOperatorActiveMs)
            ++active;
        // Strictly later, so of two members seen at the same instant the first one listed keeps
        // the place.
        if (!lastSeen || *seen > *lastSeen) {
            lastSeen = seen;
            lastSeenBy = values::text(member.data, QStringLiteral("displayName")).trimmed();
            // Falls back to the e-mail when the display name is empty or only spaces; if both are
            // missing the text stays empty although lastSeenAt is filled.
            if (lastSeenBy.isEmpty())
                lastSeenBy = values::text(member.data, QStringLiteral("email"));
        }
    }
    // The workspace's own mail settings, a different document from the platform's sender; a
    // workspace without them shows an empty senderEmail.
    const QVariantMap mail =
        tx.get(tenant.path + QStringLiteral("/automations/email")).value_or(QVariantMap());
    QVariantMap s{
        {QStringLiteral("id"), tenant.id},
        {QStringLiteral("name"), operatorTenantName(tenant.id, d)},
        {QStringLiteral("displayName"), values::text(d, QStringLiteral("displayName"))},
        {QStringLiteral("verifiedName"), values::text(whatsapp, QStringLiteral("verifiedName"))},
        {QStringLiteral("displayPhoneNumber"), values::text(whatsapp, QStringLiteral("displayPhoneNumber"))},
        {QStringLiteral("phoneNumberId"), values::text(whatsapp, QStringLiteral("phoneNumberId"))},
        {QStringLiteral("createdAt"), operatorMillis(d.value(QStringLiteral("createdAt")))},
        {QStringLiteral("crm"), operatorCrmPublic(values::map(d, QStringLiteral("crm")))},
        {QStringLiteral("modules"), values::map(d, QStringLiteral("modules"))},
        {QStringLiteral("userCount"), users},
        {QStringLiteral("activeUsers"), active},
        {QStringLiteral("lastSeenAt"), lastSeen ? QVariant(lastSeen->toMSecsSinceEpoch()) : QVariant()},
        {QStringLiteral("lastSeenBy"), lastSeenBy},
        {QStringLiteral("lastAction"), values::text(d, QStringLiteral("lastAction"))},
        {QStringLiteral("contactEmail"), values::text(d, QStringLiteral("contactEmail"))},
        {QStringLiteral("contactPhone"), values::text(d, QStringLiteral("contactPhone"))},
        {QStringLiteral("senderEmail"), values::text(mail, QStringLiteral("senderEmail"))},
    };
    return s;
}

// Open to holders of the billing right as well, since it only reads. Every workspace costs a
// listing of its members and one more document, so the time taken grows with both the workspaces
// and their accounts.
QVariant operatorListTenants(CallContext& ctx)
{
    operatorRequire(ctx, true);
    // Taken once, so that all workspaces are measured against the same instant.
    const QDateTime now = zerya::now();
    QVariantList tenants;
    for (const cloud::local::StoredDoc& tenant : ctx.tx().list(QStringLiteral("tenants")))
        tenants << operatorSummary(ctx.tx(), tenant, now);
    // No CRM of the platform's own runs on this server.
    return QVariantMap{{QStringLiteral("tenants"), tenants}, {QStringLiteral("defaultEndpoint"), QString()}};
}

// Channels and CRM ----------------------------------------------------------------

QVariant operatorSetModules(CallContext& ctx)
{
    operatorRequire(ctx, false);
    const QString tenantId = operatorTenantArg(ctx);
    const std::optional<bool> whatsapp = operatorOptionalFlag(ctx.data(), QStringLiteral("whatsapp"));
    const std::optional<bool> email = operatorOptionalFlag(ctx.data(), QStringLiteral("email"));
    // At least one channel must be named: without this the update would run with no changes and
    // still answer as a success.
    if (!whatsapp && !email)
        throw HttpsError::invalidArgument(QStringLiteral("Indiquez le canal à changer."));
    // Dotted keys address one entry inside the modules map. A channel that was not given is left
    // out, and so keeps its value, as do the other modules.
    QVariantMap changes;
    if (whatsapp)
        changes.insert(QStringLiteral("modules.whatsapp"), *whatsapp);
    if (email)
        changes.insert(QStringLiteral("modules.email"), *email);
    const QString path = operatorTenantPath(tenantId);
    ctx.tx().update(path, changes);
    // Read back after the update so the answer holds the whole map, with the entries this call did
    // not touch.
    const QVariantMap after = ctx.tx().get(path).value_or(QVariantMap());
    return QVariantMap{{QStringLiteral("modules"), values::map(after, QStringLiteral("modules"))}};
}

// Accepts an empty address, which stands for no endpoint, and otherwise returns the text as typed,
// not a form rewritten by QUrl.
QString operatorEndpoint(const QVariantMap& data)
{
    const QString endpoint = operatorLine(data, QStringLiteral("endpoint"), 2000, QStringLiteral("L'adresse du CRM"));
    if (endpoint.isEmpty())
        return endpoint;
    const QUrl url(endpoint, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != u"https" && url.scheme() != u"http") || url.host().isEmpty())
        throw HttpsError::invalidArgument(QStringLiteral("Adresse du CRM invalide : une adresse http(s) est attendue."));
    return endpoint;
}

// Saves the CRM link in two places: the token in the secret document, the rest in the workspace's
// crm map. All but the token is rewritten on each call, so a field left out of the request is
// cleared, and a missing enabled switches the link off.
QVariant operatorSetCrm(CallContext& ctx)
{
    operatorRequire(ctx, false);
    QVariantMap tenant;
    const QString tenantId = operatorTenantArg(ctx, &tenant);
    const QVariantMap& data = ctx.data();
    const std::optional<bool> enabled = operatorOptionalFlag(data, QStringLiteral("enabled"));
    const QString endpoint = operatorEndpoint(data);
    const QString label = operatorLine(data, QStringLiteral("label"), 120, QStringLiteral("Le nom du CRM"));
    // As typed; empty keeps the stored token.
    const QVariant typed = data.value(QStringLiteral("token"));
    // A wrong type is refused rather than read as empty, since empty has a meaning of its own
    // here.
    if (typed.isValid() && !typed.isNull() && typed.typeId() != QMetaType::QString)
        throw HttpsError::invalidArgument(QStringLiteral("Le jeton : un texte est attendu."));
    const QString token = typed.toString();
    if (token.size() > 4096 || token.contains(u'\n') || token.contains(u'\r'))
        throw HttpsError::invalidArgument(QStringLiteral("Le jeton est invalide."));

    const QString secretPath = operatorTenantPath(tenantId) + QStringLiteral("/serverSecrets/crm");
    // Computed from the secret document and not from the flag in the crm map, so the flag saved
    // below agrees with what is really stored. It stays true when this call brings no new token.
    bool hasToken = !values::text(ctx.tx().get(secretPath).value_or(QVariantMap()), QStringLiteral("token")).isEmpty();
    if (!token.isEmpty()) {
        ctx.tx().set(secretPath, {{QStringLiteral("token"), token},
                                  {QStringLiteral("updatedAt"), FieldValue::serverTimestamp()}});
        hasToken = true;
    }
    // The previous map is needed because the new one replaces it whole: legacy is carried over by
    // hand, and any other key not listed below would be lost.
    const QVariantMap before = values::map(tenant, QStringLiteral("crm"));
    QVariantMap crm{
        {QStringLiteral("enabled"), enabled.value_or(false)},
        {QStringLiteral("endpoint"), endpoint},
        {QStringLiteral("label"), label},
        {QStringLiteral("hasToken"), hasToken},
        {QStringLiteral("legacy"), values::flag(before, QStringLiteral("legacy"))},
        {QStringLiteral("configured"), true},
        {QStringLiteral("updatedByEmail"), ctx.caller().email},
    };
    // A copy, because the server timestamp is a marker to be resolved at writing; the answer is
    // built from crm, which holds only plain values.
    QVariantMap stored = crm;
    stored.insert(QStringLiteral("updatedAt"), FieldValue::serverTimestamp());
    ctx.tx().update(operatorTenantPath(tenantId), {{QStringLiteral("crm"), stored}});
    return QVariantMap{{QStringLiteral("crm"), operatorCrmPublic(crm)}};
}

// Deep deletion ---------------------------------------------------------------------

// Every stored path under the workspace, sub-collections included.
QStringList operatorPathsUnder(ServerTransaction& tx, const QString& tenantPath)
{
    // '0' follows '/': the range holds exactly the collections whose path
    // begins with "tenants/{t}/", and so their documents.
    const std::shared_ptr<cloud::local::LocalBackend> local = tx.store().local();
    // The range query needs direct access to the local database, so a store without a local
    // backend is refused. operatorDeleteDeep calls this before its commit, and no account has been
    // deleted by then.
    if (!local)
        throw HttpsError::unavailable(QStringLiteral("La suppression complète d'un espace n'est pas encore proposée par ce serveur."));
    auto& select = local->database().cached(QStringLiteral(
        "SELECT parent || '/' || id AS path FROM documents WHERE parent >= ? AND parent < ? ORDER BY path"));
    // For workspace "abc" the bounds are "tenants/abc/" and "tenants/abc0". "tenants/abc/users"
    // lies between them, while "tenants/abcd/users" sorts above and "tenants/abc-2/users" below,
    // because '-' comes before '/'. The workspace's own document has the parent "tenants" and is
    // not included.
    select.bindText(1, tenantPath + u'/');
    select.bindText(2, tenantPath + u'0');
    QStringList paths;
    // All paths are gathered before anything is removed, so the caller never deletes rows while
    // this statement is still walking over them.
    while (select.step())
        paths << select.columnText(0);
    // The statement is cached and shared between calls: the reset ends its read and leaves it
    // ready for the next use.
    select.reset();
    return paths;
}

// Removes a workspace with everything below it, then the login accounts that belong to it. The
// order is collect the uids, drop their index entries, remove the documents, commit, delete the
// accounts; the uids must be collected first, as the documents that name them are removed too.
QVariant operatorDeleteDeep(CallContext& ctx)
{
    operatorRequire(ctx, false);
    QVariantMap tenant;
    const QString tenantId = operatorTenantArg(ctx, &tenant);
    // Keeps the operator from deleting the workspace their own account belongs to, whatever name
    // was typed.
    if (tenantId == ctx.caller().tenantId)
        throw HttpsError::failedPrecondition(QStringLiteral("L'entreprise de l'opérateur ne peut pas être supprimée."));
    const QString confirm = args::optionalText(ctx.data(), QStringLiteral("confirmName")).trimmed();
    // The comparison is exact, capitals included, apart from spaces at both ends. A workspace with
    // no name at all is confirmed by its id.
    if (confirm != operatorTenantName(tenantId, tenant))
        throw HttpsError::invalidArgument(QStringLiteral("Le nom saisi ne correspond pas au nom de l'entreprise."));

    ServerTransaction& tx = ctx.tx();
    const QString tenantPath = operatorTenantPath(tenantId);
    // Members are gathered from two sides, the workspace's users collection and the root users
    // index, as either may know an account the other lacks. The set keeps a uid found on both
    // sides from being handled twice.
    QSet<QString> uids;
    for (const cloud::local::StoredDoc& member : tx.list(tenantPath + QStringLiteral("/users")))
        uids.insert(member.id);
    cloud::QuerySpec indexed;
    indexed.collectionPath = QStringLiteral("users");
    indexed.filters = {{QStringLiteral("tenantId"), cloud::FilterOp::Equal, tenantId}};
    for (const cloud::local::StoredDoc& account : tx.query(indexed))
        uids.insert(account.id);

    // An account whose index names another workspace is that workspace's: kept.
    QStringList accounts;
    for (const QString& uid : std::as_const(uids)) {
        const std::optional<QVariantMap> index = tx.get(QStringLiteral("users/") + uid);
        // Only an index that exists can spare an account: a member with no index document is still
        // taken for deletion.
        if (index && values::text(*index, QStringLiteral("tenantId")) != tenantId)
            continue;
        if (index)
            tx.remove(QStringLiteral("users/") + uid);
        accounts << uid;
    }
    const QStringList paths = operatorPathsUnder(tx, tenantPath);
    // Removing a document does not remove what lies beneath it, hence the full list of paths
    // rather than the top one alone.
    for (const QString& path : paths)
        tx.remove(path);
    tx.remove(tenantPath);
    // Accounts are not part of the transaction. Committing first means that a failed commit throws
    // before any login is deleted; the other way round, users could lose their login while the
    // workspace stayed.
    tx.commit();

    // The documents are gone: the accounts can no longer reach anything.
    Accounts& auth = ctx.env().accounts();
    int deletedAccounts = 0;
    for (const QString& uid : std::as_const(accounts)) {
        // A uid may have a member document and no account; it is skipped so that the count tells
        // the accounts really deleted.
        if (!auth.account(uid))
            continue;
        auth.deleteAccount(uid);
        ++deletedAccounts;
    }
    // The extra one is the workspace's own document: 12 paths beneath it give 13. The index
    // entries removed under users/ are not counted.
    return QVariantMap{{QStringLiteral("ok"), true},
                       {QStringLiteral("deletedDocuments"), qint64(paths.size() + 1)},
                       {QStringLiteral("deletedAccounts"), deletedAccounts}};
}

// Platform sender ---------------------------------------------------------------------

QVariantMap operatorPlatformMailPublic(const QVariantMap& d)
{
    // The password is reduced to hasPassword. The configured flag looks at the sender address
    // alone, so it can be true while enabled is false or the host is empty; operatorBroadcast
    // tests enabled separately.
    return {
        {QStringLiteral("enabled"), values::flag(d, QStringLiteral("enabled"))},
        {QStringLiteral("host"), values::text(d, QStringLiteral("host"))},
        {QStringLiteral("port"), values::integer(d, QStringLiteral("port"), 587)},
        {QStringLiteral("username"), values::text(d, QStringLiteral("username"))},
        // Never saved: the platform's own name, as the sheet proposes it.
        {QStringLiteral("senderName"), values::text(d, QStringLiteral("senderName"), kOperatorSenderName)},
        {QStringLiteral("senderEmail"), values::text(d, QStringLiteral("senderEmail"))},
        {QStringLiteral("hasPassword"), !values::text(d, QStringLiteral("password")).isEmpty()},
        {QStringLiteral("configured"), isEmailAddress(values::text(d, QStringLiteral("senderEmail")))},
        {QStringLiteral("updatedByEmail"), values::text(d, QStringLiteral("updatedByEmail"))},
    };
}

// Reading is also open to the billing right. When nothing was ever saved, an empty map goes
// through the same function and comes out with its defaults, such as port 587.
QVariant operatorGetPlatformEmail(CallContext& ctx)
{
    operatorRequire(ctx, true);
    const QVariantMap d = ctx.tx().get(kOperatorPlatformMail).value_or(QVariantMap());
    return QVariantMap{{QStringLiteral("config"), operatorPlatformMailPublic(d)}};
}

// Checks every field before writing, so a refused call leaves the stored settings as they were.
// Apart from the password, fields missing from the request overwrite the stored ones with empty
// text or their default.
QVariant operatorSetPlatformEmail(CallContext& ctx)
{
    operatorRequire(ctx, false);
    const QVariantMap& data = ctx.data();
    // Letters, digits, dots and hyphens, with a letter or digit at both ends: "smtp.example"
    // passes, "-smtp" does not. The optional group lets a single character through, and 1 + 251 +
    // 1 gives the same 253 as the length limit below. Static, so the pattern is built once.
    static const QRegularExpression kHost(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9.-]{0,251}[A-Za-z0-9])?$"));
    const QString host = operatorLine(data, QStringLiteral("host"), 253, QStringLiteral("Serveur SMTP"));
    // An empty host is accepted, so the settings can be saved before they are complete.
    if (!host.isEmpty() && !kHost.match(host).hasMatch())
        throw HttpsError::invalidArgument(QStringLiteral("Serveur SMTP invalide : %1").arg(host));
    const qint64 port = args::integer(data, QStringLiteral("port"), 587, 1, 65535, QStringLiteral("Le port SMTP"));
    const QString username = operatorLine(data, QStringLiteral("username"), 254, QStringLiteral("L'identifiant"));
    const QString senderName = operatorLine(data, QStringLiteral("senderName"), 200, QStringLiteral("Le nom affiché"));
    const QString senderEmail =
        operatorLine(data, QStringLiteral("senderEmail"), 254, QStringLiteral("Adresse d'expédition"));
    if (!senderEmail.isEmpty() && !isEmailAddress(senderEmail))
        throw HttpsError::invalidArgument(QStringLiteral("Adresse d'expédition invalide : %1").arg(senderEmail));
    // As typed: a password may begin or end with a space. Empty keeps the stored one.
    const QVariant typed = data.value(QStringLiteral("password"));
    if (typed.isValid() && !typed.isNull() && typed.typeId() != QMetaType::QString)
        throw HttpsError::invalidArgument(QStringLiteral("Le mot de passe : un texte est attendu."));
    const QString password = typed.toString();
    // Length and line breaks are checked on the untrimmed text, since the password is stored
    // exactly as it came.
    if (password.size() > 512 || password.contains(u'\n') || password.contains(u'\r'))
        throw HttpsError::invalidArgument(QStringLiteral("Le mot de passe est invalide."));

    QVariantMap secrets{
        {QStringLiteral("enabled"), args::flag(data, QStringLiteral("enabled"))},
        {QStringLiteral("host"), host},
        {QStringLiteral("port"), port},
        {QStringLiteral("username"), username},
        {QStringLiteral("senderName"), senderName},
        {QStringLiteral("senderEmail"), senderEmail},
        {QStringLiteral("updatedByEmail"), ctx.caller().email},
        {QStringLiteral("updatedAt"), FieldValue::serverTimestamp()},
    };
    // The key is added only when there is something to store. An empty value would go through the
    // merge and wipe the saved password.
    if (!password.isEmpty())
        secrets.insert(QStringLiteral("password"), password);
    // Must stay a merge: a plain set would drop the stored password each time the request leaves
    // it empty.
    ctx.tx().merge(kOperatorPlatformMail, secrets);
    // Read back so that hasPassword reflects the stored document, including a password kept from
    // an earlier call.
    const QVariantMap after = ctx.tx().get(kOperatorPlatformMail).value_or(QVariantMap());
    return QVariantMap{{QStringLiteral("config"), operatorPlatformMailPublic(after)}};
}

// Broadcasts ----------------------------------------------------------------------------

struct OperatorBroadcast {
    // One of "push", "email" or "whatsapp". operatorSendTo handles the first two by name and takes
    // whatever is left as e-mail, so an unknown value must be refused before it gets there.
    QString channel;
    // The title of a notice or the subject of a mail; a WhatsApp message does not carry it.
    QString title;
    QString body;
    // Either "all" or "admins". It chooses among the members for notices and mails; WhatsApp goes
    // to the workspace's single contact number instead.
    QString audience;
    QString byUid;
    QVariantMap whatsappMessage; // the template message, for "whatsapp"
    OutgoingMail mailBase;       // from the platform's sender, for "email"
};

// The members of a workspace as plain maps, filtered by role for "admins". The document id is
// added as uid, replacing any field of that name, because the data alone does not reliably say
// whose it is.
QList<QVariantMap> operatorAudience(ServerTransaction& tx, const QString& tenantPath, const QString& audience)
{
    QList<QVariantMap> members;
    for (const cloud::local::StoredDoc& m : tx.list(tenantPath + QStringLiteral("/users"))) {
        if (audience == u"admins" && !operatorIsAdminRole(m.data))
            continue;
        QVariantMap member = m.data;
        member.insert(QStringLiteral("uid"), m.id);
        members << member;
    }
    return members;
}

// The note on a workspace reached; HttpsError when it was not.
QString operatorSendTo(CallContext& ctx, const OperatorBroadcast& b, const QString& tenantId, const QVariantMap& tenant)
{
    // In each branch the missing recipient is detected before the first write, so a workspace
    // refused for that reason receives nothing.
    ServerTransaction& tx = ctx.tx();
    const QString tenantPath = operatorTenantPath(tenantId);
    if (b.channel == u"whatsapp") {
        const QString phone = values::text(tenant, QStringLiteral("contactPhone")).trimmed();
        if (phone.isEmpty())
            throw HttpsError::failedPrecondition(QStringLiteral("Aucun numéro de contact."));
        // Written under the operator's own workspace, where the conversation with this contact
        // lives; the workspace reached only lends its name and number.
        writeOutgoingMessage(tx, ctx.caller().tenantId, conversationIdForPhone(phone), b.whatsappMessage,
                             operatorTenantName(tenantId, tenant));
        return QStringLiteral("Message envoyé au %1").arg(phone);
    }
    const QList<QVariantMap> members = operatorAudience(tx, tenantPath, b.audience);
    if (b.channel == u"push") {
        if (members.isEmpty())
            throw HttpsError::failedPrecondition(QStringLiteral("Aucun compte à prévenir."));
        QVariantList uids;
        for (const QVariantMap& m : members)
            uids << m.value(QStringLiteral("uid"));
        // One notice serves the whole workspace, with its recipients listed inside, rather than
        // one document for each member.
        tx.set(tenantPath + QStringLiteral("/operatorNotices/") + cloud::generateId(),
               {{QStringLiteral("title"), b.title},
                {QStringLiteral("body"), b.body},
                {QStringLiteral("audience"), b.audience},
                {QStringLiteral("recipients"), uids},
                {QStringLiteral("byUid"), b.byUid},
                {QStringLiteral("at"), FieldValue::serverTimestamp()}});
        return QStringLiteral("%1 compte(s) prévenu(s)").arg(members.size());
    }
    QStringList addresses;
    for (const QVariantMap& m : members) {
        // Lowercased before comparison, so two members whose addresses differ only by capitals
        // receive a single mail.
        const QString address = values::text(m, QStringLiteral("email")).trimmed().toLower();
        // Members without a valid address are passed over silently; only when none is left does
        // the workspace count as not reached.
        if (isEmailAddress(address) && !addresses.contains(address))
            addresses << address;
    }
    if (addresses.isEmpty())
        throw HttpsError::failedPrecondition(QStringLiteral("Aucune adresse e-mail."));
    // One mail each: the accounts do not see each other's address.
    for (const QString& address : std::as_const(addresses)) {
        // A fresh copy of the prepared mail for each address: only the recipient changes, while
        // sender, subject and text stay shared.
        OutgoingMail mail = b.mailBase;
        mail.to = QStringList{address};
        writeMail(ctx.env(), mail);
    }
    return QStringLiteral("%1 destinataire(s)").arg(addresses.size());
}

// Sends one message to many workspaces. Whatever concerns the message itself is checked first and
// refuses the whole call; from the loop on, a failure concerns one workspace and becomes a row of
// the answer.
QVariant operatorBroadcast(CallContext& ctx)
{
    operatorRequire(ctx, false);
    const QVariantMap& data = ctx.data();
    OperatorBroadcast b;
    b.channel = args::requiredText(data, QStringLiteral("channel"), QStringLiteral("Le canal"));
    if (b.channel != u"push" && b.channel != u"email" && b.channel != u"whatsapp")
        throw HttpsError::invalidArgument(QStringLiteral("Canal inconnu : « %1 ».").arg(b.channel));
    b.audience = args::optionalText(data, QStringLiteral("audience"), QStringLiteral("all"));
    // A text sent empty is treated like a missing one.
    if (b.audience.isEmpty())
        b.audience = QStringLiteral("all");
    if (b.audience != u"all" && b.audience != u"admins")
        throw HttpsError::invalidArgument(QStringLiteral("Public inconnu : « %1 ».").arg(b.audience));
    b.title = operatorLine(data, QStringLiteral("title"), kOperatorMaxTitle, QStringLiteral("Le titre"));
    b.body = operatorLongText(data, QStringLiteral("body"),
                              b.channel == u"whatsapp" ? kOperatorMaxWhatsappBody : kOperatorMaxBody,
                              QStringLiteral("Le message"));
    b.byUid = ctx.caller().uid;
    QStringList ids;
    for (const QString& id : args::textList(data, QStringLiteral("tenantIds"), QStringLiteral("Les entreprises"),
                                            kOperatorMaxBroadcast)) {
        // A workspace named twice would otherwise get the message twice. The order of first
        // appearance is kept, and the results follow it.
        if (!ids.contains(id))
            ids << id;
    }
    if (ids.isEmpty())
        throw HttpsError::invalidArgument(QStringLiteral("Choisissez au moins une entreprise."));

    if (b.channel == u"whatsapp") {
        const QString name = operatorLine(data, QStringLiteral("templateName"), 512, QStringLiteral("Le modèle"));
        QString lang = operatorLine(data, QStringLiteral("templateLang"), 20, QStringLiteral("La langue du modèle"));
        if (lang.isEmpty())
            lang = QStringLiteral("fr");
        // The body is optional on this channel, but the template is not.
        if (name.isEmpty())
            throw HttpsError::invalidArgument(QStringLiteral("Choisissez le modèle à envoyer."));
        const QString own = ctx.tenant();
        const std::optional<QVariantMap> stored = findWhatsappTemplate(ctx.tx(), own, name, lang);
        // The template must be approved for this very name and language; the test is made once
        // here, before any message is written.
        if (!stored || values::text(*stored, QStringLiteral("status")) != u"APPROVED")
            throw HttpsError::failedPrecondition(
                QStringLiteral("Le modèle « %1 » (%2) n'est pas approuvé sur le compte WhatsApp de l'opérateur.")
                    .arg(name, lang));
        campaigns::TemplateSend send;
        send.templateName = name;
        send.templateLang = lang;
        // The body fills the template's single parameter; with no body, the list stays empty for a
        // template that takes none.
        if (!b.body.isEmpty())
            send.params = QStringList{b.body};
        b.whatsappMessage = campaigns::templateMessage(send, QString());
    } else if (b.body.isEmpty()) {
        // Reached only for "push" and "email", where the body is the message itself.
        throw HttpsError::invalidArgument(QStringLiteral("Écrivez le message."));
    }
    if (b.channel == u"email") {
        const QVariantMap sender = ctx.tx().get(kOperatorPlatformMail).value_or(QVariantMap());
        const QString address = values::text(sender, QStringLiteral("senderEmail"));
        // A saved address is not enough: the sender must be switched on too, or the whole
        // broadcast is refused before the first mail.
        if (!isEmailAddress(address) || !values::flag(sender, QStringLiteral("enabled")))
            throw HttpsError::failedPrecondition(
                QStringLiteral("L'expéditeur de la plateforme n'est pas configuré ou pas activé."));
        // The stored name is made fit for a header: runs of spaces or line breaks become one
        // space, and the length is cut to 200.
        const QString name =
            values::text(sender, QStringLiteral("senderName"), kOperatorSenderName).simplified().left(200);
        b.mailBase.from = name.isEmpty() ? address : name + QStringLiteral(" <") + address + u'>';
        b.mailBase.subject = b.title.isEmpty() ? QStringLiteral("Message de la plateforme") : b.title;
        b.mailBase.text = b.body;
    }

    QVariantList results;
    qint64 sent = 0;
    qint64 total = 0;
    for (const QString& tenantId : std::as_const(ids)) {
        QVariantMap row{{QStringLiteral("tenantId"), tenantId}};
        const std::optional<QVariantMap> tenant =
            tenantId.contains(u'/') ? std::nullopt : ctx.tx().get(operatorTenantPath(tenantId));
        // An unknown workspace gets its row but is not counted in total, and the others are still
        // served.
        if (!tenant) {
            row.insert(QStringLiteral("name"), tenantId);
            row.insert(QStringLiteral("ok"), false);
            row.insert(QStringLiteral("error"), QStringLiteral("Entreprise introuvable."));
            results << row;
            continue;
        }
        row.insert(QStringLiteral("name"), operatorTenantName(tenantId, *tenant));
        // The total counts the workspaces that could be tried. With four chosen for WhatsApp, one
        // unknown and one without a contact number, total is 2 while the results still hold four
        // rows.
        if (b.channel != u"whatsapp" || !values::text(*tenant, QStringLiteral("contactPhone")).trimmed().isEmpty())
            ++total;
        // Only HttpsError is caught, which is how operatorSendTo reports a workspace not reached;
        // any other exception ends the whole call. The detail is inserted only after the sending
        // returns, so a failed row has none.
        try {
            row.insert(QStringLiteral("detail"), operatorSendTo(ctx, b, tenantId, *tenant));
            row.insert(QStringLiteral("ok"), true);
            ++sent;
        } catch (const HttpsError& e) {
            row.insert(QStringLiteral("ok"), false);
            row.insert(QStringLiteral("error"), e.message());
        }
        results << row;
    }
    return QVariantMap{{QStringLiteral("sent"), sent}, {QStringLiteral("total"), total},
                       {QStringLiteral("results"), results}};
}

// Workspace requests ------------------------------------------------------------------

QVariantMap operatorRequestRecord(const cloud::local::StoredDoc& doc)
{
    // Only the fields named here leave the server, and each text only if it is stored as a text: a
    // missing or oddly typed one is left out instead of answered empty.
    QVariantMap r;
    for (const char* key : {"company", "contactName", "email", "phone", "whatsappNumber", "note", "status",
                            "internalNote", "handledByEmail"}) {
        const QVariant v = doc.data.value(QString::fromLatin1(key));
        if (v.typeId() == QMetaType::QString)
            r.insert(QString::fromLatin1(key), v);
    }
    const QVariant attempts = doc.data.value(QStringLiteral("attempts"));
    if (values::isNumberType(attempts.typeId()))
        r.insert(QStringLiteral("attempts"), values::truncatedToInt64(attempts.toDouble()));
    r.insert(QStringLiteral("acceptedTerms"), values::flag(doc.data, QStringLiteral("acceptedTerms")));
    const QVariant created = operatorMillis(doc.data.value(QStringLiteral("createdAt")));
    if (created.isValid())
        r.insert(QStringLiteral("createdAt"), created);
    r.insert(QStringLiteral("id"), doc.id);
    return r;
}

QVariant operatorListRequests(CallContext& ctx)
{
    // Refused to holders of the billing right, although it only reads.
    operatorRequire(ctx, false);
    const QString status = operatorLine(ctx.data(), QStringLiteral("status"), 40, QStringLiteral("Le statut"));
    cloud::QuerySpec spec;
    spec.collectionPath = kOperatorRequests;
    QList<cloud::local::StoredDoc> docs = ctx.tx().query(spec);
    // Filtered after loading rather than in the query, since an equality on a stored field would
    // not find the requests that have no status and are to be treated as "new".
    if (!status.isEmpty()) {
        // A request without status is a new one.
        docs.erase(std::remove_if(docs.begin(), docs.end(),
                                  [&status](const cloud::local::StoredDoc& d) {
                                      return values::text(d.data, QStringLiteral("status"), QStringLiteral("new")) !=
                                             status;
                                  }),
                   docs.end());
    }
    // Newest first; undated last.
    std::stable_sort(docs.begin(), docs.end(), [](const cloud::local::StoredDoc& a, const cloud::local::StoredDoc& b) {
        const auto da = values::optionalDate(a.data, QStringLiteral("createdAt"));
        const auto db = values::optionalDate(b.data, QStringLiteral("createdAt"));
        // Two undated requests fall through to the last line, which answers false both ways: they
        // rank equal, and the stable sort leaves them in the order the query gave. The comparison
        // must stay strict, or the sort's behaviour is undefined.
        if (da && db)
            return *da > *db;
        return da.has_value() && !db.has_value();
    });
    QVariantList requests;
    for (const cloud::local::StoredDoc& d : std::as_const(docs))
        requests << operatorRequestRecord(d);
    return QVariantMap{{QStringLiteral("requests"), requests}};
}

// Records the handling of a request and who did it. Each call overwrites the previous handler,
// time and note, so only the latest is kept.
QVariant operatorUpdateRequest(CallContext& ctx)
{
    operatorRequire(ctx, false);
    const QVariantMap& data = ctx.data();
    const QString id = args::documentId(data, QStringLiteral("id"), QStringLiteral("La demande"));
    // Any line of up to 40 characters is accepted, with no list of known values;
    // operatorListRequests later compares it exactly, capitals included.
    const QString status = operatorLine(data, QStringLiteral("status"), 40, QStringLiteral("Le statut"));
    if (status.isEmpty())
        throw HttpsError::invalidArgument(QStringLiteral("Le statut est obligatoire."));
    // Written even when absent from the request, so the client must send the note again to keep
    // it.
    const QString note = operatorLongText(data, QStringLiteral("internalNote"), 4000, QStringLiteral("La note"));
    const QString path = kOperatorRequests + u'/' + id;
    // Checked first so that a request deleted in the meantime gets this clear message rather than
    // an error from the update.
    if (!ctx.tx().exists(path))
        throw HttpsError::notFound(QStringLiteral("Cette demande n'existe plus."));
    ctx.tx().update(path, {{QStringLiteral("status"), status},
                           {QStringLiteral("internalNote"), note},
                           {QStringLiteral("handledByEmail"), ctx.caller().email},
                           {QStringLiteral("handledByUid"), ctx.caller().uid},
                           {QStringLiteral("handledAt"), FieldValue::serverTimestamp()}});
    return QVariantMap{{QStringLiteral("ok"), true}};
}

} // namespace

// Binds the public names to the handlers. No right is checked at this point, so a handler added
// here must begin with operatorRequire, passing true only if it changes nothing.
void addOperatorFunctions(FunctionTable& table)
{
    table.add(QStringLiteral("superListTenants"), operatorListTenants);
    table.add(QStringLiteral("superSetTenantModules"), operatorSetModules);
    table.add(QStringLiteral("superSetTenantCrm"), operatorSetCrm);
    table.add(QStringLiteral("superDeleteTenantDeep"), operatorDeleteDeep);
    table.add(QStringLiteral("superBroadcast"), operatorBroadcast);
    table.add(QStringLiteral("superGetPlatformEmail"), operatorGetPlatformEmail);
    table.add(QStringLiteral("superSetPlatformEmail"), operatorSetPlatformEmail);
    table.add(QStringLiteral("superListWorkspaceRequests"), operatorListRequests);
    table.add(QStringLiteral("superUpdateWorkspaceRequest"), operatorUpdateRequest);
}

} // namespace zerya::server
