// The workspace's unattended work. On a client's message: a resolved
// conversation opens again; a new contact is routed (an ad's lead by the
// ad's routing rule, then by the branch the ad is attached to; then anyone
// by the agent of the hour's slot) and put at the stage of new contacts;
// and the automatic replies go (a keyword rule's answer, else an ad lead's
// welcome, else the away message outside the opening hours, else the
// welcome on a first message) unless the AI agent answers in their place;
// and the follow-up sequence stops. On a message of the team: the sequence's
// countdown starts again; its due steps are sent by a poll.
//
// Each incoming message is taken once: it is marked `autoSeen` in the same
// commit as what was done for it.

#include "server/functions.h"

#include "base/clock.h"
#include "base/log.h"
#include "base/text.h"
#include "base/values.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/local/document_server.h"
#include "platform/cloud/local/local_backend.h"
#include "server/ai/ai_agent_prompt.h"
#include "server/ai/ai_chat.h"
#include "server/call_context.h"
#include "server/server_environment.h"
#include "server/ai/staff_questions.h"
#include "server/outbound/templates_store.h"
#include "server/outbound/whatsapp_out.h"

#include <QSet>

#include <memory>

namespace zerya::server {

using cloud::FieldValue;
using cloud::local::StoredDoc;
using cloud::local::StoredDoc;
using namespace zerya::values;

namespace {

// A message older than this is the team's: nothing automatic answers late.
constexpr qint64 kAutoFreshMs = 15LL * 60 * 1000;
// One away message per conversation over a closed period.
constexpr qint64 kAutoAwayAgainMs = 12LL * 60 * 60 * 1000;
// The slots and the opening hours are read at this offset east of UTC
// when the workspace names none.
constexpr int kAutoDefaultOffsetMinutes = 120;
// Used both as a count of minutes and, in the follow-up step, to find how many remain before the
// workspace's next midnight.
constexpr int kAutoDefaultMinutesPerDay = 24 * 60;
// Bounds one sweep: up to this many recently active conversations per workspace, and up to
// kAutoSweepMessages read from each.
constexpr int kAutoSweepConversations = 200;
constexpr int kAutoSweepMessages = 5;

// Also the prefix for failures that are caught and logged here instead of being passed on to the
// worker.
const char kAutoLogTag[] = "[AUTO]";
// The mark that makes the work happen once. Both directions use it: autoHandle sets it on incoming
// messages, autoArm on outgoing ones.
const QString kAutoSeen = QStringLiteral("autoSeen");
const QString kAutoSignature = QStringLiteral("Message automatique");
// A reserved value for a rule's stage field, meaning the stage after the current one;
// autoStageMove tests for it before it compares names.
const QString kAutoNextStage = QStringLiteral("__next__");

// State shared by the commit callback, the scheduled jobs and the poll. The callbacks hold it
// weakly and the scheduled work checks `active` before doing anything, so jobs queued before a
// cancel become no-ops. `env` is a plain pointer, so the environment has to outlive this object.
struct AutoWatch final : Cancelable {
    ServerEnvironment* env = nullptr;
    QSet<QString> queued; // incoming messages waiting for their turn on the worker
    // Collapses several sweep requests into one while a sweep is still waiting to run.
    bool sweepQueued = false;
    bool active = true;

