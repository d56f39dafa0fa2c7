// The analytics report of a period ("analyticsReport"), read from what the
// workspace holds. The scope is the workspace's conversations, narrowed to
// one assigned agent ("agentUid") and to one current stage ("stage", by
// name) when asked. Within it:
// - a conversation counts as analysed when it has a message in the period;
//   the status tiles, the response figures and the agents' and campaigns'
//   counts are over those; stage counts and won clients over the whole scope;
// - messages in are incoming ones; replies are outgoing ones that are
//   neither notices ("system") nor failed; those an automation or the AI
//   agent sent ("auto", "aiGenerated") count apart and answer nobody;
// - a response time runs from the first incoming message after a reply (or
//   the start of the period) to the next reply of a person;
// - a contact is new when created in the period, converted when its
//   "convertedAt" (else, in a won stage, its "stageAt") falls in it;
// - reactivity: prospects whose very first message is ours and was sent in
//   the period, timed to their first answer;
// - e-mails are those of the shared mailbox dated in the period, received
//   ("in") and sent ("out"); a scope narrowed to an agent or a stage counts
//   only the mails of its conversations;
// - calls are not stored here, nor the classifier's moves: those figures
//   stay 0;
// - the loyalty figures are those of the loyalty report, renewals within
//   the period.
// Days and hours are the caller's, by "tzOffset". Past the caps the figures
// are what was read, flagged "partial".

#include "server/call_context.h"
#include "server/outbound/campaigns_send.h"
#include "server/function_table.h"
#include "server/functions.h"
#include "server/operator/loyalty.h"

#include "base/clock.h"
#include "base/values.h"
#include "common/models/record_reading.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace zerya::server {

