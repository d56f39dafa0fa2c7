// The AI agent answering clients on WhatsApp: a client's message coming in
// is answered by the workspace's agent through the platform's provider,
// handed to the team when the agent may not finish it, and followed up
// when the client falls silent after an answer.
//
// Every provider call runs away from the worker; what it brings back is
// written on the worker after the conversation is checked again. An
// incoming message the agent has taken is marked `aiSeen`, in the same
// commit as what it did, so that nothing is answered twice.

#include "server/functions.h"

#include "base/clock.h"
#include "base/log.h"
#include "base/values.h"
#include "common/models/catalog_item.h"
#include "common/models/field_operation.h"
#include "common/models/message_text_parts.h"
#include "common/models/quick_reply.h"
#include "common/models/record_reading.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/local/document_server.h"
#include "platform/cloud/local/local_backend.h"
#include "server/ai/ai_agent_prompt.h"
#include "server/ai/ai_chat.h"
#include "server/call_context.h"
#include "server/server_environment.h"
#include "server/ai/staff_questions.h"
#include "server/money/stock_ledger.h"
#include "server/ai/web_fetch.h"
#include "server/outbound/whatsapp_out.h"

#include <QSet>

#include <algorithm>
#include <atomic>
#include <memory>

namespace zerya::server {

using cloud::FieldValue;
using cloud::local::StoredDoc;
using cloud::local::StoredDoc;
using namespace zerya::values;

namespace {

// Older client messages are the team's: the agent never answers late.
constexpr qint64 kAiAgentFreshMs = 15LL * 60 * 1000;
// Applied to each workspace separately, newest conversations first, so when more than 200 are
// recent it is the oldest of them that a sweep leaves out.
constexpr int kAiAgentSweepConversations = 200;
// Also a bound per workspace, not for the whole poll. Conversations beyond it keep their
// `aiFollowUpAt` and are found again by the next poll.
constexpr int kAiAgentFollowUpsPerPoll = 50;
constexpr int kAiAgentMaxTokens = 800;
// Notes interleave with the messages: enough of them to find the last real one.
constexpr int kAiAgentLatestWindow = 10;
// Inactive articles are skipped among these many, in name order.
constexpr int kAiAgentCatalogScan = 1000;
// Demos are skipped among a client's latest operations.
constexpr int kAiAgentOperationsScan = 20;
// Bounds the invoices read, before the settled and cancelled ones are skipped, and not the number
// of debts found.
constexpr int kAiAgentOpenInvoices = 100;
constexpr int kAiAgentSaleLines = 10;
constexpr int kAiAgentQuickReplies = 100;
const char kAiAgentLogTag[] = "[AGENT IA]";

const QString kAiAgentIncoming = QStringLiteral("incoming");
const QString kAiAgentUnreadMotif = QStringLiteral("Message que l'agent ne lit pas");

// The state shared by the callbacks below. They hold it weakly and lock it on the worker, so work
// still pending when the watch goes away does nothing. `busy` and `sweepQueued` have no lock: the
// parts run by `away` must not touch them.
struct AiAgentWatch final : Cancelable {
    ServerEnvironment* env = nullptr;
    // A path enters in aiAgentTake and must leave at each end of its journey: a settled check,
    // aiAgentFinish or aiAgentStaffFinish. An exit that forgot to remove it would leave the
    // message skipped for as long as this watch lives, since both aiAgentTake and the commit
    // callback pass over busy paths.
    QSet<QString> busy; // incoming messages on their way: waiting out the delay or the provider
    bool sweepQueued = false;
    std::atomic<bool> active{true};