    void cancel() override { active = false; }
    bool isActive() const override { return active; }
};

// True for an existing incoming message without the mark. It is tested when a message is noticed
// and again inside the transaction of autoHandle, because the state may have changed between the
// two.
bool autoUntaken(const std::optional<QVariantMap>& message)
{
    return message && asText(message->value(QStringLiteral("direction"))) == u"incoming" &&
           !asFlag(message->value(kAutoSeen));
}

// The workspace's wall clock: minutes since its midnight and its weekday (1 = Monday).
struct AutoWallClock {
    // From 0 to 1439, the same unit as the startMinutes and endMinutes of the rules, so they
    // compare directly.
    int minute = 0;
    int weekday = 1;
    QDate day;
};

// Shifts the UTC time by the workspace's offset, then reads the fields of the shifted value as
// local ones. With an offset of 120, 23:30 UTC on a Sunday gives minute 90, weekday 1 and Monday's
// date. The offset is a fixed number of minutes, so no time zone rules are applied.
AutoWallClock autoWallClock(const QVariantMap& tenant, const QDateTime& at)
{
    const QVariant stored = asMap(tenant.value(QStringLiteral("autoAssign"))).value(QStringLiteral("tzOffsetMinutes"));
    const int offset = isNumberType(stored.typeId()) ? int(stored.toDouble()) : kAutoDefaultOffsetMinutes;
    const QDateTime local = at.toUTC().addSecs(qint64(offset) * 60);
    return {local.time().hour() * 60 + local.time().minute(), local.date().dayOfWeek(), local.date()};
}

// Reads a whole number, dropping any fraction. A missing value or one that is not a number gives
// the fallback, so a number stored as text counts as absent.
int autoMinutes(const QVariantMap& m, const char* key, int fallback)
{
    const QVariant v = m.value(QString::fromLatin1(key));
    return isNumberType(v.typeId()) ? int(v.toDouble()) : fallback;
}

// A slot whose start is not before its end runs across midnight.
bool autoInSlot(int start, int end, int minute)
{
    // The start is included and the end is not. From 1320 to 360 (22:00 to 06:00), minute 1380
    // fits by the first test below, 300 by the second, and 720 by neither. Equal bounds hold every
    // minute, so a slot with both bounds missing, read as 0 and 0, covers the whole day.
    if (start < end)
        return minute >= start && minute < end;
    return minute >= start || minute < end;
}

// Opening hours: an empty list of days is every day.
bool autoOpen(const QVariantMap& hours, const AutoWallClock& now)
{
    // Entries that are not numbers are dropped, so a list made up solely of such entries counts as
    // empty and restricts nothing. Days use the numbering of AutoWallClock, 1 for Monday to 7 for
    // Sunday.
    QList<int> days;
    for (const QVariant& d : asList(hours.value(QStringLiteral("days"))))
        if (isNumberType(d.typeId()))
            days.append(int(d.toDouble()));
    if (!days.isEmpty() && !days.contains(now.weekday))
        return false;
    // Without stored bounds the hours are 08:00 to 18:00 (480 to 1080).
    return autoInSlot(autoMinutes(hours, "startMinutes", 480), autoMinutes(hours, "endMinutes", 1080), now.minute);
}

// The enabled slot holding this minute with an agent, the earliest first.
std::optional<StoredDoc> autoSlotAgent(ServerTransaction& tx, const QString& tenantPath, int minute)
{
    QList<StoredDoc> rules = tx.list(tenantPath + QStringLiteral("/assignmentRules"));
    // Sorting by start decides which slot wins when two overlap: at minute 600, a slot of 480 to
    // 720 is taken before one of 540 to 1080.
    std::sort(rules.begin(), rules.end(), [](const StoredDoc& a, const StoredDoc& b) {
        return autoMinutes(a.data, "startMinutes", 0) < autoMinutes(b.data, "startMinutes", 0);
    });
    for (const StoredDoc& rule : rules) {
        // A rule without the `enabled` field counts as enabled. One without an agent is passed
        // over rather than ending the search, so a later overlapping slot can still supply
        // somebody.
        if (!asFlag(rule.data.value(QStringLiteral("enabled")), true) ||
            asText(rule.data.value(QStringLiteral("agentUid"))).trimmed().isEmpty())
            continue;
        if (autoInSlot(autoMinutes(rule.data, "startMinutes", 0), autoMinutes(rule.data, "endMinutes", 0), minute))
            return rule;
    }
    return std::nullopt;
}

// Keywords are compared without letter case or accents; "contains" looks
// for the keyword's words as whole words of the message.
bool autoKeywordMatches(const QString& foldedMessage, const QString& keyword, bool exact)
{
    // The message must arrive already folded and simplified in the same way, as autoKeywordRule
    // does it; otherwise accents, capitals or double spaces would prevent a match.
    const QString k = sansAccentNiCasse(keyword).simplified();
    // An empty keyword matches nothing. This also guards the loop below, where an empty search
    // text would be found without `from` ever advancing.
    if (k.isEmpty())
        return false;
    if (exact)
        return foldedMessage == k;
    qsizetype from = 0;
    // An occurrence inside a longer word is skipped and the search goes on behind it. For the
    // keyword "prix" in "prixfixe prix", the hit at 0 ends before an "f" and is refused; the next,
    // at 9, follows a space and ends the message, so it matches.
    while ((from = foldedMessage.indexOf(k, from)) >= 0) {
        const qsizetype end = from + k.size();
        const bool startsWord = from == 0 || !foldedMessage.at(from - 1).isLetterOrNumber();
        const bool endsWord = end == foldedMessage.size() || !foldedMessage.at(end).isLetterOrNumber();
        if (startsWord && endsWord)
            return true;
        from = end;
    }
    return false;
}

// The enabled rule whose matching keyword is the longest (the most precise);
// between equals, the first in the collection's order.
std::optional<StoredDoc> autoKeywordRule(ServerTransaction& tx, const QString& tenantPath, const QString& text)
{
    // Folded once here, since it is compared with the keywords of every enabled rule.
    const QString folded = sansAccentNiCasse(text).simplified();
    std::optional<StoredDoc> best;
    qsizetype bestLength = 0;
    for (const StoredDoc& rule : tx.list(tenantPath + QStringLiteral("/keywordRules"))) {
        if (!asFlag(rule.data.value(QStringLiteral("enabled")), true))
            continue;
        const bool exact = asText(rule.data.value(QStringLiteral("matchType"))) == u"exact";
        for (const QVariant& keyword : asList(rule.data.value(QStringLiteral("keywords")))) {
            const QString k = asText(keyword).trimmed();
            // The length is tested first, which avoids matching keywords that could not win. The
            // strict comparison keeps the earlier rule between equals and excludes empty keywords,
            // as bestLength starts at 0. If "prix" and "prix livraison" both match, the second
            // wins with 14 characters against 4.
            if (k.size() > bestLength && autoKeywordMatches(folded, k, exact)) {
                best = rule;
                bestLength = k.size();
            }
        }
    }
    return best;
}

// A rule's reply content: the content keys of its document, the saved
// reply text standing in for a missing text.
QVariantMap autoRuleContent(const QVariantMap& rule)
{
    // Starts from a copy of the whole rule, so its other content keys reach automaticMessages
    // unchanged; replyText is used when `text` is blank.
    QVariantMap content = rule;
    if (asText(content.value(QStringLiteral("text"))).trimmed().isEmpty())
        content.insert(QStringLiteral("text"), asText(rule.value(QStringLiteral("replyText"))));
    return content;
}

// A move along the pipeline: the named stage or the next one, forward only,
// never out of a won or lost file. Returns the fields to merge, none when
// the stage stays.
QVariantMap autoStageMove(ServerTransaction& tx, const QString& tenantPath, const QString& current, const QString& wanted)
{
    // A blank target means that the rule asks for no move, and the stages are not read at all.
    const QString target = wanted.trimmed();
    if (target.isEmpty())
        return {};
    QList<StoredDoc> stages = tx.list(tenantPath + QStringLiteral("/stages"));
    // Forward and backward are judged by position in this sorted list, so the `order` fields
    // decide what counts as progress.
    std::sort(stages.begin(), stages.end(), [](const StoredDoc& a, const StoredDoc& b) {
        return asInteger(a.data.value(QStringLiteral("order"))) < asInteger(b.data.value(QStringLiteral("order")));
    });
    const auto nameOf = [](const StoredDoc& s) { return asText(s.data.value(QStringLiteral("name"))).trimmed(); };
    const auto flag = [](const StoredDoc& s, const char* key) { return asFlag(s.data.value(QString::fromLatin1(key))); };
    // Stays at -1 when the current stage is empty or its name is no longer in the list. Such a
    // conversation stands before the first stage: it can enter any stage that is not a lost one,
    // and the "next" one is then the first.
    qsizetype at = -1;
    for (qsizetype i = 0; i < stages.size(); ++i)
        if (nameOf(stages[i]).compare(current.trimmed(), Qt::CaseInsensitive) == 0)
            at = i;
    if (at >= 0 && (flag(stages[at], "isWon") || flag(stages[at], "isLost")))
        return {};
    qsizetype to = -1;
    if (target == kAutoNextStage) {
        // On the last stage this equals the size of the list, which the range check below refuses,
        // so the conversation stays where it is.
        to = at + 1;
    } else {
        for (qsizetype i = 0; i < stages.size(); ++i)
            if (nameOf(stages[i]).compare(target, Qt::CaseInsensitive) == 0)
                to = i;
    }
    // With four stages and the current one at index 2, a target at 1 or 2 is refused by `to <= at`
    // and a target at 3 is accepted unless it is flagged as lost. A won stage may be entered, but
    // the check above then lets no automatic move leave it.
    if (to < 0 || to >= stages.size() || to <= at || flag(stages[to], "isLost"))
        return {};
    // The name is taken from the stage document, not from the rule, so a rule written in another
    // letter case still stores the stage's own spelling.
    return {{QStringLiteral("stage"), nameOf(stages[to])}, {QStringLiteral("stageAt"), FieldValue::serverTimestamp()}};
}

// An ad lead's routing rule: the rules by priority, the first whose ad
// (by identifier, by a keyword of its texts, or any ad) fits wins.
std::optional<StoredDoc> autoCampaignRule(ServerTransaction& tx, const QString& tenantPath, const QString& adId,
                                          const QString& foldedAdText)
{
    QList<StoredDoc> rules = tx.list(tenantPath + QStringLiteral("/campaignRules"));
    // Lower numbers come first. The stable sort keeps rules of equal priority in the order in
    // which they were listed.
    std::stable_sort(rules.begin(), rules.end(), [](const StoredDoc& a, const StoredDoc& b) {
        return asInteger(a.data.value(QStringLiteral("priority"))) < asInteger(b.data.value(QStringLiteral("priority")));
    });
    for (const StoredDoc& rule : rules) {
        if (!asFlag(rule.data.value(QStringLiteral("enabled")), true))
            continue;
        const QString id = asText(rule.data.value(QStringLiteral("sourceId"))).trimmed();
        const QString keyword = asText(rule.data.value(QStringLiteral("keyword"))).trimmed();
        // A rule with an identifier is judged by it alone and its keyword is ignored, even when
        // the identifier differs. Without one the keyword decides, and a rule with neither fits
        // any ad. Such a catch-all hides every rule sorted after it, so it belongs at the highest
        // priority number.
        if (!id.isEmpty() ? id == adId : keyword.isEmpty() || autoKeywordMatches(foldedAdText, keyword, false))
            return rule;
    }
    return std::nullopt;
}

// The welcome of an ad lead: the most precise rule that fits (the agent's,
// then the ad's, then every ad's), within its hours, by priority.
std::optional<StoredDoc> autoAdWelcome(ServerTransaction& tx, const QString& tenantPath, const QString& adId,
                                       const QString& foldedAdText, const QString& assignee, const AutoWallClock& clock)
{
    std::optional<StoredDoc> best;
    int bestRank = 0;
    qint64 bestPriority = 0;
    for (const StoredDoc& rule : tx.list(tenantPath + QStringLiteral("/adWelcomes"))) {
        const QVariantMap& d = rule.data;
        if (!asFlag(d.value(QStringLiteral("enabled")), true))
            continue;
        const QVariantMap hours = asMap(d.value(QStringLiteral("hours")));
        // These hours are the rule's own and are separate from the workspace's opening hours. They
        // are checked before ranking, so a rule outside its hours cannot displace a less precise
        // one that is inside them.
        if (asFlag(hours.value(QStringLiteral("enabled"))) &&
            !autoInSlot(autoMinutes(hours, "startMinutes", 0), autoMinutes(hours, "endMinutes", 0), clock.minute))
            continue;
        const QString scope = asText(d.value(QStringLiteral("scope")));
        // 3 for the conversation's agent, 2 for the ad, 1 for every ad and 0 for no fit. An
        // unknown scope stays at 0 and cannot be chosen.
        int rank = 0;
        if (scope == u"agent") {
            const QString uid = asText(d.value(QStringLiteral("agentUid"))).trimmed();
            // The test for an empty uid matters when nobody is assigned: the assignee is then
            // empty too, and the two would otherwise compare equal.
            rank = !uid.isEmpty() && uid == assignee ? 3 : 0;
        } else if (scope == u"campaign") {
            const QString id = asText(d.value(QStringLiteral("matchSourceId"))).trimmed();
            const QString keyword = asText(d.value(QStringLiteral("matchKeyword"))).trimmed();
            if (!id.isEmpty())
                rank = id == adId ? 2 : 0;
            else
                rank = keyword.isEmpty() || autoKeywordMatches(foldedAdText, keyword, false) ? 2 : 0;
        } else if (scope == u"global") {
            rank = 1;
        }
        const qint64 priority = asInteger(d.value(QStringLiteral("priority")));
        // Precision comes before priority, which settles ties within one rank. A campaign rule of
        // priority 5 beats a global one of priority 1, as 2 is above 1; between two campaign rules
        // of priorities 5 and 3, the second wins. On a full tie the rule met first stays.
        if (rank > bestRank || (rank == bestRank && rank > 0 && priority < bestPriority)) {
            best = rule;
            bestRank = rank;
            bestPriority = priority;
        }
    }
    return best;
}

// The AI agent answers clients itself, in place of the automatic replies,
// when it is on for WhatsApp and has a provider to answer with.
bool autoAgentAnswers(ServerTransaction& tx, const QVariantMap& tenant)
{
    // The provider is looked up last, after both settings have proved to be on.
    const AgentSettings agent = AgentSettings::fromMap(asMap(tenant.value(QStringLiteral("aiConfig"))));
    return agent.enabled && agent.whatsapp && activeChatProvider(tx).has_value();
}

// Sends an automatic message after the client's, its parts in order.
bool autoSend(ServerTransaction& tx, const QString& tenantId, const QString& conversationId,
              const QVariantMap& conversation, const QVariantMap& content, const QString& fallbackAgent,
              const QDateTime& after)
{
    // The parts are all built before the first is written, so content that cannot be read is
    // logged and leaves nothing half sent.
    QList<QVariantMap> parts;
    try {
        parts = automaticMessages(tx, tenantId, conversationId, conversation, content, fallbackAgent);
    } catch (const HttpsError& e) {
        zlog(kAutoLogTag, QStringLiteral("message automatique illisible pour %1 : %2").arg(conversationId, e.message()));
        return false;
    }
    // The reply is dated after the client's message even if that message bears a time ahead of
    // this clock. With the message at 12:00:05.000 and the clock at 12:00:03, the first part gets
    // 12:00:05.001 and the next 12:00:05.002. The step of one millisecond keeps the parts in order
    // when sorted by timestamp.
    QDateTime at = std::max(zerya::now().toUTC(), after.addMSecs(1));
    for (QVariantMap part : parts) {
        part.insert(QStringLiteral("agentName"), kAutoSignature);
        part.insert(QStringLiteral("automatic"), true);
        part.insert(QStringLiteral("timestamp"), at);
        writeOutgoingMessage(tx, tenantId, conversationId, part);
        at = at.addMSecs(1);
    }
    // False when there was nothing to send. The away message relies on this to record its sending
    // time when something was written.
    return !parts.isEmpty();
}

// Follow-up sequences ----------------------------------------------------------------

constexpr int kAutoFollowUpsPerPoll = 50;
constexpr qint64 kAutoHourMs = 60LL * 60 * 1000;
const QString kAutoFollowUpSignature = QStringLiteral("Relance automatique");

QVariantMap autoFollowUpConfig(ServerTransaction& tx, const QString& tenantPath)
{
    // A missing document gives an empty map, which callers read as a sequence that is not enabled.
    return tx.get(tenantPath + QStringLiteral("/automations/followUp")).value_or(QVariantMap());
}

int autoWhole(const QVariantMap& m, const char* key, int fallback)
{
    return autoMinutes(m, key, fallback);
}

// A contact from an ad without the Brevlo product follows the ads'
// sequence when it has one.
bool autoAdSequence(const QVariantMap& config, const QVariantMap& conversation)
{
    // The choice between the two sequences is worked out afresh from the conversation on each
    // call. If hasBrevlo changes while a sequence runs, followUpStage then indexes the other list
    // of steps.
    const bool fromAd = !asText(asMap(conversation.value(QStringLiteral("referral"))).value(QStringLiteral("sourceId")))
                             .trimmed()
                             .isEmpty();
    const bool hasBrevlo = asFlag(asMap(conversation.value(QStringLiteral("business"))).value(QStringLiteral("hasBrevlo")));
    return fromAd && !hasBrevlo && !asList(config.value(QStringLiteral("stepsPub"))).isEmpty();
}

QVariantList autoSteps(const QVariantMap& config, const QVariantMap& conversation)
{
    return asList(config.value(autoAdSequence(config, conversation) ? QStringLiteral("stepsPub") : QStringLiteral("steps")));
}

int autoStopAfterDays(const QVariantMap& config, const QVariantMap& conversation)
{
    // The ads' own limit applies when it is above 0; otherwise the general one does, 7 days by
    // default. A general limit of 0 or less turns the time limit off, as autoFollowUpStep tests
    // for a positive number.
    const int pub = autoWhole(config, "stopAfterDaysPub", 0);
    return autoAdSequence(config, conversation) && pub > 0 ? pub : autoWhole(config, "stopAfterDays", 7);
}

QString autoStepTemplate(const QVariantMap& step)
{
    return asText(step.value(QStringLiteral("templateName"))).trimmed();
}

// A step goes with its message or its template; one with neither ends the sequence.
bool autoStepUsable(const QVariantMap& step)
{
    return !asText(step.value(QStringLiteral("text"))).trimmed().isEmpty() ||
           !asText(step.value(QStringLiteral("mediaUrl"))).trimmed().isEmpty() || !autoStepTemplate(step).isEmpty();
}

QDateTime autoStepDue(const QVariantMap& step, const QDateTime& from)
{
    // A missing delay counts as 24 hours and a negative one as 0, which makes the step due at
    // once.
    return from.addMSecs(qint64(std::max(0, autoWhole(step, "delayHours", 24))) * kAutoHourMs);
}

QVariantMap autoFollowUpOff()
{
    // The fields that end a sequence, for the caller to merge or to add to its other changes. With
    // followUpAuto removed, neither the poll nor autoDisarm treats the conversation as running an
    // automatic sequence.
    return {{QStringLiteral("followUpActive"), false},
            {QStringLiteral("followUpDueAt"), QVariant()},
            {QStringLiteral("followUpAuto"), FieldValue::deleteField()}};
}

// A message the team sent: the countdown of the sequence starts again.
void autoArm(Store& backend, const QString& messagePath)
{
    ServerTransaction tx(backend);
    const std::optional<QVariantMap> message = tx.get(messagePath);
    // Messages with followUpStep are the sequence's own. Counting them as the team's would put
    // followUpStage back to 0 after each step, and the first step would be sent over and over.
    // Replies of the AI agent and test messages do not start the countdown either.
    if (!message || asText(message->value(QStringLiteral("direction"))) != u"outgoing" ||
        asFlag(message->value(kAutoSeen)) || message->contains(QStringLiteral("followUpStep")) ||
        asFlag(message->value(QStringLiteral("aiGenerated"))) || asFlag(message->value(QStringLiteral("test"))))
        return;
    const QString tenantPath = QStringLiteral("tenants/") + messagePath.section(QLatin1Char('/'), 1, 1);
    const QVariantMap config = autoFollowUpConfig(tx, tenantPath);
    // Returning here leaves the message unmarked, as nothing has been written yet.
    if (!asFlag(config.value(QStringLiteral("enabled"))) || !asFlag(config.value(QStringLiteral("autoStart"))))
        return;
    tx.update(messagePath, {{kAutoSeen, true}});
    const QString conversationPath = conversationPathOfMessage(messagePath);
    const std::optional<QVariantMap> conversation = tx.get(conversationPath);
    const QDateTime now = zerya::now().toUTC();
    const std::optional<QDateTime> at = asOptionalDate(message->value(QStringLiteral("timestamp")));
    // An old message found late starts no countdown, but it keeps the mark set above and is not
    // examined again.
    if (conversation && !asFlag(conversation->value(QStringLiteral("worker"))) && at && at->msecsTo(now) <= kAutoFreshMs) {
        const QVariantList steps = autoSteps(config, *conversation);
        if (!steps.isEmpty() && autoStepUsable(asMap(steps.first()))) {
            // Tells a sequence started automatically from a reminder set by hand, which lacks
            // followUpAuto and is replaced by a new sequence with its own start time.
            const bool running = asFlag(conversation->value(QStringLiteral("followUpActive"))) &&
                                 asFlag(conversation->value(QStringLiteral("followUpAuto")));
            // A running sequence goes back to its first step but keeps its original start, so
            // repeated messages of the team do not push back the limit in days. The counters of
            // the current day are left alone, so restarting does not lift the daily limit.
            // Clearing the blocked fields lets the poll consider the conversation again.
            tx.merge(conversationPath,
                     {{QStringLiteral("followUpActive"), true},
                      {QStringLiteral("followUpAuto"), true},
                      {QStringLiteral("followUpStage"), 0},
                      {QStringLiteral("followUpStartedAt"),
                       running ? conversation->value(QStringLiteral("followUpStartedAt")) : QVariant(now)},
                      {QStringLiteral("followUpDueAt"), autoStepDue(asMap(steps.first()), now)},
                      {QStringLiteral("followUpLastOutAt"), now},
                      {QStringLiteral("followUpBlocked"), FieldValue::deleteField()},
                      {QStringLiteral("followUpBlockedReason"), FieldValue::deleteField()}});
        }
    }
    tx.commit();
}

// The client answered: the sequence stops, and the stage says how.
QVariantMap autoDisarm(ServerTransaction& tx, const QString& tenantPath, const QVariantMap& conversation,
                       const QDateTime& now)
{
    // A reminder started by hand is left as it is, since a client's answer cancels nothing the
    // team set itself.
    if (!asFlag(conversation.value(QStringLiteral("followUpAuto"))) ||
        !asFlag(conversation.value(QStringLiteral("followUpActive"))))
        return {};
    QVariantMap changes = autoFollowUpOff();
    const QVariantMap config = autoFollowUpConfig(tx, tenantPath);
    // The number of steps already sent, which is also the index of the next one. A value of 2
    // means that the client answers the step at index 1, and that step's stageOnReply applies.
    const int done = autoWhole(conversation, "followUpStage", 0);
    QString stage;
    if (done > 0) {
        stage = asText(asMap(autoSteps(config, conversation).value(done - 1)).value(QStringLiteral("stageOnReply")));
    } else {
        const int fast = autoWhole(config, "fastReplyHours", 0);
        const std::optional<QDateTime> out = asOptionalDate(conversation.value(QStringLiteral("followUpLastOutAt")));
        // The client answered before any step went out, so the delay is measured from the team's
        // last message. With fastReplyHours at 2, a message at 10:00 and an answer at 11:30 give
        // 5,400,000 ms, within the 7,200,000 allowed. At 0 the distinction is off.
        const bool quick = fast > 0 && out && out->msecsTo(now) <= qint64(fast) * kAutoHourMs;
        stage = asText(config.value(quick ? QStringLiteral("stageOnFastReply") : QStringLiteral("stageOnFirstReply")));
        // A quick answer without a stage of its own is treated as any first answer.
        if (quick && stage.trimmed().isEmpty())
            stage = asText(config.value(QStringLiteral("stageOnFirstReply")));
    }
    const QVariantMap move =
        autoStageMove(tx, tenantPath, asText(conversation.value(QStringLiteral("stage"))), stage);
    for (auto it = move.cbegin(); it != move.cend(); ++it)
        changes.insert(it.key(), it.value());
    return changes;
}

// One due step of a conversation's sequence: sent (its message inside
// WhatsApp's 24 hours, its template outside), held back by the day's limits,
// or left to the team when it cannot go.
void autoFollowUpStep(ServerTransaction& tx, const QString& tenantId, const StoredDoc& conversation,
                      const QVariantMap& config, const QVariantMap& tenant, const QDateTime& now)
{
    const QVariantMap& c = conversation.data;
    const QString tenantPath = QStringLiteral("tenants/") + tenantId;
    const QVariantList steps = autoSteps(config, c);
    const int stage = autoWhole(c, "followUpStage", 0);
    const std::optional<QDateTime> started = asOptionalDate(c.value(QStringLiteral("followUpStartedAt")));
    const int stopDays = autoStopAfterDays(config, c);
    const QVariantMap step = asMap(steps.value(stage));
    // Reasons to end the sequence rather than postpone it: no step left, a step with nothing to
    // send, or the limit in days reached. With a start on the 1st at 09:00 and 7 days, a step due
    // on the 8th at 09:00 or later is dropped.
    if (stage >= steps.size() || !autoStepUsable(step) ||
        (stopDays > 0 && started && started->addDays(stopDays) <= now)) {
        tx.merge(conversation.path, autoFollowUpOff());
        return;
    }
    // At most maxPerDay a day, the second one secondAfterHours after the first.
    const AutoWallClock clock = autoWallClock(tenant, now);
    const QString today = clock.day.toString(Qt::ISODate);
    // The count belongs to the stored local day. On another day it is read as 0, so nothing has to
    // reset it at midnight.
    const bool sameDay = asText(c.value(QStringLiteral("followUpDay"))) == today;
    const int sentToday = sameDay ? autoWhole(c, "followUpDayCount", 0) : 0;
    const std::optional<QDateTime> lastSent = asOptionalDate(c.value(QStringLiteral("followUpLastSentAt")));
    if (sentToday >= std::max(1, autoWhole(config, "maxPerDay", 2))) {
        // Postpones the same step, leaving followUpStage alone. At 23:20 the minute is 1400, so 40
        // minutes are added and the step comes due just after midnight, when the day's count reads
        // as 0 again.
        const qint64 toMidnight = qint64(kAutoDefaultMinutesPerDay - clock.minute) * 60 * 1000;
        tx.merge(conversation.path, {{QStringLiteral("followUpDueAt"), now.addMSecs(toMidnight)}});
        return;
    }
    const QDateTime secondAt =
        lastSent ? lastSent->addMSecs(qint64(std::max(1, autoWhole(config, "secondAfterHours", 4))) * kAutoHourMs) : now;
    // The gap holds between any two steps of the same day, whatever their own delays. With the
    // last one sent at 09:00 and a gap of 4 hours, a step due at 11:00 moves to 13:00. The first
    // step of a day is not held back by it.
    if (sentToday > 0 && secondAt > now) {
        tx.merge(conversation.path, {{QStringLiteral("followUpDueAt"), secondAt}});
        return;
    }

    const std::optional<QDateTime> window = asOptionalDate(c.value(QStringLiteral("windowExpiresAt")));
    // A missing expiry counts as a closed window.
    const bool open = window && *window > now;
    QList<QVariantMap> parts;
    if (open) {
        // A failure to build the message is not logged here: the parts stay empty and the template
        // below is tried instead.
        try {
            parts = automaticMessages(tx, tenantId, conversation.id, c, step, QString());
        } catch (const HttpsError&) {
        }
    }
    // Reached with the window closed, and also with it open when the step's own content gave no
    // message. The template is thus the fallback in both cases.
    if (parts.isEmpty() && !autoStepTemplate(step).isEmpty()) {
        const QString lang = asText(step.value(QStringLiteral("templateLang"))).trimmed();
        parts.append({{QStringLiteral("type"), QStringLiteral("template")},
                      {QStringLiteral("templateName"), autoStepTemplate(step)},
                      {QStringLiteral("templateLang"), lang.isEmpty() ? QStringLiteral("fr") : lang}});
    }
    if (parts.isEmpty()) {
        // The sequence stays active at the same step with its due date unchanged, so the team can
        // see what is owed. The poll passes over it while followUpBlocked is set; a new message of
        // the team clears the flag in autoArm.
        tx.merge(conversation.path,
                 {{QStringLiteral("followUpBlocked"), true},
                  {QStringLiteral("followUpBlockedReason"),
                   QStringLiteral("Plus de 24 h sans message du client et aucun modèle approuvé pour cette relance : "
                                  "elle est à faire à la main.")}});
        return;
    }
    QDateTime at = now;
    for (QVariantMap part : parts) {
        part.insert(QStringLiteral("agentName"), kAutoFollowUpSignature);
        part.insert(QStringLiteral("automatic"), true);
        // Besides recording the step, this field keeps the message from restarting the sequence,
        // both in the commit callback and in autoArm.
        part.insert(QStringLiteral("followUpStep"), stage);
        part.insert(QStringLiteral("timestamp"), at);
        writeOutgoingMessage(tx, tenantId, conversation.id, part);
        at = at.addMSecs(1);
    }
    // One step counts once towards the day, however many messages its parts made.
    QVariantMap changes{{QStringLiteral("followUpStage"), stage + 1},
                        {QStringLiteral("followUpDay"), today},
                        {QStringLiteral("followUpDayCount"), sentToday + 1},
                        {QStringLiteral("followUpLastSentAt"), now}};
    const QVariantMap next = asMap(steps.value(stage + 1));
    // The next delay runs from this sending, not from the date the step was due, so a late poll
    // shifts the rest of the sequence instead of bunching it up.
    if (stage + 1 < steps.size() && autoStepUsable(next))
        changes.insert(QStringLiteral("followUpDueAt"), autoStepDue(next, now));
    else
        changes.insert(autoFollowUpOff());
    const QVariantMap move =
        autoStageMove(tx, tenantPath, asText(c.value(QStringLiteral("stage"))), asText(step.value(QStringLiteral("stageOnSend"))));
    // The stage move is added to the same merge, so the step's progress and the new stage are
    // stored together.
    changes.insert(move);
    tx.merge(conversation.path, changes);
}

void autoFollowUps(Store& backend)
{
    // One transaction serves all workspaces of a poll, and the writes of every step sent are
    // committed together at the end.
    ServerTransaction tx(backend);
    const QDateTime now = zerya::now().toUTC();
    for (const StoredDoc& tenant : tx.list(QStringLiteral("tenants"))) {
        const QVariantMap config = autoFollowUpConfig(tx, tenant.path);
        if (!asFlag(config.value(QStringLiteral("enabled"))))
            continue;
        cloud::QuerySpec due;
        due.collectionPath = tenant.path + QStringLiteral("/conversations");
        // Due dates set to null by autoFollowUpOff go with followUpActive at false, so a finished
        // sequence fails the first condition.
        due.filters = {{QStringLiteral("followUpActive"), cloud::FilterOp::Equal, true},
                       {QStringLiteral("followUpDueAt"), cloud::FilterOp::LessOrEqual, now}};
        due.limit = kAutoFollowUpsPerPoll;
        for (const StoredDoc& conversation : tx.query(due)) {
            // A follow-up started by hand is the team's reminder, not a send.
            if (!asFlag(conversation.data.value(QStringLiteral("followUpAuto"))) ||
                asFlag(conversation.data.value(QStringLiteral("followUpBlocked"))) ||
                asFlag(conversation.data.value(QStringLiteral("worker"))))
                continue;
            autoFollowUpStep(tx, tenant.id, conversation, config, tenant.data, now);
        }
    }
    tx.commit();
}

void autoHandle(Store& backend, const QString& messagePath)
{
    ServerTransaction tx(backend);
    const std::optional<QVariantMap> message = tx.get(messagePath);
    // Checked again inside the transaction: a sweep and a commit can both have noticed the same
    // message, and whichever runs second finds the mark and leaves.
    if (!autoUntaken(message))
        return;
    // Set before any decision, so the early exits below just commit it. A message that is too old
    // or comes from a colleague is then settled and does not come back at the next sweep.
    tx.update(messagePath, {{kAutoSeen, true}});
    const QString conversationPath = conversationPathOfMessage(messagePath);
    const QString tenantId = messagePath.section(QLatin1Char('/'), 1, 1);
    const QString conversationId = conversationPath.section(QLatin1Char('/'), 3, 3);
    const QString tenantPath = QStringLiteral("tenants/") + tenantId;
    std::optional<QVariantMap> conversation = tx.get(conversationPath);
    const QDateTime now = zerya::now().toUTC();
    const std::optional<QDateTime> sentAt = asOptionalDate(message->value(QStringLiteral("timestamp")));
    // A colleague's own conversation (marked as staff) is no client's: nothing automatic.
    if (!conversation || !sentAt || sentAt->msecsTo(now) > kAutoFreshMs ||
        asFlag(conversation->value(QStringLiteral("worker")))) {
        tx.commit();
        return;
    }
    const QVariantMap tenant = tx.get(tenantPath).value_or(QVariantMap());
    // A colleague asking the agent about the business is no client either.
    if (AgentSettings::fromMap(asMap(tenant.value(QStringLiteral("aiConfig")))).entrepriseLookup &&
        recognisedStaff(tx, tenantId, conversationId)) {
        tx.commit();
        return;
    }
    const AutoWallClock clock = autoWallClock(tenant, now);

    // Two results are enough to tell a first message from a later one. The message being handled
    // is itself incoming, so exactly one result means that the client had written nothing before.
    cloud::QuerySpec incoming;
    incoming.collectionPath = conversationPath + QStringLiteral("/messages");
    incoming.filters = {{QStringLiteral("direction"), cloud::FilterOp::Equal, QStringLiteral("incoming")}};
    incoming.limit = 2;
    const bool first = tx.query(incoming).size() == 1;

    // All changes to the conversation gather in this map and are merged in one write further down.
    // Each stage move starts from the stored stage, not from a move already gathered, so where
    // several apply the last one inserted is kept.
    QVariantMap changes = autoDisarm(tx, tenantPath, *conversation, now);
    if (asText(conversation->value(QStringLiteral("status"))) == u"resolved")
        changes.insert(QStringLiteral("status"), QStringLiteral("open"));
    // Looks at both the stored agent and the one chosen a moment ago, so the first routing step
    // that finds somebody wins. Running ad rule, branch and slot in this order is what gives them
    // their precedence.
    const auto unassigned = [&] {
        return asText(conversation->value(QStringLiteral("assignedTo"))).trimmed().isEmpty() &&
               !changes.contains(QStringLiteral("assignedTo"));
    };
    const auto assign = [&changes](const QString& uid, const QString& name) {
        changes.insert(QStringLiteral("assignedTo"), uid);
        changes.insert(QStringLiteral("assignedToName"), name.trimmed().isEmpty() ? QStringLiteral("Agent") : name.trimmed());
    };

    // A contact brought by an ad: its routing rule first, before the slots
    // of the hour.
    const QVariantMap referral = asMap(conversation->value(QStringLiteral("referral")));
    const QString adId = asText(referral.value(QStringLiteral("sourceId"))).trimmed();
    // An ad counts on the first message alone. Later messages of the same contact still carry the
    // referral but no longer trigger the ad's routing or its welcome.
    const bool adLead = first && !adId.isEmpty();
    // Headline and body are joined with a space so that the last word of one and the first of the
    // other stay separate words for the keyword search.
    const QString adText = sansAccentNiCasse(asText(referral.value(QStringLiteral("headline"))) + QLatin1Char(' ') +
                                             asText(referral.value(QStringLiteral("body"))))
                               .simplified();
    if (adLead) {
        if (const std::optional<StoredDoc> rule = autoCampaignRule(tx, tenantPath, adId, adText)) {
            // A rule without an agent can still move the stage, and then leaves the assignment to
            // the branch or the slot.
            const QString uid = asText(rule->data.value(QStringLiteral("agentUid"))).trimmed();
            if (!uid.isEmpty() && unassigned())
                assign(uid, asText(rule->data.value(QStringLiteral("agentName"))));
            const QVariantMap move = autoStageMove(tx, tenantPath, asText(conversation->value(QStringLiteral("stage"))),
                                                   asText(rule->data.value(QStringLiteral("stage"))));
            for (auto it = move.cbegin(); it != move.cend(); ++it)
                changes.insert(it.key(), it.value());
        }
    }
    // The branch: the one the ad is attached to, else the one whose keywords
    // the first message holds (an ad that passed no identifier, a client who
    // names the town).
    if (first && asText(conversation->value(QStringLiteral("city"))).trimmed().isEmpty()) {
        // A city already on the conversation is kept. The last argument tells the lookup whether
        // an agent is still wanted; the check is repeated before the route's agent is used.
        if (const std::optional<AdBranchRoute> route =
                adBranchRoute(tx, tenantId, adId, asText(message->value(QStringLiteral("text"))), unassigned())) {
            changes.insert(QStringLiteral("city"), route->city);
            if (!route->agentUid.isEmpty() && unassigned())
                assign(route->agentUid, route->agentName);
        }
    }
    if (first && unassigned()) {
        if (const std::optional<StoredDoc> slot = autoSlotAgent(tx, tenantPath, clock.minute))
            assign(asText(slot->data.value(QStringLiteral("agentUid"))).trimmed(),
                   asText(slot->data.value(QStringLiteral("agentName"))));
    }
    const QVariantMap followUp = tx.get(tenantPath + QStringLiteral("/automations/followUp")).value_or(QVariantMap());
    // The stage of new contacts depends on the follow-up settings being enabled, though not on
    // autoStart.
    if (first && asFlag(followUp.value(QStringLiteral("enabled")))) {
        const QVariantMap move = autoStageMove(tx, tenantPath, asText(conversation->value(QStringLiteral("stage"))),
                                               asText(followUp.value(QStringLiteral("stageOnNewContact"))));
        for (auto it = move.cbegin(); it != move.cend(); ++it)
            changes.insert(it.key(), it.value());
    }
    if (!changes.isEmpty()) {
        tx.merge(conversationPath, changes);
        // The copy in memory is brought up to date as well, because the replies below read it: the
        // ad welcome needs the agent just assigned, and a keyword rule's move has to start from
        // the new stage.
        for (auto it = changes.cbegin(); it != changes.cend(); ++it)
            conversation->insert(it.key(), it.value());
    }

    // The AI agent replaces the replies alone. Routing, reopening and the end of the sequence are
    // already merged at this point and apply either way.
    if (!autoAgentAnswers(tx, tenant)) {
        const QVariantMap automation = asMap(tenant.value(QStringLiteral("automation")));
        const QString text = asText(message->value(QStringLiteral("text")));
        // A keyword match takes precedence over the away message and the welcomes, on any message
        // and at any hour. If its content cannot be sent, no other reply is tried.
        if (const std::optional<StoredDoc> rule = autoKeywordRule(tx, tenantPath, text)) {
            autoSend(tx, tenantId, conversationId, *conversation, autoRuleContent(rule->data),
                     asText(rule->data.value(QStringLiteral("fallbackAgent"))), *sentAt);
            // The move does not depend on the reply having gone out, since the result of autoSend
            // is not consulted here.
            const QVariantMap move = autoStageMove(tx, tenantPath, asText(conversation->value(QStringLiteral("stage"))),
                                                   asText(rule->data.value(QStringLiteral("applyStage"))));
            if (!move.isEmpty())
                tx.merge(conversationPath, move);
        } else {
            const QVariantMap away = asMap(automation.value(QStringLiteral("awayMessage")));
            const QVariantMap hours = asMap(automation.value(QStringLiteral("businessHours")));
            const QVariantMap welcome = asMap(automation.value(QStringLiteral("welcome")));
            const std::optional<QDateTime> lastAway = asOptionalDate(conversation->value(QStringLiteral("awaySentAt")));
            // Without enabled opening hours the workspace counts as open, and the away message
            // does not go.
            const bool closed = asFlag(hours.value(QStringLiteral("enabled"))) && !autoOpen(hours, clock);
            // Chosen before the away message is considered, so an ad's lead gets its welcome even
            // while the workspace is closed.
            const std::optional<StoredDoc> adWelcome =
                adLead ? autoAdWelcome(tx, tenantPath, adId, adText,
                                       asText(conversation->value(QStringLiteral("assignedTo"))).trimmed(), clock)
                       : std::nullopt;
            if (adWelcome) {
                autoSend(tx, tenantId, conversationId, *conversation, adWelcome->data,
                         asText(adWelcome->data.value(QStringLiteral("fallbackAgent"))), *sentAt);
            } else if (closed && asFlag(away.value(QStringLiteral("enabled")))) {
                // When the away message went out less than 12 hours ago, this branch sends nothing
                // and does not fall through to the ordinary welcome. After one at 20:00, a message
                // at 23:00 gets no reply and one at 08:30 gets the away message again if still
                // closed.
                if (!lastAway || lastAway->msecsTo(now) > kAutoAwayAgainMs) {
                    // The time is stored after a successful sending, so content that could not be
                    // built does not silence the next 12 hours.
                    if (autoSend(tx, tenantId, conversationId, *conversation, away,
                                 asText(away.value(QStringLiteral("fallbackAgent"))), *sentAt))
                        tx.merge(conversationPath, {{QStringLiteral("awaySentAt"), now}});
                }
            } else if (first && asFlag(welcome.value(QStringLiteral("enabled")))) {
                autoSend(tx, tenantId, conversationId, *conversation, welcome,
                         asText(welcome.value(QStringLiteral("fallbackAgent"))), *sentAt);
            }
        }
    }
    tx.commit();
}

void autoTake(const std::shared_ptr<AutoWatch>& w, const QString& path)
{
    if (w->queued.contains(path))
        return;
    // Keeps the same path from being scheduled twice while it waits, for instance when it is
    // rewritten before its turn comes.
    w->queued.insert(path);
    const std::weak_ptr<AutoWatch> weak = w;
    // The handling runs as a separate job because the commit callback may only read. The weak
    // pointer lets a pending job find out that the watch is gone.
    w->env->schedule(0, [weak, path](Store& b) {
        const auto self = weak.lock();
        if (!self || !self->active)
            return;
        // Removed before the work starts, so a failure does not leave the path blocked and a later
        // sweep can queue it again.
        self->queued.remove(path);
        try {
            // Exceptions stop here: one message that fails is logged and does not disturb the
            // other jobs.
            autoHandle(b, path);
        } catch (const std::exception& e) {
            zlog(kAutoLogTag,
                 QStringLiteral("réponses automatiques de %1 en échec : %2").arg(path, QString::fromUtf8(e.what())));
        }
    });
}

// Messages written by another program on this computer (zerya-local), or
// while the server was not running: the fresh ones not taken yet.
void autoSweep(const std::shared_ptr<AutoWatch>& w, Store& b)
{
    // Lowered first, so a commit arriving from now on can ask for another sweep instead of being
    // taken as covered by this one.
    w->sweepQueued = false;
    ServerTransaction tx(b);
    const QDateTime since = zerya::now().toUTC().addMSecs(-kAutoFreshMs);
    for (const StoredDoc& tenant : tx.list(QStringLiteral("tenants"))) {
        cloud::QuerySpec conversations;
        conversations.collectionPath = tenant.path + QStringLiteral("/conversations");
        // Uses the same 15 minutes as autoHandle, so it looks for conversations whose messages
        // could still be answered.
        conversations.filters = {{QStringLiteral("lastMessageTime"), cloud::FilterOp::GreaterOrEqual, since}};
        conversations.orders = {{QStringLiteral("lastMessageTime"), true}};
        conversations.limit = kAutoSweepConversations;
        for (const StoredDoc& conversation : tx.query(conversations)) {
            cloud::QuerySpec latest;
            latest.collectionPath = conversation.path + QStringLiteral("/messages");
            latest.filters = {{QStringLiteral("timestamp"), cloud::FilterOp::GreaterOrEqual, since}};
            latest.orders = {{QStringLiteral("timestamp"), false}};
            latest.limit = kAutoSweepMessages;
            // The sweep itself writes nothing: it queues the messages, and each is then handled in
            // its own transaction. Outgoing messages fail autoUntaken, so a sweep does not start a
            // follow-up countdown.
            for (const StoredDoc& message : tx.query(latest))
                if (autoUntaken(message.data))
                    autoTake(w, message.path);
        }
    }
}

void autoQueueSweep(const std::shared_ptr<AutoWatch>& w)
{
    // A burst of commits without paths leads to a single sweep, as a waiting one will read what
    // they wrote.
    if (w->sweepQueued)
        return;
    w->sweepQueued = true;
    const std::weak_ptr<AutoWatch> weak = w;
    w->env->schedule(0, [weak](Store& b) {
        if (const auto self = weak.lock(); self && self->active)
            autoSweep(self, b);
    });
}

} // namespace

// Sets up the three sources of work: the commits, the poll of due steps and one sweep at the
// start. What is added to `out` is the caller's to keep, as no strong pointer to the watch stays
// in this function or in its callbacks.
void startAutoReplies(ServerEnvironment& env, std::vector<Subscription>& out)
{
    auto watch = std::make_shared<AutoWatch>();
    watch->env = &env;
    const std::weak_ptr<AutoWatch> weak = watch;
    env.store()->follow(QStringLiteral("messages"));
    // On the worker, right after each commit: read only, the work is
    // scheduled. No paths: another program wrote.
    out.push_back(env.store()->onCommit([weak](const QStringList& paths) {
        const auto w = weak.lock();
        if (!w)
            return;
        // With no paths there is nothing to look up message by message, hence the search through
        // recent conversations.
        if (paths.isEmpty()) {
            autoQueueSweep(w);
            return;
        }
        for (const QString& path : paths) {
            if (!isConversationMessagePath(path) || w->queued.contains(path))
                continue;
            // Read from the store after the commit, so the decision rests on what was actually
            // saved. It is provisional: the scheduled job reads the message again in its own
            // transaction.
            const std::optional<QVariantMap> message = w->env->store()->get(path);
            if (autoUntaken(message))
                autoTake(w, path);
            // An outgoing message is looked at once, as it is written to leave:
            // its later status changes are no news for the sequence.
            else if (message && asText(message->value(QStringLiteral("direction"))) == u"outgoing" &&
                     asText(message->value(QStringLiteral("status"))) == u"pending" &&
                     !asFlag(message->value(kAutoSeen)) && !message->contains(QStringLiteral("followUpStep")))
                w->env->schedule(0, [weak, path](Store& b) {
                    // `active` is tested when the job runs, not when it is scheduled, so a cancel
                    // in between takes effect.
                    if (const auto self = weak.lock(); self && self->active)
                        autoArm(b, path);
                });
        }
    }));
    // The poll is what sends due steps, so a step can leave up to about one interval after its due
    // date. After a cancel, the check inside turns each run into a no-op.
    env.every(env.options().dueWorkPollMs, [weak](Store& b) {
        if (const auto self = weak.lock(); self && self->active)
            autoFollowUps(b);
    });
    out.push_back(Subscription(watch));
    // Queued after the commit callback is in place, so messages arriving during the start are
    // noticed by one or the other; a message noticed by both is handled once thanks to `queued`
    // and the mark.
    autoQueueSweep(watch);
}

} // namespace zerya::server
