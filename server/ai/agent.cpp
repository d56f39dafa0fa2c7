// The AI agent's workspace functions: the decisions on the lessons it
// learned, the handoffs the staff resolve, and the evening digest of the
// clients still waiting.
// - A retained rule goes into the knowledge text, in its own block at the
//   end ("CONSIGNES RETENUES"), never among what people wrote; a rule for
//   the procedures manual waits in `aiManual/precisions` until the manual
//   is built. Taking a rule out removes its line and sets the lesson aside.
// - The digest groups the waiting conversations by branch; each branch goes
//   to its own number, else to the fallback one. The server sends it itself
//   at the chosen hour, once a day (agent_digest.h).

#include "server/ai/agent_digest.h"
#include "server/call_context.h"
#include "server/outbound/campaigns_send.h"
#include "server/function_table.h"
#include "server/functions.h"
#include "server/server_environment.h"
#include "server/outbound/templates_store.h"
#include "server/outbound/whatsapp_out.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/log.h"
#include "base/text.h"
#include "base/values.h"
#include "common/models/record_reading.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/local/local_backend.h"

#include <QMap>

#include <algorithm>

namespace zerya::server {

using cloud::FieldValue;
using namespace zerya::values;

namespace {

const QString kAgentLessonsTitle = QStringLiteral("CONSIGNES RETENUES");
// These status words are stored in the documents and compared as text, so changing one would
// orphan existing data. "pending" serves lessons, handoffs and conversations alike.
const QString kAgentPending = QStringLiteral("pending");
const QString kAgentRetained = QStringLiteral("retenue");
const QString kAgentSetAside = QStringLiteral("ignoree");
const QString kAgentResolved = QStringLiteral("resolved");
const QString kAgentKnowledge = QStringLiteral("connaissance");
const QString kAgentManual = QStringLiteral("manuel");
constexpr int kAgentMaxRule = 2000;
// Caps each of the two digest queries, handoffs and conversations, for the whole workspace and not
// per branch.
constexpr int kAgentMaxDigestLines = 300;
// WhatsApp refuses longer texts.
constexpr int kAgentMaxDigestText = 4000;
// A digest that could not leave at its hour (the server was stopped) still
// leaves a little later, never in the middle of the night.
constexpr qint64 kAgentDigestLateSecs = 3 * 3600;
constexpr int kAgentDigestPollMs = 60'000;
const QString kAgentDigestFunction = QStringLiteral("handoffDigest");

// Shared by the decision and the removal, so that both work on the same document.
QString agentManualPath(CallContext& ctx)
{
    return ctx.tenantPath(QStringLiteral("/aiManual/precisions"));
}

// A line of capitals after a blank line opens a section of the knowledge
// text, as its editor reads it.
bool agentIsTitle(const QString& line, bool afterBlank)
{
    const QString t = line.trimmed();
    if (!afterBlank || t.isEmpty() || t != t.toUpper())
        return false;
    // A line without letters equals its own upper-case form, so "---" or "2 500" would pass the
    // test above; at least one letter is required.
    return std::any_of(t.cbegin(), t.cend(), [](QChar c) { return c.isLetter(); });
}

// The index of the lessons' title line and one past its section's last line.
std::optional<std::pair<int, int>> agentLessonsBlock(const QStringList& lines)
{
    // Given the lines "Horaires", "", "CONSIGNES RETENUES", "- a", "", "TARIFS", the title is
    // found at 2 and the next title at 5, so the result is {2, 5}. The blank line at 4 belongs to
    // the block. A block that no title follows runs to the end of the text.
    int start = -1;
    for (int i = 0; i < lines.size(); ++i) {
        // The first line of the text counts as following a blank one, so a text that begins with
        // the title is recognised.
        const bool afterBlank = i == 0 || lines[i - 1].trimmed().isEmpty();
        if (start < 0) {
            if (agentIsTitle(lines[i], afterBlank) && lines[i].trimmed() == kAgentLessonsTitle)
                start = i;
        } else if (agentIsTitle(lines[i], afterBlank)) {
            return std::pair{start, i};
        }
    }
    if (start < 0)
        return std::nullopt;
    return std::pair{start, int(lines.size())};
}

// The one form in which a rule is written into the text. agentRemoveRule() builds it again to find
// the line, so a change here would leave rules already stored impossible to match. Line breaks
// become spaces because a rule has to occupy a single line: "a", a line break and "b" give "- a
// b".
QString agentRuleLine(const QString& rule)
{
    return QStringLiteral("- ") + QString(rule).replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified();
}

QString agentAddRule(const QString& knowledge, const QString& rule)
{
    // Windows line ends are unified first; otherwise each split line would keep a trailing
    // carriage return.
    QStringList lines = QString(knowledge).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(QLatin1Char('\n'));
    if (const auto block = agentLessonsBlock(lines)) {
        int at = block->second;
        while (at > block->first + 1 && lines[at - 1].trimmed().isEmpty())
            --at;
        lines.insert(at, agentRuleLine(rule));
        return lines.join(QLatin1Char('\n'));
    }
    // No block yet: the text is stripped of trailing space and exactly one blank line is put
    // before the new title, without which agentIsTitle() would not see it and the next rule would
    // open a second block. An empty text needs none, as its first line may be a title.
    QString text = knowledge;
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    if (!text.isEmpty())
        text += QStringLiteral("\n\n");
    return text + kAgentLessonsTitle + QLatin1Char('\n') + agentRuleLine(rule);
}

// The rule's line taken out of the lessons' block; the text unchanged when
// someone has edited it since.
QString agentRemoveRule(const QString& knowledge, const QString& rule)
{
    QStringList lines = QString(knowledge).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(QLatin1Char('\n'));
    const auto block = agentLessonsBlock(lines);
    // When nothing is found, the text is returned exactly as received, line ends included, so the
    // caller can compare the two and skip the write.
    if (!block)
        return knowledge;
    const QString wanted = agentRuleLine(rule);
    // The search stays inside the block, so the same words written elsewhere by people are left
    // alone. One matching line is removed, and the title stays even when it was the last rule.
    for (int i = block->first + 1; i < block->second; ++i) {
        if (lines[i].trimmed() == wanted) {
            lines.removeAt(i);
            return lines.join(QLatin1Char('\n'));
        }
    }
    return knowledge;
}

QVariantMap agentWorkspace(CallContext& ctx)
{
    const std::optional<QVariantMap> tenant = ctx.tx().get(ctx.tenantPath());
    if (!tenant)
        throw HttpsError::notFound(QStringLiteral("Entreprise introuvable."));
    return *tenant;
}

// Common entry of the two lesson functions: workspace and administrator checks come before any
// read, then the lesson is loaded. `path` is filled for the caller, which writes its decision to
// the same document.
QVariantMap agentLesson(CallContext& ctx, QString& path)
{
    ctx.refuseOtherWorkspace(QStringLiteral("Cette entreprise n'est pas la vôtre."));
    ctx.requireAdmin();
    const QString id = args::documentId(ctx.data(), QStringLiteral("lessonId"), QStringLiteral("La leçon"));
    path = ctx.tenantPath(QStringLiteral("/aiLessons/") + id);
    const std::optional<QVariantMap> lesson = ctx.tx().get(path);
    if (!lesson)
        throw HttpsError::notFound(QStringLiteral("Cette leçon n'existe plus."));
    return *lesson;
}

// The fields that record who settled a lesson and when. The identity comes from the call's
// context, not from the data sent with it.
QVariantMap agentDecided(CallContext& ctx, const QString& status)
{
    return {{QStringLiteral("status"), status},
            {QStringLiteral("decidedBy"), ctx.callerName(QStringLiteral("Administrateur"))},
            {QStringLiteral("decidedByUid"), ctx.caller().uid},
            {QStringLiteral("decidedAt"), FieldValue::serverTimestamp()}};
}

// Settles a pending lesson. A retained rule is first written to its destination, then the lesson
// is updated with the decision, all through the call's transaction. The checks on the rule and its
// destination throw before the first write.
QVariant agentLessonDecide(CallContext& ctx)
{
    QString path;
    const QVariantMap lesson = agentLesson(ctx, path);
    const QString decision = args::requiredText(ctx.data(), QStringLiteral("decision"), QStringLiteral("La décision"));
    if (decision != u"retenir" && decision != u"ignorer")
        throw HttpsError::invalidArgument(QStringLiteral("La décision est invalide."));
    const QString target = decision == u"retenir" ? kAgentRetained : kAgentSetAside;
    const QString status = asText(lesson.value(QStringLiteral("status")));
    // The same decision sent again after a lost answer changes nothing.
    if (status == target)
        return QVariantMap{{QStringLiteral("status"), target}};
    // A retained lesson cannot be turned down here: it has to go through agentLessonRemove(),
    // which also takes the rule out of the text or the manual.
    if (status != kAgentPending)
        throw HttpsError::failedPrecondition(QStringLiteral("Cette leçon a déjà été traitée."));

    QVariantMap fields = agentDecided(ctx, target);
    if (target == kAgentRetained) {
        // The text retained is the one sent with the decision, not the lesson's own. It is trimmed
        // before both checks, so a rule made of spaces counts as empty.
        const QString rule = args::optionalText(ctx.data(), QStringLiteral("regle")).trimmed();
        if (rule.isEmpty())
            throw HttpsError::invalidArgument(QStringLiteral("La consigne à retenir est vide."));
        if (rule.size() > kAgentMaxRule)
            throw HttpsError::invalidArgument(QStringLiteral("La consigne est trop longue."));
        // A missing or blank destination means the knowledge text.
        QString cible = args::optionalText(ctx.data(), QStringLiteral("cible"), kAgentKnowledge).trimmed();
        if (cible.isEmpty())
            cible = kAgentKnowledge;
        if (cible != kAgentKnowledge && cible != kAgentManual)
            throw HttpsError::invalidArgument(QStringLiteral("La destination de la consigne est invalide."));
        // The manual takes only lessons flagged as being for the team; the knowledge text takes
        // either kind.
        if (cible == kAgentManual && !models::reading::isTrue(lesson.value(QStringLiteral("pourLEquipe"))))
            throw HttpsError::invalidArgument(QStringLiteral("Cette leçon ne concerne pas le manuel de procédures."));
        if (cible == kAgentKnowledge) {
            const QVariantMap config = asMap(agentWorkspace(ctx).value(QStringLiteral("aiConfig")));
            const QString knowledge = asText(config.value(QStringLiteral("knowledgeText")));
            // The dotted key names the single field to change inside aiConfig, next to settings
            // such as the digest's.
            ctx.tx().update(ctx.tenantPath(), {{QStringLiteral("aiConfig.knowledgeText"), agentAddRule(knowledge, rule)}});
        } else {
            const QString manual = agentManualPath(ctx);
            // The manual document may not exist before its first rule: the list then starts empty,
            // and the write below supplies the title along with it.
            QVariantList rules = asList(ctx.tx().get(manual).value_or(QVariantMap()).value(QStringLiteral("regles")));
            // lessonId is what agentLessonRemove() looks for later, so an entry without it could
            // not be taken out. The date is an actual clock value here, whereas the lesson itself
            // gets a server timestamp.
            rules.append(QVariantMap{{QStringLiteral("lessonId"), cloud::lastSegment(path)},
                                     {QStringLiteral("regle"), rule},
                                     {QStringLiteral("decidedBy"), fields.value(QStringLiteral("decidedBy"))},
                                     {QStringLiteral("decidedAt"), zerya::now().toUTC()}});
            ctx.tx().merge(manual, {{QStringLiteral("titre"), QStringLiteral("Précisions")}, {QStringLiteral("regles"), rules}});
        }
        // Kept on the lesson because the removal depends on them: `cible` tells where the rule was
        // put, and `regle` is the text from which its line is rebuilt.
        fields.insert(QStringLiteral("regle"), rule);
        fields.insert(QStringLiteral("cible"), cible);
    }
    ctx.tx().update(path, fields);
    return QVariantMap{{QStringLiteral("status"), target}};
}

// Undoes a retained lesson: the rule leaves the place recorded in `cible`, then the lesson becomes
// set aside. It does not return to pending, so agentLessonDecide() will refuse to retain it again.
QVariant agentLessonRemove(CallContext& ctx)
{
    QString path;
    const QVariantMap lesson = agentLesson(ctx, path);
    if (asText(lesson.value(QStringLiteral("status"))) != kAgentRetained)
        throw HttpsError::failedPrecondition(QStringLiteral("Cette consigne n'est pas retenue."));
    const QString rule = asText(lesson.value(QStringLiteral("regle")));
    if (asText(lesson.value(QStringLiteral("cible"))) == kAgentManual) {
        const QString manual = agentManualPath(ctx);
        const QString id = cloud::lastSegment(path);
        QVariantList rules = asList(ctx.tx().get(manual).value_or(QVariantMap()).value(QStringLiteral("regles")));
        // Manual entries are matched by lesson and not by wording, so two lessons with the same
        // rule do not disturb each other.
        rules.removeIf([&id](const QVariant& r) { return asText(asMap(r).value(QStringLiteral("lessonId"))) == id; });
        ctx.tx().merge(manual, {{QStringLiteral("regles"), rules}});
    } else {
        const QVariantMap config = asMap(agentWorkspace(ctx).value(QStringLiteral("aiConfig")));
        const QString knowledge = asText(config.value(QStringLiteral("knowledgeText")));
        const QString without = agentRemoveRule(knowledge, rule);
        // The line may have been reworded by hand since. The text is then left as it is, and the
        // lesson is still set aside below.
        if (without != knowledge)
            ctx.tx().update(ctx.tenantPath(), {{QStringLiteral("aiConfig.knowledgeText"), without}});
    }
    // The decision fields now name the person who removed the rule, in place of the one who
    // retained it; removedAt tells this case from a lesson turned down at once.
    QVariantMap fields = agentDecided(ctx, kAgentSetAside);
    fields.insert(QStringLiteral("removedAt"), FieldValue::serverTimestamp());
    ctx.tx().update(path, fields);
    return QVariantMap{{QStringLiteral("status"), kAgentSetAside}};
}

// Marks a conversation as resolved or pending again, together with one handoff request when the
// call names it. Without an `id` the conversation alone changes.
QVariant agentSetHandoffStatus(CallContext& ctx)
{
    ctx.refuseOtherWorkspace(QStringLiteral("Cette entreprise n'est pas la vôtre."));
    const QVariantMap& data = ctx.data();
    const QString status = args::requiredText(data, QStringLiteral("status"), QStringLiteral("Le statut"));
    if (status != kAgentResolved && status != kAgentPending)
        throw HttpsError::invalidArgument(QStringLiteral("Le statut est invalide."));
    const QString conversationId =
        args::documentId(data, QStringLiteral("conversationId"), QStringLiteral("La conversation"));
    const QString conversationPath = ctx.tenantPath(QStringLiteral("/conversations/") + conversationId);
    if (!ctx.tx().exists(conversationPath))
        throw HttpsError::notFound(QStringLiteral("Cette conversation n'existe plus."));

    // Reopening erases the three resolvedAt and resolvedBy fields instead of leaving the previous
    // person's name on a pending request.
    const bool resolved = status == kAgentResolved;
    if (!args::optionalText(data, QStringLiteral("id")).isEmpty()) {
        const QString id = args::documentId(data, QStringLiteral("id"), QStringLiteral("La demande"));
        const QString path = ctx.tenantPath(QStringLiteral("/aiHandoffs/") + id);
        const std::optional<QVariantMap> handoff = ctx.tx().get(path);
        if (!handoff)
            throw HttpsError::notFound(QStringLiteral("Cette demande n'existe plus."));
        // Keeps the pair consistent: without this check a call could resolve one client's request
        // while changing the status of another client's conversation.
        if (asText(handoff->value(QStringLiteral("conversationId"))) != conversationId)
            throw HttpsError::invalidArgument(QStringLiteral("Cette demande n'est pas celle de cette conversation."));
        // The name is the account's own, whatever the call says.
        ctx.tx().update(path, {
            {QStringLiteral("status"), status},
            {QStringLiteral("resolvedAt"), resolved ? FieldValue::serverTimestamp() : FieldValue::deleteField()},
            {QStringLiteral("resolvedByUid"), resolved ? QVariant(ctx.caller().uid) : FieldValue::deleteField()},
            {QStringLiteral("resolvedByName"),
             resolved ? QVariant(ctx.callerName(QStringLiteral("Équipe"))) : FieldValue::deleteField()},
        });
    }
    ctx.tx().update(conversationPath, {{QStringLiteral("status"), status}});
    return QVariantMap{{QStringLiteral("status"), status}};
}

// One waiting client as shown in the digest. `order` replaces the reason by "Commande" in the
// text, and `since` is empty when neither the handoff nor the conversation gives a usable date.
struct AgentDigestLine {
    QString conversationId;
    QString title;
    QString motif;
    QString detail;
    bool order = false;
    std::optional<QDateTime> since;
};

QString agentDigestAge(const std::optional<QDateTime>& since, const QDateTime& now)
{
    // A missing date and one in the future both count as zero, shown as "à l'instant", like
    // anything under an hour. Hours are cut down: 90 minutes give "1 h". From 24 hours on, days
    // are rounded to the nearest: 35 hours give (35 + 12) / 24 = 1 day, 36 hours give 2.
    const qint64 ms = since ? since->msecsTo(now) : 0;
    const int hours = ms <= 0 ? 0 : int(ms / 3'600'000);
    if (hours < 1)
        return QStringLiteral("à l'instant");
    if (hours >= 24)
        return QStringLiteral("%1 j").arg((hours + 12) / 24);
    return QStringLiteral("%1 h").arg(hours);
}

QString agentDigestText(const QString& branch, const QList<AgentDigestLine>& lines, const QDateTime& now)
{
    // The count in the heading is that of all the branch's lines, even when the text below is cut
    // short.
    QString text = QStringLiteral("Clients en attente — %1 (%2)")
                       .arg(branch.isEmpty() ? QStringLiteral("sans ville") : branch)
                       .arg(lines.size());
    for (const AgentDigestLine& l : lines) {
        QString line = QStringLiteral("\n• ") + l.title;
        const QString what = l.order ? QStringLiteral("Commande") : l.motif.trimmed();
        if (!what.isEmpty())
            line += QStringLiteral(" — ") + what;
        if (!l.detail.trimmed().isEmpty())
            line += QStringLiteral(" : ") + l.detail.simplified();
        line += QStringLiteral(" (") + agentDigestAge(l.since, now) + QLatin1Char(')');
        // Cuts between clients, never inside a line: with 3950 characters written and a line of
        // 80, the sum of 4030 is over the limit, so an ellipsis closes the text. The caller sorts
        // the oldest first, so the most recent clients are the ones left out.
        if (text.size() + line.size() > kAgentMaxDigestText) {
            text += QStringLiteral("\n…");
            break;
        }
        text += line;
    }
    return text;
}

// The message of one digest: free text inside the number's 24 hours, the
// approved template outside them. An empty reason means sent.
QString agentDigestSend(ServerTransaction& tx, const QString& tenant, const QVariantMap& settings, const QString& number,
                        const QString& text)
{
    // Refusals are returned as text and not thrown, so that one branch's bad number does not stop
    // the digests of the others.
    const QString conversationId = conversationIdForPhone(number);
    if (conversationId.isEmpty())
        return QStringLiteral("numéro invalide");
    const std::optional<QVariantMap> conversation =
        tx.get(QStringLiteral("tenants/%1/conversations/%2").arg(tenant, conversationId));
    if (conversation && asFlag(conversation->value(QStringLiteral("blocked"))))
        return QStringLiteral("ce numéro est bloqué");
    // With no conversation yet for this number, or no readable expiry date, the window counts as
    // closed and the template path is taken.
    const std::optional<QDateTime> window =
        conversation ? models::reading::cloudTimestamp(conversation->value(QStringLiteral("windowExpiresAt")))
                     : std::nullopt;
    QVariantMap message;
    if (window && *window > zerya::now()) {
        message = {{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), text}};
    } else {
        campaigns::TemplateSend send;
        send.templateName = asText(settings.value(QStringLiteral("template"))).trimmed();
        send.templateLang = asText(settings.value(QStringLiteral("lang"))).trimmed();
        if (send.templateLang.isEmpty())
            send.templateLang = QStringLiteral("fr");
        if (send.templateName.isEmpty())
            return QStringLiteral("hors de la fenêtre de 24 h et aucun modèle n'est choisi");
        // The template is looked up by name and language together, French when no language is set,
        // and any status other than APPROVED is refused before a message is written.
        const std::optional<QVariantMap> stored = findWhatsappTemplate(tx, tenant, send.templateName, send.templateLang);
        if (!stored || asText(stored->value(QStringLiteral("status"))) != u"APPROVED")
            return QStringLiteral("le modèle « %1 » n'est pas approuvé").arg(send.templateName);
        send.params = {text};
        send.renderedBody = text;
        message = campaigns::templateMessage(send, {});
    }
    message.insert(QStringLiteral("agentName"), kAiAgentSignature);
    writeOutgoingMessage(tx, tenant, conversationId, message, QStringLiteral("Responsable"));
    return {};
}

// Lubumbashi time (UTC+2), as the sheet gives the hour of sending: the wall
// time in a QDateTime marked UTC.
QDateTime agentDigestLocal(const QDateTime& now)
{
    // 16:30 UTC becomes 18:30. The result serves for dates, hours and display; it must be compared
    // only with times shifted the same way, as agentDigestIfDue() does.
    return now.toUTC().addSecs(2 * 3600);
}

// The digest of a workspace, branch by branch, sent when `send`; the
// preview, "Envoyer maintenant" and the evening's poll all go through it.
QVariantMap agentDigest(ServerTransaction& tx, const QString& tenant, bool send)
{
    const QString tenantPath = QStringLiteral("tenants/") + tenant;
    const std::optional<QVariantMap> workspace = tx.get(tenantPath);
    if (!workspace)
        throw HttpsError::notFound(QStringLiteral("Entreprise introuvable."));
    const QVariantMap settings =
        asMap(asMap(workspace->value(QStringLiteral("aiConfig"))).value(QStringLiteral("handoffDigest")));
    // Checked only for a real send, so the preview works without a connection. A failure here
    // throws and refuses the whole digest, unlike the reasons given branch by branch further down.
    if (send)
        requireWhatsappConnected(tx, tenant);
    const QVariantMap numbers = asMap(settings.value(QStringLiteral("numbers")));
    const QString fallback = asciiDigitsOf(asText(settings.value(QStringLiteral("defaultNumber"))));

    // Branch name → identifier, by name as the sheet lists them.
    QMap<QString, QString> branchIds;
    // Conversations name their branch in words while the numbers are filed under the branch's
    // identifier, so this map joins the two. Names are trimmed here and on the conversation's
    // side, or a stray space would send the branch to the fallback number.
    for (const cloud::local::StoredDoc& city : tx.list(tenantPath + QStringLiteral("/cities")))
        branchIds.insert(asText(city.data.value(QStringLiteral("name"))).trimmed(), city.id);

    QHash<QString, QVariantMap> handoffs;
    cloud::QuerySpec handoffSpec;
    handoffSpec.collectionPath = tenantPath + QStringLiteral("/aiHandoffs");
    handoffSpec.filters.append(cloud::Filter{QStringLiteral("status"), cloud::FilterOp::Equal, kAgentPending});
    handoffSpec.limit = kAgentMaxDigestLines;
    // Keyed by conversation, so a conversation with several pending requests shows a single one of
    // them.
    for (const cloud::local::StoredDoc& doc : tx.query(handoffSpec))
        handoffs.insert(asText(doc.data.value(QStringLiteral("conversationId"))), doc.data);

    cloud::QuerySpec spec;
    spec.collectionPath = tenantPath + QStringLiteral("/conversations");
    spec.filters.append(cloud::Filter{QStringLiteral("status"), cloud::FilterOp::Equal, kAgentPending});
    spec.limit = kAgentMaxDigestLines;
    QMap<QString, QList<AgentDigestLine>> byBranch;
    for (const cloud::local::StoredDoc& conv : tx.query(spec)) {
        // An empty map when the conversation has no pending request: its line then carries only
        // the title and the age.
        const QVariantMap handoff = handoffs.value(conv.id);
        AgentDigestLine line;
        line.conversationId = conv.id;
        const QString name = asText(conv.data.value(QStringLiteral("contactName"))).trimmed();
        const QString phone = asText(conv.data.value(QStringLiteral("phone")));
        // The contact's name, else the phone number, else the conversation's identifier, the last
        // two behind a plus sign.
        line.title = !name.isEmpty() ? name : QLatin1Char('+') + (phone.isEmpty() ? conv.id : phone);
        line.order = asText(handoff.value(QStringLiteral("type"))).trimmed() == u"commande";
        line.motif = asText(handoff.value(QStringLiteral("motif")));
        line.detail = asText(handoff.value(QStringLiteral("detail")));
        // The wait is counted from the request itself; the last message's time stands in when
        // there is no request or its date cannot be read.
        line.since = models::reading::cloudTimestamp(handoff.value(QStringLiteral("createdAt")));
        if (!line.since)
            line.since = models::reading::cloudTimestamp(conv.data.value(QStringLiteral("lastMessageTime")));
        // Conversations without a city gather under the empty key, which the text shows as "sans
        // ville".
        byBranch[asText(conv.data.value(QStringLiteral("city"))).trimmed()].append(line);
    }
    // Nobody waiting is not an error: the reason sits beside the empty list, where
    // agentDigestIfDue() picks it up for its record. This returns before lastResult is written, so
    // the sheet keeps the previous result.
    if (byBranch.isEmpty())
        return QVariantMap{{QStringLiteral("villes"), QVariantList()},
                           {QStringLiteral("raison"), QStringLiteral("Aucun client n'attend : rien à envoyer.")}};

    const QDateTime now = zerya::now();
    QVariantList villes;
    int sent = 0;
    int failed = 0;
    for (auto it = byBranch.begin(); it != byBranch.end(); ++it) {
        QList<AgentDigestLine>& lines = it.value();
        // Oldest first, so that a text cut for length keeps the clients who have waited longest.
        std::sort(lines.begin(), lines.end(), [](const AgentDigestLine& a, const AgentDigestLine& b) {
            return a.since.value_or(QDateTime()) < b.since.value_or(QDateTime());
        });
        const QString text = agentDigestText(it.key(), lines, now);
        // An unknown branch gives an empty identifier, then no number, and so ends on the fallback
        // below without a special case.
        const QString own = asciiDigitsOf(asText(numbers.value(branchIds.value(it.key()))));
        QVariantMap entry{{QStringLiteral("lignes"), int(lines.size())}, {QStringLiteral("apercu"), text}};
        if (!it.key().isEmpty())
            entry.insert(QStringLiteral("ville"), it.key());
        const QString number = own.isEmpty() ? fallback : own;
        entry.insert(QStringLiteral("source"), own.isEmpty() ? QStringLiteral("repli") : QStringLiteral("ville"));
        // Tells a branch that merely has no number of its own from one whose name matches no
        // listed city; conversations without a city usually fall in the second case.
        if (own.isEmpty() && !branchIds.contains(it.key()))
            entry.insert(QStringLiteral("raisonRepli"), QStringLiteral("succursale inconnue"));
        // An empty reason means success. In a preview nothing is sent, so "ok" then says only that
        // a number was found.
        QString reason;
        if (number.isEmpty())
            reason = QStringLiteral("aucun numéro pour cette succursale ni de repli");
        else if (send)
            reason = agentDigestSend(tx, tenant, settings, number, text);
        if (!number.isEmpty())
            entry.insert(QStringLiteral("numero"), number);
        entry.insert(QStringLiteral("ok"), reason.isEmpty());
        if (!reason.isEmpty())
            entry.insert(QStringLiteral("raison"), reason);
        (reason.isEmpty() ? sent : failed) += 1;
        villes.append(entry);
    }
    // A preview leaves the workspace untouched. After a real send the sheet can show, for
    // instance, "3 envoi(s), 1 échec(s)" after the local time.
    if (send) {
        const QString when = agentDigestLocal(now).toString(QStringLiteral("dd/MM/yyyy HH:mm"));
        const QString result = QStringLiteral("%1 — %2 envoi(s), %3 échec(s)").arg(when).arg(sent).arg(failed);
        tx.update(tenantPath, {{QStringLiteral("aiConfig.handoffDigest.lastResult"), result}});
    }
    return QVariantMap{{QStringLiteral("villes"), villes}};
}

// The evening's send of one workspace, when it is due and not yet done;
// the day's record is written with it (or with the refusal), in one commit.
bool agentDigestIfDue(Store& backend, const cloud::local::StoredDoc& workspace,
                      const QDateTime& now)
{
    const QVariantMap settings =
        asMap(asMap(workspace.data.value(QStringLiteral("aiConfig"))).value(QStringLiteral("handoffDigest")));
    // Only a stored boolean true turns the evening send on; a missing value or the text "true"
    // does not.
    const QVariant enabled = settings.value(QStringLiteral("enabled"));
    if (enabled.typeId() != QMetaType::Bool || !enabled.toBool())
        return false;
    // Reads an hour or minute from settings that may hold anything: a value that is not a number
    // gives the default, and the rest is brought into range, so 25 becomes 23 and -3 becomes 0.
    // QTime would be invalid outside these bounds.
    const auto held = [&settings](const char* key, qint64 missing, qint64 max) {
        const QVariant v = settings.value(QString::fromLatin1(key));
        const qint64 n = isNumberType(v.typeId()) ? truncatedToInt64(v.toDouble()) : missing;
        return int(std::clamp<qint64>(n, 0, max));
    };
    const QDateTime local = agentDigestLocal(now);
    // Both times are on the shifted clock. Due at 22:30 and polled at 00:30, today's 22:30 is
    // still ahead, so the day before is taken and the digest is two hours late, within the limit.
    // Due at 18:00 and polled at 21:30, it is 12600 seconds late against 10800 allowed, and the
    // evening is skipped.
    QDateTime due(local.date(), QTime(held("hour", 18, 23), held("minute", 0, 59)), Qt::UTC);
    if (due > local)
        due = due.addDays(-1); // the evening before, after midnight
    if (due.secsTo(local) > kAgentDigestLateSecs)
        return false;
    // Named after the day the digest was due, not the current one, so a poll after midnight finds
    // the record of the evening before.
    const QString record = digest::runRecordPath(workspace.id, due.date());
    QVariantMap run{{QStringLiteral("function"), kAgentDigestFunction},
                    {QStringLiteral("key"), due.date().toString(Qt::ISODate)},
                    {QStringLiteral("at"), FieldValue::serverTimestamp()}};
    QString refusal;
    {
        // The check for the record, the messages and the record itself share this transaction, so
        // the digest and the proof that it went out are committed together. A transaction left by
        // an exception is never committed.
        ServerTransaction tx(backend);
        if (tx.exists(record))
            return false;
        try {
            const QVariantMap result = agentDigest(tx, workspace.id, true);
            int sent = 0;
            for (const QVariant& v : asList(result.value(QStringLiteral("villes"))))
                sent += asFlag(asMap(v).value(QStringLiteral("ok"))) ? 1 : 0;
            // The record is written even when nobody was waiting or no branch could be reached, so
            // clients who arrive later that evening do not set off a second digest.
            run.insert(QStringLiteral("envois"), sent);
            if (result.contains(QStringLiteral("raison")))
                run.insert(QStringLiteral("raison"), result.value(QStringLiteral("raison")));
            tx.set(record, run);
            tx.commit();
            return true;
        } catch (const HttpsError& e) {
            // Only a refusal is recorded. Any other exception goes up to sendDueDigests() with no
            // record written, so the next poll tries again while the digest is not too late.
            refusal = e.message();
        }
    }
    // Refused whole (WhatsApp not connected): said once, not at every poll.
    ServerTransaction tx(backend);
    // A new transaction, as the refused one is gone with whatever it held. The sheet gets the
    // refusal in the same place as a normal result.
    run.insert(QStringLiteral("raison"), refusal);
    tx.set(record, run);
    tx.update(workspace.path, {{QStringLiteral("aiConfig.handoffDigest.lastResult"),
                                QStringLiteral("%1 — non envoyé : %2")
                                    .arg(local.toString(QStringLiteral("dd/MM/yyyy HH:mm")), refusal)}});
    tx.commit();
    return true;
}

QVariant agentPreviewHandoffDigest(CallContext& ctx)
{
    ctx.refuseOtherWorkspace(QStringLiteral("Cette entreprise n'est pas la vôtre."));
    // With `send` set this is the manual send. It neither reads nor writes the day's record, so
    // the evening's digest still leaves at its hour.
    return agentDigest(ctx.tx(), ctx.tenant(), args::flag(ctx.data(), QStringLiteral("send")));
}

} // namespace

