// The inbox's functions: assignment, stages, message search, deep deletion
// and the read mark.

#include "server/functions.h"

#include "base/clock.h"
#include "base/text.h"
#include "base/values.h"
#include "common/models/app_user.h"
#include "common/models/sale_stage.h"
#include "server/call_context.h"
#include "server/function_table.h"

#include <QSet>

#include <algorithm>

namespace zerya::server {

using cloud::FilterOp;
using cloud::QuerySpec;
using namespace zerya::values;

namespace {

// Bounds the ids inboxSyncContactStage accepts in one call, where each distinct id costs one
// document read.
constexpr int kInboxMaxIds = 500;
constexpr int kInboxStageNameMax = 80;
// The message search reads at most this much, so a year of a busy workspace stays a quick call.
constexpr int kInboxSearchConversations = 300;
// Applies to each conversation, not to the whole search: with 300 conversations, up to 300 × 400 =
// 120,000 messages are compared.
constexpr int kInboxSearchMessagesEach = 400;
// A search that finds exactly this many matches is not truncated; only one match more sets the
// flag and stops the reading.
constexpr int kInboxSearchHits = 100;
// Measured on the query as received, before inboxFold shortens it.
constexpr int kInboxQueryMax = 200;
// The read mark reaches back this far into a thread.
constexpr int kInboxReadMarkMessages = 200;

const QString kInboxConversationLabel = QStringLiteral("La conversation");

// Only this role is narrowed to its own conversations; inboxInScope lets every other role through
// without looking at the assignee.
bool inboxIsSalesAgent(const CallContext& ctx)
{
    return ctx.caller().role == models::roles::commercial;
}

// A sales agent works only on the conversations assigned to them.
bool inboxInScope(const CallContext& ctx, const QVariantMap& conversation)
{
    // An unassigned conversation reads as an empty assignee, which is not the agent's uid, so it
    // stays out of a sales agent's scope.
    return !inboxIsSalesAgent(ctx) || asText(conversation.value(QStringLiteral("assignedTo"))) == ctx.caller().uid;
}

// Turns a missing document into a notFound error, so callers go on with a map that was really
// read. The map is a copy from that moment: later merges in the same call do not show in it.
QVariantMap inboxConversation(CallContext& ctx, const QString& id)
{
    const std::optional<QVariantMap> doc = ctx.tx().get(ctx.tenantPath(QStringLiteral("/conversations/") + id));
    if (!doc)
        throw HttpsError::notFound(QStringLiteral("Conversation introuvable."));
    return *doc;
}

// The name the team lists show for a member.
QString inboxMemberName(const QVariantMap& profile)
{
    const QString name = asText(profile.value(QStringLiteral("displayName"))).trimmed();
    // A display name made only of spaces is empty after trimming, so the e-mail takes its place.
    if (!name.isEmpty())
        return name;
    const QString email = asText(profile.value(QStringLiteral("email")));
    return email.isEmpty() ? QStringLiteral("Agent") : email;
}

// Lower case, no accents, letters and digits only, single spaces.
QString inboxFold(const QString& text)
{
    // Query and messages must both pass through here, or they would not compare. "Réunion : 14h30
    // !" loses case and accents, its punctuation turns into spaces, and simplified() leaves
    // "reunion 14h30". Punctuation is replaced and not removed, so "l'offre" gives the two words
    // "l" and "offre". Each QChar is tested alone, so an emoji stored as a surrogate pair becomes
    // spaces too.
    QString out = sansAccentNiCasse(text);
    for (QChar& c : out) {
        if (!c.isLetterOrNumber())
            c = QLatin1Char(' ');
    }
    return out.simplified();
}

// Bulk assignment ------------------------------------------------------------------

QVariant inboxBulkAssign(CallContext& ctx)
{
    // A first pass counts and collects paths, and writing waits until it is over. A dry run
    // therefore returns the same numbers as the real call on the same data.
    const QVariantMap& data = ctx.data();
    const QString scope = args::requiredText(data, QStringLiteral("scope"), QStringLiteral("La portée"));
    static const QStringList kScopes{QStringLiteral("none"), QStringLiteral("is"), QStringLiteral("not"),
                                     QStringLiteral("all")};
    // The inScope lambda below treats whatever is not "all", "none" or "is" as "not", so an
    // unknown scope has to stop here.
    if (!kScopes.contains(scope))
        throw HttpsError::invalidArgument(QStringLiteral("Portée inconnue : « %1 ».").arg(scope));
    // A workspace without branches sends no branch name: "is" then means no branch.
    const QString city = args::optionalText(data, QStringLiteral("city"));
    const QString agentUid = args::documentId(data, QStringLiteral("agentUid"), QStringLiteral("L'agent"));
    // Both flags default to true: a call must send dryRun as false to write, and onlyUnassigned as
    // false to take conversations from someone else.
    const bool onlyUnassigned = args::flag(data, QStringLiteral("onlyUnassigned"), true);
    const bool dryRun = args::flag(data, QStringLiteral("dryRun"), true);

    const std::optional<QVariantMap> agent = ctx.tx().get(ctx.tenantPath(QStringLiteral("/users/") + agentUid));
    // Refused before the count, so no conversation can be given to a uid without a user document
    // in this workspace.
    if (!agent)
        throw HttpsError::invalidArgument(QStringLiteral("Cet agent ne fait pas partie de l'entreprise."));
    const QString agentName = inboxMemberName(*agent);

    // Expects the branch already trimmed. With an empty city, "is" selects the same conversations
    // as "none", and "not" selects those that have a branch.
    const auto inScope = [&](const QString& branch) {
        if (scope == u"all")
            return true;
        if (scope == u"none")
            return branch.isEmpty();
        if (scope == u"is")
            return branch == city;
        return branch != city; // "not": conversations without a branch are not of it either
    };

    qint64 matched = 0;
    qint64 changed = 0;
    qint64 skipped = 0;
    QStringList toChange;
    for (const auto& doc : ctx.tx().list(ctx.tenantPath(QStringLiteral("/conversations")))) {
        if (!inScope(asText(doc.data.value(QStringLiteral("city"))).trimmed()))
            continue;
        ++matched;
        const QString assignee = asText(doc.data.value(QStringLiteral("assignedTo")));
        // This test comes before the "already theirs" one, which decides what is counted. Take 10
        // matches: 5 unassigned, 3 held by the chosen agent, 2 by others. With onlyUnassigned,
        // changed is 5 and skipped is 5. Without it, changed is 7 and skipped is 0, the agent's
        // own 3 appearing only in matched.
        if (!assignee.isEmpty() && onlyUnassigned) {
            ++skipped;
            continue;
        }
        if (assignee == agentUid)
            continue; // already theirs: nothing changes
        ++changed;
        toChange.append(doc.path);
    }
    if (!dryRun) {
        // The uid and the name are written together so they stay in step; the name is a copy of
        // what the profile gives now.
        const QVariantMap fields{{QStringLiteral("assignedTo"), agentUid},
                                 {QStringLiteral("assignedToName"), agentName}};
        for (const QString& path : toChange) {
            ctx.tx().merge(path, fields);
        }
    }
    return QVariantMap{{QStringLiteral("matched"), matched},
                       {QStringLiteral("changed"), changed},
                       {QStringLiteral("skippedAssigned"), skipped},
                       {QStringLiteral("dryRun"), dryRun}};
}

// The assignee's own program announces the assignment from its live list;
// there is no push channel on one computer, so the call only checks and says who.
QVariant inboxNotifyAssignment(CallContext& ctx)
{
    const QString id = args::documentId(ctx.data(), QStringLiteral("conversationId"), kInboxConversationLabel);
    const QVariantMap conversation = inboxConversation(ctx, id);
    const QString assignee = asText(conversation.value(QStringLiteral("assignedTo")));
    // The empty test comes first because an empty assignee would leave a user path without an id.
    // The result is also false when the assignee's user document is gone, while assignedTo still
    // returns the uid.
    const bool member = !assignee.isEmpty() && ctx.tx().exists(ctx.tenantPath(QStringLiteral("/users/") + assignee));
    return QVariantMap{{QStringLiteral("notified"), member}, {QStringLiteral("assignedTo"), assignee}};
}

// Stages ---------------------------------------------------------------------------

QVariant inboxRenameStage(CallContext& ctx)
{
    const QVariantMap& data = ctx.data();
    const QString stageId = args::documentId(data, QStringLiteral("stageId"), QStringLiteral("L'étape"));
    const QString newName = args::requiredText(data, QStringLiteral("newName"), QStringLiteral("Le nouveau nom"));
    if (newName.size() > kInboxStageNameMax)
        throw HttpsError::invalidArgument(
            QStringLiteral("Le nom d'une étape tient en %1 caractères au plus.").arg(kInboxStageNameMax));
    const QString stagesPath = ctx.tenantPath(QStringLiteral("/stages"));
    const std::optional<QVariantMap> stage = ctx.tx().get(stagesPath + QLatin1Char('/') + stageId);
    if (!stage)
        throw HttpsError::notFound(QStringLiteral("Étape introuvable."));
    // The conversations carry the stored name, whatever the device last saw.
    const QString oldName = asText(stage->value(QStringLiteral("name")));
    // Only an exact match ends here, with nothing written. A change of case alone, "Devis" to
    // "devis", goes on and rewrites the conversations.
    if (oldName == newName)
        return QVariantMap{{QStringLiteral("conversations"), 0}};
    // Conversations name their stage: two stages of one name would merge for good.
    for (const auto& other : ctx.tx().list(stagesPath)) {
        // The stage itself is left out, or a change of case would collide with its own name. A
        // stored "Gagné " blocks "gagné", but "Gagne" is another name since accents count.
        if (other.id != stageId &&
            asText(other.data.value(QStringLiteral("name"))).trimmed().toLower() == newName.toLower())
            throw HttpsError::alreadyExists(QStringLiteral("Une autre étape s'appelle déjà « %1 ».").arg(newName));
    }

    QuerySpec carrying;
    carrying.collectionPath = ctx.tenantPath(QStringLiteral("/conversations"));
    carrying.filters = {{QStringLiteral("stage"), FilterOp::Equal, oldName}};
    // An empty old name would select the conversations with no stage and move them all into this
    // one. The query runs before the merges below, while the conversations still carry the old
    // name.
    const QList<cloud::local::StoredDoc> conversations = oldName.isEmpty() ? QList<cloud::local::StoredDoc>{}
                                                                           : ctx.tx().query(carrying);
    ctx.tx().merge(stagesPath + QLatin1Char('/') + stageId, {{QStringLiteral("name"), newName}});
    for (const auto& doc : conversations) {
        ctx.tx().merge(doc.path, {{QStringLiteral("stage"), newName}});
    }
    return QVariantMap{{QStringLiteral("conversations"), qint64(conversations.size())}};
}

// The client records of this server are the conversations themselves: a
// conversation at a won stage is a client. Counts those the call names.
QVariant inboxSyncContactStage(CallContext& ctx)
{
    ctx.tenant();
    // An admin passes by role; anyone else needs the canSetStage right from their profile and
    // role.
    if (!ctx.caller().isAdmin() &&
        !models::AppUser::contactRight(ctx.profile(), QStringLiteral("canSetStage"), ctx.caller().role))
        throw HttpsError::permissionDenied();
    const QVariantMap& data = ctx.data();
    const QStringList ids =
        args::textList(data, QStringLiteral("conversationIds"), QStringLiteral("Les conversations"), kInboxMaxIds);
    if (ids.isEmpty())
        throw HttpsError::invalidArgument(QStringLiteral("Les conversations sont obligatoires."));
    for (const QString& id : ids) {
        // The id is joined to a path below, where a slash would point at a document in a deeper
        // collection.
        if (id.contains(QLatin1Char('/')))
            throw HttpsError::invalidArgument(QStringLiteral("La conversation « %1 » est invalide.").arg(id));
    }
    // Comes after the checks on the ids, so a malformed list is an error even when there is
    // nothing to count.
    if (!args::flag(data, QStringLiteral("won")))
        return QVariantMap{{QStringLiteral("synced"), 0}};

    QSet<QString> wonStages;
    for (const auto& doc : ctx.tx().list(ctx.tenantPath(QStringLiteral("/stages")))) {
        const models::SaleStage stage = models::SaleStage::fromMap(doc.id, doc.data);
        // Names are collected and not ids, because a conversation stores the name of its stage.
        // Both sides are trimmed, but case still counts.
        if (stage.isWon)
            wonStages.insert(stage.name.trimmed());
    }
    qint64 synced = 0;
    // The set drops repeats: "a", "a", "b" can count 2 at most. Conversations that are missing or
    // outside the caller's scope are passed over without an error.
    for (const QString& id : QSet<QString>(ids.begin(), ids.end())) {
        const std::optional<QVariantMap> doc = ctx.tx().get(ctx.tenantPath(QStringLiteral("/conversations/") + id));
        if (doc && inboxInScope(ctx, *doc) && wonStages.contains(asText(doc->value(QStringLiteral("stage"))).trimmed()))
            ++synced;
    }
    return QVariantMap{{QStringLiteral("synced"), synced}};
}

// Message search -------------------------------------------------------------------

QDateTime inboxMessageTime(const QVariantMap& message)
{
    for (const char* key : {"timestamp", "clientAt"}) {
        const std::optional<QDateTime> at = asOptionalDate(message.value(QString::fromLatin1(key)));
        if (at && at->isValid())
            return *at;
    }
    // A message without a usable date still gets a valid one, so it can be sorted; the epoch puts
    // it after the dated ones.
    return QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
}

// Reads recent conversations, then the recent messages of each, and compares them in memory. Two
// flags tell what was left out: partial when a reading limit cut conversations or messages,
// truncated when there were more matches than the result may hold.
QVariant inboxSearchMessages(CallContext& ctx)
{
    ctx.tenant();
    const QVariantMap& data = ctx.data();
    const QString query = args::optionalText(data, QStringLiteral("query"));
    if (query.size() < 2)
        throw HttpsError::invalidArgument(QStringLiteral("Cherchez au moins deux lettres."));
    if (query.size() > kInboxQueryMax)
        throw HttpsError::invalidArgument(
            QStringLiteral("La recherche tient en %1 caractères au plus.").arg(kInboxQueryMax));
    const QStringList words = inboxFold(query).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // A query such as "?!" passes the length check but folds to nothing. Without this stop, the
    // all_of test below would be true for an empty word list and every message would match.
    if (words.isEmpty())
        throw HttpsError::invalidArgument(QStringLiteral("Cherchez au moins deux lettres."));
    const qint64 days = args::integer(data, QStringLiteral("days"), 30, 1, 365, QStringLiteral("La période"));
    const QString city = args::optionalText(data, QStringLiteral("city"));
    const QDateTime since = zerya::now().toUTC().addDays(-days);

    QuerySpec recent;
    recent.collectionPath = ctx.tenantPath(QStringLiteral("/conversations"));
    recent.filters = {{QStringLiteral("lastMessageTime"), FilterOp::GreaterOrEqual, since}};
    recent.orders = {{QStringLiteral("lastMessageTime"), true}};
    // The extra row only tells whether more exist: 301 rows set partial and the last is dropped,
    // 300 do not. The limit counts conversations before the scope and branch filters below.
    recent.limit = kInboxSearchConversations + 1;
    QList<cloud::local::StoredDoc> conversations = ctx.tx().query(recent);
    bool partial = conversations.size() > kInboxSearchConversations;
    if (partial)
        conversations.removeLast();

    struct Hit {
        QDateTime at;
        QVariantMap map;
    };
    QList<Hit> hits;
    QSet<QString> withHits;
    qint64 scanned = 0;
    bool truncated = false;
    for (const auto& conversation : conversations) {
        const QVariantMap& c = conversation.data;
        if (!inboxInScope(ctx, c))
            continue;
        if (!city.isEmpty() && asText(c.value(QStringLiteral("city"))).trimmed() != city)
            continue;
        QuerySpec messages;
        messages.collectionPath = conversation.path + QStringLiteral("/messages");
        messages.filters = {{QStringLiteral("timestamp"), FilterOp::GreaterOrEqual, since}};
        messages.orders = {{QStringLiteral("timestamp"), true}};
        messages.limit = kInboxSearchMessagesEach + 1;
        QList<cloud::local::StoredDoc> page = ctx.tx().query(messages);
        if (page.size() > kInboxSearchMessagesEach) {
            partial = true; // the oldest messages of this thread were not read
            page.removeLast();
        }
        // Counts whole pages as read, so it can exceed the messages compared when the hit limit
        // stops the loop inside a page.
        scanned += page.size();
        for (const auto& message : page) {
            const QVariantMap& m = message.data;
            const QString text = asText(m.value(QStringLiteral("text")));
            const QString caption = asText(m.value(QStringLiteral("caption")));
            const QString transcript = asText(m.value(QStringLiteral("transcript")));
            // The spaces keep the end of one field from joining the start of the next: text "bon"
            // and caption "jour" do not match "bonjour". Words may come in any order and from
            // different fields, and each matches inside longer words, so "vis" finds "devis".
            const QString haystack = inboxFold(text + QLatin1Char(' ') + caption + QLatin1Char(' ') + transcript);
            const bool found = std::all_of(words.begin(), words.end(),
                                           [&haystack](const QString& w) { return haystack.contains(w); });
            if (!found)
                continue;
            if (hits.size() >= kInboxSearchHits) {
                truncated = true;
                break;
            }
            const QDateTime at = inboxMessageTime(m);
            hits.append({at,
                         {
                             {QStringLiteral("conversationId"), conversation.id},
                             {QStringLiteral("messageId"), message.id},
                             {QStringLiteral("contactName"), asText(c.value(QStringLiteral("contactName")), conversation.id)},
                             {QStringLiteral("phone"), asText(c.value(QStringLiteral("phone")), conversation.id)},
                             {QStringLiteral("city"), asText(c.value(QStringLiteral("city")))},
                             {QStringLiteral("assignedToName"), asText(c.value(QStringLiteral("assignedToName")))},
                             {QStringLiteral("direction"),
                              asText(m.value(QStringLiteral("direction")), QStringLiteral("incoming"))},
                             {QStringLiteral("agentName"), asText(m.value(QStringLiteral("agentName")))},
                             {QStringLiteral("text"), text.isEmpty() ? caption : text},
                             {QStringLiteral("at"), at.toMSecsSinceEpoch()},
                         }});
            withHits.insert(conversation.id);
        }
        // The break above leaves only the message loop; this one ends the reading of
        // conversations.
        if (truncated)
            break;
    }
    // Hits arrive grouped by conversation, so they are put in one newest-first order here. Equal
    // times keep the order of reading. When truncated, the hits sorted are the first ones found.
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.at > b.at; });
    QVariantList list;
    for (const Hit& h : hits)
        list.append(h.map);
    return QVariantMap{{QStringLiteral("hits"), list},
                       {QStringLiteral("truncated"), truncated},
                       {QStringLiteral("partial"), partial},
                       {QStringLiteral("conversations"), qint64(withHits.size())},
                       {QStringLiteral("scanned"), scanned},
                       {QStringLiteral("days"), days}};
}