    void cancel() override { active = false; }
    bool isActive() const override { return active; }
};

// Paths read tenants/T/conversations/C/messages/M: section 1 gives T and section 3 gives C. Both
// helpers therefore take a conversation's path as well as a message's.
QString aiAgentTenantOf(const QString& path) { return path.section(QLatin1Char('/'), 1, 1); }
QString aiAgentConversationIdOf(const QString& path) { return path.section(QLatin1Char('/'), 3, 3); }

// Notes are stored among the messages, so whatever looks for the last real exchange, or for what
// the agent told the client, has to leave them out with this test.
bool aiAgentIsNote(const QVariantMap& message) { return asText(message.value(QStringLiteral("type"))) == u"system"; }

// False for a message that is gone. It is asked before any work starts and again once the provider
// has replied, since the message may have been deleted or taken during the call.
bool aiAgentUntakenIncoming(const std::optional<QVariantMap>& message)
{
    return message && asText(message->value(QStringLiteral("direction"))) == kAiAgentIncoming &&
           !asFlag(message->value(QStringLiteral("aiSeen")));
}

// Only people answer there: muted, waiting for the team, a blocked number,
// or a member of the team (whose questions are not a client's).
bool aiAgentSilentIn(const QVariantMap& conversation)
{
    return asFlag(conversation.value(QStringLiteral("aiMuted"))) ||
           asText(conversation.value(QStringLiteral("status"))) == u"pending" ||
           asFlag(conversation.value(QStringLiteral("blocked"))) || asFlag(conversation.value(QStringLiteral("worker")));
}

// A message without a time is never fresh. The limit is inclusive: one received at 10:00:00.000 is
// still taken at 10:15:00.000 (900000 ms) but not a millisecond later. A time slightly ahead of
// the server's clock gives a negative age and passes.
bool aiAgentFresh(const QVariantMap& message, const QDateTime& now)
{
    const std::optional<QDateTime> at = asOptionalDate(message.value(QStringLiteral("timestamp")));
    return at && at->msecsTo(now) <= kAiAgentFreshMs;
}

// What the model can read: a text, a button's or a list's answer.
bool aiAgentReadable(const QVariantMap& message)
{
    const QString type = asText(message.value(QStringLiteral("type")), QStringLiteral("text"));
    return (type == u"text" || type == u"interactive" || type == u"button") &&
           !asText(message.value(QStringLiteral("text"))).trimmed().isEmpty();
}

// The words the team reads in the hand-off. A photo captioned "Prix ?" gives "Une photo : « Prix ?
// »"; a type not listed here stays "Un message".
QString aiAgentUnreadableDetail(const QVariantMap& message)
{
    const QString type = asText(message.value(QStringLiteral("type")));
    QString what = QStringLiteral("Un message");
    if (type == u"image")
        what = QStringLiteral("Une photo");
    else if (type == u"video")
        what = QStringLiteral("Une vidéo");
    else if (type == u"audio")
        what = QStringLiteral("Un message vocal");
    else if (type == u"document")
        what = QStringLiteral("Un document");
    else if (type == u"sticker")
        what = QStringLiteral("Un autocollant");
    else if (type == u"location")
        what = QStringLiteral("Une position");
    const QString caption = asText(message.value(QStringLiteral("caption"))).trimmed();
    // Both values go in one arg call, so a "%1" typed by the client in the caption is kept as text
    // and not taken for a place to fill.
    return caption.isEmpty() ? what : QStringLiteral("%1 : « %2 »").arg(what, caption);
}

// Newest first: aiAgentLatest relies on it to stop at the first match, and aiAgentContext turns
// the order round for the prompt.
QList<StoredDoc> aiAgentRecentMessages(ServerTransaction& tx, const QString& conversationPath, int count)
{
    cloud::QuerySpec spec;
    spec.collectionPath = conversationPath + QStringLiteral("/messages");
    spec.orders = {{QStringLiteral("timestamp"), true}};
    spec.limit = count;
    return tx.query(spec);
}

// The conversation's latest message that is not a note.
std::optional<StoredDoc> aiAgentLatest(ServerTransaction& tx, const QString& conversationPath)
{
    // When the window holds nothing but notes the result is empty, which callers treat like a
    // message that is no longer the latest: nothing is sent.
    for (const StoredDoc& doc : aiAgentRecentMessages(tx, conversationPath, kAiAgentLatestWindow))
        if (!aiAgentIsNote(doc.data))
            return doc;
    return std::nullopt;
}

// Read from the workspace's record each time and not kept between steps, so that an agent switched
// off during a provider call is seen as off when the answer comes back.
AgentSettings aiAgentSettingsOf(const QVariantMap& tenant)
{
    return AgentSettings::fromMap(asMap(tenant.value(QStringLiteral("aiConfig"))));
}

// Does not commit: the mark belongs to the caller's transaction, together with the answer,
// hand-off or silence it stands for.
void aiAgentMarkSeen(ServerTransaction& tx, const QString& messagePath)
{
    tx.update(messagePath, {{QStringLiteral("aiSeen"), true}});
}

// The time of each message the agent writes: one write's answer, its parts,
// a quick reply and the notes would share the commit's time and could show
// in any order, so each takes a millisecond after the one before. On the worker only.
QDateTime aiAgentStamp()
{
    // Shared by all workspaces and without a lock, which is why it must stay on the worker.
    static QDateTime last;
    // Three writes within the same millisecond t get t, t+1 and t+2. The stamp may run up to a
    // second ahead of the clock this way; when the clock is a full second or more behind the last
    // stamp, it is taken as it is.
    QDateTime at = zerya::now().toUTC();
    // A clock set back (by more than a burst of writes) starts again from it.
    if (last.isValid() && at <= last && at.msecsTo(last) < 1000)
        at = last.addMSecs(1);
    last = at;
    return at;
}

// A note of the agent in the conversation: shown in the thread, never sent.
void aiAgentNote(ServerTransaction& tx, const QString& conversationPath, const QString& text)
{
    // The type "system" is what aiAgentIsNote looks for. With another type the note would become
    // the conversation's latest message, and the client's message under it would no longer count
    // as waiting. The write goes straight to the thread and not through writeOutgoingMessage,
    // which is for what the client receives.
    tx.set(conversationPath + QStringLiteral("/messages/") + cloud::generateId(),
           {
               {QStringLiteral("conversationId"), aiAgentConversationIdOf(conversationPath)},
               {QStringLiteral("direction"), QStringLiteral("outgoing")},
               {QStringLiteral("type"), QStringLiteral("system")},
               {QStringLiteral("status"), QStringLiteral("sent")},
               {QStringLiteral("text"), QStringLiteral("🤖 Agent IA : ") + text},
               {QStringLiteral("timestamp"), aiAgentStamp()},
               {QStringLiteral("aiGenerated"), true},
               {QStringLiteral("agentName"), kAiAgentSignature},
           });
}

// The conversation goes back to the team, with the record the call-back list reads.
void aiAgentHandOff(ServerTransaction& tx, const QString& conversationPath, const QVariantMap& conversation,
                  const AgentHandoff& handoff)
{
    const QString tenantId = aiAgentTenantOf(conversationPath);
    const QString conversationId = aiAgentConversationIdOf(conversationPath);
    const QString phone = asText(conversation.value(QStringLiteral("phone")));
    // From here aiAgentSilentIn holds for this conversation, so the agent stays out of it,
    // follow-ups included, until the status is changed.
    tx.update(conversationPath, {{QStringLiteral("status"), QStringLiteral("pending")}});
    tx.set(QStringLiteral("tenants/%1/aiHandoffs/").arg(tenantId) + cloud::generateId(),
           {
               {QStringLiteral("type"), handoff.type},
               {QStringLiteral("status"), QStringLiteral("pending")},
               {QStringLiteral("conversationId"), conversationId},
               {QStringLiteral("contactName"), asText(conversation.value(QStringLiteral("contactName")))},
               {QStringLiteral("business"), asMap(conversation.value(QStringLiteral("business")))},
               {QStringLiteral("phone"), phone.isEmpty() ? conversationId : phone},
               {QStringLiteral("city"), asText(conversation.value(QStringLiteral("city")))},
               {QStringLiteral("motif"), handoff.motif},
               {QStringLiteral("detail"), handoff.detail},
               {QStringLiteral("rappels"), 0},
               {QStringLiteral("createdAt"), FieldValue::serverTimestamp()},
           });
    // An order is best told by its detail (what was ordered), the other hand-offs by their motif;
    // each falls back on the other when its first choice is empty.
    const QString note =
        handoff.type == u"commande"
            ? QStringLiteral("commande notée pour rappel — %1")
                  .arg(handoff.detail.isEmpty() ? handoff.motif : handoff.detail)
            : QStringLiteral("conversation confiée à l'équipe — %1")
                  .arg(handoff.motif.isEmpty() ? handoff.detail : handoff.motif);
    aiAgentNote(tx, conversationPath, note);
}

// Two settings govern hand-offs: "commande" depends on `orders`, any other type on `handover`.
// With orders on and handover off, an order is still passed to the team while a request to speak
// to someone is not.
bool aiAgentHandoffAllowed(const AgentSettings& s, const std::optional<AgentHandoff>& handoff)
{
    if (!handoff)
        return false;
    return handoff->type == u"commande" ? s.orders : s.handover;
}

// Where a client message stands for the agent.
struct AiAgentCheck {
    // Drop comes from the early returns of aiAgentCheck and leaves the message unmarked, whereas
    // Silent marks it for good: a conversation unmuted later does not get an answer to what was
    // written while it was muted.
    enum Kind {
        Drop,       // not the agent's (gone, old, not the latest, agent off): nothing written
        // The message is unmarked and leaves `busy`, so the sweep queued by a write under
        // aiProviders can take it again, as long as it is still within the fifteen minutes.
        Wait,       // no provider yet: nothing written, looked at again when one is set
        Silent,     // the agent stays silent: marked
        Unreadable, // handed off without a call, or silent
        Answer,
        StaffAnswer,     // a colleague's question about the business
        StaffNoProvider, // told at once that nothing can answer
    } kind = Drop;
    QVariantMap tenant;
    QVariantMap conversation;
    QVariantMap message;
    AgentSettings settings;
    // Set whenever the kind is Answer or StaffAnswer. The code that prepares the call dereferences
    // it without a test, so a new kind that leads to a call must keep this true.
    std::optional<AiProviderAccess> provider;
    std::optional<StaffMember> staff;
};

// Decides without writing, and is run twice for a message: when it comes in and again after the
// delay. The order of the tests matters, as each one assumes that the earlier ones did not apply.
AiAgentCheck aiAgentCheck(ServerTransaction& tx, const QString& path)
{
    AiAgentCheck c;
    const std::optional<QVariantMap> message = tx.get(path);
    if (!aiAgentUntakenIncoming(message) || !aiAgentFresh(*message, zerya::now().toUTC()))
        return c;
    const QString conversationPath = conversationPathOfMessage(path);
    const std::optional<QVariantMap> conversation = tx.get(conversationPath);
    if (!conversation)
        return c;
    const std::optional<StoredDoc> latest = aiAgentLatest(tx, conversationPath);
    // When a client sends three messages in a row, the first two stop here and the last one is
    // answered. The earlier ones are not lost to the model, since aiAgentContext reads them into
    // the history.
    if (!latest || latest->path != path)
        return c;
    c.message = *message;
    c.conversation = *conversation;
    c.tenant = tx.get(QStringLiteral("tenants/") + aiAgentTenantOf(path)).value_or(QVariantMap());
    c.settings = aiAgentSettingsOf(c.tenant);
    // A recognised colleague's questions, even with the agent off; a client never gets here.
    if (c.settings.entrepriseLookup)
        c.staff = recognisedStaff(tx, aiAgentTenantOf(path), aiAgentConversationIdOf(conversationPath));
    // Must come before the tests on the agent's settings and on aiAgentSilentIn: the latter is
    // true of a conversation flagged `worker`, and would silence the very people this branch is
    // for. A pending status does not stop a colleague's question either.
    if (c.staff) {
        if (asFlag(c.conversation.value(QStringLiteral("aiMuted"))) ||
            asFlag(c.conversation.value(QStringLiteral("blocked"))) || !aiAgentReadable(c.message)) {
            c.kind = AiAgentCheck::Silent;
            return c;
        }
        c.provider = activeChatProvider(tx);
        c.kind = c.provider ? AiAgentCheck::StaffAnswer : AiAgentCheck::StaffNoProvider;
        return c;
    }
    // The kind is still Drop, so nothing is marked and a sweep may yet take the message if the
    // agent is switched on while it is fresh.
    if (!c.settings.enabled || !c.settings.whatsapp)
        return c;
    // Tested before readability, so that a photo sent in a muted or already pending conversation
    // does not create another hand-off.
    if (aiAgentSilentIn(c.conversation)) {
        c.kind = AiAgentCheck::Silent;
        return c;
    }
    if (!aiAgentReadable(c.message)) {
        c.kind = AiAgentCheck::Unreadable;
        return c;
    }
    // Looked up last: a missing provider matters only for a message the agent would really answer.
    c.provider = activeChatProvider(tx);
    c.kind = c.provider ? AiAgentCheck::Answer : AiAgentCheck::Wait;
    return c;
}

// Declared ahead because aiAgentSettle sends the reply to a colleague when no provider is set.
void aiAgentSendAnswer(ServerTransaction& tx, const QString& conversationPath, const QString& text);

// Writes what a check decides short of an answer; false when an answer is due.
bool aiAgentSettle(ServerTransaction& tx, const QString& path, const AiAgentCheck& c)
{
    // The caller commits in both cases. There is no default, so a kind added to the enum and
    // forgotten here would leave the switch and be reported as an answer due.
    switch (c.kind) {
    case AiAgentCheck::Drop:
    case AiAgentCheck::Wait:
        return true;
    case AiAgentCheck::Silent:
        aiAgentMarkSeen(tx, path);
        return true;
    case AiAgentCheck::Unreadable:
        // With hand-offs off, the message is only marked: nothing is sent and nobody is told. The
        // mark is needed then, because the conversation does not become pending and a sweep would
        // come back to the message.
        if (c.settings.handover)
            aiAgentHandOff(tx, conversationPathOfMessage(path), c.conversation,
                         {QStringLiteral("attente"), kAiAgentUnreadMotif, aiAgentUnreadableDetail(c.message)});
        aiAgentMarkSeen(tx, path);
        return true;
    case AiAgentCheck::StaffNoProvider:
        zlog(kAiAgentLogTag, QStringLiteral("%1 (entreprise) : aucun fournisseur d'IA actif, l'employé en est averti.")
                                 .arg(aiAgentTenantOf(path)));
        // The reply and the mark share one transaction, so a provider set later does not lead to a
        // second reply to the same question.
        aiAgentSendAnswer(tx, conversationPathOfMessage(path), kStaffNoProviderReply);
        aiAgentMarkSeen(tx, path);
        return true;
    case AiAgentCheck::Answer:
    case AiAgentCheck::StaffAnswer:
        break;
    }
    return false;
}

// The stages in pipeline order, as the prompt lists them. The sort is stable, so stages with the
// same `order` keep the order in which they were listed.
QList<StoredDoc> aiAgentStages(ServerTransaction& tx, const QString& tenantId)
{
    QList<StoredDoc> stages = tx.list(QStringLiteral("tenants/%1/stages").arg(tenantId));
    std::stable_sort(stages.begin(), stages.end(), [](const StoredDoc& a, const StoredDoc& b) {
        return asInteger(a.data.value(QStringLiteral("order"))) < asInteger(b.data.value(QStringLiteral("order")));
    });
    return stages;
}

// Strict on purpose of type: only a stored boolean true counts. A text "true" or a number 1 reads
// as false here.
bool aiAgentStageFlag(const StoredDoc& stage, const char* key)
{
    const QVariant v = stage.data.value(QString::fromLatin1(key));
    return v.typeId() == QMetaType::Bool && v.toBool();
}

// The day is taken in UTC whatever the server's time zone: 2030-01-31 23:30 UTC gives 31/01/2030.
// A value that is not a date and time passes through as its own text.
QString aiAgentDateText(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toUTC().date().toString(QStringLiteral("dd/MM/yyyy"));
    return asText(v);
}

// Takes the list by value and sorts that copy, ignoring case and surrounding spaces.
QList<StoredDoc> aiAgentByName(QList<StoredDoc> docs)
{
    std::stable_sort(docs.begin(), docs.end(), [](const StoredDoc& a, const StoredDoc& b) {
        return asText(a.data.value(QStringLiteral("name"))).trimmed().compare(
                   asText(b.data.value(QStringLiteral("name"))).trimmed(), Qt::CaseInsensitive) < 0;
    });
    return docs;
}

// The active articles with their sale price, and each product's quantity per branch when stock is kept.
void aiAgentReadCatalog(ServerTransaction& tx, const QString& tenantId, AgentContext& ctx)
{
    cloud::QuerySpec spec;
    spec.collectionPath = QStringLiteral("tenants/%1/catalog").arg(tenantId);
    spec.orders = {{QStringLiteral("name"), false}};
    spec.limit = kAiAgentCatalogScan;
    // Runs parallel to ctx.catalog: both lists grow in the same iteration, after every test that
    // can skip an article. Adding a skip between the two appends would give quantities to the
    // wrong articles.
    QStringList productIds; // beside each entry; empty for a service
    for (const StoredDoc& doc : tx.query(spec)) {
        if (ctx.catalog.size() >= kAgentCatalogItems)
            break;
        models::CatalogItem item;
        // One record that cannot be read is left out and the others still reach the prompt. The
        // same holds for the operations and quick replies below.
        try {
            item = models::CatalogItem::fromMap(doc.id, doc.data);
        } catch (const models::FormatError&) {
            continue;
        }
        if (!item.active || item.name.trimmed().isEmpty())
            continue;
        ctx.catalog.append({item.name.trimmed(), item.pv, item.devise, !item.isProduct(), {}});
        productIds.append(item.isProduct() ? doc.id : QString());
    }
    const QVariantMap stock =
        tx.get(QStringLiteral("tenants/%1/automations/stock").arg(tenantId)).value_or(QVariantMap());
    // Tells apart two cases that look alike in the entries: stock not kept, where the quantities
    // stay empty, and stock kept with nothing left.
    ctx.stockKept = asFlag(stock.value(QStringLiteral("enabled")));
    if (!ctx.stockKept)
        return;
    const QList<StoredDoc> branches = aiAgentByName(tx.list(QStringLiteral("tenants/%1/cities").arg(tenantId)));
    for (qsizetype i = 0; i < ctx.catalog.size(); ++i) {
        if (productIds[i].isEmpty())
            continue;
        // One read per product and branch: 30 products in 4 branches make 120 reads on the worker.
        // A branch without a level record is listed with 0, so each product shows all the
        // branches.
        for (const StoredDoc& branch : branches) {
            const std::optional<QVariantMap> level = tx.get(
                QStringLiteral("tenants/%1/stockLevels/").arg(tenantId) + stockLevelId(branch.id, productIds[i]));
            ctx.catalog[i].stock.append({asText(branch.data.value(QStringLiteral("name"))).trimmed(),
                                         level ? asNumber(level->value(QStringLiteral("qte"))) : 0.0});
        }
    }
}

// Adds currency by currency and never converts. With USD 10 already in the list, adding USD 5 and
// CDF 2000 gives USD 15 and CDF 2000; a new currency goes to the end.
void aiAgentAddAmounts(QList<QPair<QString, double>>& into, const models::MontantsParDevise& amounts)
{
    for (const QString& devise : amounts.keys()) {
        auto it = std::find_if(into.begin(), into.end(), [&devise](const auto& p) { return p.first == devise; });
        if (it == into.end())
            into.append({devise, amounts.value(devise)});
        else
            it->second += amounts.value(devise);
    }
}

// The client's latest sales and what the open invoices still owe, as the debts book counts them.
void aiAgentReadClientHistory(ServerTransaction& tx, const QString& tenantId, const QString& conversationId,
                              AgentContext& ctx)
{
    // Uses two queries because they answer different questions: an unpaid invoice can be far older
    // than the latest operations, and would be missed if the debts were counted from the first
    // query alone.
    const QString operations = QStringLiteral("tenants/%1/operations").arg(tenantId);
    const cloud::Filter mine{QStringLiteral("conversationId"), cloud::FilterOp::Equal, conversationId};
    cloud::QuerySpec latest;
    latest.collectionPath = operations;
    latest.filters = {mine};
    latest.orders = {{QStringLiteral("createdAt"), true}};
    latest.limit = kAiAgentOperationsScan;
    for (const StoredDoc& doc : tx.query(latest)) {
        if (ctx.sales.size() >= kAgentSales)
            break;
        models::FieldOperation op;
        try {
            op = models::FieldOperation::fromMap(doc.id, doc.data);
        } catch (const models::FormatError&) {
            continue;
        }
        if (op.kind == models::OperationKind::demo)
            continue;
        AgentSale sale;
        sale.at = op.createdAt;
        // The totals come from the whole operation while the lines below are cut to ten, so for a
        // long sale the amount covers more than the lines shown.
        aiAgentAddAmounts(sale.totals, op.totalsByCurrency());
        // The quantity fills its place first and the name last, so a "%" sequence in an article's
        // name is not replaced in its turn.
        for (const models::OperationLine& line : op.lines.mid(0, kAiAgentSaleLines))
            sale.lines << QStringLiteral("%1 × %2").arg(line.qte).arg(line.name.trimmed());
        ctx.sales.append(sale);
    }
    cloud::QuerySpec invoices;
    invoices.collectionPath = operations;
    invoices.filters = {mine, {QStringLiteral("kind"), cloud::FilterOp::Equal, QStringLiteral("invoice")}};
    invoices.limit = kAiAgentOpenInvoices;
    for (const StoredDoc& doc : tx.query(invoices)) {
        // The presence of the field is enough; its value is not looked at.
        if (doc.data.contains(QStringLiteral("debtCancelledAt")))
            continue;
        try {
            const models::FieldOperation op = models::FieldOperation::fromMap(doc.id, doc.data);
            // What is added is the remainder and not the invoice's total. An invoice of 100 with
            // 40 paid adds 60 to what the client owes, and one with a settlement date adds
            // nothing.
            if (!op.settledAt)
                aiAgentAddAmounts(ctx.owed, op.remainingByCurrency());
        } catch (const models::FormatError&) {
        }
    }
}

// The label the model sees beside each quick reply: an image with buttons gives "image, boutons",
// a list without media "texte, liste".
QString aiAgentQuickReplyKind(const models::AutoMessageContent& content)
{
    QString kind = QStringLiteral("texte");
    if (content.hasMedia()) {
        switch (content.mediaType) {
        case models::AutoMediaType::Image:
            kind = QStringLiteral("image");
            break;
        case models::AutoMediaType::Video:
            kind = QStringLiteral("vidéo");
            break;
        case models::AutoMediaType::Document:
            kind = QStringLiteral("document");
            break;
        case models::AutoMediaType::Audio:
            kind = QStringLiteral("audio");
            break;
        case models::AutoMediaType::None:
            break;
        }
    }
    if (content.kind == models::AutoMessageKind::Buttons)
        kind += QStringLiteral(", boutons");
    else if (content.kind == models::AutoMessageKind::List)
        kind += QStringLiteral(", liste");
    return kind;
}

// The same test serves to list the quick replies in the prompt and to send one, so a reply whose
// content has become invalid in between is not sent.
std::optional<models::QuickReply> aiAgentQuickReplyOf(const StoredDoc& doc)
{
    try {
        models::QuickReply reply = models::QuickReply::fromMap(doc.id, doc.data);
        if (reply.content.isValid())
            return reply;
    } catch (const models::FormatError&) {
    }
    return std::nullopt;
}

QString aiAgentQuickReplyTitle(const models::QuickReply& reply)
{
    return reply.shortcut.isEmpty() ? reply.preview() : QStringLiteral("/") + reply.shortcut;
}

// The document's id goes into the prompt since it is what the model gives back to name a quick
// reply, and what aiAgentSendQuickReply looks up.
void aiAgentReadQuickReplies(ServerTransaction& tx, const QString& tenantId, AgentContext& ctx)
{
    cloud::QuerySpec spec;
    spec.collectionPath = QStringLiteral("tenants/%1/quickReplies").arg(tenantId);
    spec.limit = kAiAgentQuickReplies;
    for (const StoredDoc& doc : tx.query(spec))
        if (const std::optional<models::QuickReply> reply = aiAgentQuickReplyOf(doc))
            ctx.quickReplies.append(
                {doc.id, aiAgentQuickReplyTitle(*reply), aiAgentQuickReplyKind(reply->content), reply->content.text});
}

// What the prompt needs, read on the worker and copied to the call.
AgentContext aiAgentContext(ServerTransaction& tx, const QString& conversationPath, const QVariantMap& tenant,
                          const QVariantMap& conversation, const AgentSettings& settings)
{
    // Everything is copied by value: the context is used away from the worker, where the store
    // must not be read, and the transaction it came from has ended by then.
    AgentContext ctx;
    ctx.settings = settings;
    ctx.businessName = asText(tenant.value(QStringLiteral("displayName"))).trimmed();
    if (ctx.businessName.isEmpty())
        ctx.businessName = asText(tenant.value(QStringLiteral("name"))).trimmed();
    ctx.contactName = asText(conversation.value(QStringLiteral("contactName")));
    ctx.stage = asText(conversation.value(QStringLiteral("stage")));
    ctx.city = asText(conversation.value(QStringLiteral("city")));
    ctx.business = asMap(conversation.value(QStringLiteral("business")));
    ctx.subscriptionEnd = aiAgentDateText(conversation.value(QStringLiteral("subscriptionEnd")));

    QList<AgentLine> lines;
    // Twice the history is read because notes and messages without words are skipped. A thread
    // with a note after every message would otherwise fill only half of it.
    for (const StoredDoc& doc : aiAgentRecentMessages(tx, conversationPath, kAgentHistory * 2)) {
        if (aiAgentIsNote(doc.data))
            continue;
        const bool fromClient = asText(doc.data.value(QStringLiteral("direction"))) == kAiAgentIncoming;
        // Done before the text is looked at, so an answer of the agent counts even when it is a
        // media without caption or is older than the history kept.
        if (!fromClient && asFlag(doc.data.value(QStringLiteral("aiGenerated"))))
            ctx.agentWroteBefore = true;
        QString text = asText(doc.data.value(QStringLiteral("text"))).trimmed();
        if (text.isEmpty())
            text = asText(doc.data.value(QStringLiteral("caption"))).trimmed();
        // Goes on and does not break once the history is full: the remaining messages still tell
        // whether the agent has written before.
        if (text.isEmpty() || lines.size() >= kAgentHistory)
            continue;
        // The messages come newest first, so putting each one in front leaves the history in the
        // order it was written.
        lines.prepend({fromClient, text});
    }
    ctx.history = lines;
    const QString tenantId = aiAgentTenantOf(conversationPath);
    // The lists of names are filled only when the matching setting is on. Lost stages are not
    // offered, and aiAgentSetStage refuses them as well should the model name one anyway.
    if (settings.setStage)
        for (const StoredDoc& stage : aiAgentStages(tx, tenantId))
            if (!aiAgentStageFlag(stage, "isLost"))
                ctx.stageNames << asText(stage.data.value(QStringLiteral("name"))).trimmed();
    if (settings.setCity)
        for (const StoredDoc& city : tx.list(QStringLiteral("tenants/%1/cities").arg(tenantId)))
            ctx.cityNames << asText(city.data.value(QStringLiteral("name"))).trimmed();
    if (settings.catalogLookup)
        aiAgentReadCatalog(tx, tenantId, ctx);
    if (settings.clientContext && settings.clientHistory)
        aiAgentReadClientHistory(tx, tenantId, aiAgentConversationIdOf(conversationPath), ctx);
    if (settings.sendFile)
        aiAgentReadQuickReplies(tx, tenantId, ctx);
    if (!ctx.agentWroteBefore) {
        // Beyond the messages read: any answer of the agent in this conversation.
        cloud::QuerySpec spec;
        spec.collectionPath = conversationPath + QStringLiteral("/messages");
        spec.filters = {{QStringLiteral("aiGenerated"), cloud::FilterOp::Equal, true}};
        spec.limit = kAiAgentLatestWindow;
        // The agent's notes carry `aiGenerated` too and match the filter, hence the second test: a
        // note alone does not mean that the client has heard from the agent.
        for (const StoredDoc& doc : tx.query(spec))
            if (!aiAgentIsNote(doc.data))
                ctx.agentWroteBefore = true;
    }
    return ctx;
}

// Finds a record from a name the model wrote, ignoring case and surrounding spaces: " kolwezi "
// finds "Kolwezi". An empty name finds nothing, even if a record has an empty name; among
// duplicates the first one is returned.
std::optional<StoredDoc> aiAgentNamed(const QList<StoredDoc>& docs, const QString& name)
{
    const QString wanted = name.trimmed();
    if (wanted.isEmpty())
        return std::nullopt;
    for (const StoredDoc& doc : docs)
        if (asText(doc.data.value(QStringLiteral("name"))).trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return doc;
    return std::nullopt;
}

// A move along the workspace's pipeline: forward only, never out of a won or lost file, never to lost.
void aiAgentSetStage(ServerTransaction& tx, const QString& conversationPath, const QVariantMap& conversation,
                   const QString& name)
{
    const QList<StoredDoc> stages = aiAgentStages(tx, aiAgentTenantOf(conversationPath));
    const std::optional<StoredDoc> target = aiAgentNamed(stages, name);
    if (!target || aiAgentStageFlag(*target, "isLost"))
        return;
    // The stored spelling is what gets written, not the model's, so the conversation's stage keeps
    // matching the pipeline by name.
    const QString targetName = asText(target->data.value(QStringLiteral("name"))).trimmed();
    const QString currentName = asText(conversation.value(QStringLiteral("stage")));
    // When the current stage is empty or no longer in the pipeline there is nothing to compare
    // with, and any target that is not a lost stage is accepted.
    if (const std::optional<StoredDoc> current = aiAgentNamed(stages, currentName)) {
        if (aiAgentStageFlag(*current, "isWon") || aiAgentStageFlag(*current, "isLost"))
            return;
        const QString order = QStringLiteral("order");
        // An equal order is refused too. From a stage of order 2, targets of order 1 and 2 change
        // nothing and one of order 3 goes through; naming the current stage again thus writes
        // neither a new `stageAt` nor a note.
        if (asInteger(target->data.value(order)) <= asInteger(current->data.value(order)))
            return;
    }
    // The reason and the note were written about the stage being left, so they go in the same
    // update.
    tx.update(conversationPath, {{QStringLiteral("stage"), targetName},
                                 {QStringLiteral("stageAt"), FieldValue::serverTimestamp()},
                                 {QStringLiteral("lostReason"), FieldValue::deleteField()},
                                 {QStringLiteral("stageNote"), FieldValue::deleteField()}});
    aiAgentNote(tx, conversationPath, QStringLiteral("étape de vente « %1 »").arg(targetName));
}

void aiAgentSetCity(ServerTransaction& tx, const QString& conversationPath, const QVariantMap& conversation,
                  const QString& name)
{
    const std::optional<StoredDoc> city =
        aiAgentNamed(tx.list(QStringLiteral("tenants/%1/cities").arg(aiAgentTenantOf(conversationPath))), name);
    if (!city)
        return;
    const QString cityName = asText(city->data.value(QStringLiteral("name"))).trimmed();
    // Avoids a note in the thread each time the model repeats the branch the client already has.
    if (asText(conversation.value(QStringLiteral("city"))).trimmed() == cityName)
        return;
    // As the application attaches a client: the branch by its name.
    tx.update(conversationPath, {{QStringLiteral("city"), cityName}});
    aiAgentNote(tx, conversationPath, QStringLiteral("rattaché à la succursale « %1 »").arg(cityName));
}

// Only a name the record does not hold yet.
void aiAgentSetBusiness(ServerTransaction& tx, const QString& conversationPath, const QVariantMap& conversation,
                      const QString& name)
{
    const QString entreprise = name.trimmed().left(200);
    const QVariantMap business = asMap(conversation.value(QStringLiteral("business")));
    if (entreprise.isEmpty() || !asText(business.value(QStringLiteral("entreprise"))).trimmed().isEmpty())
        return;
    // Only `entreprise` is passed, so this has to be a merge: replacing the whole `business` map
    // would lose its other entries.
    tx.merge(conversationPath, {{QStringLiteral("business"), QVariantMap{{QStringLiteral("entreprise"), entreprise}}}});
    aiAgentNote(tx, conversationPath, QStringLiteral("entreprise du client notée — %1").arg(entreprise));
}

// The settings are tested again here because the ones the prompt was built with may have changed
// during the call. `conversation` was read before these writes; the three actions touch different
// fields, so none of them needs to see what another wrote.
void aiAgentApplyActions(ServerTransaction& tx, const QString& conversationPath, const QVariantMap& conversation,
                       const AgentSettings& settings, const AgentReply& reply)
{
    if (settings.setStage && !reply.stage.isEmpty())
        aiAgentSetStage(tx, conversationPath, conversation, reply.stage);
    if (settings.setCity && !reply.city.isEmpty())
        aiAgentSetCity(tx, conversationPath, conversation, reply.city);
    if (settings.setBusiness && !reply.business.isEmpty())
        aiAgentSetBusiness(tx, conversationPath, conversation, reply.business);
}

// WhatsApp refuses longer texts: a long answer leaves in parts.
void aiAgentSendAnswer(ServerTransaction& tx, const QString& conversationPath, const QString& text)
{
    // Every part is written in the caller's transaction with its own stamp, so a long answer is
    // recorded whole and its parts show in order.
    for (const QString& part : models::splitForWhatsapp(text))
        writeOutgoingMessage(tx, aiAgentTenantOf(conversationPath), aiAgentConversationIdOf(conversationPath),
                             {{QStringLiteral("type"), QStringLiteral("text")},
                              {QStringLiteral("text"), part},
                              {QStringLiteral("agentName"), kAiAgentSignature},
                              {QStringLiteral("aiGenerated"), true},
                              {QStringLiteral("timestamp"), aiAgentStamp()}});
}

// The messages of a quick reply as the application's composer sends it: a
// voice note without caption after its text, a media with its text as
// caption, buttons or a list with the media inside or just before.
QList<QVariantMap> aiAgentQuickReplyMessages(const models::AutoMessageContent& content)
{
    using models::AutoMediaType;
    using models::AutoMessageKind;
    const QString text = content.text.trimmed();
    const AutoMessageKind kind = content.sentKind();
    const QString mediaType = content.mediaType == AutoMediaType::None ? QStringLiteral("document")
                                                                       : models::toText(content.mediaType);
    // For a media the `text` field holds the file's name, and the words meant for the client go in
    // `caption`. A missing caption or MIME type leaves its key out altogether.
    const auto media = [&](const QString& caption) {
        QVariantMap m{{QStringLiteral("type"), mediaType},
                      {QStringLiteral("text"), content.fileName.value_or(QString())},
                      {QStringLiteral("mediaUrl"), content.mediaUrl.value_or(QString())}};
        if (content.mimeType)
            m.insert(QStringLiteral("mimeType"), *content.mimeType);
        if (!caption.isEmpty())
            m.insert(QStringLiteral("caption"), caption);
        return m;
    };
    const QVariantMap plain{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), text}};

