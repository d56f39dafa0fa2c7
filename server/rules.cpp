#include "server/rules.h"

#include "base/clock.h"
#include "base/values.h"
#include "common/models/montant_saisi.h"
#include "common/models/travailleur.h"
#include "platform/cloud/local/document_server.h"
#include "platform/cloud/local/local_auth.h"
#include "platform/cloud/local/local_backend.h"
#include "platform/cloud/local/local_provisioning.h"
#include "server/hr/presence_month.h"
#include "server/rules_language.h"

#include <QDate>
#include <QSet>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace zerya::server {

using cloud::local::AccessRequest;
using cloud::local::LocalBackend;

namespace {

const QString kRulesTenantAdmin = QStringLiteral("tenant_admin");
const QString kRulesSuperAdmin = QStringLiteral("super_admin");
const QString kRulesStation = QStringLiteral("presence");
const QString kRulesSalesAgent = QStringLiteral("commercial");

// Who asks, from the accounts table as it stands now: a role or workspace
// changed a moment ago counts at once, and a disabled account is nobody.
struct RulesWho {
    QString uid;
    QString tenantId;
    QString role;
    bool known = false;
};

RulesWho rulesWho(LocalBackend& backend, const QString& uid)
{
    RulesWho who;
    const std::optional<QVariantMap> claims = cloud::local::LocalAuthAdmin::claimsOnWorker(backend, uid);
    if (!claims)
        return who;
    who.uid = uid;
    who.tenantId = claims->value(QStringLiteral("tenantId")).toString();
    who.role = claims->value(QStringLiteral("role")).toString();
    who.known = true;
    return who;
}

bool rulesIsTrue(const QVariant& v)
{
    return v.typeId() == QMetaType::Bool && v.toBool();
}

// The dotted paths of the fields that differ between two states, nested
// maps followed down to their leaves.
void rulesCollectChanges(const QVariantMap& before, const QVariantMap& after, const QString& prefix,
                         QStringList& out)
{
    QSet<QString> keys;
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        keys.insert(it.key());
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        keys.insert(it.key());
    for (const QString& key : keys) {
        const bool had = before.contains(key);
        const bool has = after.contains(key);
        const QVariant a = before.value(key);
        const QVariant b = after.value(key);
        const bool aMap = had && a.typeId() == QMetaType::QVariantMap;
        const bool bMap = has && b.typeId() == QMetaType::QVariantMap;
        if ((aMap || !had) && (bMap || !has) && (aMap || bMap))
            rulesCollectChanges(a.toMap(), b.toMap(), prefix + key + QLatin1Char('.'), out);
        else if (had != has || a != b)
            out.append(prefix + key);
    }
}

// One request seen through one entry of the table: the path's named
// segments bound ("{t}" → the workspace).
struct RulesAsk {
    LocalBackend& backend;
    const RulesWho& who;
    const AccessRequest& request;
    QHash<QString, QString> bound;
    mutable std::optional<QStringList> changedFields;

    QString tenant() const { return bound.value(QStringLiteral("t")); }
    bool signedIn() const { return who.known; }
    bool isOperator() const { return who.known && who.role == kRulesSuperAdmin; }
    bool member() const { return who.known && !tenant().isEmpty() && who.tenantId == tenant(); }
    bool admin() const { return member() && (who.role == kRulesTenantAdmin || who.role == kRulesSuperAdmin); }
    // The clock-in station's account: a kiosk, not a member of the team.
    bool station() const { return member() && who.role == kRulesStation; }
    bool staff() const { return member() && !station(); }
    // A sales agent works on his own clients only.
    bool salesAgent() const { return member() && who.role == kRulesSalesAgent; }
    // A get of the caller's own document, named by "{uid}".
    bool getsOwn() const
    {
        return who.known && request.kind == AccessRequest::Kind::Get && bound.value(QStringLiteral("uid")) == who.uid;
    }

    bool creates() const { return !request.before && request.after; }
    bool updates() const { return request.before && request.after; }
    QVariantMap before() const { return request.before.value_or(QVariantMap()); }
    QVariantMap after() const { return request.after.value_or(QVariantMap()); }

    const QStringList& changed() const
    {
        if (!changedFields) {
            changedFields.emplace();
            rulesCollectChanges(before(), after(), QString(), *changedFields);
        }
        return *changedFields;
    }
    // Only these fields (or fields under them) change.
    bool changesOnly(const QStringList& allowed) const
    {
        const QStringList& fields = changed();
        return std::all_of(fields.cbegin(), fields.cend(), [&allowed](const QString& field) {
            return std::any_of(allowed.cbegin(), allowed.cend(), [&field](const QString& a) {
                return field == a || field.startsWith(a + QLatin1Char('.'));
            });
        });
    }
    bool touchesField(const QString& field) const
    {
        const QStringList& all = changed();
        return std::any_of(all.cbegin(), all.cend(), [&field](const QString& c) {
            return c == field || c.startsWith(field + QLatin1Char('.'));
        });
    }

    // A list whose query has a filter that passes `test`.
    template<class Test>
    bool queryHas(Test test) const
    {
        if (request.kind != AccessRequest::Kind::List || !request.query)
            return false;
        const QList<cloud::Filter>& filters = request.query->filters;
        return std::any_of(filters.cbegin(), filters.cend(), test);
    }
    // A query that asks only for documents whose `field` equals one of
    // `allowed` (an equality filter on it).
    bool queryPins(const QString& field, const QStringList& allowed) const
    {
        return queryHas([&](const cloud::Filter& f) {
            return f.field == field && f.op == cloud::FilterOp::Equal && f.value.typeId() == QMetaType::QString &&
                   allowed.contains(f.value.toString());
        });
    }
    bool queryPinsTrue(const QString& field) const
    {
        return queryHas([&](const cloud::Filter& f) {
            return f.field == field && f.op == cloud::FilterOp::Equal && rulesIsTrue(f.value);
        });
    }
    // A query for the documents whose list `field` holds `value`.
    bool queryHolds(const QString& field, const QString& value) const
    {
        return queryHas([&](const cloud::Filter& f) {
            return f.field == field && f.op == cloud::FilterOp::ArrayContains && f.value.toString() == value;
        });
    }
    // The stored document a get asks for.
    QVariantMap stored() const { return backend.documents().get(request.path).value_or(QVariantMap()); }
    // Only documents whose `field` is one of `allowed`: a query pinned on it,
    // or a get of such a document.
    bool asksOnly(const QString& field, const QStringList& allowed) const
    {
        if (request.kind == AccessRequest::Kind::List)
            return queryPins(field, allowed);
        return allowed.contains(stored().value(field).toString());
    }

    // The caller's user document in the workspace of the path.
    QVariantMap profile() const
    {
        return backend.documents()
            .get(QStringLiteral("tenants/%1/users/%2").arg(tenant(), who.uid))
            .value_or(QVariantMap());
    }
    bool holds(const QString& right) const { return admin() || (member() && rulesIsTrue(profile().value(right))); }

