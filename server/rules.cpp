#include "server/rules.h"

#include "base/clock.h"
#include "base/values.h"
#include "common/models/montant_saisi.h"
#include "common/models/travailleur.h"
#include "platform/cloud/local/document_server.h"
#include "platform/cloud/local/local_auth.h"
#include "platform/cloud/local/local_backend.h"
#include "platform/cloud/local/local_provisioning.h"
#include "server/presence_month.h"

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

// Who --------------------------------------------------------------------------------

bool rulesNobody(const RulesAsk&)
{
    return false;
}

bool rulesSignedIn(const RulesAsk& a)
{
    return a.signedIn();
}

bool rulesOperator(const RulesAsk& a)
{
    return a.isOperator();
}

bool rulesMember(const RulesAsk& a)
{
    return a.member();
}

bool rulesAdmin(const RulesAsk& a)
{
    return a.admin();
}

// The workspace document: its members, and the platform's operator, whose
// console looks at every workspace (of a client's data, it reads only what
// the console shows: the ad register and the AI calls' journal).
bool rulesWorkspaceReader(const RulesAsk& a)
{
    return a.member() || a.isOperator();
}

// The operator's console opens a workspace's ad register to declare its
// campaigns.
bool rulesAdminOrOperator(const RulesAsk& a)
{
    return a.admin() || a.isOperator();
}

bool rulesSelfOrOperator(const RulesAsk& a)
{
    return (a.signedIn() && a.bound.value(QStringLiteral("uid")) == a.who.uid) || a.isOperator();
}

// The team at work: every member but the clock-in station, whose kiosk
// reads only the workspace, its own account and the settings.
bool rulesStaff(const RulesAsk& a)
{
    return a.staff();
}

// tenants/{t}/users/{uid}: the team reads its colleagues (names, branches,
// the assignment lists); the station its own account alone.
bool rulesMemberProfileRead(const RulesAsk& a)
{
    if (a.staff())
        return true;
    return a.member() && a.getsOwn();
}

// A worker record carries the salary, the pay items and the HR note: the HR
// desk reads every record, anyone else only the one linked to their account.
bool rulesHrWorkerRead(const RulesAsk& a)
{
    if (a.holds(QStringLiteral("canHr")))
        return true;
    return a.staff() && a.asksOnly(QStringLiteral("uid"), {a.who.uid});
}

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

// A sales agent's own pay scheme: the pay desk (administrators, HR, the
// sales agents' pay right) and the agent himself.
bool rulesCommercialSchemeRead(const RulesAsk& a)
{
    return a.holds(QStringLiteral("canHr")) || a.holds(QStringLiteral("canCommercialPay")) ||
           (a.staff() && a.getsOwn());
}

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

// An expense request: read by the drawers' readers and by its author.
bool rulesExpenseRequestRead(const RulesAsk& a)
{
    return rulesCashRead(a) || (a.staff() && a.asksOnly(QStringLiteral("byUid"), {a.who.uid}));
}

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

// The conversation a message or a note belongs to.
QVariantMap rulesParentConversation(const RulesAsk& a)
{
    return a.backend.documents()
        .get(QStringLiteral("tenants/%1/conversations/%2").arg(a.tenant(), a.bound.value(QStringLiteral("c"))))
        .value_or(QVariantMap());
}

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

// A conversation's messages and notes follow their conversation.
bool rulesConversationPartRead(const RulesAsk& a)
{
    return a.staff() && (!a.salesAgent() || rulesSalesAgentsClient(a, rulesParentConversation(a)));
}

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

// The search index holds the words of every client's conversation: not a
// sales agent's, whose search runs on his own clients.
bool rulesSearchIndexRead(const RulesAsk& a)
{
    return a.staff() && !a.salesAgent();
}

// A conversation's messages: the team writes them (a reply, a notice sent
// from a sheet); only an administrator deletes them, with the conversation.
bool rulesMessageWrite(const RulesAsk& a)
{
    if (!a.request.after)
        return a.admin();
    return rulesConversationPartRead(a);
}

bool rulesNoteWrite(const RulesAsk& a)
{
    return rulesConversationPartRead(a);
}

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

// users/{uid}: its owner may change what gives no right; the functions create it.
bool rulesOwnAccountWrite(const RulesAsk& a)
{
    return a.signedIn() && a.bound.value(QStringLiteral("uid")) == a.who.uid && a.updates() &&
           !rulesTouchesPrivilege(a);
}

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