// Deletion and read mark -------------------------------------------------------------

QVariant inboxDeleteConversationDeep(CallContext& ctx)
{
    const QString id = args::documentId(ctx.data(), QStringLiteral("conversationId"), kInboxConversationLabel);
    const QString path = ctx.tenantPath(QStringLiteral("/conversations/") + id);
    qint64 messages = 0;
    qint64 notes = 0;
    // Messages and notes are documents of their own under the conversation's path, so they are
    // removed one by one. Nothing requires the conversation to exist, so a second call also clears
    // what remains under it.
    for (const auto& doc : ctx.tx().list(path + QStringLiteral("/messages"))) {
        ctx.tx().remove(doc.path);
        ++messages;
    }
    for (const auto& doc : ctx.tx().list(path + QStringLiteral("/notes"))) {
        ctx.tx().remove(doc.path);
        ++notes;
    }
    // Has to be asked before the removal, which would make the answer false.
    const bool existed = ctx.tx().exists(path);
    ctx.tx().remove(path);
    ctx.tx().remove(ctx.tenantPath(QStringLiteral("/searchIndex/") + id));
    // Gone already: the device's own rows may still go.
    return QVariantMap{{QStringLiteral("deleted"), existed},
                       {QStringLiteral("messages"), messages},
                       {QStringLiteral("notes"), notes}};
}