    // No document yet in the written document's collection: the first
    // device that opens the workspace writes the default list.
    bool seedsEmptyCollection() const
    {
        if (!creates())
            return false;
        cloud::QuerySpec spec;
        spec.collectionPath = cloud::parentPath(request.path);
        spec.limit = 1;
        return backend.documents().query(spec).isEmpty();
    }
};

using RulesCheck = bool (*)(const RulesAsk&);

// Each check has its counterpart in the rules language of a Firebase
// project beside it, so that both change together: the body of a rules
// function of `b`, the path's bound segments ({'t': t, ...}), over the
// `request` and `resource` Firestore gives it, and the shared functions
// below. A read check whose text reads the stored document has a second
// text for queries, which Firestore judges by their filters alone.
struct RulesCheckDef {
    RulesCheck run;
    const char* name;
    const char* rule;
    const char* listRule;
};

#define ZERYA_RULES_CHECK(fn, rule) const RulesCheckDef fn##Rule{fn, #fn, rule, nullptr}
#define ZERYA_RULES_READ(fn, rule, listRule) const RulesCheckDef fn##Rule{fn, #fn, rule, listRule}

// A function of the rules language that checks share, in the order of this file.
struct RulesFunctionDef {
    RulesFunctionDef(const char* n, const char* p, const char* b) : name(n), params(p), body(b)
    {
        all().append(this);
    }
    static QList<const RulesFunctionDef*>& all()
    {
        static QList<const RulesFunctionDef*> list;
        return list;
    }
    const char* name;
    const char* params;
    const char* body;
};

#define ZERYA_RULES_FUNCTION(name, params, body) const RulesFunctionDef name##RulesFunction{#name, params, body}

// RulesAsk in the rules language. Who asks is read from the server's
// documents as they stand, not from the ID token's claims, which lag a
// change by up to an hour: users/{uid} holds the account's workspace and
// role (only the functions write them, as they write the claims) and is
// removed with the account; the workspace's users/{uid} holds its rights.
ZERYA_RULES_FUNCTION(stored, "at",
                  "return exists(at) ? get(at).data : {};");
ZERYA_RULES_FUNCTION(account, "",
                  "return request.auth == null ? {} : stored(/databases/$(database)/documents/users/$(request.auth.uid));");
ZERYA_RULES_FUNCTION(signedIn, "",
                  "let a = account();\n"
                  "return a.size() > 0 && a.get('disabled', false) != true;");
ZERYA_RULES_FUNCTION(role, "",
                  "return account().get('role', '');");
ZERYA_RULES_FUNCTION(isOperator, "",
                  "return signedIn() && role() == 'super_admin';");
ZERYA_RULES_FUNCTION(member, "b",
                  "let t = b.get('t', '');\n"
                  "return signedIn() && t != '' && account().get('tenantId', '') == t;");
ZERYA_RULES_FUNCTION(admin, "b",
                  "return member(b) && role() in ['tenant_admin', 'super_admin'];");
ZERYA_RULES_FUNCTION(station, "b",
                  "return member(b) && role() == 'presence';");
ZERYA_RULES_FUNCTION(staff, "b",
                  "return member(b) && !station(b);");
ZERYA_RULES_FUNCTION(salesAgent, "b",
                  "return member(b) && role() == 'commercial';");
ZERYA_RULES_FUNCTION(getsOwn, "b",
                  "return signedIn() && request.method == 'get' && b.get('uid', '') == request.auth.uid;");
ZERYA_RULES_FUNCTION(creates, "",
                  "return request.method == 'create';");
ZERYA_RULES_FUNCTION(updates, "",
                  "return request.method == 'update';");
ZERYA_RULES_FUNCTION(deletes, "",
                  "return request.method == 'delete';");
ZERYA_RULES_FUNCTION(before, "",
                  "return resource == null ? {} : resource.data;");
ZERYA_RULES_FUNCTION(after, "",
                  "return request.method == 'delete' ? {} : request.resource.data;");
// Top-level fields: Firestore's diff does not go down into maps.
ZERYA_RULES_FUNCTION(changed, "",
                  "return after().diff(before()).affectedKeys();");
ZERYA_RULES_FUNCTION(changesOnly, "keys",
                  "return changed().hasOnly(keys);");
ZERYA_RULES_FUNCTION(touches, "keys",
                  "return changed().hasAny(keys);");
ZERYA_RULES_FUNCTION(profile, "b",
                  "return member(b) ? stored(/databases/$(database)/documents/tenants/$(b.t)/users/$(request.auth.uid)) : {};");
ZERYA_RULES_FUNCTION(holds, "b, right",
                  "return admin(b) || (member(b) && profile(b).get(right, false) == true);");

// Who --------------------------------------------------------------------------------

bool rulesNobody(const RulesAsk&)
{
    return false;
}

ZERYA_RULES_CHECK(rulesNobody,
                  "return false;");

bool rulesSignedIn(const RulesAsk& a)
{
    return a.signedIn();
}

ZERYA_RULES_CHECK(rulesSignedIn,
                  "return signedIn();");

bool rulesOperator(const RulesAsk& a)
{
    return a.isOperator();
}

ZERYA_RULES_CHECK(rulesOperator,
                  "return isOperator();");

bool rulesMember(const RulesAsk& a)
{
    return a.member();
}

ZERYA_RULES_CHECK(rulesMember,
                  "return member(b);");

bool rulesAdmin(const RulesAsk& a)
{
    return a.admin();
}

ZERYA_RULES_CHECK(rulesAdmin,
                  "return admin(b);");

// The workspace document: its members, and the platform's operator, whose
// console looks at every workspace (of a client's data, it reads only what
// the console shows: the ad register and the AI calls' journal).
bool rulesWorkspaceReader(const RulesAsk& a)
{
    return a.member() || a.isOperator();
}

ZERYA_RULES_CHECK(rulesWorkspaceReader,
                  "return member(b) || isOperator();");

// The operator's console opens a workspace's ad register to declare its
// campaigns.
bool rulesAdminOrOperator(const RulesAsk& a)
{
    return a.admin() || a.isOperator();
}

ZERYA_RULES_CHECK(rulesAdminOrOperator,
                  "return admin(b) || isOperator();");

bool rulesSelfOrOperator(const RulesAsk& a)
{
    return (a.signedIn() && a.bound.value(QStringLiteral("uid")) == a.who.uid) || a.isOperator();
}

ZERYA_RULES_CHECK(rulesSelfOrOperator,
                  "return (signedIn() && b.uid == request.auth.uid) || isOperator();");

// The team at work: every member but the clock-in station, whose kiosk
// reads only the workspace, its own account and the settings.
bool rulesStaff(const RulesAsk& a)
{
    return a.staff();
}

ZERYA_RULES_CHECK(rulesStaff,
                  "return staff(b);");

// tenants/{t}/users/{uid}: the team reads its colleagues (names, branches,
// the assignment lists); the station its own account alone.
bool rulesMemberProfileRead(const RulesAsk& a)
{
    if (a.staff())
        return true;
    return a.member() && a.getsOwn();
}

ZERYA_RULES_READ(rulesMemberProfileRead,
                  "return staff(b) || (member(b) && getsOwn(b));",
                  "return staff(b);");

// A worker record carries the salary, the pay items and the HR note: the HR
// desk reads every record, anyone else only the one linked to their account.
bool rulesHrWorkerRead(const RulesAsk& a)
{
    if (a.holds(QStringLiteral("canHr")))
        return true;
    return a.staff() && a.asksOnly(QStringLiteral("uid"), {a.who.uid});
}

ZERYA_RULES_CHECK(rulesHrWorkerRead,
                  "return holds(b, 'canHr') || (staff(b) && resource.data.uid == request.auth.uid);");

// A worker's day ("{day}_{worker}"): the HR desk reads every day, a worker
// their own, one by one.
bool rulesPresenceDayRead(const RulesAsk& a)
{
    if (a.holds(QStringLiteral("canHr")))
        return true;
    if (!a.staff() || a.request.kind != AccessRequest::Kind::Get)
        return false;
    const QString worker = a.bound.value(QStringLiteral("id")).section(QLatin1Char('_'), 1);
    if (worker.isEmpty() || worker.contains(QLatin1Char('/')))
        return false;
    const std::optional<QVariantMap> record =
        a.backend.documents().get(QStringLiteral("tenants/%1/rhTravailleurs/%2").arg(a.tenant(), worker));
    return record && record->value(QStringLiteral("uid")).toString() == a.who.uid;
}

ZERYA_RULES_READ(rulesPresenceDayRead,
                  "let worker = b.id.matches('[^_]*_.+') ? b.id.replace('^[^_]*_', '') : '';\n"
                  "return holds(b, 'canHr') || (staff(b) && request.method == 'get' && worker != '' &&\n"
                  "    stored(/databases/$(database)/documents/tenants/$(b.t)/rhTravailleurs/$(worker)).get('uid', '') == request.auth.uid);",
                  "return holds(b, 'canHr');");

// A sales agent's own pay scheme: the pay desk (administrators, HR, the
// sales agents' pay right) and the agent himself.
bool rulesCommercialSchemeRead(const RulesAsk& a)
{
    return a.holds(QStringLiteral("canHr")) || a.holds(QStringLiteral("canCommercialPay")) ||
           (a.staff() && a.getsOwn());
}

ZERYA_RULES_READ(rulesCommercialSchemeRead,
                  "return holds(b, 'canHr') || holds(b, 'canCommercialPay') || (staff(b) && getsOwn(b));",
                  "return holds(b, 'canHr') || holds(b, 'canCommercialPay');");

// The cash book: an administrator reads every drawer, a cashier the drawers
// of the branches they hold, asked branch by branch.
bool rulesCashRead(const RulesAsk& a)
{
    if (a.admin())
        return true;
    if (!a.staff())
        return false;
    const QStringList cities = values::stringList(a.profile(), QStringLiteral("cashCities"));
    return !cities.isEmpty() && a.asksOnly(QStringLiteral("city"), cities);
}

ZERYA_RULES_CHECK(rulesCashRead,
                  "let cities = profile(b).get('cashCities', []);\n"
                  "return admin(b) || (staff(b) && cities is list && cities.size() > 0 && resource.data.city in cities);");

// An expense request: read by the drawers' readers and by its author.
bool rulesExpenseRequestRead(const RulesAsk& a)
{
    return rulesCashRead(a) || (a.staff() && a.asksOnly(QStringLiteral("byUid"), {a.who.uid}));
}

ZERYA_RULES_CHECK(rulesExpenseRequestRead,
                  "return checkCashRead(b) || (staff(b) && resource.data.byUid == request.auth.uid);");

// A sales agent's clients: the conversations assigned to him or brought in
// by him; with the right to see them, those the AI agent hands over
// ("pending") or was silenced on.
bool rulesSalesAgentsClient(const RulesAsk& a, const QVariantMap& conversation)
{
    const QString& me = a.who.uid;
    return conversation.value(QStringLiteral("assignedTo")).toString() == me ||
           conversation.value(QStringLiteral("createdBy")).toString() == me ||
           (a.holds(QStringLiteral("canHandoffs")) && conversation.value(QStringLiteral("status")).toString() == u"pending") ||
           (a.holds(QStringLiteral("canAiSilence")) && rulesIsTrue(conversation.value(QStringLiteral("aiMuted"))));
}

ZERYA_RULES_FUNCTION(salesAgentsClient, "b, c",
                  "return c.get('assignedTo', '') == request.auth.uid || c.get('createdBy', '') == request.auth.uid ||\n"
                  "    (holds(b, 'canHandoffs') && c.get('status', '') == 'pending') ||\n"
                  "    (holds(b, 'canAiSilence') && c.get('aiMuted', false) == true);");

// The conversation a message or a note belongs to.
QVariantMap rulesParentConversation(const RulesAsk& a)
{
    return a.backend.documents()
        .get(QStringLiteral("tenants/%1/conversations/%2").arg(a.tenant(), a.bound.value(QStringLiteral("c"))))
        .value_or(QVariantMap());
}

ZERYA_RULES_FUNCTION(parentConversation, "b",
                  "return stored(/databases/$(database)/documents/tenants/$(b.t)/conversations/$(b.c));");

// The clients' conversations: the team reads them; a sales agent his own
// clients, a query asking for them by one of the fields that make them his.
bool rulesConversationRead(const RulesAsk& a)
{
    if (!a.staff())
        return false;
    if (!a.salesAgent())
        return true;
    if (a.request.kind == AccessRequest::Kind::List) {
        const QStringList me{a.who.uid};
        return a.queryPins(QStringLiteral("assignedTo"), me) || a.queryPins(QStringLiteral("createdBy"), me) ||
               (a.holds(QStringLiteral("canHandoffs")) && a.queryPins(QStringLiteral("status"), {QStringLiteral("pending")})) ||
               (a.holds(QStringLiteral("canAiSilence")) && a.queryPinsTrue(QStringLiteral("aiMuted")));
    }
    return rulesSalesAgentsClient(a, a.stored());
}

ZERYA_RULES_READ(rulesConversationRead,
                  "return staff(b) && (!salesAgent(b) || (resource != null && salesAgentsClient(b, resource.data)));",
                  "return staff(b) && (!salesAgent(b) || resource.data.assignedTo == request.auth.uid ||\n"
                  "    resource.data.createdBy == request.auth.uid ||\n"
                  "    (holds(b, 'canHandoffs') && resource.data.status == 'pending') ||\n"
                  "    (holds(b, 'canAiSilence') && resource.data.aiMuted == true));");

// A conversation's messages and notes follow their conversation.
bool rulesConversationPartRead(const RulesAsk& a)
{
    return a.staff() && (!a.salesAgent() || rulesSalesAgentsClient(a, rulesParentConversation(a)));
}

ZERYA_RULES_CHECK(rulesConversationPartRead,
                  "return staff(b) && (!salesAgent(b) || salesAgentsClient(b, parentConversation(b)));");

// A notice of the platform's operator: the accounts it names read it, a
// query asking for the caller's own notices.
bool rulesOperatorNoticeRead(const RulesAsk& a)
{
    if (!a.member())
        return false;
    if (a.request.kind == AccessRequest::Kind::List)
        return a.queryHolds(QStringLiteral("recipients"), a.who.uid);
    return values::stringList(a.stored(), QStringLiteral("recipients")).contains(a.who.uid);
}

ZERYA_RULES_CHECK(rulesOperatorNoticeRead,
                  "return member(b) && request.auth.uid in resource.data.recipients;");

// The search index holds the words of every client's conversation: not a
// sales agent's, whose search runs on his own clients.
bool rulesSearchIndexRead(const RulesAsk& a)
{
    return a.staff() && !a.salesAgent();
}

ZERYA_RULES_CHECK(rulesSearchIndexRead,
                  "return staff(b) && !salesAgent(b);");

// A conversation's messages: the team writes them (a reply, a notice sent
// from a sheet); only an administrator deletes them, with the conversation.
bool rulesMessageWrite(const RulesAsk& a)
{
    if (!a.request.after)
        return a.admin();
    return rulesConversationPartRead(a);
}

ZERYA_RULES_CHECK(rulesMessageWrite,
                  "return deletes() ? admin(b) : checkConversationPartRead(b);");

bool rulesNoteWrite(const RulesAsk& a)
{
    return rulesConversationPartRead(a);
}

ZERYA_RULES_CHECK(rulesNoteWrite,
                  "return checkConversationPartRead(b);");

// Fields of a user document that give rights: the role, the workspace, the
// branches, the tabs, every boolean (the rights are all booleans) and the
// sales agent's own pay scheme ("commercial"), which an administrator sets.
bool rulesTouchesPrivilege(const RulesAsk& a)
{
    static const QSet<QString> named{
        QStringLiteral("role"),          QStringLiteral("tenantId"),       QStringLiteral("email"),
        QStringLiteral("disabled"),      QStringLiteral("tabs"),           QStringLiteral("cityId"),
        QStringLiteral("idSuc"),         QStringLiteral("relationCities"), QStringLiteral("cashCities"),
        QStringLiteral("commercial"),
    };
    const QVariantMap before = a.before();
    const QVariantMap after = a.after();
    const QStringList& rights = cloud::local::LocalProvisioning::rights();
    for (const QString& field : a.changed()) {
        const QString top = field.section(QLatin1Char('.'), 0, 0);
        if (named.contains(top) || rights.contains(top))
            return true;
        if (before.value(top).typeId() == QMetaType::Bool || after.value(top).typeId() == QMetaType::Bool)
            return true;
    }
    return false;
}

ZERYA_RULES_FUNCTION(touchesPrivilege, "",
                  "return touches(['role', 'tenantId', 'email', 'disabled', 'tabs', 'cityId', 'idSuc', 'relationCities',\n"
                  "    'cashCities', 'commercial']) || touches($RIGHTS);");

// users/{uid}: its owner may change what gives no right; the functions create it.
bool rulesOwnAccountWrite(const RulesAsk& a)
{
    return a.signedIn() && a.bound.value(QStringLiteral("uid")) == a.who.uid && a.updates() &&
           !rulesTouchesPrivilege(a);
}

ZERYA_RULES_CHECK(rulesOwnAccountWrite,
                  "return signedIn() && b.uid == request.auth.uid && updates() && !touchesPrivilege();");

// tenants/{t}: an administrator's settings (brand colour, tabs, automatic
// replies…); the modules, the sector and the WhatsApp account are the
// functions' (setTenantModules, setTenantSector, setTenantWaba), the CRM link
// the operator's (superSetTenantCrm). Anyone may
// keep the number of the last test send.
bool rulesWorkspaceWrite(const RulesAsk& a)
{
    if (!a.updates() || !a.member())
        return false;
    if (a.touchesField(QStringLiteral("modules")) || a.touchesField(QStringLiteral("sectorId")) ||
        a.touchesField(QStringLiteral("whatsapp")) || a.touchesField(QStringLiteral("crm")))
        return false;
    return a.admin() || a.changesOnly({QStringLiteral("automation.testPhone")});
}

ZERYA_RULES_CHECK(rulesWorkspaceWrite,
                  "return updates() && member(b) && !touches(['modules', 'sectorId', 'whatsapp', 'crm']) &&\n"
                  "    (admin(b) || (changesOnly(['automation']) &&\n"
                  "        after().get('automation', {}).diff(before().get('automation', {})).affectedKeys().hasOnly(['testPhone'])));");

// tenants/{t}/users/{uid}: an administrator manages the workspace's accounts
// (never into another workspace, nor up to platform operator); anyone else
// only its own document, and nothing in it that gives rights.
bool rulesMemberProfileWrite(const RulesAsk& a)
{
    if (a.admin()) {
        if (!a.request.after)
            return true;
        const QVariant tenantId = a.after().value(QStringLiteral("tenantId"));
        if (tenantId.isValid() && tenantId.toString() != a.tenant())
            return false;
        if (a.isOperator())
            return true;
        // The operator's own rights go through adminUpdateUser, which knows its workspace.
        for (const char* key : {"billing", "canParcUsage", "canDigestNumbers"})
            if (a.touchesField(QString::fromLatin1(key)))
                return false;
        return !a.touchesField(QStringLiteral("role")) ||
               a.after().value(QStringLiteral("role")).toString() != kRulesSuperAdmin;
    }
    return a.member() && a.bound.value(QStringLiteral("uid")) == a.who.uid && a.updates() &&
           !rulesTouchesPrivilege(a);
}

ZERYA_RULES_CHECK(rulesMemberProfileWrite,
                  "return admin(b)\n"
                  "    ? deletes() || ((after().get('tenantId', b.t) == b.t) &&\n"
                  "        (isOperator() || (!touches(['billing', 'canParcUsage', 'canDigestNumbers']) &&\n"
                  "            (!touches(['role']) || after().get('role', '') != 'super_admin'))))\n"
                  "    : member(b) && b.uid == request.auth.uid && updates() && !touchesPrivilege();");

// Operations are registered by the functions; an administrator moves one to
// another branch.
bool rulesOperationBranch(const RulesAsk& a)
{
    return a.admin() && a.updates() && a.changesOnly({QStringLiteral("city")});
}

ZERYA_RULES_CHECK(rulesOperationBranch,
                  "return admin(b) && updates() && changesOnly(['city']);");

// An amount a drawer can hold: absent, or a number from 0 to the largest a
// business types; a huge one is a slip that would drown every balance.
bool rulesCashAmount(const QVariant& amount)
{
    if (!amount.isValid() || amount.isNull())
        return true;
    if (!values::isNumberType(amount.typeId()))
        return false;
    const double value = amount.toDouble();
    return std::isfinite(value) && value >= 0 && value <= models::kMontantMaximum;
}

ZERYA_RULES_FUNCTION(cashAmount, "d, key",
                  "return !(key in d) || d[key] == null || (d[key] is number && d[key] >= 0 && d[key] <= $AMOUNT_MAX);");

// A sales agents' pay scheme, the house's or one agent's: the
// administrators', and nothing in it pays below 0.
bool rulesCommercialSchemeWrite(const RulesAsk& a)
{
    if (!a.admin())
        return false;
    if (!a.request.after)
        return true;
    const QVariantMap scheme = a.after();
    if (!rulesCashAmount(scheme.value(QStringLiteral("salaireFixe"))) ||
        !rulesCashAmount(scheme.value(QStringLiteral("transportJour"))))
        return false;
    for (const QVariant& line : values::asList(scheme.value(QStringLiteral("produits"))))
        if (!rulesCashAmount(values::asMap(line).value(QStringLiteral("commission"))))
            return false;
    for (const QVariant& goal : values::asMap(scheme.value(QStringLiteral("objectifs"))))
        if (values::isNumberType(goal.typeId()) && goal.toDouble() < 0)
            return false;
    return true;
}

ZERYA_RULES_CHECK(rulesCommercialSchemeWrite,
                  "return admin(b) && (deletes() || (cashAmount(after(), 'salaireFixe') && cashAmount(after(), 'transportJour')));");

// A cash drawer's user: an administrator, or the cashier of that branch.
bool rulesKeepsDrawer(const RulesAsk& a, const QString& city)
{
    if (a.admin())
        return true;
    const QStringList cities = values::stringList(a.profile(), QStringLiteral("cashCities"));
    return !city.isEmpty() && cities.contains(city);
}

ZERYA_RULES_FUNCTION(keepsDrawer, "b, city",
                  "let cities = profile(b).get('cashCities', []);\n"
                  "return admin(b) || (city is string && city != '' && cities is list && city in cities);");

// A counter-entry is the mirror of an entry of the cash book's own, in its
// drawer, by its author or an administrator: it cannot book other amounts
// under a correction's name.
bool rulesCashCorrectionMatches(const RulesAsk& a, const QVariantMap& entry)
{
    const QString wrongId = entry.value(QStringLiteral("correctionOf")).toString();
    if (wrongId.isEmpty() || wrongId.contains(QLatin1Char('/')))
        return false;
    const std::optional<QVariantMap> wrong =
        a.backend.documents().get(QStringLiteral("tenants/%1/cashEntries/%2").arg(a.tenant(), wrongId));
    if (!wrong)
        return false;
    const auto same = [&](const char* key) { return entry.value(QLatin1String(key)) == wrong->value(QLatin1String(key)); };
    const auto text = [](const QVariantMap& m, const char* key) { return m.value(QLatin1String(key)).toString(); };
    const auto number = [](const QVariantMap& m, const char* key) { return m.value(QLatin1String(key)).toDouble(); };
    if (!same("kind") || !same("city") || !text(*wrong, "operationId").isEmpty())
        return false;
    if (!a.admin() && text(*wrong, "byUid") != a.who.uid)
        return false;
    return number(entry, "amountIn") == number(*wrong, "amountOut") &&
           number(entry, "amountOut") == number(*wrong, "amountIn") &&
           text(entry, "deviseIn") == text(*wrong, "deviseOut") && text(entry, "deviseOut") == text(*wrong, "deviseIn");
}

ZERYA_RULES_FUNCTION(cashCorrectionMatches, "b, entry",
                  "let wrongId = entry.get('correctionOf', '');\n"
                  "let wrong = wrongId is string && wrongId != ''\n"
                  "    ? stored(/databases/$(database)/documents/tenants/$(b.t)/cashEntries/$(wrongId)) : {};\n"
                  "return wrong.size() > 0 && entry.get('kind', null) == wrong.get('kind', null) &&\n"
                  "    entry.get('city', null) == wrong.get('city', null) && wrong.get('operationId', null) in [null, ''] &&\n"
                  "    (admin(b) || wrong.get('byUid', '') == request.auth.uid) &&\n"
                  "    entry.get('amountIn', 0) == wrong.get('amountOut', 0) && entry.get('amountOut', 0) == wrong.get('amountIn', 0) &&\n"
                  "    entry.get('deviseIn', '') == wrong.get('deviseOut', '') && entry.get('deviseOut', '') == wrong.get('deviseIn', '');");

// The time of a money write is the server's (a server timestamp), never a
// time the device chose: a clock set back, or a date to come, would take it
// out of every balance.
bool rulesStampedByServer(const RulesAsk& a, const QVariantMap& data)
{
    const QVariant at = data.value(QStringLiteral("at"));
    return at.typeId() == QMetaType::QDateTime && a.request.time.isValid() && at.toDateTime() == a.request.time;
}

ZERYA_RULES_FUNCTION(stampedByServer, "d",
                  "return d.get('at', null) is timestamp && d.at == request.time;");

// Incomes, expenses and exchanges are written by the cash book itself, once,
// in the author's name, at the server's time; sales, cancellations and
// deletions are the functions'. An expense waits for approval when the
// workspace asks for it.
bool rulesCashEntryCreate(const RulesAsk& a)
{
    if (!a.member() || !a.creates())
        return false;
    const QVariantMap entry = a.after();
    if (!rulesStampedByServer(a, entry))
        return false;
    static const QStringList kinds{QStringLiteral("entree"), QStringLiteral("depense"), QStringLiteral("change")};
    const QString kind = entry.value(QStringLiteral("kind")).toString();
    if (!kinds.contains(kind) || entry.value(QStringLiteral("byUid")).toString() != a.who.uid)
        return false;
    if (!rulesCashAmount(entry.value(QStringLiteral("amountIn"))) ||
        !rulesCashAmount(entry.value(QStringLiteral("amountOut"))))
        return false;
    if (!entry.value(QStringLiteral("operationId")).toString().isEmpty() ||
        rulesIsTrue(entry.value(QStringLiteral("annule"))) || entry.contains(QStringLiteral("approvedByName")))
        return false;
    if (!rulesKeepsDrawer(a, entry.value(QStringLiteral("city")).toString()))
        return false;
    if (entry.contains(QStringLiteral("correctionOf")) && !rulesCashCorrectionMatches(a, entry))
        return false;
    if (kind == u"depense" && !a.admin()) {
        const QString settingsPath = QStringLiteral("tenants/%1/automations/cash").arg(a.tenant());
        const QVariantMap settings = a.backend.documents().get(settingsPath).value_or(QVariantMap());
        if (rulesIsTrue(settings.value(QStringLiteral("expenseNeedsApproval"))))
            return false;
    }
    return true;
}

ZERYA_RULES_CHECK(rulesCashEntryCreate,
                  "let entry = after();\n"
                  "let kind = entry.get('kind', '');\n"
                  "return member(b) && creates() && stampedByServer(entry) && kind in ['entree', 'depense', 'change'] &&\n"
                  "    entry.get('byUid', '') == request.auth.uid && cashAmount(entry, 'amountIn') && cashAmount(entry, 'amountOut') &&\n"
                  "    entry.get('operationId', null) in [null, ''] && entry.get('annule', false) != true &&\n"
                  "    !('approvedByName' in entry) && keepsDrawer(b, entry.get('city', '')) &&\n"
                  "    (!('correctionOf' in entry) || cashCorrectionMatches(b, entry)) &&\n"
                  "    (kind != 'depense' || admin(b) ||\n"
                  "        stored(/databases/$(database)/documents/tenants/$(b.t)/automations/cash).get('expenseNeedsApproval', false) != true);");

// An expense request is made once, waiting, in the author's name, at the
// server's time; the review is the functions'.
bool rulesExpenseRequestCreate(const RulesAsk& a)
{
    if (!a.member() || !a.creates())
        return false;
    const QVariantMap request = a.after();
    return rulesStampedByServer(a, request) && request.value(QStringLiteral("status")).toString() == u"pending" &&
           request.value(QStringLiteral("byUid")).toString() == a.who.uid &&
           rulesCashAmount(request.value(QStringLiteral("amount"))) &&
           rulesKeepsDrawer(a, request.value(QStringLiteral("city")).toString());
}

ZERYA_RULES_CHECK(rulesExpenseRequestCreate,
                  "let r = after();\n"
                  "return member(b) && creates() && stampedByServer(r) && r.get('status', '') == 'pending' &&\n"
                  "    r.get('byUid', '') == request.auth.uid && cashAmount(r, 'amount') && keepsDrawer(b, r.get('city', ''));");

// The server opens an inventory and its lines; the counters write the counts,
// a quantity or none, while the inventory is open and the line not yet booked
// (a later count would no longer match the stock).
bool rulesInventoryCount(const RulesAsk& a)
{
    if (!a.updates() || !a.holds(QStringLiteral("canManageStockAll")) ||
        !a.changesOnly({QStringLiteral("compte"), QStringLiteral("compteAt"), QStringLiteral("compteParNom"),
                        QStringLiteral("note")}))
        return false;
    const QVariantMap before = a.before();
    if (rulesIsTrue(before.value(QStringLiteral("applique"))) || rulesIsTrue(before.value(QStringLiteral("ignoree"))))
        return false;
    const QVariant count = a.after().value(QStringLiteral("compte"));
    if (!count.isNull() && !(values::isNumberType(count.typeId()) && count.toDouble() >= 0))
        return false;
    const QString inventory =
        QStringLiteral("tenants/%1/inventories/%2").arg(a.tenant(), a.bound.value(QStringLiteral("i")));
    const QString status =
        a.backend.documents().get(inventory).value_or(QVariantMap()).value(QStringLiteral("status")).toString();
    return status != u"valide" && status != u"annule";
}

ZERYA_RULES_CHECK(rulesInventoryCount,
                  "let count = after().get('compte', null);\n"
                  "return updates() && holds(b, 'canManageStockAll') && changesOnly(['compte', 'compteAt', 'compteParNom', 'note']) &&\n"
                  "    before().get('applique', false) != true && before().get('ignoree', false) != true &&\n"
                  "    (count == null || (count is number && count >= 0)) &&\n"
                  "    !(stored(/databases/$(database)/documents/tenants/$(b.t)/inventories/$(b.i)).get('status', '') in ['valide', 'annule']);");

// Sales stages are an administrator's; every device seeds the default list
// of a new workspace and adds "Intéressé" once, moving the later stages down.
bool rulesStageWrite(const RulesAsk& a)
{
    if (a.admin())
        return true;
    if (!a.member())
        return false;
    if (a.seedsEmptyCollection())
        return true;
    if (a.creates() && a.bound.value(QStringLiteral("id")) == u"stage_interesse")
        return true;
    return a.updates() && a.changesOnly({QStringLiteral("order")});
}

ZERYA_RULES_CHECK(rulesStageWrite,
                  "// Seeding an empty collection needs a query, which rules cannot make: an administrator seeds it.\n"
                  "return admin(b) || (member(b) && ((creates() && b.id == 'stage_interesse') || (updates() && changesOnly(['order']))));");

// The pipeline settings are an administrator's; the mark that "Intéressé"
// was added is anyone's.
bool rulesPipelineWrite(const RulesAsk& a)
{
    if (a.admin())
        return true;
    return a.member() && a.request.after && a.changesOnly({QStringLiteral("interestedStageAdded")});
}

ZERYA_RULES_CHECK(rulesPipelineWrite,
                  "return admin(b) || (member(b) && !deletes() && changesOnly(['interestedStageAdded']));");

// The invoice settings and the catalogue are an administrator's, and a VAT
// rate they hold is a percentage: a negative one would lower what is due.
bool rulesVatRateWrite(const RulesAsk& a)
{
    if (!a.admin())
        return false;
    const QVariant rate = a.after().value(QStringLiteral("tvaPercent"));
    if (!rate.isValid() || rate.isNull())
        return true;
    const bool number = rate.typeId() == QMetaType::Double || rate.typeId() == QMetaType::Int
                        || rate.typeId() == QMetaType::LongLong;
    return number && rate.toDouble() >= 0 && rate.toDouble() <= 100;
}

ZERYA_RULES_CHECK(rulesVatRateWrite,
                  "let rate = after().get('tvaPercent', null);\n"
                  "return admin(b) && (rate == null || (rate is number && rate >= 0 && rate <= 100));");

// The team targets are an administrator's; a negative count is refused, as
// the targets repository refuses it. Only what the write changes is judged: a
// value stored before never blocks the other levels.
bool rulesTargetsWrite(const RulesAsk& a)
{
    if (!a.admin())
        return false;
    const QVariantMap before = a.before();
    const QVariantMap after = a.after();
    QList<std::pair<QVariantMap, QVariantMap>> levels{{before, after}};
    for (const char* group : {"byUser", "byRole"}) {
        const QString key = QString::fromLatin1(group);
        const QVariantMap was = before.value(key).toMap();
        const QVariantMap now = after.value(key).toMap();
        for (auto it = now.cbegin(); it != now.cend(); ++it)
            levels.append({was.value(it.key()).toMap(), it.value().toMap()});
    }
    for (const auto& [was, now] : std::as_const(levels)) {
        for (const char* period : {"jour", "semaine", "mois"}) {
            const QString key = QString::fromLatin1(period);
            const QVariantMap old = was.value(key).toMap();
            const QVariantMap set = now.value(key).toMap();
            for (auto it = set.cbegin(); it != set.cend(); ++it) {
                const QVariant& v = it.value();
                if (values::isNumberType(v.typeId()) && qint64(v.toDouble()) < 0 && old.value(it.key()) != v)
                    return false;
            }
        }
    }
    return true;
}

ZERYA_RULES_CHECK(rulesTargetsWrite,
                  "// The counts sit under keys of the team's choosing, which rules cannot walk.\n"
                  "return admin(b);");

// The contact sectors are an administrator's; the contact sheet seeds the
// default list of a new workspace.
bool rulesSectorWrite(const RulesAsk& a)
{
    return a.admin() || (a.member() && a.seedsEmptyCollection());
}

ZERYA_RULES_CHECK(rulesSectorWrite,
                  "// As for the stages: the default list is an administrator's to seed here.\n"
                  "return admin(b);");

// The mail server files every e-mail; the application keeps its drafts,
// each its author's alone, and marks mail read for the whole team. Only an
// administrator deletes received or sent mail.
bool rulesEmailIsDraft(const QVariantMap& d)
{
    return d.value(QStringLiteral("folder")).toString() == u"draft";
}

ZERYA_RULES_FUNCTION(emailIsDraft, "d",
                  "return d.get('folder', '') == 'draft';");

bool rulesEmailDraft(const RulesAsk& a)
{
    if (!a.member())
        return false;
    const auto mine = [&a](const std::optional<QVariantMap>& d) {
        return !d || (rulesEmailIsDraft(*d) && d->value(QStringLiteral("byUid")).toString() == a.who.uid);
    };
    if ((!a.request.before || rulesEmailIsDraft(a.before())) && (!a.request.after || rulesEmailIsDraft(a.after())))
        return mine(a.request.before) && mine(a.request.after);
    if (!a.request.before)
        return false; // received, sent and spam mail are the server's to write
    if (!a.request.after)
        return a.admin();
    return a.changesOnly({QStringLiteral("read")}) && rulesIsTrue(a.after().value(QStringLiteral("read")));
}

ZERYA_RULES_CHECK(rulesEmailDraft,
                  "let was = resource == null ? null : resource.data;\n"
                  "let now = deletes() ? null : request.resource.data;\n"
                  "return member(b) && (((was == null || emailIsDraft(was)) && (now == null || emailIsDraft(now)))\n"
                  "    ? (was == null || was.get('byUid', '') == request.auth.uid) && (now == null || now.get('byUid', '') == request.auth.uid)\n"
                  "    : was != null && (now == null ? admin(b) : changesOnly(['read']) && now.get('read', false) == true));");

// Drafts are read by their author only: a query must either name a folder
// other than the drafts or ask for the caller's own.
bool rulesEmailRead(const RulesAsk& a)
{
    if (!a.staff())
        return false;
    const QString& me = a.who.uid;
    if (a.request.kind == AccessRequest::Kind::List) {
        if (!a.request.query)
            return false;
        const QList<cloud::Filter>& filters = a.request.query->filters;
        return std::any_of(filters.cbegin(), filters.cend(), [&me](const cloud::Filter& f) {
            if (f.op != cloud::FilterOp::Equal || f.value.typeId() != QMetaType::QString)
                return false;
            return (f.field == u"folder" && f.value.toString() != u"draft") ||
                   (f.field == u"byUid" && f.value.toString() == me);
        });
    }
    const std::optional<QVariantMap> mail = a.backend.documents().get(a.request.path);
    return !mail || !rulesEmailIsDraft(*mail) || mail->value(QStringLiteral("byUid")).toString() == me;
}

ZERYA_RULES_READ(rulesEmailRead,
                  "return staff(b) && (resource == null || !emailIsDraft(resource.data) || resource.data.get('byUid', '') == request.auth.uid);",
                  "return staff(b) && (resource.data.folder != 'draft' || resource.data.byUid == request.auth.uid);");

// A client's extra evening-digest numbers are billed every evening: only
// setDigestExtraNumbers writes them, past its right and its checks.
bool rulesConversationWrite(const RulesAsk& a)
{
    if (!a.request.after)
        return a.admin(); // a client's conversation goes with its history: deleteConversationDeep
    if (!a.staff() || a.touchesField(QStringLiteral("digestExtra")))
        return false;
    if (!a.salesAgent())
        return true;
    // A sales agent writes on his own clients; one he creates is his, and
    // he gives one away only with the right to assign.
    if (a.creates())
        return a.after().value(QStringLiteral("assignedTo")).toString() == a.who.uid;
    return rulesSalesAgentsClient(a, a.before()) &&
           (!a.touchesField(QStringLiteral("assignedTo")) || a.holds(QStringLiteral("canAssign")));
}

ZERYA_RULES_CHECK(rulesConversationWrite,
                  "return deletes() ? admin(b)\n"
                  "    : staff(b) && !touches(['digestExtra']) && (!salesAgent(b) ||\n"
                  "        (creates() ? after().get('assignedTo', '') == request.auth.uid\n"
                  "                   : salesAgentsClient(b, before()) && (!touches(['assignedTo']) || holds(b, 'canAssign'))));");

// A contract is made once, unsigned, by its author with the contracts right;
// the device then adds its PDF and its sending. The signature is the signing
// page's, and a signed contract stays as signed.
bool rulesContractWrite(const RulesAsk& a)
{
    if (!a.request.after)
        return a.admin();
    if (!a.staff() || !a.holds(QStringLiteral("canContracts")))
        return false;
    const auto unsigned_ = [](const QVariantMap& d) {
        return d.value(QStringLiteral("status")).toString() != u"signed" &&
               d.value(QStringLiteral("signedPdfUrl")).toString().isEmpty() && !d.contains(QStringLiteral("signedAt"));
    };
    if (a.creates())
        return unsigned_(a.after()) && a.after().value(QStringLiteral("byUid")).toString() == a.who.uid;
    return unsigned_(a.before()) &&
           a.changesOnly({QStringLiteral("pdfUrl"), QStringLiteral("sentChannel"), QStringLiteral("sentAt")});
}

ZERYA_RULES_CHECK(rulesContractWrite,
                  "let d = creates() ? after() : before();\n"
                  "let unsignedDoc = d.get('status', '') != 'signed' && d.get('signedPdfUrl', null) in [null, ''] && !('signedAt' in d);\n"
                  "return deletes() ? admin(b)\n"
                  "    : staff(b) && holds(b, 'canContracts') && unsignedDoc &&\n"
                  "        (creates() ? after().get('byUid', '') == request.auth.uid : changesOnly(['pdfUrl', 'sentChannel', 'sentAt']));");

// A proforma or a purchase order: written with its right; once sent, only
// its PDF and its sending change; an administrator deletes it.
bool rulesTradeDocWrite(const RulesAsk& a, const QString& right)
{
    if (!a.request.after)
        return a.admin();
    if (!a.staff() || !a.holds(right))
        return false;
    if (a.creates() || a.before().value(QStringLiteral("sentChannel")).toString().isEmpty())
        return true;
    return a.changesOnly({QStringLiteral("pdfUrl"), QStringLiteral("sentChannel"), QStringLiteral("sentAt")});
}

ZERYA_RULES_FUNCTION(tradeDocWrite, "b, right",
                  "return deletes() ? admin(b)\n"
                  "    : staff(b) && holds(b, right) &&\n"
                  "        (creates() || before().get('sentChannel', null) in [null, ''] || changesOnly(['pdfUrl', 'sentChannel', 'sentAt']));");

bool rulesProformaWrite(const RulesAsk& a)
{
    return rulesTradeDocWrite(a, QStringLiteral("canProforma"));
}

ZERYA_RULES_CHECK(rulesProformaWrite,
                  "return tradeDocWrite(b, 'canProforma');");

bool rulesPurchaseOrderWrite(const RulesAsk& a)
{
    return rulesTradeDocWrite(a, QStringLiteral("canPurchaseOrders"));
}

ZERYA_RULES_CHECK(rulesPurchaseOrderWrite,
                  "return tradeDocWrite(b, 'canPurchaseOrders');");

bool rulesSupplierWrite(const RulesAsk& a)
{
    return a.staff() && a.holds(QStringLiteral("canPurchaseOrders"));
}

ZERYA_RULES_CHECK(rulesSupplierWrite,
                  "return staff(b) && holds(b, 'canPurchaseOrders');");

// An intervention is recorded once, in its author's name, at the server's
// time; an administrator deletes one recorded by mistake.
bool rulesInterventionWrite(const RulesAsk& a)
{
    if (!a.request.after)
        return a.admin();
    if (!a.staff() || !a.creates())
        return false;
    const QVariantMap d = a.after();
    return d.value(QStringLiteral("byUid")).toString() == a.who.uid && rulesStampedByServer(a, d);
}

ZERYA_RULES_CHECK(rulesInterventionWrite,
                  "return deletes() ? admin(b)\n"
                  "    : staff(b) && creates() && after().get('byUid', '') == request.auth.uid && stampedByServer(after());");

// A scheduled send is sent by the server in its author's name and within the
// author's reach (a sales agent's own conversations): the author is the writer.
bool rulesScheduledMessageWrite(const RulesAsk& a)
{
    if (a.admin())
        return true;
    const auto mine = [&a](const std::optional<QVariantMap>& d) {
        return !d || d->value(QStringLiteral("createdByUid")).toString() == a.who.uid;
    };
    return a.member() && mine(a.request.before) && mine(a.request.after);
}

ZERYA_RULES_CHECK(rulesScheduledMessageWrite,
                  "return admin(b) || (member(b) &&\n"
                  "    (resource == null || resource.data.get('createdByUid', '') == request.auth.uid) &&\n"
                  "    (deletes() || request.resource.data.get('createdByUid', '') == request.auth.uid));");

// The presence rules belong to administrators and human resources; a
// working day that ends at or before it starts is not stored.
bool rulesPresenceSettings(const RulesAsk& a)
{
    if (!a.holds(QStringLiteral("canHr")))
        return false;
    if (!a.request.after)
        return true;
    const models::ReglagesPresence r = models::ReglagesPresence::fromMap(a.after());
    const QList<QString>& cles = r.horaire.keys();
    return std::none_of(cles.cbegin(), cles.cend(),
                        [&r](const QString& cle) { return presenceHoraireInverse(r.horaire.value(cle)); });
}

ZERYA_RULES_CHECK(rulesPresenceSettings,
                  "let h = after().get('horaire', {});\n"
                  "return holds(b, 'canHr') && (deletes() || !(h is map) ||\n"
                  "    (presenceDayForward(h.get('lun', {})) && presenceDayForward(h.get('mar', {})) &&\n"
                  "     presenceDayForward(h.get('mer', {})) && presenceDayForward(h.get('jeu', {})) &&\n"
                  "     presenceDayForward(h.get('ven', {})) && presenceDayForward(h.get('sam', {})) &&\n"
                  "     presenceDayForward(h.get('dim', {}))));");

ZERYA_RULES_FUNCTION(presenceTime, "s",
                  "return s is string && s.trim().matches('[0-9]{1,2}:[0-9]{2}') &&\n"
                  "    int(s.trim().split(':')[0]) <= 23 && int(s.trim().split(':')[1]) <= 59;");

ZERYA_RULES_FUNCTION(presenceMinutes, "s",
                  "return int(s.trim().split(':')[0]) * 60 + int(s.trim().split(':')[1]);");

ZERYA_RULES_FUNCTION(presenceDayForward, "d",
                  "// A day's hours, as presenceHoraireInverse reads them.\n"
                  "return !(d is map) || d.get('ouvre', false) != true || !presenceTime(d.get('debut', '')) ||\n"
                  "    !presenceTime(d.get('fin', '')) || presenceMinutes(d.fin) > presenceMinutes(d.debut);");

// The social networks' mirrored threads, comments and posts: the comments right.
bool rulesSocialReader(const RulesAsk& a)
{
    return a.holds(QStringLiteral("canComments"));
}

ZERYA_RULES_CHECK(rulesSocialReader,
                  "return holds(b, 'canComments');");

// Human resources: the records, posts, manual and pay items, written by
// administrators and the HR right.
bool rulesHrWrite(const RulesAsk& a)
{
    return a.holds(QStringLiteral("canHr"));
}

ZERYA_RULES_CHECK(rulesHrWrite,
                  "return holds(b, 'canHr');");

// A worker record's linked account gives that account the worker's place
// (attendance, the agent's colleague): only an administrator links it.
bool rulesHrWorkerWrite(const RulesAsk& a)
{
    if (!rulesHrWrite(a))
        return false;
    // A salary is an amount a business pays: never below 0.
    if (a.request.after && !rulesCashAmount(a.after().value(QStringLiteral("salaire"))))
        return false;
    // A name, not a page of text: the worker sheet's bound.
    if (a.request.after && a.touchesField(QStringLiteral("nom")) &&
        values::text(a.after(), QStringLiteral("nom")).trimmed().size() > models::Travailleur::kNomMax)
        return false;
    if (a.admin() || !a.request.after)
        return true;
    const auto uidOf = [](const QVariantMap& d) {
        const QVariant v = d.value(QStringLiteral("uid"));
        return v.isValid() && !v.isNull() ? v : QVariant(QString());
    };
    return uidOf(a.before()) == uidOf(a.after());
}

ZERYA_RULES_CHECK(rulesHrWorkerWrite,
                  "let d = after();\n"
                  "let was = before().get('uid', null);\n"
                  "let now = d.get('uid', null);\n"
                  "return checkHrWrite(b) && (deletes() || (cashAmount(d, 'salaire') &&\n"
                  "    (!touches(['nom']) || !(d.get('nom', '') is string) || d.nom.trim().size() <= $NOM_MAX) &&\n"
                  "    (admin(b) || (was == null ? '' : was) == (now == null ? '' : now))));");

// A letter is the HR desk's, its author's and its recipients' to read; a
// query without the HR right must ask for the caller's own letters.
bool rulesHrLetterRead(const RulesAsk& a)
{
    if (!a.member())
        return false;
    if (rulesHrWrite(a))
        return true;
    const QString& me = a.who.uid;
    if (a.request.kind == AccessRequest::Kind::List)
        return a.queryHas([&me](const cloud::Filter& f) {
                   return f.field == u"auteurUid" && f.op == cloud::FilterOp::Equal && f.value.toString() == me;
               }) ||
               a.queryHolds(QStringLiteral("destinatairesUid"), me);
    const std::optional<QVariantMap> letter = a.backend.documents().get(a.request.path);
    return letter && (letter->value(QStringLiteral("auteurUid")).toString() == me ||
                      values::stringList(*letter, QStringLiteral("destinatairesUid")).contains(me));
}

ZERYA_RULES_CHECK(rulesHrLetterRead,
                  "return member(b) && (checkHrWrite(b) || resource.data.auteurUid == request.auth.uid ||\n"
                  "    request.auth.uid in resource.data.destinatairesUid);");

// A letter is written once by its author, whoever that is; its sends are
// counted by the sending function alone.
bool rulesHrLetterCreate(const RulesAsk& a)
{
    if (!a.member() || !a.creates())
        return false;
    const QVariantMap letter = a.after();
    return letter.value(QStringLiteral("auteurUid")).toString() == a.who.uid &&
           !letter.contains(QStringLiteral("envoisWhatsApp")) && !letter.contains(QStringLiteral("envoisEmail")) &&
           !letter.contains(QStringLiteral("dernierEnvoiAt"));
}

ZERYA_RULES_CHECK(rulesHrLetterCreate,
                  "let letter = after();\n"
                  "return member(b) && creates() && letter.get('auteurUid', '') == request.auth.uid &&\n"
                  "    !letter.keys().hasAny(['envoisWhatsApp', 'envoisEmail', 'dernierEnvoiAt']);");

// A conduct note is evidence: written once by a manager in his own name, at
// the server's time of the write (a server timestamp, resolved just before
// the check), never changed or deleted.
bool rulesHrConductCreate(const RulesAsk& a)
{
    if (!a.creates() || !rulesHrWrite(a))
        return false;
    const QVariantMap note = a.after();
    if (note.value(QStringLiteral("parUid")).toString() != a.who.uid)
        return false;
    const QVariant at = note.value(QStringLiteral("at"));
    if (at.typeId() != QMetaType::QDateTime)
        return false;
    const qint64 ageMs = at.toDateTime().msecsTo(zerya::now());
    return ageMs >= 0 && ageMs <= 5000;
}

ZERYA_RULES_CHECK(rulesHrConductCreate,
                  "let note = after();\n"
                  "return creates() && checkHrWrite(b) && note.get('parUid', '') == request.auth.uid && note.get('at', null) is timestamp &&\n"
                  "    request.time.toMillis() - note.at.toMillis() >= 0 && request.time.toMillis() - note.at.toMillis() <= 5000;");

// The subscribers module's records and settings: administrators and the
// users given the subscription right.
bool rulesSubscription(const RulesAsk& a)
{
    return a.holds(QStringLiteral("canSubscription"));
}

ZERYA_RULES_CHECK(rulesSubscription,
                  "return holds(b, 'canSubscription');");

// A session's calendar runs forward: its end on or after its start, each
// weekly slot ending after it begins. What cannot be read as a day or a
// time is not judged.
bool rulesTrainingCalendarForward(const QVariantMap& session)
{
    const QDate start = QDate::fromString(session.value(QStringLiteral("debut")).toString().left(10), Qt::ISODate);
    const QDate end = QDate::fromString(session.value(QStringLiteral("fin")).toString().left(10), Qt::ISODate);
    if (start.isValid() && end.isValid() && end < start)
        return false;
    const QVariantList weekly = session.value(QStringLiteral("horaires")).toList();
    return std::all_of(weekly.cbegin(), weekly.cend(), [](const QVariant& slot) {
        const QVariantMap s = slot.toMap();
        const QTime from = QTime::fromString(s.value(QStringLiteral("de")).toString(), QStringLiteral("HH:mm"));
        const QTime to = QTime::fromString(s.value(QStringLiteral("a")).toString(), QStringLiteral("HH:mm"));
        return !from.isValid() || !to.isValid() || to > from;
    });
}

ZERYA_RULES_FUNCTION(trainingCalendarForward, "d",
                  "// The weekly slots are a list, which rules cannot walk: only the dates are judged.\n"
                  "let start = d.get('debut', '');\n"
                  "let end = d.get('fin', '');\n"
                  "let day = '[0-9]{4}-[0-9]{2}-[0-9]{2}([^0-9].*)?';\n"
                  "return !(start is string && end is string && start.matches(day) && end.matches(day)) ||\n"
                  "    dayNumber(end) >= dayNumber(start);");

// A day "yyyy-MM-dd…" as the number yyyyMMdd.
ZERYA_RULES_FUNCTION(dayNumber, "s",
                  "let p = s.split('[^0-9]');\n"
                  "return int(p[0]) * 10000 + int(p[1]) * 100 + int(p[2]);");

// A training amount, when the write changes it: as a drawer's (0 up to the
// largest a business types).
bool rulesTrainingAmount(const RulesAsk& a, const QString& field)
{
    return !a.touchesField(field) || rulesCashAmount(a.after().value(field));
}

ZERYA_RULES_FUNCTION(trainingAmount, "field",
                  "return !touches([field]) || cashAmount(after(), field);");

// Training sessions are the whole workspace's work. A session's enrolled
// count moves by one enrolment at a time, never set to a figure.
bool rulesTrainingSessionWrite(const RulesAsk& a)
{
    if (!a.member())
        return false;
    if (!a.request.after)
        return true;
    // Checked when the calendar changes: an older reversed one still takes enrolments.
    if ((a.touchesField(QStringLiteral("debut")) || a.touchesField(QStringLiteral("fin")) ||
         a.touchesField(QStringLiteral("horaires"))) &&
        !rulesTrainingCalendarForward(a.after()))
        return false;
    if (!rulesTrainingAmount(a, QStringLiteral("prix")))
        return false;
    // Read directly rather than through the changed fields: a text "3"
    // over the number 3 compares equal there.
    const QVariant after = a.after().value(QStringLiteral("inscrits"));
    if (after.isValid() && !values::isNumberType(after.typeId()))
        return false;
    const double step = values::asNumber(after) - values::asNumber(a.before().value(QStringLiteral("inscrits")));
    return step >= -1 && step <= 1;
}

ZERYA_RULES_CHECK(rulesTrainingSessionWrite,
                  "let d = after();\n"
                  "let n = d.get('inscrits', 0);\n"
                  "let was = before().get('inscrits', 0);\n"
                  "let step = (n is number ? n : 0) - (was is number ? was : 0);\n"
                  "return member(b) && (deletes() ||\n"
                  "    ((!touches(['debut', 'fin', 'horaires']) || trainingCalendarForward(d)) && trainingAmount('prix') &&\n"
                  "     (!('inscrits' in d) || n is number) && step >= -1 && step <= 1));");

// What a trainee paid only rises (each collection is an increment); a
// removed enrolment takes its payments with it.
bool rulesTrainingEnrolmentWrite(const RulesAsk& a)
{
    if (!a.member())
        return false;
    if (!a.request.after)
        return true;
    const QVariant paid = a.after().value(QStringLiteral("montantPaye"));
    if (paid.isValid() && !values::isNumberType(paid.typeId()))
        return false;
    if (!rulesTrainingAmount(a, QStringLiteral("montantPaye")) ||
        !rulesTrainingAmount(a, QStringLiteral("montantConvenu")))
        return false;
    return values::asNumber(paid) >= values::asNumber(a.before().value(QStringLiteral("montantPaye")));
}

ZERYA_RULES_CHECK(rulesTrainingEnrolmentWrite,
                  "let paid = after().get('montantPaye', 0);\n"
                  "let was = before().get('montantPaye', 0);\n"
                  "return member(b) && (deletes() ||\n"
                  "    ((!('montantPaye' in after()) || paid is number) && trainingAmount('montantPaye') &&\n"
                  "     trainingAmount('montantConvenu') && (paid is number ? paid : 0) >= (was is number ? was : 0)));");

// A training expense is an amount spent: never below 0.
bool rulesTrainingExpenseWrite(const RulesAsk& a)
{
    return a.staff() && (!a.request.after || rulesTrainingAmount(a, QStringLiteral("montant")));
}

ZERYA_RULES_CHECK(rulesTrainingExpenseWrite,
                  "return staff(b) && (deletes() || trainingAmount('montant'));");

// The caller's name as the workspace's profile holds it; a profile without
// one leaves the application's own (the account's or the e-mail's).
bool rulesIsOwnName(const RulesAsk& a, const QVariant& name)
{
    if (name.typeId() != QMetaType::QString)
        return false;
    const QString known = a.profile().value(QStringLiteral("displayName")).toString().trimmed();
    return known.isEmpty() || name.toString() == known;
}

ZERYA_RULES_FUNCTION(isOwnName, "b, name",
                  "let known = profile(b).get('displayName', '');\n"
                  "return name is string && (!(known is string) || known.trim() == '' || name == known.trim());");

// A report is made once, open, in the reporter's own name as the workspace
// knows it, at the server's time of the write.
bool rulesReportCreate(const RulesAsk& a)
{
    if (!a.member())
        return false;
    const QVariantMap report = a.after();
    static const QStringList fields{QStringLiteral("conversationId"), QStringLiteral("contactName"),
                                    QStringLiteral("motif"),          QStringLiteral("note"),
                                    QStringLiteral("reporterUid"),    QStringLiteral("reporterName"),
                                    QStringLiteral("status"),         QStringLiteral("createdAt")};
    for (auto it = report.cbegin(); it != report.cend(); ++it) {
        if (!fields.contains(it.key()))
            return false;
    }
    if (report.value(QStringLiteral("reporterUid")).toString() != a.who.uid ||
        !rulesIsOwnName(a, report.value(QStringLiteral("reporterName"))) ||
        report.value(QStringLiteral("status")).toString() != u"open")
        return false;
    const QVariant at = report.value(QStringLiteral("createdAt"));
    if (at.typeId() != QMetaType::QDateTime)
        return false;
    const qint64 ageMs = at.toDateTime().msecsTo(zerya::now());
    return ageMs >= 0 && ageMs <= 5000;
}

ZERYA_RULES_FUNCTION(reportCreate, "b",
                  "let r = after();\n"
                  "return member(b) &&\n"
                  "    r.keys().hasOnly(['conversationId', 'contactName', 'motif', 'note', 'reporterUid', 'reporterName', 'status', 'createdAt']) &&\n"
                  "    r.get('reporterUid', '') == request.auth.uid && isOwnName(b, r.get('reporterName', null)) &&\n"
                  "    r.get('status', '') == 'open' && r.get('createdAt', null) is timestamp &&\n"
                  "    request.time.toMillis() - r.createdAt.toMillis() >= 0 && request.time.toMillis() - r.createdAt.toMillis() <= 5000;");

// Administrators mark a report handled (in their own name) or open again;
// nobody deletes one.
bool rulesReportWrite(const RulesAsk& a)
{
    if (a.creates())
        return rulesReportCreate(a);
    if (!a.updates() || !a.admin() ||
        !a.changesOnly({QStringLiteral("status"), QStringLiteral("handledAt"), QStringLiteral("handledBy")}))
        return false;
    const QString status = a.after().value(QStringLiteral("status")).toString();
    if (status != u"open" && status != u"done")
        return false;
    return !a.touchesField(QStringLiteral("handledBy")) || rulesIsOwnName(a, a.after().value(QStringLiteral("handledBy")));
}

ZERYA_RULES_CHECK(rulesReportWrite,
                  "return creates() ? reportCreate(b)\n"
                  "    : updates() && admin(b) && changesOnly(['status', 'handledAt', 'handledBy']) &&\n"
                  "        after().get('status', '') in ['open', 'done'] &&\n"
                  "        (!touches(['handledBy']) || isOwnName(b, after().get('handledBy', null)));");

// The table ------------------------------------------------------------------------------
// Path patterns: "{name}" is one segment, "**" one or more. A query or a
// count is judged as the read of any document of its collection. The first
// entry that matches decides; a path no entry matches is refused.

struct RulesEntry {
    const char* pattern;
    const RulesCheckDef* read;
    const RulesCheckDef* write;
};

const RulesEntry kRulesTable[] = {
    // Outside any workspace.
    // The account's own index; the sign-up and user functions write what gives rights.
    {"users/{uid}", &rulesSelfOrOperatorRule, &rulesOwnAccountWriteRule},
    // The platform's list of business sectors, kept by its operator.
    {"businessSectors/{id}", &rulesSignedInRule, &rulesOperatorRule},
    // Templates the operator offers to every workspace.
    {"modelesPartages/{id}", &rulesSignedInRule, &rulesOperatorRule},
    // The AI provider registry and its keys: only through the operator's functions.
    {"aiProviders/{id}", &rulesNobodyRule, &rulesNobodyRule},
    {"aiProviderKeys/{id}", &rulesNobodyRule, &rulesNobodyRule},
    // The platform's own sender (password included) and the website's workspace
    // requests: only through the operator's functions.
    {"platformSecrets/{id}", &rulesNobodyRule, &rulesNobodyRule},
    {"workspaceRequests/{id}", &rulesNobodyRule, &rulesNobodyRule},
    // Requests to recover an access: only through the recovery functions.
    {"recoveryRequests/{id}", &rulesNobodyRule, &rulesNobodyRule},

    // The workspace document: its settings.
    {"tenants/{t}", &rulesWorkspaceReaderRule, &rulesWorkspaceWriteRule},

    // The server's own: credentials of outside services, never shown.
    {"tenants/{t}/serverSecrets/**", &rulesNobodyRule, &rulesNobodyRule},
    {"tenants/{t}/operatorNotices/{id}", &rulesOperatorNoticeReadRule, &rulesNobodyRule}, // the operator's broadcast notices
    {"tenants/{t}/serverRequests/**", &rulesNobodyRule, &rulesNobodyRule}, // the first answers of keyed requests
    {"tenants/{t}/cashEntriesDeleted/**", &rulesAdminRule, &rulesNobodyRule}, // the trace of deleted entries
    {"tenants/{t}/operationsDeleted/**", &rulesAdminRule, &rulesNobodyRule},  // the trace of deleted sales
    {"tenants/{t}/stockAudits/**", &rulesAdminRule, &rulesNobodyRule},        // the stock audits run
    {"tenants/{t}/commercialPeriodes/**", &rulesAdminRule, &rulesNobodyRule}, // the scheme a paid or closed month keeps
    // The WhatsApp account's link, as the sandbox keeps it.
    {"tenants/{t}/whatsappAccount/**", &rulesNobodyRule, &rulesNobodyRule},

    // Written by the functions only, read by the application.
    {"tenants/{t}/counters/**", &rulesStaffRule, &rulesNobodyRule},         // inbox chip counts
    {"tenants/{t}/searchIndex/**", &rulesSearchIndexReadRule, &rulesNobodyRule}, // every client's words
    {"tenants/{t}/stockLevels/**", &rulesStaffRule, &rulesNobodyRule},      // stock requests are calls
    {"tenants/{t}/stockMoves/**", &rulesStaffRule, &rulesNobodyRule},
    {"tenants/{t}/stockAgents/**", &rulesStaffRule, &rulesNobodyRule},
    {"tenants/{t}/stockHandovers/**", &rulesStaffRule, &rulesNobodyRule},
    {"tenants/{t}/stockPendingEntries/**", &rulesStaffRule, &rulesNobodyRule},
    {"tenants/{t}/inventories/{i}/lines/{p}", &rulesStaffRule, &rulesInventoryCountRule},
    {"tenants/{t}/inventories/**", &rulesStaffRule, &rulesNobodyRule},
    {"tenants/{t}/reminders/**", &rulesStaffRule, &rulesNobodyRule},        // saveReminder & co.
    {"tenants/{t}/campaigns/**", &rulesStaffRule, &rulesNobodyRule},        // the sending functions
    {"tenants/{t}/templates/**", &rulesStaffRule, &rulesNobodyRule},        // the platform's templates
    {"tenants/{t}/analytics/**", &rulesStaffRule, &rulesNobodyRule},        // nightly snapshots
    {"tenants/{t}/subscriptionFollowups/**", &rulesStaffRule, &rulesNobodyRule},
    {"tenants/{t}/productFollowups/**", &rulesStaffRule, &rulesNobodyRule},
    {"tenants/{t}/socialThreads/**", &rulesSocialReaderRule, &rulesNobodyRule},    // mirrored networks
    {"tenants/{t}/socialComments/**", &rulesSocialReaderRule, &rulesNobodyRule},
    {"tenants/{t}/socialPosts/**", &rulesSocialReaderRule, &rulesNobodyRule},
    {"tenants/{t}/adVideos/**", &rulesStaffRule, &rulesNobodyRule},         // renders
    {"tenants/{t}/aiLessons/**", &rulesAdminRule, &rulesNobodyRule},                  // aiLessonDecide, aiLessonRemove
    {"tenants/{t}/aiManual/**", &rulesAdminRule, &rulesNobodyRule},                   // rules retained for the manual
    {"tenants/{t}/aiHandoffs/**", &rulesStaffRule, &rulesNobodyRule},       // setHandoffStatus
    {"tenants/{t}/aiUsage/**", &rulesAdminOrOperatorRule, &rulesNobodyRule},          // the AI calls' journal
    {"tenants/{t}/rhPresence/{id}", &rulesPresenceDayReadRule, &rulesNobodyRule}, // clock-ins
    {"tenants/{t}/rhPresence/**", &rulesHrWriteRule, &rulesNobodyRule},
    {"tenants/{t}/emails/{id}", &rulesEmailReadRule, &rulesEmailDraftRule},
    {"tenants/{t}/scheduledMessages/{id}", &rulesStaffRule, &rulesScheduledMessageWriteRule},
    {"tenants/{t}/reports/{id}", &rulesAdminRule, &rulesReportWriteRule}, // conversation reports
    {"tenants/{t}/reports/**", &rulesAdminRule, &rulesNobodyRule},

    // Money and rights: what the application writes is checked field by field.
    {"tenants/{t}/operations/{id}", &rulesStaffRule, &rulesOperationBranchRule},
    {"tenants/{t}/cashEntries/{id}", &rulesCashReadRule, &rulesCashEntryCreateRule},
    {"tenants/{t}/pendingExpenses/{id}", &rulesExpenseRequestReadRule, &rulesExpenseRequestCreateRule},
    {"tenants/{t}/users/{uid}", &rulesMemberProfileReadRule, &rulesMemberProfileWriteRule},
    // A sales agent's own pay.
    {"tenants/{t}/commercialSchemes/{uid}", &rulesCommercialSchemeReadRule, &rulesCommercialSchemeWriteRule},
    {"tenants/{t}/abonnes/**", &rulesStaffRule, &rulesSubscriptionRule},
    {"tenants/{t}/aboFormules/**", &rulesStaffRule, &rulesSubscriptionRule},
    {"tenants/{t}/aboServices/**", &rulesStaffRule, &rulesSubscriptionRule},
    {"tenants/{t}/aboPrestations/**", &rulesStaffRule, &rulesSubscriptionRule},
    {"tenants/{t}/aboPaiements/**", &rulesStaffRule, &rulesSubscriptionRule},

    // Human resources. The workers are read by attendance and the
    // conversation, the posts and the manual by every user's own activity;
    // letters as each user may see them; the letter numbers are the
    // function's.
    {"tenants/{t}/rhTravailleurs/{id}", &rulesHrWorkerReadRule, &rulesHrWorkerWriteRule},
    {"tenants/{t}/rhTravailleurs/**", &rulesHrWriteRule, &rulesHrWriteRule},
    {"tenants/{t}/rhPostes/**", &rulesStaffRule, &rulesHrWriteRule},
    {"tenants/{t}/rhManuel/**", &rulesStaffRule, &rulesHrWriteRule},
    {"tenants/{t}/rhVerrous/**", &rulesStaffRule, &rulesHrWriteRule}, // the manual's numbering lock
    {"tenants/{t}/rhRubriques/**", &rulesStaffRule, &rulesHrWriteRule},
    {"tenants/{t}/rhConduite/{id}", &rulesHrWriteRule, &rulesHrConductCreateRule}, // conduct notes
    {"tenants/{t}/rhConduite/**", &rulesHrWriteRule, &rulesNobodyRule},
    {"tenants/{t}/rhPresenceJournal/**", &rulesHrWriteRule, &rulesNobodyRule}, // attendance corrections' trace
    {"tenants/{t}/rhAvances/**", &rulesHrWriteRule, &rulesNobodyRule},         // salary advances: the function's
    {"tenants/{t}/rhPeriodes/**", &rulesHrWriteRule, &rulesNobodyRule},        // what a paid or closed month's slip keeps
    {"tenants/{t}/rhLettres/{id}", &rulesHrLetterReadRule, &rulesHrLetterCreateRule},
    {"tenants/{t}/rhLettres/**", &rulesHrWriteRule, &rulesNobodyRule},
    {"tenants/{t}/rhCompteurs/**", &rulesHrWriteRule, &rulesNobodyRule},
    {"tenants/{t}/automations/rh", &rulesMemberRule, &rulesHrWriteRule},
    {"tenants/{t}/automations/lettres", &rulesMemberRule, &rulesHrWriteRule},

    // Training sessions: every member runs them (attendance sheets and
    // expenses fall under the workspace's daily work below); the centre's
    // settings, automations/formation, are its administrators'.
    {"tenants/{t}/sessions/{id}", &rulesStaffRule, &rulesTrainingSessionWriteRule},
    {"tenants/{t}/inscriptions/{id}", &rulesStaffRule, &rulesTrainingEnrolmentWriteRule},

    // Settings reserved to administrators ("Réservé à l'administrateur.").
    {"tenants/{t}/stages/{id}", &rulesStaffRule, &rulesStageWriteRule},
    {"tenants/{t}/sectors/{id}", &rulesStaffRule, &rulesSectorWriteRule},
    {"tenants/{t}/automations/pipeline", &rulesMemberRule, &rulesPipelineWriteRule},
    {"tenants/{t}/automations/email", &rulesMemberRule, &rulesNobodyRule},   // setEmailConfig
    {"tenants/{t}/automations/presence", &rulesMemberRule, &rulesPresenceSettingsRule},
    {"tenants/{t}/automations/abonnements", &rulesMemberRule, &rulesSubscriptionRule},
    {"tenants/{t}/automations/invoice", &rulesMemberRule, &rulesVatRateWriteRule},
    {"tenants/{t}/automations/targets", &rulesMemberRule, &rulesTargetsWriteRule},
    {"tenants/{t}/automations/commercial", &rulesMemberRule, &rulesCommercialSchemeWriteRule},
    {"tenants/{t}/automations/**", &rulesMemberRule, &rulesAdminRule},       // each module's settings
    {"tenants/{t}/config/**", &rulesMemberRule, &rulesAdminRule},
    {"tenants/{t}/cities/**", &rulesStaffRule, &rulesAdminRule},            // branches and their agents
    {"tenants/{t}/catalog/{id}", &rulesStaffRule, &rulesVatRateWriteRule},
    {"tenants/{t}/catalog/**", &rulesStaffRule, &rulesAdminRule},
    {"tenants/{t}/categories/**", &rulesStaffRule, &rulesAdminRule},
    {"tenants/{t}/currencies/**", &rulesStaffRule, &rulesAdminRule},
    {"tenants/{t}/paymentModes/**", &rulesStaffRule, &rulesAdminRule},
    {"tenants/{t}/expenseCategories/**", &rulesStaffRule, &rulesAdminRule},
    {"tenants/{t}/keywordRules/**", &rulesStaffRule, &rulesAdminRule},      // automatic replies
    {"tenants/{t}/assignmentRules/**", &rulesStaffRule, &rulesAdminRule},
    {"tenants/{t}/externalTemplates/**", &rulesStaffRule, &rulesAdminRule},
    {"tenants/{t}/contractTemplates/**", &rulesStaffRule, &rulesAdminRule},
    // The ad register with its spends, the welcome and routing rules of ad
    // leads: what the business pays and how it routes, its administrators' only.
    {"tenants/{t}/adCampaigns/**", &rulesAdminOrOperatorRule, &rulesAdminOrOperatorRule},
    {"tenants/{t}/adWelcomes/**", &rulesAdminRule, &rulesAdminRule},
    {"tenants/{t}/campaignRules/**", &rulesAdminRule, &rulesAdminRule},
    // The pages the agent may consult, kept by the web pages screen.
    {"tenants/{t}/webPages/**", &rulesAdminRule, &rulesAdminRule},
    {"tenants/{t}/webPageTexts/**", &rulesNobodyRule, &rulesNobodyRule}, // the texts read, the agent's alone

    // The team's daily work: the clients' conversations (a contact is its
    // conversation), their messages and notes, the quick replies, the
    // templates' states, the trade documents, contracts and interventions,
    // the training sheets. Anything the table does not name is refused.
    {"tenants/{t}/conversations/{c}", &rulesConversationReadRule, &rulesConversationWriteRule},
    {"tenants/{t}/conversations/{c}/messages/{m}", &rulesConversationPartReadRule, &rulesMessageWriteRule},
    {"tenants/{t}/conversations/{c}/notes/{n}", &rulesConversationPartReadRule, &rulesNoteWriteRule},
    {"tenants/{t}/quickReplies/{id}", &rulesStaffRule, &rulesStaffRule},
    {"tenants/{t}/templateMeta/{id}", &rulesStaffRule, &rulesStaffRule},
    {"tenants/{t}/contracts/{id}", &rulesStaffRule, &rulesContractWriteRule},
    {"tenants/{t}/proformas/{id}", &rulesStaffRule, &rulesProformaWriteRule},
    {"tenants/{t}/purchaseOrders/{id}", &rulesStaffRule, &rulesPurchaseOrderWriteRule},
    {"tenants/{t}/suppliers/{id}", &rulesStaffRule, &rulesSupplierWriteRule},
    {"tenants/{t}/interventions/{id}", &rulesStaffRule, &rulesInterventionWriteRule},
    {"tenants/{t}/presences/{id}", &rulesStaffRule, &rulesStaffRule},         // training attendance sheets
    {"tenants/{t}/formationDepenses/{id}", &rulesStaffRule, &rulesTrainingExpenseWriteRule}, // training expenses
};

// A pattern segment: a fixed name, a named wildcard, or the rest of the path.
struct RulesSegment {
    enum Kind { Fixed, Bound, Rest } kind;
    QString text; // the name, or the wildcard's name
};

struct RulesPattern {
    QList<RulesSegment> segments;
    const RulesEntry* entry;
};

// The table parsed once, its workspace entries indexed by their collection
// ("tenants/{t}/cashEntries/…" under "cashEntries") so that a request meets
// only the few that may match it, still in the table's order.
struct RulesIndex {
    QList<RulesPattern> patterns;
    QHash<QString, QList<qsizetype>> byCollection;
    QList<qsizetype> others;
};

const RulesIndex& rulesIndex()
{
    static const RulesIndex index = [] {
        RulesIndex out;
        for (const RulesEntry& e : kRulesTable) {
            RulesPattern p{{}, &e};
            for (const QString& s : QString::fromLatin1(e.pattern).split(QLatin1Char('/'))) {
                if (s == u"**")
                    p.segments.append(RulesSegment{RulesSegment::Rest, {}});
                else if (s.startsWith(QLatin1Char('{')))
                    p.segments.append(RulesSegment{RulesSegment::Bound, s.mid(1, s.size() - 2)});
                else
                    p.segments.append(RulesSegment{RulesSegment::Fixed, s});
            }
            const qsizetype at = out.patterns.size();
            const bool workspaceCollection = p.segments.size() > 2 && p.segments.at(0).text == u"tenants" &&
                                             p.segments.at(2).kind == RulesSegment::Fixed;
            if (workspaceCollection)
                out.byCollection[p.segments.at(2).text].append(at);
            else
                out.others.append(at);
            out.patterns.append(p);
        }
        return out;
    }();
    return index;
}

// Checked on every read and write: compares without allocating.
bool rulesMatch(const QList<RulesSegment>& pattern, const QList<QStringView>& path)
{
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const RulesSegment& s = pattern.at(i);
        if (s.kind == RulesSegment::Rest)
            return path.size() > i;
        if (i >= path.size())
            return false;
        if (s.kind == RulesSegment::Fixed && s.text != path.at(i))
            return false;
    }
    return pattern.size() == path.size();
}