// Operations are registered by the functions; an administrator moves one to
// another branch.
bool rulesOperationBranch(const RulesAsk& a)
{
    return a.admin() && a.updates() && a.changesOnly({QStringLiteral("city")});
}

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

// A cash drawer's user: an administrator, or the cashier of that branch.
bool rulesKeepsDrawer(const RulesAsk& a, const QString& city)
{
    if (a.admin())
        return true;
    const QStringList cities = values::stringList(a.profile(), QStringLiteral("cashCities"));
    return !city.isEmpty() && cities.contains(city);
}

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

// The time of a money write is the server's (a server timestamp), never a
// time the device chose: a clock set back, or a date to come, would take it
// out of every balance.
bool rulesStampedByServer(const RulesAsk& a, const QVariantMap& data)
{
    const QVariant at = data.value(QStringLiteral("at"));
    return at.typeId() == QMetaType::QDateTime && a.request.time.isValid() && at.toDateTime() == a.request.time;
}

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

// The pipeline settings are an administrator's; the mark that "Intéressé"
// was added is anyone's.
bool rulesPipelineWrite(const RulesAsk& a)
{
    if (a.admin())
        return true;
    return a.member() && a.request.after && a.changesOnly({QStringLiteral("interestedStageAdded")});
}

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

// The contact sectors are an administrator's; the contact sheet seeds the
// default list of a new workspace.
bool rulesSectorWrite(const RulesAsk& a)
{
    return a.admin() || (a.member() && a.seedsEmptyCollection());
}

// The mail server files every e-mail; the application keeps its drafts,
// each its author's alone, and marks mail read for the whole team. Only an
// administrator deletes received or sent mail.
bool rulesEmailIsDraft(const QVariantMap& d)
{
    return d.value(QStringLiteral("folder")).toString() == u"draft";
}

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

bool rulesProformaWrite(const RulesAsk& a)
{
    return rulesTradeDocWrite(a, QStringLiteral("canProforma"));
}

bool rulesPurchaseOrderWrite(const RulesAsk& a)
{
    return rulesTradeDocWrite(a, QStringLiteral("canPurchaseOrders"));
}

bool rulesSupplierWrite(const RulesAsk& a)
{
    return a.staff() && a.holds(QStringLiteral("canPurchaseOrders"));
}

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

// The social networks' mirrored threads, comments and posts: the comments right.
bool rulesSocialReader(const RulesAsk& a)
{
    return a.holds(QStringLiteral("canComments"));
}

// Human resources: the records, posts, manual and pay items, written by
// administrators and the HR right.
bool rulesHrWrite(const RulesAsk& a)
{
    return a.holds(QStringLiteral("canHr"));
}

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

// The subscribers module's records and settings: administrators and the
// users given the subscription right.
bool rulesSubscription(const RulesAsk& a)
{
    return a.holds(QStringLiteral("canSubscription"));
}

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

// A training amount, when the write changes it: as a drawer's (0 up to the
// largest a business types).
bool rulesTrainingAmount(const RulesAsk& a, const QString& field)
{
    return !a.touchesField(field) || rulesCashAmount(a.after().value(field));
}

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

// A training expense is an amount spent: never below 0.
bool rulesTrainingExpenseWrite(const RulesAsk& a)
{
    return a.staff() && (!a.request.after || rulesTrainingAmount(a, QStringLiteral("montant")));
}

// The caller's name as the workspace's profile holds it; a profile without
// one leaves the application's own (the account's or the e-mail's).
bool rulesIsOwnName(const RulesAsk& a, const QVariant& name)
{
    if (name.typeId() != QMetaType::QString)
        return false;
    const QString known = a.profile().value(QStringLiteral("displayName")).toString().trimmed();
    return known.isEmpty() || name.toString() == known;
}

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

// The table ------------------------------------------------------------------------------
// Path patterns: "{name}" is one segment, "**" one or more. A query or a
// count is judged as the read of any document of its collection. The first
// entry that matches decides; a path no entry matches is refused.

struct RulesEntry {
    const char* pattern;
    RulesCheck read;
    RulesCheck write;
};