void addAgentFunctions(FunctionTable& table)
{
    // These two are added without an access argument; the administrator check is made in
    // agentLesson(), which both call first.
    table.add(QStringLiteral("aiLessonDecide"), &agentLessonDecide);
    table.add(QStringLiteral("aiLessonRemove"), &agentLessonRemove);
    table.add(QStringLiteral("setHandoffStatus"), &agentSetHandoffStatus, Access::right(QStringLiteral("canHandoffs")));
    table.add(QStringLiteral("previewHandoffDigest"), &agentPreviewHandoffDigest, Access::admin());
}

namespace digest {

// The name is built from the workspace and the day alone, so a second attempt for the same evening
// arrives at the same document and finds it there.
QString runRecordPath(const QString& tenantId, const QDate& day)
{
    return QStringLiteral("tenants/%1/serverRequests/%2_%3")
        .arg(tenantId, kAgentDigestFunction, day.toString(Qt::ISODate));
}

int sendDueDigests(Store& backend)
{
    // Read once, so that every workspace is judged against the same moment however long the sends
    // take.
    const QDateTime now = zerya::now();
    int sent = 0;
    // Used only to list the workspaces; each digest opens its own transaction and reads its
    // workspace again there.
    ServerTransaction reader(backend);
    for (const cloud::local::StoredDoc& workspace : reader.list(QStringLiteral("tenants"))) {
        // One workspace's failure leaves the others their digest.
        try {
            // Counts the workspaces dealt with in this pass, including those whose digest was
            // refused or had nobody to report, not the messages sent.
            sent += agentDigestIfDue(backend, workspace, now) ? 1 : 0;
        } catch (...) {
            zlog("[RESUME]", QStringLiteral("résumé du soir de %1 en échec : %2")
                                 .arg(workspace.id, errorText(std::current_exception())));
        }
    }
    return sent;
}

} // namespace digest

void startHandoffDigests(ServerEnvironment& env, std::vector<Subscription>&)
{
    // Polls at least once a minute, or more often when the server's option is shorter. Frequent
    // polls do not repeat a digest, since the day's record is checked before each send.
    env.every(std::min(kAgentDigestPollMs, env.options().dueWorkPollMs),
              [](Store& backend) { digest::sendDueDigests(backend); });
}

} // namespace zerya::server