// The entry that decides a path (its index in the table), -1 when none.
qsizetype rulesDecide(const QList<QStringView>& path)
{
    const RulesIndex& index = rulesIndex();
    static const QList<qsizetype> none;
    const auto found = path.size() > 2 && path.at(0) == u"tenants" ? index.byCollection.constFind(path.at(2).toString())
                                                                   : index.byCollection.constEnd();
    const QList<qsizetype>& indexed = found != index.byCollection.constEnd() ? *found : none;
    // The two lists merged in the table's order.
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < indexed.size() || j < index.others.size()) {
        const bool fromIndexed = j >= index.others.size() || (i < indexed.size() && indexed.at(i) < index.others.at(j));
        const qsizetype at = fromIndexed ? indexed.at(i++) : index.others.at(j++);
        if (rulesMatch(index.patterns.at(at).segments, path))
            return at;
    }
    return -1;
}

QList<QStringView> rulesPathOf(const AccessRequest& request)
{
    QList<QStringView> path = QStringView(request.path).split(QLatin1Char('/'));
    if (request.kind == AccessRequest::Kind::List)
        path.append(QStringView()); // any document of the collection
    return path;
}

// A rules function's name: "rulesStaff" judges as "checkStaff".
QString rulesCheckName(const RulesCheckDef& check, bool list)
{
    const QString name = QString::fromLatin1(check.name);
    return QStringLiteral("check") + name.mid(5) + (list ? QStringLiteral("List") : QString());
}