const RulesEntry kRulesTable[] = {
    // Outside any workspace.
    // The account's own index; the sign-up and user functions write what gives rights.
    {"users/{uid}", rulesSelfOrOperator, rulesOwnAccountWrite},
    // The platform's list of business sectors, kept by its operator.
    {"businessSectors/{id}", rulesSignedIn, rulesOperator},
    // Templates the operator offers to every workspace.
    {"modelesPartages/{id}", rulesSignedIn, rulesOperator},
    // The AI provider registry and its keys: only through the operator's functions.
    {"aiProviders/{id}", rulesNobody, rulesNobody},
    {"aiProviderKeys/{id}", rulesNobody, rulesNobody},
    // The platform's own sender (password included) and the website's workspace
    // requests: only through the operator's functions.
    {"platformSecrets/{id}", rulesNobody, rulesNobody},
    {"workspaceRequests/{id}", rulesNobody, rulesNobody},
    // Requests to recover an access: only through the recovery functions.
    {"recoveryRequests/{id}", rulesNobody, rulesNobody},

    // The workspace document: its settings.
    {"tenants/{t}", rulesWorkspaceReader, rulesWorkspaceWrite},

    // The server's own: credentials of outside services, never shown.
    {"tenants/{t}/serverSecrets/**", rulesNobody, rulesNobody},
    {"tenants/{t}/operatorNotices/{id}", rulesOperatorNoticeRead, rulesNobody}, // the operator's broadcast notices
    {"tenants/{t}/serverRequests/**", rulesNobody, rulesNobody}, // the first answers of keyed requests
    {"tenants/{t}/cashEntriesDeleted/**", rulesAdmin, rulesNobody}, // the trace of deleted entries
    {"tenants/{t}/operationsDeleted/**", rulesAdmin, rulesNobody},  // the trace of deleted sales
    {"tenants/{t}/stockAudits/**", rulesAdmin, rulesNobody},        // the stock audits run
    {"tenants/{t}/commercialPeriodes/**", rulesAdmin, rulesNobody}, // the scheme a paid or closed month keeps
    // The WhatsApp account's link, as the sandbox keeps it.
    {"tenants/{t}/whatsappAccount/**", rulesNobody, rulesNobody},

    // Written by the functions only, read by the application.
    {"tenants/{t}/counters/**", rulesStaff, rulesNobody},         // inbox chip counts
    {"tenants/{t}/searchIndex/**", rulesSearchIndexRead, rulesNobody}, // every client's words
    {"tenants/{t}/stockLevels/**", rulesStaff, rulesNobody},      // stock requests are calls
    {"tenants/{t}/stockMoves/**", rulesStaff, rulesNobody},
    {"tenants/{t}/stockAgents/**", rulesStaff, rulesNobody},
    {"tenants/{t}/stockHandovers/**", rulesStaff, rulesNobody},
    {"tenants/{t}/stockPendingEntries/**", rulesStaff, rulesNobody},
    {"tenants/{t}/inventories/{i}/lines/{p}", rulesStaff, rulesInventoryCount},
    {"tenants/{t}/inventories/**", rulesStaff, rulesNobody},
    {"tenants/{t}/reminders/**", rulesStaff, rulesNobody},        // saveReminder & co.
    {"tenants/{t}/campaigns/**", rulesStaff, rulesNobody},        // the sending functions
    {"tenants/{t}/templates/**", rulesStaff, rulesNobody},        // the platform's templates
    {"tenants/{t}/analytics/**", rulesStaff, rulesNobody},        // nightly snapshots
    {"tenants/{t}/subscriptionFollowups/**", rulesStaff, rulesNobody},
    {"tenants/{t}/productFollowups/**", rulesStaff, rulesNobody},
    {"tenants/{t}/socialThreads/**", rulesSocialReader, rulesNobody},    // mirrored networks
    {"tenants/{t}/socialComments/**", rulesSocialReader, rulesNobody},
    {"tenants/{t}/socialPosts/**", rulesSocialReader, rulesNobody},
    {"tenants/{t}/adVideos/**", rulesStaff, rulesNobody},         // renders
    {"tenants/{t}/aiLessons/**", rulesAdmin, rulesNobody},                  // aiLessonDecide, aiLessonRemove
    {"tenants/{t}/aiManual/**", rulesAdmin, rulesNobody},                   // rules retained for the manual
    {"tenants/{t}/aiHandoffs/**", rulesStaff, rulesNobody},       // setHandoffStatus
    {"tenants/{t}/aiUsage/**", rulesAdminOrOperator, rulesNobody},          // the AI calls' journal
    {"tenants/{t}/rhPresence/{id}", rulesPresenceDayRead, rulesNobody}, // clock-ins
    {"tenants/{t}/rhPresence/**", rulesHrWrite, rulesNobody},
    {"tenants/{t}/emails/{id}", rulesEmailRead, rulesEmailDraft},
    {"tenants/{t}/scheduledMessages/{id}", rulesStaff, rulesScheduledMessageWrite},
    {"tenants/{t}/reports/{id}", rulesAdmin, rulesReportWrite}, // conversation reports
    {"tenants/{t}/reports/**", rulesAdmin, rulesNobody},

    // Money and rights: what the application writes is checked field by field.
    {"tenants/{t}/operations/{id}", rulesStaff, rulesOperationBranch},
    {"tenants/{t}/cashEntries/{id}", rulesCashRead, rulesCashEntryCreate},
    {"tenants/{t}/pendingExpenses/{id}", rulesExpenseRequestRead, rulesExpenseRequestCreate},
    {"tenants/{t}/users/{uid}", rulesMemberProfileRead, rulesMemberProfileWrite},
    // A sales agent's own pay.
    {"tenants/{t}/commercialSchemes/{uid}", rulesCommercialSchemeRead, rulesCommercialSchemeWrite},
    {"tenants/{t}/abonnes/**", rulesStaff, rulesSubscription},
    {"tenants/{t}/aboFormules/**", rulesStaff, rulesSubscription},
    {"tenants/{t}/aboServices/**", rulesStaff, rulesSubscription},
    {"tenants/{t}/aboPrestations/**", rulesStaff, rulesSubscription},
    {"tenants/{t}/aboPaiements/**", rulesStaff, rulesSubscription},

    // Human resources. The workers are read by attendance and the
    // conversation, the posts and the manual by every user's own activity;
    // letters as each user may see them; the letter numbers are the
    // function's.
    {"tenants/{t}/rhTravailleurs/{id}", rulesHrWorkerRead, rulesHrWorkerWrite},
    {"tenants/{t}/rhTravailleurs/**", rulesHrWrite, rulesHrWrite},
    {"tenants/{t}/rhPostes/**", rulesStaff, rulesHrWrite},
    {"tenants/{t}/rhManuel/**", rulesStaff, rulesHrWrite},
    {"tenants/{t}/rhVerrous/**", rulesStaff, rulesHrWrite}, // the manual's numbering lock
    {"tenants/{t}/rhRubriques/**", rulesStaff, rulesHrWrite},
    {"tenants/{t}/rhConduite/{id}", rulesHrWrite, rulesHrConductCreate}, // conduct notes
    {"tenants/{t}/rhConduite/**", rulesHrWrite, rulesNobody},
    {"tenants/{t}/rhPresenceJournal/**", rulesHrWrite, rulesNobody}, // attendance corrections' trace
    {"tenants/{t}/rhAvances/**", rulesHrWrite, rulesNobody},         // salary advances: the function's
    {"tenants/{t}/rhPeriodes/**", rulesHrWrite, rulesNobody},        // what a paid or closed month's slip keeps
    {"tenants/{t}/rhLettres/{id}", rulesHrLetterRead, rulesHrLetterCreate},
    {"tenants/{t}/rhLettres/**", rulesHrWrite, rulesNobody},
    {"tenants/{t}/rhCompteurs/**", rulesHrWrite, rulesNobody},
    {"tenants/{t}/automations/rh", rulesMember, rulesHrWrite},
    {"tenants/{t}/automations/lettres", rulesMember, rulesHrWrite},

    // Training sessions: every member runs them (attendance sheets and
    // expenses fall under the workspace's daily work below); the centre's
    // settings, automations/formation, are its administrators'.
    {"tenants/{t}/sessions/{id}", rulesStaff, rulesTrainingSessionWrite},
    {"tenants/{t}/inscriptions/{id}", rulesStaff, rulesTrainingEnrolmentWrite},

    // Settings reserved to administrators ("Réservé à l'administrateur.").
    {"tenants/{t}/stages/{id}", rulesStaff, rulesStageWrite},
    {"tenants/{t}/sectors/{id}", rulesStaff, rulesSectorWrite},
    {"tenants/{t}/automations/pipeline", rulesMember, rulesPipelineWrite},
    {"tenants/{t}/automations/email", rulesMember, rulesNobody},   // setEmailConfig
    {"tenants/{t}/automations/presence", rulesMember, rulesPresenceSettings},
    {"tenants/{t}/automations/abonnements", rulesMember, rulesSubscription},
    {"tenants/{t}/automations/invoice", rulesMember, rulesVatRateWrite},
    {"tenants/{t}/automations/targets", rulesMember, rulesTargetsWrite},
    {"tenants/{t}/automations/commercial", rulesMember, rulesCommercialSchemeWrite},
    {"tenants/{t}/automations/**", rulesMember, rulesAdmin},       // each module's settings
    {"tenants/{t}/config/**", rulesMember, rulesAdmin},
    {"tenants/{t}/cities/**", rulesStaff, rulesAdmin},            // branches and their agents
    {"tenants/{t}/catalog/{id}", rulesStaff, rulesVatRateWrite},
    {"tenants/{t}/catalog/**", rulesStaff, rulesAdmin},
    {"tenants/{t}/categories/**", rulesStaff, rulesAdmin},
    {"tenants/{t}/currencies/**", rulesStaff, rulesAdmin},
    {"tenants/{t}/paymentModes/**", rulesStaff, rulesAdmin},
    {"tenants/{t}/expenseCategories/**", rulesStaff, rulesAdmin},
    {"tenants/{t}/keywordRules/**", rulesStaff, rulesAdmin},      // automatic replies
    {"tenants/{t}/assignmentRules/**", rulesStaff, rulesAdmin},
    {"tenants/{t}/externalTemplates/**", rulesStaff, rulesAdmin},
    {"tenants/{t}/contractTemplates/**", rulesStaff, rulesAdmin},
    // The ad register with its spends, the welcome and routing rules of ad
    // leads: what the business pays and how it routes, its administrators' only.
    {"tenants/{t}/adCampaigns/**", rulesAdminOrOperator, rulesAdminOrOperator},
    {"tenants/{t}/adWelcomes/**", rulesAdmin, rulesAdmin},
    {"tenants/{t}/campaignRules/**", rulesAdmin, rulesAdmin},
    // The pages the agent may consult, kept by the web pages screen.
    {"tenants/{t}/webPages/**", rulesAdmin, rulesAdmin},
    {"tenants/{t}/webPageTexts/**", rulesNobody, rulesNobody}, // the texts read, the agent's alone

    // The team's daily work: the clients' conversations (a contact is its
    // conversation), their messages and notes, the quick replies, the
    // templates' states, the trade documents, contracts and interventions,
    // the training sheets. Anything the table does not name is refused.
    {"tenants/{t}/conversations/{c}", rulesConversationRead, rulesConversationWrite},
    {"tenants/{t}/conversations/{c}/messages/{m}", rulesConversationPartRead, rulesMessageWrite},
    {"tenants/{t}/conversations/{c}/notes/{n}", rulesConversationPartRead, rulesNoteWrite},
    {"tenants/{t}/quickReplies/{id}", rulesStaff, rulesStaff},
    {"tenants/{t}/templateMeta/{id}", rulesStaff, rulesStaff},
    {"tenants/{t}/contracts/{id}", rulesStaff, rulesContractWrite},
    {"tenants/{t}/proformas/{id}", rulesStaff, rulesProformaWrite},
    {"tenants/{t}/purchaseOrders/{id}", rulesStaff, rulesPurchaseOrderWrite},
    {"tenants/{t}/suppliers/{id}", rulesStaff, rulesSupplierWrite},
    {"tenants/{t}/interventions/{id}", rulesStaff, rulesInterventionWrite},
    {"tenants/{t}/presences/{id}", rulesStaff, rulesStaff},         // training attendance sheets
    {"tenants/{t}/formationDepenses/{id}", rulesStaff, rulesTrainingExpenseWrite}, // training expenses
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

} // namespace

bool ServerRules::allows(LocalBackend& backend, const QString& uid, const AccessRequest& request) const
{
    const RulesWho who = rulesWho(backend, uid);
    if (!who.known)
        return false; // signed out: the sign-in and sign-up screens read nothing
    QList<QStringView> path = QStringView(request.path).split(QLatin1Char('/'));
    if (request.kind == AccessRequest::Kind::List)
        path.append(QStringView()); // any document of the collection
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
        const RulesPattern& p = index.patterns.at(fromIndexed ? indexed.at(i++) : index.others.at(j++));
        if (!rulesMatch(p.segments, path))
            continue;
        QHash<QString, QString> bound;
        for (qsizetype k = 0; k < p.segments.size(); ++k) {
            if (p.segments.at(k).kind == RulesSegment::Bound)
                bound.insert(p.segments.at(k).text, path.at(k).toString());
        }
        const RulesAsk ask{backend, who, request, std::move(bound), {}};
        return request.kind == AccessRequest::Kind::Write ? p.entry->write(ask) : p.entry->read(ask);
    }
    return false;
}

} // namespace zerya::server