    QList<QVariantMap> out;
    if (kind == AutoMessageKind::Simple) {
        // A voice note saved with the text "Bonjour" gives two messages, the text and then the
        // audio. An image with the same text gives one, with the text as its caption. A reply with
        // neither media nor text gives an empty list.
        if (content.hasMedia() && content.mediaType == AutoMediaType::Audio) {
            if (!text.isEmpty())
                out << plain;
            out << media({});
        } else if (content.hasMedia()) {
            out << media(text);
        } else if (!text.isEmpty()) {
            out << plain;
        }
        return out;
    }
    const bool separately = content.hasMedia() && content.mediaGoesSeparately();
    // Sent without caption, because the text goes into the body of the interactive message that
    // follows and would otherwise appear twice.
    if (separately)
        out << media({});
    const QStringList titles = content.sentOptions();
    QVariantMap interactive;
    if (kind == AutoMessageKind::List) {
        QVariantList listRows;
        // Identifiers count from 1 in the order of the options: three titles give opt_1, opt_2 and
        // opt_3. The buttons below are numbered in the same way.
        for (qsizetype i = 0; i < titles.size(); ++i)
            listRows.append(QVariantMap{{QStringLiteral("id"), QStringLiteral("opt_%1").arg(i + 1)},
                                        {QStringLiteral("title"), titles[i]}});
        const QString label = content.listButtonLabel.trimmed().isEmpty() ? QStringLiteral("Voir les options")
                                                                           : content.listButtonLabel.trimmed();
        interactive.insert(QStringLiteral("type"), QStringLiteral("list"));
        interactive.insert(QStringLiteral("action"),
                           QVariantMap{{QStringLiteral("button"), label},
                                       {QStringLiteral("sections"),
                                        QVariantList{QVariantMap{{QStringLiteral("title"), QStringLiteral("Options")},
                                                                 {QStringLiteral("rows"), listRows}}}}});
    } else {
        QVariantList replyButtons;
        for (qsizetype i = 0; i < titles.size(); ++i)
            replyButtons.append(QVariantMap{
                {QStringLiteral("type"), QStringLiteral("reply")},
                {QStringLiteral("reply"), QVariantMap{{QStringLiteral("id"), QStringLiteral("opt_%1").arg(i + 1)},
                                                      {QStringLiteral("title"), titles[i]}}}});
        interactive.insert(QStringLiteral("type"), QStringLiteral("button"));
        // The media goes in the header only when it was not already sent on its own above.
        if (content.hasMedia() && !separately) {
            // WhatsApp expects the media under a key named after its type, so `mediaType` serves
            // both as the value of "type" and as the key: {"type": "image", "image": {"link":
            // ...}}. A file name has meaning only for a document.
            QVariantMap link{{QStringLiteral("link"), content.mediaUrl.value_or(QString())}};
            if (content.mediaType == AutoMediaType::Document && content.fileName && !content.fileName->isEmpty())
                link.insert(QStringLiteral("filename"), *content.fileName);
            interactive.insert(QStringLiteral("header"),
                               QVariantMap{{QStringLiteral("type"), mediaType}, {mediaType, link}});
        }
        interactive.insert(QStringLiteral("action"), QVariantMap{{QStringLiteral("buttons"), replyButtons}});
    }
    interactive.insert(QStringLiteral("body"), QVariantMap{{QStringLiteral("text"), text}});
    // The text is repeated outside the interactive part so that the thread, and aiAgentContext
    // when it builds the history, can read it like any other message.
    out << QVariantMap{{QStringLiteral("type"), QStringLiteral("interactive")},
                       {QStringLiteral("text"), text},
                       {QStringLiteral("interactive"), interactive},
                       {QStringLiteral("templateButtons"), QVariant(titles).toList()}};
    return out;
}

// The quick reply the model named, sent with its note; an identifier the workspace does not hold sends nothing.
void aiAgentSendQuickReply(ServerTransaction& tx, const QString& conversationPath, const QString& id)
{
    // The id is text produced by the model and becomes the last segment of a path. A slash in it
    // would address another document than a quick reply of this workspace, so such an id is
    // refused before the path is built.
    if (id.isEmpty() || id.contains(QLatin1Char('/')) || id == u"." || id == u"..")
        return;
    const QString tenantId = aiAgentTenantOf(conversationPath);
    const QString path = QStringLiteral("tenants/%1/quickReplies/").arg(tenantId) + id;
    // Read again and not taken from the prompt's list: the reply may have been changed or deleted
    // during the provider call.
    const std::optional<QVariantMap> stored = tx.get(path);
    if (!stored)
        return;
    const std::optional<models::QuickReply> reply = aiAgentQuickReplyOf(StoredDoc{path, id, *stored});
    if (!reply)
        return;
    for (QVariantMap message : aiAgentQuickReplyMessages(reply->content)) {
        message.insert(QStringLiteral("agentName"), kAiAgentSignature);
        message.insert(QStringLiteral("aiGenerated"), true);
        message.insert(QStringLiteral("timestamp"), aiAgentStamp());
        writeOutgoingMessage(tx, tenantId, aiAgentConversationIdOf(conversationPath), message);
    }
    // Written after the messages, so its stamp places it below them in the thread.
    aiAgentNote(tx, conversationPath,
                QStringLiteral("réponse rapide envoyée — %1").arg(aiAgentQuickReplyTitle(*reply)));
}

void aiAgentLogFailure(const QString& tenantId, const QString& channel, const ChatReply& reply)
{
    // Neither the key nor the conversation's words: the status alone.
    zlog(kAiAgentLogTag, reply.reached
                           ? QStringLiteral("%1 (%2) : le fournisseur a refusé l'appel (HTTP %3), rien n'est envoyé.")
                                 .arg(tenantId, channel)
                                 .arg(reply.httpStatus)
                           : QStringLiteral("%1 (%2) : le fournisseur ne répond pas, rien n'est envoyé.")
                                 .arg(tenantId, channel));
}

// A page read off the worker, carried back so that aiAgentFinish can record the fetch in its
// transaction.
struct AiAgentPageFetch {
    QString pageId;
    FetchedPage page;
};

// The pages the model asked for, from the cache or their address; off the worker.
QList<AgentPageText> aiAgentReadPages(const QList<AgentWebPage>& pages, const QStringList& asked,
                                    QList<AiAgentPageFetch>& fetched)
{
    QList<AgentPageText> texts;
    // The result follows the order in which the model asked. An identifier that matches no page of
    // the workspace is passed over.
    for (const QString& id : asked) {
        for (const AgentWebPage& page : pages) {
            if (page.id != id)
                continue;
            QString text;
            // Tests whether a cached text exists, not whether it has words: an empty one still
            // counts and avoids a new fetch.
            if (page.cachedText) {
                text = *page.cachedText;
            } else {
                FetchedPage read = fetchPageText(page.url);
                // The text must be copied before `read` is moved into `fetched`. A failed fetch
                // leaves it empty, and the page is still handed to the model under its label.
                if (read.ok())
                    text = read.text;
                fetched.append({page.id, std::move(read)});
            }
            texts.append({page.id, page.label, text.left(kAgentPageChars)});
        }
    }
    return texts;
}

// The answer back on the worker: journalled, then written if the conversation still wants it.
void aiAgentFinish(const std::shared_ptr<AiAgentWatch>& w, Store& b, const QString& path,
                 const AiProviderAccess& provider, const QList<ChatReply>& replies,
                 const QList<AiAgentPageFetch>& fetched)
{
    // Done first, so that every return below leaves the message free. The mark written in this
    // transaction is what then keeps it from being taken again.
    w->busy.remove(path);
    ServerTransaction tx(b);
    const QString tenantId = aiAgentTenantOf(path);
    const QString conversationPath = conversationPathOfMessage(path);
    // Each call is journalled, including failed ones and those whose answer is dropped below: the
    // provider was called all the same. This is why the early returns commit.
    for (const ChatReply& r : replies)
        writeAiUsage(tx, tenantId, QStringLiteral("whatsapp"), provider, r);
    for (const AiAgentPageFetch& f : fetched)
        recordWebPageFetch(tx, tenantId, f.pageId, f.page);
    // The list is never empty, as aiAgentAnswer always makes a first call. When pages were asked
    // for, the second reply replaces the first, even if it failed.
    const ChatReply& last = replies.last();
    if (!aiAgentUntakenIncoming(tx.get(path))) {
        tx.commit();
        return;
    }
    // Taken even when the call failed: a broken provider is not called again on every sweep.
    aiAgentMarkSeen(tx, path);
    if (!last.ok()) {
        aiAgentLogFailure(tenantId, QStringLiteral("whatsapp"), last);
        tx.commit();
        return;
    }
    // Read again and not carried from the check: the call took time, and the conversation or the
    // settings may have changed since.
    const std::optional<QVariantMap> conversation = tx.get(conversationPath);
    const AgentSettings settings =
        aiAgentSettingsOf(tx.get(QStringLiteral("tenants/") + tenantId).value_or(QVariantMap()));
    const std::optional<StoredDoc> latest = aiAgentLatest(tx, conversationPath);
    // Muted, handed over, switched off or answered by the team meanwhile.
    if (!conversation || aiAgentSilentIn(*conversation) || !settings.enabled || !settings.whatsapp || !latest ||
        latest->path != path) {
        tx.commit();
        return;
    }
    const AgentReply reply = readAgentReply(last.content);
    // Settled before the answer is written, because it decides whether a follow-up is planned: a
    // conversation given to the team must not be followed up by the agent.
    const bool handOff = aiAgentHandoffAllowed(settings, reply.handoff);
    if (!reply.answer.isEmpty()) {
        aiAgentSendAnswer(tx, conversationPath, reply.answer);
        // Needs an answer actually sent. With 24 hours, the date is 24 × 3600 = 86400 seconds from
        // now; the cast makes the product a 64-bit one. Zero or less means no follow-up.
        if (settings.followUpAfterHours > 0 && !handOff)
            tx.update(conversationPath,
                      {{QStringLiteral("aiFollowUpAt"),
                        zerya::now().toUTC().addSecs(qint64(settings.followUpAfterHours) * 3600)}});
    }
    // The order of the writes is the order in the thread, since each one takes the next stamp:
    // answer, quick reply, notes of the actions, then the note of the hand-off.
    if (settings.sendFile && !reply.quickReply.isEmpty())
        aiAgentSendQuickReply(tx, conversationPath, reply.quickReply);
    aiAgentApplyActions(tx, conversationPath, *conversation, settings, reply);
    if (handOff)
        aiAgentHandOff(tx, conversationPath, *conversation, *reply.handoff);
    tx.commit();
}

// A colleague's answer back on the worker: journalled, then sent if the question is still the latest.
void aiAgentStaffFinish(const std::shared_ptr<AiAgentWatch>& w, Store& b, const QString& path,
                        const AiProviderAccess& provider, const ChatReply& reply)
{
    // Like aiAgentFinish, but only the answer is used: a colleague's question never leads to a
    // stage, a hand-off, a quick reply or a follow-up, whatever the model returned.
    w->busy.remove(path);
    ServerTransaction tx(b);
    const QString tenantId = aiAgentTenantOf(path);
    const QString conversationPath = conversationPathOfMessage(path);
    writeAiUsage(tx, tenantId, QStringLiteral("entreprise"), provider, reply);
    if (!aiAgentUntakenIncoming(tx.get(path))) {
        tx.commit();
        return;
    }
    aiAgentMarkSeen(tx, path);
    if (!reply.ok()) {
        aiAgentLogFailure(tenantId, QStringLiteral("entreprise"), reply);
        tx.commit();
        return;
    }
    const std::optional<StoredDoc> latest = aiAgentLatest(tx, conversationPath);
    const QString answer = readAgentReply(reply.content).answer;
    // A newer message from the colleague replaces the question. The old one stays marked and its
    // answer is dropped, though its cost is journalled.
    if (latest && latest->path == path && !answer.isEmpty())
        aiAgentSendAnswer(tx, conversationPath, answer);
    tx.commit();
}

// The figures this colleague's account shows, read now, then one call away from the worker.
void aiAgentStaffAsk(const std::shared_ptr<AiAgentWatch>& w, ServerTransaction& tx, const QString& path,
                     const AiAgentCheck& c)
{
    const QDateTime now = zerya::now().toUTC();
    const QString tenantId = aiAgentTenantOf(path);
    QString businessName = asText(c.tenant.value(QStringLiteral("displayName"))).trimmed();
    if (businessName.isEmpty())
        businessName = asText(c.tenant.value(QStringLiteral("name"))).trimmed();
    // The prompt is built from the question alone, without the earlier messages. The figures are
    // computed here, on the worker, since they need the transaction.
    const QList<ChatTurn> turns =
        staffPrompt(businessName, *c.staff, staffFigures(tx, tenantId, *c.staff, c.settings, now),
                    c.settings.entrepriseKnowledge, asText(c.message.value(QStringLiteral("text"))).trimmed(), now);
    // Ends the transaction begun by aiAgentAnswer, which returns right after this function and
    // must not use it again.
    tx.commit();
    const AiProviderAccess provider = *c.provider;
    const std::weak_ptr<AiAgentWatch> weak = w;
    // The first function runs away from the worker and touches only its copies; the one given to
    // `back` runs on the worker with the store. If the watch is gone by then, the reply is
    // dropped.
    w->env->away([weak, path, provider, turns](AwayReturn back) {
        const ChatReply reply = chatCompletion(provider, turns, kAiAgentMaxTokens);
        back([weak, path, provider, reply](Store& backend) {
            if (const auto s = weak.lock())
                aiAgentStaffFinish(s, backend, path, provider, reply);
        });
    });
}

void aiAgentAnswer(const std::shared_ptr<AiAgentWatch>& w, Store& b, const QString& path)
{
    ServerTransaction tx(b);
    // Checked again because the delay has passed: a newer message, a mute or an answer from the
    // team in the meantime shows here, before a call is paid for.
    const AiAgentCheck c = aiAgentCheck(tx, path);
    if (aiAgentSettle(tx, path, c)) {
        w->busy.remove(path);
        tx.commit();
        return;
    }
    if (c.kind == AiAgentCheck::StaffAnswer) {
        aiAgentStaffAsk(w, tx, path, c);
        return;
    }
    AgentContext ctx = aiAgentContext(tx, conversationPathOfMessage(path), c.tenant, c.conversation, c.settings);
    QList<AgentWebPage> pages;
    if (c.settings.webPages) {
        // The pages go two ways: id, label and description into the prompt, and the full list,
        // with addresses and cached texts, to the reading that takes place off the worker.
        pages = agentWebPages(tx, aiAgentTenantOf(path));
        for (const AgentWebPage& page : pages)
            ctx.pages.append({page.id, page.label, page.description});
    }
    // Before the call and not after, so that no transaction stays open while the provider is
    // waited for. The message stays in `busy` until aiAgentFinish.
    tx.commit();
    const AiProviderAccess provider = *c.provider;
    const std::weak_ptr<AiAgentWatch> weak = w;
    w->env->away([weak, path, provider, ctx, pages](AwayReturn back) {
        QList<ChatReply> replies;
        QList<AiAgentPageFetch> fetched;
        replies << chatCompletion(provider, agentPrompt(ctx), kAiAgentMaxTokens);
        QStringList known;
        for (const AgentPageEntry& page : ctx.pages)
            known << page.id;
        // The ids offered in the prompt are given to the reader along with the reply. A failed
        // first call asks for nothing, so it costs a single call and goes back as the last reply.
        const QStringList asked =
            replies.first().ok() ? readAgentReply(replies.first().content, known).pages : QStringList();
        // One more call with the pages read; no pages asked after that.
        if (!asked.isEmpty()) {
            const QList<AgentPageText> texts = aiAgentReadPages(pages, asked, fetched);
            replies << chatCompletion(provider, agentPromptWithPages(ctx, texts), kAiAgentMaxTokens);
        }
        back([weak, path, provider, replies, fetched](Store& backend) {
            if (const auto s = weak.lock())
                aiAgentFinish(s, backend, path, provider, replies, fetched);
        });
    });
}

// Right after the message came in: the follow-up is off, then the answer waits out the delay.
void aiAgentConsider(const std::shared_ptr<AiAgentWatch>& w, Store& b, const QString& path)
{
    // The follow-up is cleared before the check, so it is off even when the message then turns out
    // to be unreadable, or the agent silent or switched off.
    ServerTransaction tx(b);
    const std::optional<QVariantMap> message = tx.get(path);
    const QString conversationPath = conversationPathOfMessage(path);
    if (aiAgentUntakenIncoming(message)) {
        const std::optional<QVariantMap> conversation = tx.get(conversationPath);
        // The client wrote: the follow-up waiting for his silence is off.
        if (conversation && conversation->contains(QStringLiteral("aiFollowUpAt")))
            tx.update(conversationPath, {{QStringLiteral("aiFollowUpAt"), FieldValue::deleteField()}});
    }
    const AiAgentCheck c = aiAgentCheck(tx, path);
    if (aiAgentSettle(tx, path, c)) {
        w->busy.remove(path);
        tx.commit();
        return;
    }
    // Saves the cleared follow-up. The message itself is not marked yet, so one still waiting out
    // its delay when the server stops is found by the sweep at the next start.
    tx.commit();
    const std::weak_ptr<AiAgentWatch> weak = w;
    // A colleague waits for figures, not for a person typing.
    const int delayMs = c.kind == AiAgentCheck::StaffAnswer ? 0 : c.settings.replyDelaySeconds * 1000;
    // The delay groups messages sent in a row: if another arrives before it ends, aiAgentAnswer
    // finds that this one is no longer the latest and leaves it. A setting of 5 seconds gives 5000
    // ms.
    w->env->schedule(delayMs, [weak, path](Store& backend) {
        if (const auto s = weak.lock())
            aiAgentAnswer(s, backend, path);
    });
}

// The entry for both the commit callback and the sweep, which may find the same message; the
// second one stops at `busy`. The work is scheduled and not run here, because the callers are
// inside a commit notification or an open transaction.
void aiAgentTake(const std::shared_ptr<AiAgentWatch>& w, const QString& path)
{
    if (w->busy.contains(path))
        return;
    w->busy.insert(path);
    const std::weak_ptr<AiAgentWatch> weak = w;
    w->env->schedule(0, [weak, path](Store& b) {
        if (const auto s = weak.lock())
            aiAgentConsider(s, b, path);
    });
}

// Client messages nobody was told about: left by a previous run, or written by another program.
void aiAgentSweep(const std::shared_ptr<AiAgentWatch>& w, Store& b)
{
    // Lowered before reading, so that a change arriving from now on queues another sweep.
    w->sweepQueued = false;
    ServerTransaction tx(b);
    const QDateTime since = zerya::now().toUTC().addMSecs(-kAiAgentFreshMs);
    for (const StoredDoc& tenant : tx.list(QStringLiteral("tenants"))) {
        const AgentSettings settings = aiAgentSettingsOf(tenant.data);
        // Questions from colleagues are answered even with the agent off, so a workspace is
        // skipped only when neither use is on.
        if ((!settings.enabled || !settings.whatsapp) && !settings.entrepriseLookup)
            continue;
        cloud::QuerySpec conversations;
        conversations.collectionPath = tenant.path + QStringLiteral("/conversations");
        conversations.filters = {{QStringLiteral("lastMessageTime"), cloud::FilterOp::GreaterOrEqual, since}};
        conversations.orders = {{QStringLiteral("lastMessageTime"), true}};
        conversations.limit = kAiAgentSweepConversations;
        for (const StoredDoc& conversation : tx.query(conversations)) {
            // Spares reading the messages of a conversation where the business wrote last.
            if (asFlag(conversation.data.value(QStringLiteral("lastFromMe"))))
                continue;
            const std::optional<StoredDoc> latest = aiAgentLatest(tx, conversation.path);
            // This is only a first sorting; aiAgentCheck decides later on freshness, silence and
            // the rest. The sweep itself writes nothing, hence no commit.
            if (latest && aiAgentUntakenIncoming(latest->data))
                aiAgentTake(w, latest->path);
        }
    }
}

// Several changes in a row, such as the fields of a provider saved one after the other, lead to
// one sweep as long as it has not begun.
void aiAgentQueueSweep(const std::shared_ptr<AiAgentWatch>& w)
{
    if (w->sweepQueued)
        return;
    w->sweepQueued = true;
    const std::weak_ptr<AiAgentWatch> weak = w;
    w->env->schedule(0, [weak](Store& b) {
        if (const auto s = weak.lock())
            aiAgentSweep(s, b);
    });
}

// The first step of the workspace's follow-up settings.
QVariantMap aiAgentFollowUpStep(ServerTransaction& tx, const QString& tenantId)
{
    const QVariantMap settings =
        tx.get(QStringLiteral("tenants/%1/automations/followUp").arg(tenantId)).value_or(QVariantMap());
    const QVariantList steps = asList(settings.value(QStringLiteral("steps")));
    // Without any step the map is empty, so no text and no template is found and only a composed
    // follow-up can be sent.
    return steps.isEmpty() ? QVariantMap() : asMap(steps.first());
}

// The latest message must be one the agent wrote. If the client has replied or someone of the team
// has written since, the silence is no longer the one the follow-up was meant for. Asked before
// composing and again when the text comes back.
bool aiAgentFollowUpStillDue(ServerTransaction& tx, const QString& conversationPath, const QVariantMap& conversation,
                           const AgentSettings& settings)
{
    if (!settings.enabled || !settings.whatsapp || aiAgentSilentIn(conversation))
        return false;
    const std::optional<StoredDoc> latest = aiAgentLatest(tx, conversationPath);
    return latest && asText(latest->data.value(QStringLiteral("direction"))) != kAiAgentIncoming &&
           asFlag(latest->data.value(QStringLiteral("aiGenerated")));
}

void aiAgentFinishFollowUp(Store& b, const QString& conversationPath, const AiProviderAccess& provider,
                         const ChatReply& reply)
{
    ServerTransaction tx(b);
    const QString tenantId = aiAgentTenantOf(conversationPath);
    writeAiUsage(tx, tenantId, QStringLiteral("followup"), provider, reply);
    // There is no second try: `aiFollowUpAt` was removed before the call was made.
    if (!reply.ok()) {
        aiAgentLogFailure(tenantId, QStringLiteral("followup"), reply);
        tx.commit();
        return;
    }
    const std::optional<QVariantMap> conversation = tx.get(conversationPath);
    const AgentSettings settings =
        aiAgentSettingsOf(tx.get(QStringLiteral("tenants/") + tenantId).value_or(QVariantMap()));
    const QString text = readAgentReply(reply.content).answer;
    if (conversation && !text.isEmpty() && aiAgentFollowUpStillDue(tx, conversationPath, *conversation, settings))
        aiAgentSendAnswer(tx, conversationPath, text);
    tx.commit();
}

// What a call needs once the transaction that prepared it is closed.
struct AiAgentComposedFollowUp {
    QString conversationPath;
    QList<ChatTurn> turns;
    AiProviderAccess provider;
};

// Follow-ups that fell due: each answer of the agent gets at most one.
void aiAgentFollowUps(const std::shared_ptr<AiAgentWatch>& w, Store& b)
{
    ServerTransaction tx(b);
    const QDateTime now = zerya::now().toUTC();
    QList<AiAgentComposedFollowUp> composed;
    for (const StoredDoc& tenant : tx.list(QStringLiteral("tenants"))) {
        cloud::QuerySpec due;
        due.collectionPath = tenant.path + QStringLiteral("/conversations");
        due.filters = {{QStringLiteral("aiFollowUpAt"), cloud::FilterOp::LessOrEqual, now}};
        due.limit = kAiAgentFollowUpsPerPoll;
        const QList<StoredDoc> conversations = tx.query(due);
        if (conversations.isEmpty())
            continue;
        const AgentSettings settings = aiAgentSettingsOf(tenant.data);
        const QVariantMap step = aiAgentFollowUpStep(tx, tenant.id);
        for (const StoredDoc& conversation : conversations) {
            // Removed before any test, even when the agent is off or the client has answered.
            // Otherwise the conversation would come back at every poll and take one of the places
            // under the limit. Nothing below sets the date again, which keeps a follow-up from
            // leading to another.
            tx.update(conversation.path, {{QStringLiteral("aiFollowUpAt"), FieldValue::deleteField()}});
            if (!aiAgentFollowUpStillDue(tx, conversation.path, conversation.data, settings))
                continue;
            const std::optional<QDateTime> window =
                asOptionalDate(conversation.data.value(QStringLiteral("windowExpiresAt")));
            // WhatsApp accepts free text only within its customer service window, and templates
            // outside it. A conversation without a known end of window counts as closed.
            const bool open = window && *window > now;
            const QString stepText = asText(step.value(QStringLiteral("text"))).trimmed();
            if (open && settings.followUpCompose) {
                // Without an active provider the code goes on to the step's fixed text below, so
                // the client is still followed up if there is one.
                if (std::optional<AiProviderAccess> provider = activeChatProvider(tx)) {
                    const AgentContext ctx =
                        aiAgentContext(tx, conversation.path, tenant.data, conversation.data, settings);
                    composed.append({conversation.path, agentFollowUpPrompt(ctx, stepText), *provider});
                    continue;
                }
            }
            const QString templateName = asText(step.value(QStringLiteral("templateName"))).trimmed();
            // Open window with a text: the text is sent. Closed window with a template: the
            // template is sent. In the other two cases nothing leaves, and the follow-up is spent
            // all the same.
            if (open && !stepText.isEmpty()) {
                aiAgentSendAnswer(tx, conversation.path, stepText);
            } else if (!open && !templateName.isEmpty()) {
                const QString lang = asText(step.value(QStringLiteral("templateLang"))).trimmed();
                writeOutgoingMessage(tx, tenant.id, conversation.id,
                                     {{QStringLiteral("type"), QStringLiteral("template")},
                                      {QStringLiteral("templateName"), templateName},
                                      {QStringLiteral("templateLang"), lang.isEmpty() ? QStringLiteral("fr") : lang},
                                      {QStringLiteral("agentName"), kAiAgentSignature},
                                      {QStringLiteral("aiGenerated"), true}});
            }
        }
    }
    // The dates are removed for good before the calls start, so a poll that comes round during a
    // slow call does not find the same conversations due.
    tx.commit();
    for (const AiAgentComposedFollowUp& f : composed) {
        const std::weak_ptr<AiAgentWatch> weak = w;
        w->env->away([weak, f](AwayReturn back) {
            const ChatReply reply = chatCompletion(f.provider, f.turns, kAiAgentMaxTokens);
            back([weak, f, reply](Store& backend) {
                // Only tells whether the agent is still running; the watch itself is not needed to
                // finish a follow-up.
                if (weak.lock())
                    aiAgentFinishFollowUp(backend, f.conversationPath, f.provider, reply);
            });
        });
    }
}

} // namespace