// The values the rules texts name, as the server holds them.
QString rulesTextOf(const char* text)
{
    QStringList rights;
    for (const QString& right : cloud::local::LocalProvisioning::rights())
        rights << QLatin1Char('\'') + right + QLatin1Char('\'');
    return QString::fromUtf8(text)
        .replace(QStringLiteral("$RIGHTS"), QLatin1Char('[') + rights.join(QStringLiteral(", ")) + QLatin1Char(']'))
        .replace(QStringLiteral("$AMOUNT_MAX"), QString::number(models::kMontantMaximum, 'f', 0))
        .replace(QStringLiteral("$NOM_MAX"), QString::number(models::Travailleur::kNomMax));
}

} // namespace

bool ServerRules::allows(LocalBackend& backend, const QString& uid, const AccessRequest& request) const
{
    const RulesWho who = rulesWho(backend, uid);
    if (!who.known)
        return false; // signed out: the sign-in and sign-up screens read nothing
    const QList<QStringView> path = rulesPathOf(request);
    const qsizetype at = rulesDecide(path);
    if (at < 0)
        return false;
    const RulesPattern& p = rulesIndex().patterns.at(at);
    QHash<QString, QString> bound;
    for (qsizetype k = 0; k < p.segments.size(); ++k) {
        if (p.segments.at(k).kind == RulesSegment::Bound)
            bound.insert(p.segments.at(k).text, path.at(k).toString());
    }
    const RulesAsk ask{backend, who, request, std::move(bound), {}};
    return request.kind == AccessRequest::Kind::Write ? p.entry->write->run(ask) : p.entry->read->run(ask);
}