// Marks the newest incoming messages as read, then resets the conversation's unread fields. The
// scope check comes before the typing shortcut, so both uses are refused for another agent's
// conversation.
QVariant inboxMarkRead(CallContext& ctx)
{
    const QString id = args::documentId(ctx.data(), QStringLiteral("convId"), kInboxConversationLabel);
    const QVariantMap conversation = inboxConversation(ctx, id);
    if (!inboxInScope(ctx, conversation))
        throw HttpsError::permissionDenied(QStringLiteral("Cette conversation est suivie par un autre agent."));
    // The typing indicator has no one to reach in the sandbox.
    if (args::flag(ctx.data(), QStringLiteral("typing")))
        return QVariantMap{{QStringLiteral("typing"), true}};

    const QString path = ctx.tenantPath(QStringLiteral("/conversations/") + id);
    QuerySpec incoming;
    incoming.collectionPath = path + QStringLiteral("/messages");
    incoming.filters = {{QStringLiteral("direction"), FilterOp::Equal, QStringLiteral("incoming")}};
    incoming.orders = {{QStringLiteral("timestamp"), true}};
    // Takes the newest incoming messages whatever their status, so those already read use up
    // places. If 185 of the 200 are read, 15 are updated and marked is 15.
    incoming.limit = kInboxReadMarkMessages;
    qint64 marked = 0;
    for (const auto& doc : ctx.tx().query(incoming)) {
        if (asText(doc.data.value(QStringLiteral("status"))) == u"read")
            continue;
        ctx.tx().update(doc.path, {{QStringLiteral("status"), QStringLiteral("read")}});
        ++marked;
    }
    // Runs even when no message was marked, so an unread flag left on the conversation is cleared
    // too. The two sla fields are set to null by an empty QVariant.
    ctx.tx().merge(path, {{QStringLiteral("unreadCount"), 0},
                          {QStringLiteral("hasUnread"), false},
                          {QStringLiteral("slaWarnedAt"), QVariant()},
                          {QStringLiteral("slaEscalatedAt"), QVariant()}});
    return QVariantMap{{QStringLiteral("marked"), marked}};
}

} // namespace

// The strings are the names by which the table knows the functions. The handlers for bulk
// assignment, stage renaming and deep deletion do not check the caller themselves and rely on the
// access given here. Contact stage sync, message search and the read mark check role, rights or
// scope inside.
void addInboxFunctions(FunctionTable& table)
{
    table.add(QStringLiteral("bulkAssignConversations"), inboxBulkAssign, Access::right(QStringLiteral("canAssign")));
    table.add(QStringLiteral("notifyAssignment"), inboxNotifyAssignment);
    table.add(QStringLiteral("renameStage"), inboxRenameStage, Access::admin());
    table.add(QStringLiteral("syncContactStage"), inboxSyncContactStage);
    table.add(QStringLiteral("searchMessages"), inboxSearchMessages);
    table.add(QStringLiteral("deleteConversationDeep"), inboxDeleteConversationDeep, Access::admin());
    table.add(QStringLiteral("marquerLuWhatsApp"), inboxMarkRead);
}

} // namespace zerya::server