// Sets up the three ways work begins: the commit callback for new messages and providers, the
// regular poll for follow-ups, and a sweep at once for what an earlier run left waiting. The agent
// runs for as long as the caller keeps the subscriptions in `out`.
void startAiAgent(ServerEnvironment& env, std::vector<Subscription>& out)
{
    auto watch = std::make_shared<AiAgentWatch>();
    // A plain pointer, not owned: the environment must outlive the watch.
    watch->env = &env;
    const std::weak_ptr<AiAgentWatch> weak = watch;
    env.store()->follow(QStringLiteral("messages"));
    env.store()->follow(QStringLiteral("aiProviders"));
    // On the worker, right after each commit: read only, the work is scheduled.
    out.push_back(env.store()->onCommit([weak](const QStringList& paths) {
        const auto w = weak.lock();
        if (!w)
            return;
        // No paths means that the commit does not say what changed, so the recent conversations
        // are searched instead.
        if (paths.isEmpty()) {
            aiAgentQueueSweep(w);
            return;
        }
        for (const QString& path : paths) {
            // A provider just set may answer the messages still waiting for one.
            if (path.startsWith(QStringLiteral("aiProviders/"))) {
                aiAgentQueueSweep(w);
                continue;
            }
            // Also keeps the agent's own commits from starting work: its messages are outgoing and
            // those it has handled are marked, so neither passes the test that follows.
            if (!isConversationMessagePath(path) || w->busy.contains(path))
                continue;
            if (aiAgentUntakenIncoming(w->env->store()->get(path)))
                aiAgentTake(w, path);
        }
    }));
    env.every(env.options().dueWorkPollMs, [weak](Store& b) {
        if (const auto w = weak.lock())
            aiAgentFollowUps(w, b);
    });
    // The callbacks above hold weak references and the local one ends with this function, so this
    // subscription is what keeps the watch alive.
    out.push_back(Subscription(watch));
    aiAgentQueueSweep(watch);
}

} // namespace zerya::server