qsizetype rulesDecidingEntry(const QString& path, bool query)
{
    AccessRequest request;
    request.kind = query ? AccessRequest::Kind::List : AccessRequest::Kind::Get;
    request.path = path;
    return rulesDecide(rulesPathOf(request));
}

RulesLanguage rulesLanguage()
{
    RulesLanguage out;
    for (const RulesFunctionDef* f : RulesFunctionDef::all())
        out.functions.append({QString::fromLatin1(f->name), QString::fromLatin1(f->params), rulesTextOf(f->body)});
    QSet<const RulesCheckDef*> written;
    const auto write = [&](const RulesCheckDef* check) {
        if (written.contains(check))
            return;
        written.insert(check);
        out.functions.append({rulesCheckName(*check, false), QStringLiteral("b"), rulesTextOf(check->rule)});
        if (check->listRule)
            out.functions.append({rulesCheckName(*check, true), QStringLiteral("b"), rulesTextOf(check->listRule)});
    };
    for (const RulesEntry& e : kRulesTable) {
        write(e.read);
        write(e.write);
        out.rows.append({QString::fromLatin1(e.pattern), rulesCheckName(*e.read, false),
                         rulesCheckName(*e.read, e.read->listRule != nullptr), rulesCheckName(*e.write, false)});
    }
    return out;
}

} // namespace zerya::server

// Sources compiled after this one in a batch have no use for them.
#undef ZERYA_RULES_CHECK
#undef ZERYA_RULES_READ
#undef ZERYA_RULES_FUNCTION