namespace {

namespace rd = models::reading;
using values::asMap;
using values::asText;

// Checked before a conversation is read and only for those in scope: reading 5000 leaves the
// report whole, and the 5001st in scope ends the loop and sets "partial".
constexpr int kAnaConversationsMax = 5000;
// Compared between conversations, so a conversation once begun is read in full and the total may
// pass the cap: at 199,999 messages read, a conversation of 500 is still counted, and the next one
// in scope stops the loop.
constexpr qint64 kAnaMessagesMax = 200000;
// Limits the rows of "byDay" alone. Messages of a later day still count in the totals and by hour,
// but have no day to go to.
constexpr int kAnaDaysMax = 3700;
// Per folder, and only for a narrowed scope, where the mails must be read to know their
// conversation; otherwise the mails are merely counted.
constexpr int kAnaEmailsMax = 100000;

// One per distinct stage name. The count and the ages describe where the conversations stand now,
// whatever the period; "ages" may hold fewer entries than "count", as a conversation without a
// readable "stageAt" adds none.
struct AnaStage {
    QString name;
    bool won = false;
    bool lost = false;
    qint64 count = 0;
    QList<double> ages; // days in the stage
};

// Figures of the conversations assigned to one user. "messagesOut" holds the replies people sent
// in those conversations, whoever wrote them; "firstResponses" is in seconds, at most one per
// conversation.
struct AnaAgent {
    QString name;
    qint64 conversations = 0;
    qint64 messagesOut = 0;
    qint64 resolved = 0;
    qint64 conversions = 0;
    QList<qint64> firstResponses;
};

// Keyed by the referral's "sourceId". A contact here is one conversation, counted once even when
// it is at the same time active, new and converted.
struct AnaCampaign {
    QString title;
    qint64 contacts = 0;
    qint64 newContacts = 0;
    qint64 conversions = 0;
};

// "out" takes automatic replies as well as those of people, so it compares with "messagesOut" plus
// "messagesAuto" of the totals, not with "messagesOut" alone.
struct AnaDay {
    qint64 in = 0;
    qint64 out = 0;
    qint64 newContacts = 0;
    qint64 conversions = 0;
};

QDateTime anaBound(const QVariantMap& data, const QString& key)
{
    const std::optional<QDateTime> at = args::moment(data, key);
    if (!at)
        throw HttpsError::invalidArgument(QStringLiteral("La période est obligatoire."));
    return *at;
}

std::optional<QDateTime> anaTime(const QVariantMap& m, const QString& key)
{
    return rd::cloudTimestamp(m.value(key));
}

// Both ends belong to the period, and a missing date is outside it. A true result therefore proves
// that the date is there, which lets the report dereference it without another test.
bool anaWithin(const std::optional<QDateTime>& at, const QDateTime& from, const QDateTime& to)
{
    return at && *at >= from && *at <= to;
}

// The caller's wall clock.
QDateTime anaLocal(const QDateTime& at, int tz)
{
    // The offset is in minutes, positive when the caller is ahead of UTC: 23:30 UTC with 60 reads
    // 00:30 the next day. The result is a shifted instant, good for its date and hour only;
    // comparing it with "from" or "to" would be off by the offset.
    return at.toUTC().addSecs(qint64(tz) * 60);
}

// Needs at least one value, since an empty list would be read at index -1; anaMedianOf makes that
// check. The list is taken by value, so sorting leaves the caller's order alone. An even count
// averages the two middle values in whole numbers: 10 and 15 give 12.
qint64 anaMedian(QList<qint64> v)
{
    std::sort(v.begin(), v.end());
    const qsizetype mid = v.size() / 2;
    return v.size() % 2 ? v.at(mid) : (v.at(mid - 1) + v.at(mid)) / 2;
}

// Same precondition as anaMedian: the caller checks that the list isn't empty. The mean of the two
// middle values keeps its fraction here.
double anaMedianReal(QList<double> v)
{
    std::sort(v.begin(), v.end());
    const qsizetype mid = v.size() / 2;
    return v.size() % 2 ? v.at(mid) : (v.at(mid - 1) + v.at(mid)) / 2.0;
}

// Nothing measured gives an invalid variant, which anaPut then leaves out, so "no data" never
// looks like a median of 0 seconds.
QVariant anaMedianOf(const QList<qint64>& v)
{
    return v.isEmpty() ? QVariant() : QVariant(anaMedian(v));
}

// One decimal; none over nothing.
QVariant anaPercent(qint64 part, qint64 whole)
{
    if (whole <= 0)
        return {};
    // Scaling by 1000, rounding, then dividing by 10 keeps one decimal: 1 of 3 gives 333.3,
    // rounded to 333, so 33.3.
    return std::round(double(part) * 1000.0 / double(whole)) / 10.0;
}

// An invalid value leaves the key out of the map altogether; a reader of the report must expect
// these keys to be missing.
void anaPut(QVariantMap& m, const QString& key, const QVariant& value)
{
    if (value.isValid())
        m.insert(key, value);
}

// Each band takes its lower limit and excludes its upper one: 299 s is "< 5 min", 300 s is "5-30
// min". The labels are also the keys by which the report looks up its counts, so a label changed
// here must change in the list of buckets too, or that bucket shows 0.
QString anaReactivityKey(qint64 secs)
{
    if (secs < 5 * 60)
        return QStringLiteral("< 5 min");
    if (secs < 30 * 60)
        return QStringLiteral("5-30 min");
    if (secs < 2 * 3600)
        return QStringLiteral("30 min-2 h");
    if (secs < 24 * 3600)
        return QStringLiteral("2-24 h");
    return QStringLiteral("> 24 h");
}

bool anaIsReply(const QVariantMap& message)
{
    return asText(message.value(QStringLiteral("direction"))) == u"outgoing"
        && asText(message.value(QStringLiteral("type"))) != u"system"
        && asText(message.value(QStringLiteral("status"))) != u"failed";
}

// Either flag is enough. It is asked only of messages that already passed anaIsReply.
bool anaIsAutomatic(const QVariantMap& message)
{
    return rd::isTrue(message.value(QStringLiteral("auto"))) || rd::isTrue(message.value(QStringLiteral("aiGenerated")));
}

// Falls back from the headline to the body, then to a fixed word, so a campaign row always has a
// title.
QString anaCampaignTitle(const QVariantMap& referral)
{
    const QString headline = asText(referral.value(QStringLiteral("headline"))).trimmed();
    if (!headline.isEmpty())
        return headline;
    const QString body = asText(referral.value(QStringLiteral("body"))).trimmed();
    return body.isEmpty() ? QStringLiteral("Publicité") : body;
}

// Checks the arguments, loads stages and user names, then gathers nearly everything in a single
// pass over the conversations and their messages. The mails come after that pass because a
// narrowed scope needs the set of conversation ids it fills. The rest sorts the tallies and builds
// the answer.
QVariant analyticsReport(CallContext& ctx)
{
    const QVariantMap& data = ctx.data();
    const QDateTime from = anaBound(data, QStringLiteral("from"));
    const QDateTime to = anaBound(data, QStringLiteral("to"));
    if (to < from)
        throw HttpsError::invalidArgument(QStringLiteral("La période est invalide."));
    const int tz = campaigns::tzOffsetArgument(data);
    const QString agentUid = args::optionalText(data, QStringLiteral("agentUid")).trimmed();
    const QString stageName = args::optionalText(data, QStringLiteral("stage")).trimmed();
    const QString base = ctx.tenantPath();
    ServerTransaction& tx = ctx.tx();
    // Read once, so that the ages in the stages and "generatedAt" refer to the same instant.
    const QDateTime now = zerya::now();

    QList<cloud::local::StoredDoc> stageDocs = tx.list(base + QStringLiteral("/stages"));
    // Sorting comes before duplicates are dropped, so of two stages with the same name the one
    // with the lower "order" is kept. Equal orders stay as listed.
    std::stable_sort(stageDocs.begin(), stageDocs.end(), [](const auto& a, const auto& b) {
        return values::asInteger(a.data.value(QStringLiteral("order"))) < values::asInteger(b.data.value(QStringLiteral("order")));
    });
    QList<AnaStage> stages;
    QHash<QString, qsizetype> stageIndex;
    for (const auto& doc : stageDocs) {
        AnaStage s;
        s.name = asText(doc.data.value(QStringLiteral("name"))).trimmed();
        s.won = rd::isTrue(doc.data.value(QStringLiteral("isWon")));
        s.lost = rd::isTrue(doc.data.value(QStringLiteral("isLost")));
        // Conversations refer to a stage by name, so a nameless stage can't be matched and a
        // repeated name would be ambiguous; the first one's won and lost flags hold.
        if (s.name.isEmpty() || stageIndex.contains(s.name))
            continue;
        // The size before the append is the index the stage is about to get, so the insert must
        // come first.
        stageIndex.insert(s.name, stages.size());
        stages << s;
    }
    QHash<QString, QString> userNames;
    for (const auto& doc : tx.list(base + QStringLiteral("/users"))) {
        QString name = asText(doc.data.value(QStringLiteral("displayName"))).trimmed();
        if (name.isEmpty())
            name = asText(doc.data.value(QStringLiteral("email"))).trimmed();
        userNames.insert(doc.id, name.isEmpty() ? QStringLiteral("Agent") : name);
    }

    const QDate firstDay = anaLocal(from, tz).date();
    const QDate lastDay = anaLocal(to, tz).date();
    // The +1 counts both end days: 1 to 3 March is 2 days apart and gives 3 rows. As "to" is not
    // before "from", there is at least one.
    const qint64 dayCount = std::min<qint64>(firstDay.daysTo(lastDay) + 1, kAnaDaysMax);
    QList<AnaDay> days(dayCount);
    qint64 hoursIn[24] = {};
    qint64 hoursOut[24] = {};
    // Finds the tally of a date by its local day, or null when the day is past the cap, so callers
    // test the pointer. The pointers stay good because "days" is never resized afterwards.
    auto dayOf = [&](const QDateTime& at) -> AnaDay* {
        const qint64 i = firstDay.daysTo(anaLocal(at, tz).date());
        return i >= 0 && i < dayCount ? &days[i] : nullptr;
    };

    qint64 conversations = 0, newContacts = 0, messagesIn = 0, messagesOut = 0, messagesAuto = 0;
    qint64 conversions = 0, clientsTotal = 0, followUpActive = 0;
    qint64 open = 0, pending = 0, resolved = 0, answered = 0, awaiting = 0;
    qint64 replied = 0, silent = 0;
    qint64 scannedConversations = 0, scannedMessages = 0;
    bool partial = false;
    QList<qint64> firstResponses, replyWaits, reactivity;
    QHash<QString, qint64> reactivityCounts;
    QStringList lostOrder;
    QHash<QString, qint64> lostReasons;
    QStringList agentOrder;
    QHash<QString, AnaAgent> agents;
    QStringList campaignOrder;
    QHash<QString, AnaCampaign> campaigns;
    QVariantList events;
    QSet<QString> scope;

    for (const auto& doc : tx.list(base + QStringLiteral("/conversations"))) {
        const QVariantMap& c = doc.data;
        const QString assigned = asText(c.value(QStringLiteral("assignedTo"))).trimmed();
        const QString stage = asText(c.value(QStringLiteral("stage"))).trimmed();
        // Both filters must match when both are given, and the comparison is exact, case included.
        // Skipping here, ahead of the caps, keeps other conversations from using them up.
        if ((!agentUid.isEmpty() && assigned != agentUid) || (!stageName.isEmpty() && stage != stageName))
            continue;
        if (scannedConversations >= kAnaConversationsMax || scannedMessages >= kAnaMessagesMax) {
            partial = true;
            break;
        }
        ++scannedConversations;
        // Serves the mail count below. Conversations left unread after a cap are not in it, so
        // their mails aren't counted either.
        scope.insert(doc.id);

        // Null when the conversation names no known stage: it then adds nothing to the stage, won
        // or lost figures, but still counts everywhere else. The pointer into "stages" is valid
        // because that list no longer grows.
        AnaStage* current = stageIndex.contains(stage) ? &stages[stageIndex.value(stage)] : nullptr;
        const std::optional<QDateTime> stageAt = anaTime(c, QStringLiteral("stageAt"));
        if (current) {
            ++current->count;
            // Measured up to now, not to the end of the period, and kept as a fraction: 36 hours
            // give 1.5 days.
            if (stageAt)
                current->ages << double(stageAt->msecsTo(now)) / 86'400'000.0;
            if (current->won)
                ++clientsTotal;
            if (current->lost) {
                const QString reason = asText(c.value(QStringLiteral("lostReason"))).trimmed();
                if (!reason.isEmpty()) {
                    // The hash has no order of its own, so the list remembers the order in which
                    // reasons were first met; it later settles ties.
                    if (!lostReasons.contains(reason))
                        lostOrder << reason;
                    ++lostReasons[reason];
                }
            }
        }
        if (rd::isTrue(c.value(QStringLiteral("followUpActive"))))
            ++followUpActive;

        const bool isNew = anaWithin(anaTime(c, QStringLiteral("createdAt")), from, to);
        std::optional<QDateTime> convertedAt = anaTime(c, QStringLiteral("convertedAt"));
        // Only a missing "convertedAt" falls back to the stage's date. A conversation that has one
        // counts by it, even if its stage is no longer a won one.
        if (!convertedAt && current && current->won)
            convertedAt = stageAt;
        const bool converted = anaWithin(convertedAt, from, to);

        cloud::QuerySpec spec;
        spec.collectionPath = doc.path + QStringLiteral("/messages");
        // There is deliberately no lower bound: whether the conversation began with our message
        // can only be known from its very first one, which may precede the period. Those older
        // messages count towards the cap as well.
        spec.filters = {{QStringLiteral("timestamp"), cloud::FilterOp::LessOrEqual, to}};
        // Oldest first. The first message, the waits and the last speaker are all worked out in
        // one forward pass and would be wrong in another order.
        spec.orders = {{QStringLiteral("timestamp"), false}};
        const QList<cloud::local::StoredDoc> messages = tx.query(spec);
        scannedMessages += messages.size();

        bool active = false;
        bool lastIncoming = false;
        bool hadIncoming = false;
        qint64 repliesOfPeople = 0;
        std::optional<qint64> firstResponse;
        std::optional<QDateTime> waitingSince;
        std::optional<QDateTime> prospectAsked; // our very first message, sent in the period
        bool firstSeen = false;
        std::optional<qint64> prospectDelay;
        for (const auto& message : messages) {
            const QVariantMap& m = message.data;
            const std::optional<QDateTime> at = anaTime(m, QStringLiteral("timestamp"));
            if (!at)
                continue;
            const bool incoming = asText(m.value(QStringLiteral("direction")), QStringLiteral("incoming")) == u"incoming";
            // Only the first dated message of the whole history decides. If it is incoming, or
            // older than "from", the conversation is no prospect, whatever is sent later.
            if (!firstSeen) {
                firstSeen = true;
                if (!incoming && *at >= from)
                    prospectAsked = at;
            } else if (incoming && prospectAsked && !prospectDelay) {
                // Kept once, for the first answer; later ones don't change it. Messages after "to"
                // are not read, so a prospect who answers after the period counts as silent.
                prospectDelay = prospectAsked->secsTo(*at);
            }
            // Must stay below the prospect check, which needs the older messages. Everything from
            // here on counts the period alone.
            if (*at < from)
                continue;
            if (incoming) {
                active = true;
                hadIncoming = true;
                lastIncoming = true;
                ++messagesIn;
                if (AnaDay* d = dayOf(*at))
                    ++d->in;
                ++hoursIn[anaLocal(*at, tz).time().hour()];
                // Only the first message of a run starts the clock: incoming at 10:00 and 10:05,
                // answered at 10:20, is one wait of 1200 s.
                if (!waitingSince)
                    waitingSince = at;
                continue;
            }
            // A notice or a failed message doesn't even make the conversation active.
            if (!anaIsReply(m))
                continue;
            active = true;
            if (AnaDay* d = dayOf(*at))
                ++d->out;
            ++hoursOut[anaLocal(*at, tz).time().hour()];
            // An automatic reply has already counted for the day, the hour and the activity, but
            // leaves the clock running and the contact as last to speak: incoming 10:00, automatic
            // 10:01, a person at 10:20 still gives 1200 s.
            if (anaIsAutomatic(m)) {
                ++messagesAuto;
                continue;
            }
            ++messagesOut;
            ++repliesOfPeople;
            lastIncoming = false;
            // A second reply in a row finds no clock running and adds no wait. The first wait of
            // the period is also kept as the conversation's first response.
            if (waitingSince) {
                const qint64 wait = waitingSince->secsTo(*at);
                replyWaits << wait;
                if (!firstResponse)
                    firstResponse = wait;
                waitingSince.reset();
            }
        }
        if (prospectAsked) {
            if (prospectDelay) {
                ++replied;
                reactivity << *prospectDelay;
                ++reactivityCounts[anaReactivityKey(*prospectDelay)];
            } else {
                ++silent;
            }
        }

        // Neither a new contact nor a conversion requires a message in the period, so both are
        // counted outside the "active" test.
        if (isNew) {
            ++newContacts;
            if (AnaDay* d = dayOf(*anaTime(c, QStringLiteral("createdAt"))))
                ++d->newContacts;
        }
        if (converted) {
            ++conversions;
            if (AnaDay* d = dayOf(*convertedAt))
                ++d->conversions;
        }
        const QString status = asText(c.value(QStringLiteral("status")), QStringLiteral("open"));
        if (active) {
            ++conversations;
            // Any status other than these two counts as open, so the three tiles add up to the
            // number of analysed conversations.
            if (status == u"pending")
                ++pending;
            else if (status == u"resolved")
                ++resolved;
            else
                ++open;
            if (firstResponse)
                firstResponses << *firstResponse;
            // A conversation where only we wrote is neither awaiting nor answered, so these two
            // may add up to less than the analysed ones.
            if (lastIncoming)
                ++awaiting;
            else if (hadIncoming)
                ++answered;
        }

        // A conversion without messages in the period is enough for a row; the agent may then show
        // conversions with 0 conversations.
        if (!assigned.isEmpty() && (active || converted)) {
            if (!agents.contains(assigned)) {
                agentOrder << assigned;
                // The name is settled at the agent's first conversation: the user's record, else
                // the name stored on the conversation, else "Agent".
                agents[assigned].name = userNames.value(assigned, asText(c.value(QStringLiteral("assignedToName"))).trimmed());
                if (agents[assigned].name.isEmpty())
                    agents[assigned].name = QStringLiteral("Agent");
            }
            AnaAgent& a = agents[assigned];
            if (active)
                ++a.conversations;
            a.messagesOut += repliesOfPeople;
            if (active && status == u"resolved")
                ++a.resolved;
            if (converted)
                ++a.conversions;
            if (firstResponse)
                a.firstResponses << *firstResponse;
        }

        const QVariantMap referral = asMap(c.value(QStringLiteral("referral")));
        const QString sourceId = asText(referral.value(QStringLiteral("sourceId"))).trimmed();
        if (!sourceId.isEmpty() && (active || isNew || converted)) {
            if (!campaigns.contains(sourceId)) {
                campaignOrder << sourceId;
                campaigns[sourceId].title = anaCampaignTitle(referral);
            }
            AnaCampaign& k = campaigns[sourceId];
            ++k.contacts;
            if (isNew)
                ++k.newContacts;
            if (converted)
                ++k.conversions;
        }
        // One event per conversion that came from a campaign. Being converted, the conversation
        // has passed the block above, so its campaign entry and title exist.
        if (!sourceId.isEmpty() && converted) {
            const QString name = asText(c.value(QStringLiteral("contactName"))).trimmed();
            // Splits at the first space: "X Y Z" gives "X" as "fn" and "Y Z" as "ln"; a single
            // word goes whole to "fn" and leaves "ln" empty.
            const qsizetype space = name.indexOf(u' ');
            QString phone = asText(c.value(QStringLiteral("phone"))).trimmed();
            if (phone.isEmpty())
                phone = doc.id;
            QString agent = asText(c.value(QStringLiteral("assignedToName"))).trimmed();
            if (agent.isEmpty() && !assigned.isEmpty())
                agent = userNames.value(assigned);
            events << QVariantMap{{QStringLiteral("event"), QStringLiteral("Purchase")},
                                  {QStringLiteral("at"), convertedAt->toMSecsSinceEpoch()},
                                  {QStringLiteral("phone"), phone},
                                  {QStringLiteral("name"), name},
                                  {QStringLiteral("fn"), space < 0 ? name : name.left(space)},
                                  {QStringLiteral("ln"), space < 0 ? QString() : name.mid(space + 1).trimmed()},
                                  {QStringLiteral("sourceId"), sourceId},
                                  {QStringLiteral("campaign"), campaigns.value(sourceId).title},
                                  {QStringLiteral("stage"), stage},
                                  {QStringLiteral("agent"), agent}};
        }
    }

    qint64 emailsIn = 0, emailsOut = 0;
    const auto mailsOfPeriod = [&](const QString& folder) {
        cloud::QuerySpec spec;
        spec.collectionPath = base + QStringLiteral("/emails");
        spec.filters = {{QStringLiteral("folder"), cloud::FilterOp::Equal, folder},
                        {QStringLiteral("date"), cloud::FilterOp::GreaterOrEqual, from},
                        {QStringLiteral("date"), cloud::FilterOp::LessOrEqual, to}};
        return spec;
    };
    // With no narrowing the count covers every mail of the folder in the period, including those
    // tied to no conversation.
    if (agentUid.isEmpty() && stageName.isEmpty()) {
        emailsIn = tx.count(mailsOfPeriod(QStringLiteral("in")));
        emailsOut = tx.count(mailsOfPeriod(QStringLiteral("out")));
    } else {
        for (auto [folder, counted] :
             {std::pair{QStringLiteral("in"), &emailsIn}, std::pair{QStringLiteral("out"), &emailsOut}}) {
            cloud::QuerySpec spec = mailsOfPeriod(folder);
            // One more than the cap, so that a full page can be told from a cut one: 100,001 rows
            // mean there was more, and the extra row is not counted.
            spec.limit = kAnaEmailsMax + 1;
            const QList<cloud::local::StoredDoc> mails = tx.query(spec);
            partial = partial || mails.size() > kAnaEmailsMax;
            for (qsizetype i = 0; i < std::min<qsizetype>(mails.size(), kAnaEmailsMax); ++i)
                *counted += scope.contains(asText(mails.at(i).data.value(QStringLiteral("conversationId")))) ? 1 : 0;
        }
    }

    QVariantMap totals{{QStringLiteral("conversations"), conversations},
                       {QStringLiteral("newContacts"), newContacts},
                       {QStringLiteral("messagesIn"), messagesIn},
                       {QStringLiteral("messagesOut"), messagesOut},
                       {QStringLiteral("messagesAuto"), messagesAuto},
                       {QStringLiteral("callsIn"), 0},
                       {QStringLiteral("callsMissed"), 0},
                       {QStringLiteral("conversions"), conversions},
                       {QStringLiteral("clientsTotal"), clientsTotal},
                       {QStringLiteral("followUpActive"), followUpActive},
                       {QStringLiteral("emailsIn"), emailsIn},
                       {QStringLiteral("emailsOut"), emailsOut}};
    // The conversions may include conversations without a message in the period, which the divisor
    // leaves out, so the rate can pass 100: 3 conversions over 2 analysed conversations give 150.
    anaPut(totals, QStringLiteral("conversionRate"), anaPercent(conversions, conversations));

    QVariantMap response{{QStringLiteral("answeredConversations"), answered},
                         {QStringLiteral("awaitingConversations"), awaiting}};
    anaPut(response, QStringLiteral("firstResponseMedianSec"), anaMedianOf(firstResponses));
    if (!firstResponses.isEmpty()) {
        qint64 sum = 0;
        for (qint64 w : std::as_const(firstResponses))
            sum += w;
        response.insert(QStringLiteral("firstResponseAvgSec"), sum / qint64(firstResponses.size()));
        QList<qint64> sorted = firstResponses;
        std::sort(sorted.begin(), sorted.end());
        // Nearest rank, turned into an index: 11 values give ceil(9.9) - 1 = 9, the tenth
        // smallest; a single value gives 0.
        const qsizetype rank = qsizetype(std::ceil(0.9 * double(sorted.size()))) - 1;
        response.insert(QStringLiteral("firstResponseP90Sec"), sorted.at(std::max<qsizetype>(rank, 0)));
    }
    anaPut(response, QStringLiteral("replyMedianSec"), anaMedianOf(replyWaits));
    anaPut(response, QStringLiteral("responseRate"), anaPercent(answered, answered + awaiting));

    QVariantList byDay;
    for (qint64 i = 0; i < dayCount; ++i) {
        const AnaDay& d = days.at(i);
        byDay << QVariantMap{{QStringLiteral("date"), firstDay.addDays(i).toString(Qt::ISODate)},
                             {QStringLiteral("in"), d.in},
                             {QStringLiteral("out"), d.out},
                             {QStringLiteral("newContacts"), d.newContacts},
                             {QStringLiteral("conversions"), d.conversions},
                             {QStringLiteral("callsMissed"), 0}};
    }
    QVariantList byHour;
    for (int h = 0; h < 24; ++h)
        byHour << QVariantMap{{QStringLiteral("hour"), h}, {QStringLiteral("in"), hoursIn[h]}, {QStringLiteral("out"), hoursOut[h]}};

    QVariantList byStage;
    for (const AnaStage& s : std::as_const(stages)) {
        QVariantMap row{{QStringLiteral("stage"), s.name},
                        {QStringLiteral("count"), s.count},
                        {QStringLiteral("isWon"), s.won},
                        {QStringLiteral("isLost"), s.lost}};
        // The test is what anaMedianReal relies on; a stage without any dated conversation has no
        // "ageMedianDays" at all.
        if (!s.ages.isEmpty())
            row.insert(QStringLiteral("ageMedianDays"), std::round(anaMedianReal(s.ages) * 10.0) / 10.0);
        byStage << row;
    }

    QVariantList buckets;
    // The fixed list gives the order of the buckets and shows empty ones with 0.
    for (const QString& key : {QStringLiteral("< 5 min"), QStringLiteral("5-30 min"), QStringLiteral("30 min-2 h"),
                               QStringLiteral("2-24 h"), QStringLiteral("> 24 h")})
        buckets << QVariantMap{{QStringLiteral("key"), key}, {QStringLiteral("count"), reactivityCounts.value(key)}};
    QVariantMap reactivityMap{{QStringLiteral("buckets"), buckets},
                              {QStringLiteral("replied"), replied},
                              {QStringLiteral("silent"), silent}};
    anaPut(reactivityMap, QStringLiteral("medianSec"), anaMedianOf(reactivity));
    anaPut(reactivityMap, QStringLiteral("replyRate"), anaPercent(replied, replied + silent));

    // Most frequent first; the stable sort leaves equal counts in the order they were met. The
    // agents and campaigns below are ranked the same way.
    std::stable_sort(lostOrder.begin(), lostOrder.end(),
                     [&](const QString& a, const QString& b) { return lostReasons.value(a) > lostReasons.value(b); });
    QVariantList byLostReason;
    for (const QString& reason : std::as_const(lostOrder))
        byLostReason << QVariantMap{{QStringLiteral("reason"), reason}, {QStringLiteral("count"), lostReasons.value(reason)}};

    std::stable_sort(agentOrder.begin(), agentOrder.end(), [&](const QString& a, const QString& b) {
        return agents.value(a).conversations > agents.value(b).conversations;
    });
    QVariantList byAgent;
    for (const QString& uid : std::as_const(agentOrder)) {
        const AnaAgent& a = agents[uid];
        QVariantMap row{{QStringLiteral("uid"), uid},
                        {QStringLiteral("name"), a.name},
                        {QStringLiteral("conversations"), a.conversations},
                        {QStringLiteral("messagesOut"), a.messagesOut},
                        {QStringLiteral("resolved"), a.resolved},
                        {QStringLiteral("conversions"), a.conversions}};
        anaPut(row, QStringLiteral("firstResponseMedianSec"), anaMedianOf(a.firstResponses));
        byAgent << row;
    }

    std::stable_sort(campaignOrder.begin(), campaignOrder.end(), [&](const QString& a, const QString& b) {
        return campaigns.value(a).contacts > campaigns.value(b).contacts;
    });
    QVariantList byCampaign;
    for (const QString& id : std::as_const(campaignOrder)) {
        const AnaCampaign& k = campaigns[id];
        byCampaign << QVariantMap{{QStringLiteral("sourceId"), id},
                                  {QStringLiteral("title"), k.title},
                                  {QStringLiteral("contacts"), k.contacts},
                                  {QStringLiteral("newContacts"), k.newContacts},
                                  {QStringLiteral("conversions"), k.conversions}};
    }

    const QVariantMap automation{{QStringLiteral("autoStagedTotal"), 0},
                                 {QStringLiteral("autoStagedPeriod"), 0},
                                 {QStringLiteral("byReason"), QVariantList()}};

    return QVariantMap{
        {QStringLiteral("from"), from.toMSecsSinceEpoch()},
        {QStringLiteral("to"), to.toMSecsSinceEpoch()},
        {QStringLiteral("generatedAt"), now.toMSecsSinceEpoch()},
        {QStringLiteral("totals"), totals},
        {QStringLiteral("response"), response},
        {QStringLiteral("statuses"),
         QVariantMap{{QStringLiteral("open"), open}, {QStringLiteral("pending"), pending}, {QStringLiteral("resolved"), resolved}}},
        {QStringLiteral("byDay"), byDay},
        {QStringLiteral("byHour"), byHour},
        {QStringLiteral("byStage"), byStage},
        {QStringLiteral("automation"), automation},
        {QStringLiteral("reactivity"), reactivityMap},
        {QStringLiteral("byLostReason"), byLostReason},
        {QStringLiteral("fidelisation"), loyalty::fidelisationFigures(tx, ctx.tenant(), tz, from, to)},
        {QStringLiteral("byAgent"), byAgent},
        {QStringLiteral("byCampaign"), byCampaign},
        {QStringLiteral("events"), events},
        {QStringLiteral("partial"), partial},
        {QStringLiteral("scanned"),
         QVariantMap{{QStringLiteral("conversations"), scannedConversations}, {QStringLiteral("messages"), scannedMessages}}},
    };
}

} // namespace

void addAnalyticsFunctions(FunctionTable& table)
{
    // The handler itself makes no check of the caller's role; the access rule given here is what
    // restricts the report to administrators.
    table.add(QStringLiteral("analyticsReport"), &analyticsReport, Access::admin());
}

} // namespace zerya::server
