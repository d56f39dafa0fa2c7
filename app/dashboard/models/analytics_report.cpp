/*
 * Turns the decoded map of an analytics report into typed values. AnalyticsReport::fromMap is the
 * way in: it reads the dates, then hands the nested records and lists to the fromMap of their own
 * types. These lean on the small helpers at the top, which settle how a key is read and when a bad
 * value throws. A few answers are worked out from the stored fields on request: the label of an
 * automation reason, the rate of a campaign, and whether the report is empty.
 */
#include "dashboard/models/analytics_report.h"

#include "base/values.h"

#include <QRegularExpression>

#include <cmath>
#include <stdexcept>

namespace zerya::models {

namespace {

namespace rd = reading;
namespace ar = reportReading;

// Beyond this many milliseconds from the epoch a time is not a date the
// report can hold.
constexpr qint64 arMaxEpochMs = 8'640'000'000'000'000;

int arInt(const QVariantMap& m, const char* key)
{
    return ar::count(m, QLatin1String(key));
}

std::optional<double> arReal(const QVariantMap& m, const char* key)
{
    return ar::real(m, QLatin1String(key));
}

QString arText(const QVariantMap& m, const char* key)
{
    return values::text(m, QLatin1String(key));
}

QDateTime arTime(const QVariantMap& m, const char* key)
{
    const qint64 ms = ar::integer(m.value(QLatin1String(key)));
    // Checked before the conversion, so that a wild number fails here with its key in the message
    // instead of becoming an odd date. The two limits themselves are still accepted.
    if (ms > arMaxEpochMs || ms < -arMaxEpochMs)
        throw std::range_error(QStringLiteral("Date hors limites pour « %1 ».").arg(QLatin1String(key)).toStdString());
    // The number is an instant counted in UTC; toLocalTime changes how it is expressed, not the
    // instant.
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toLocalTime();
}

// Absent or null: none; an integer as it is; anything else, a real without
// a fraction too, fails.
std::optional<qint64> arStrictInt(const QVariantMap& m, const char* key)
{
    const QString k = QLatin1String(key);
    const QVariant v = m.value(k);
    // Tested before rd::integer is called, which therefore meets only null or an integer type
    // here.
    if (!rd::isNull(v) && !values::isIntegerType(v.typeId()))
        throw FormatError(k, QStringLiteral("un nombre entier"));
    return rd::integer(m, k);
}

QVariantMap arRecord(const QVariantMap& m, const char* key)
{
    // An absent record reads as an empty one: a report without "automation" still goes through
    // AutomationStats::fromMap, with its keys missing.
    return rd::map(m, QLatin1String(key)).value_or(QVariantMap());
}

template<class T>
QList<T> arRows(const QVariantMap& m, const char* key)
{
    return ar::rows<T>(m, QLatin1String(key));
}

const QRegularExpression& arMoinsPattern()
{
    // Compiled at the first call and kept for the process. The anchors make the whole code match:
    // "reponse_moins_24h" captures 24, while "reponse_moins_h" does not match, since a digit is
    // required.
    static const QRegularExpression re(QStringLiteral("^reponse_moins_([0-9]+)h$"));
    return re;
}

const QRegularExpression& arRelancePattern()
{
    static const QRegularExpression re(QStringLiteral("^reponse_relance_([0-9]+)$"));
    return re;
}

const QRegularExpression& arSilencePattern()
{
    static const QRegularExpression re(QStringLiteral("^silence_relance_([0-9]+)$"));
    return re;
}

} // namespace

ReportTotals ReportTotals::fromMap(const QVariantMap& map)
{
    ReportTotals t;
    t.conversations = arInt(map, "conversations");
    t.newContacts = arInt(map, "newContacts");
    t.messagesIn = arInt(map, "messagesIn");
    t.messagesOut = arInt(map, "messagesOut");
    t.messagesAuto = arInt(map, "messagesAuto");
    t.callsIn = arInt(map, "callsIn");
    t.callsMissed = arInt(map, "callsMissed");
    t.conversions = arInt(map, "conversions");
    t.clientsTotal = arInt(map, "clientsTotal");
    t.followUpActive = arInt(map, "followUpActive");
    t.emailsIn = arInt(map, "emailsIn");
    t.emailsOut = arInt(map, "emailsOut");
    // The rates are taken as the report gives them, not worked out again from the counts above.
    t.callAnswerRate = arReal(map, "callAnswerRate");
    t.conversionRate = arReal(map, "conversionRate");
    return t;
}

ResponseStats ResponseStats::fromMap(const QVariantMap& map)
{
    ResponseStats r;
    // The durations are strict: null leaves one empty, while 90.0 in place of 90 throws and stops
    // the reading of the whole report.
    r.firstResponseMedianSec = arStrictInt(map, "firstResponseMedianSec");
    r.firstResponseAvgSec = arStrictInt(map, "firstResponseAvgSec");
    r.firstResponseP90Sec = arStrictInt(map, "firstResponseP90Sec");
    r.replyMedianSec = arStrictInt(map, "replyMedianSec");
    r.answeredConversations = arInt(map, "answeredConversations");
    r.awaitingConversations = arInt(map, "awaitingConversations");
    r.responseRate = arReal(map, "responseRate");
    return r;
}

ReactivityBucket ReactivityBucket::fromMap(const QVariantMap& map)
{
    return {arText(map, "key"), arInt(map, "count")};
}

ReactivityStats ReactivityStats::fromMap(const QVariantMap& map)
{
    ReactivityStats r;
    r.buckets = arRows<ReactivityBucket>(map, "buckets");
    r.replied = arInt(map, "replied");
    r.silent = arInt(map, "silent");
    // Read by the shared optional reader and not by arStrictInt, so the type rule of the response
    // times is not the one applied here.
    r.medianSec = ar::optionalInteger(map, QStringLiteral("medianSec"));
    r.replyRate = arReal(map, "replyRate");
    return r;
}

QString AutomationReason::label() const
{
    if (reason == QLatin1String("nouveau_contact"))
        return QStringLiteral("Nouveau contact");
    if (reason == QLatin1String("reponse_1er_message"))
        return QStringLiteral("A répondu au 1er message");
    if (reason == QLatin1String("reaction_mot_cle"))
        return QStringLiteral("A cliqué / écrit un mot-clé");
    // The captured digits go into the label as text: "reponse_moins_24h" becomes "A répondu en
    // moins de 24 h". The numbered forms exclude one another, so the order of these tests does not
    // change the result.
    if (const auto m = arMoinsPattern().match(reason); m.hasMatch())
        return QStringLiteral("A répondu en moins de ") + m.captured(1) + QStringLiteral(" h");
    if (const auto m = arRelancePattern().match(reason); m.hasMatch())
        return QStringLiteral("A répondu après la relance n°") + m.captured(1);
    if (const auto m = arSilencePattern().match(reason); m.hasMatch())
        return QStringLiteral("Sans réponse à la relance n°") + m.captured(1);
    // A code not known above is shown as it came, so a new reason still has a label.
    return reason;
}

AutomationReason AutomationReason::fromMap(const QVariantMap& map)
{
    return {arText(map, "reason"), arInt(map, "count")};
}

AutomationStats AutomationStats::fromMap(const QVariantMap& map)
{
    AutomationStats a;
    a.autoStagedTotal = arInt(map, "autoStagedTotal");
    a.autoStagedPeriod = arInt(map, "autoStagedPeriod");
    a.autoStagedShare = arReal(map, "autoStagedShare");
    a.byReason = arRows<AutomationReason>(map, "byReason");
    return a;
}

DayPoint DayPoint::fromMap(const QVariantMap& map)
{
    DayPoint d;
    // Kept as the report's text, without arTime, so no time zone can move the day.
    d.date = arText(map, "date");
    d.in = arInt(map, "in");
    d.out = arInt(map, "out");
    d.newContacts = arInt(map, "newContacts");
    d.conversions = arInt(map, "conversions");
    d.callsMissed = arInt(map, "callsMissed");
    return d;
}

HourPoint HourPoint::fromMap(const QVariantMap& map)
{
    // Filled by position, with three integers in a row: swapping two of them would still compile
    // and exchange the figures unnoticed.
    return {arInt(map, "hour"), arInt(map, "in"), arInt(map, "out")};
}

StageCount StageCount::fromMap(const QVariantMap& map)
{
    StageCount s;
    s.stage = arText(map, "stage");
    s.count = arInt(map, "count");
    s.isWon = rd::isTrue(map.value(QStringLiteral("isWon")));
    s.isLost = rd::isTrue(map.value(QStringLiteral("isLost")));
    s.ageMedianDays = arReal(map, "ageMedianDays");
    return s;
}

LostReasonCount LostReasonCount::fromMap(const QVariantMap& map)
{
    return {arText(map, "reason"), arInt(map, "count")};
}

AgentStats AgentStats::fromMap(const QVariantMap& map)
{
    AgentStats a;
    a.uid = rd::text(map, QStringLiteral("uid"));
    a.name = arText(map, "name");
    a.conversations = arInt(map, "conversations");
    a.messagesOut = arInt(map, "messagesOut");
    a.resolved = arInt(map, "resolved");
    a.conversions = arInt(map, "conversions");
    a.firstResponseMedianSec = arStrictInt(map, "firstResponseMedianSec");
    return a;
}

std::optional<double> CampaignStats::rate() const
{
    // Without contacts there is no rate: this avoids a division by zero and keeps "nothing to
    // measure" apart from 0 %.
    if (contacts < 1)
        return std::nullopt;
    // A percentage to one decimal: 3 conversions for 7 contacts give 428.57, rounded to 429, then
    // 42.9. The result is not capped, so more conversions than contacts give more than 100.
    return std::round(double(conversions) / double(contacts) * 1000.0) / 10.0;
}

CampaignStats CampaignStats::fromMap(const QVariantMap& map)
{
    CampaignStats c;
    c.sourceId = arText(map, "sourceId");
    c.title = arText(map, "title");
    c.contacts = arInt(map, "contacts");
    c.newContacts = arInt(map, "newContacts");
    c.conversions = arInt(map, "conversions");
    return c;
}

ConversionEvent ConversionEvent::fromMap(const QVariantMap& map)
{
    ConversionEvent e;
    e.event = arText(map, "event");
    e.at = arTime(map, "at");
    e.phone = arText(map, "phone");
    e.name = arText(map, "name");
    e.fn = arText(map, "fn");
    e.ln = arText(map, "ln");
    e.sourceId = arText(map, "sourceId");
    e.campaign = arText(map, "campaign");
    e.stage = arText(map, "stage");
    e.agent = arText(map, "agent");
    return e;
}

bool AnalyticsReport::isEmpty() const
{
    // Only messages and conversations count here: a period with five calls and nothing else is
    // empty. The first term is widened so that the three message counts are added in 64 bits and
    // cannot overflow an int.
    return qint64(totals.messagesIn) + totals.messagesOut + totals.messagesAuto == 0 && totals.conversations == 0;
}

AnalyticsReport AnalyticsReport::fromMap(const QVariantMap& map)
{
    // The report comes back whole or not at all: an exception from a section passes through, and
    // the half-filled `r` is dropped.
    AnalyticsReport r;
    r.from = arTime(map, "from");
    r.to = arTime(map, "to");
    r.generatedAt = arTime(map, "generatedAt");
    r.totals = ReportTotals::fromMap(arRecord(map, "totals"));
    r.response = ResponseStats::fromMap(arRecord(map, "response"));
    // The statuses have no type of their own; their three counts are lifted into the report
    // itself.
    const QVariantMap statuses = arRecord(map, "statuses");
    r.open = arInt(statuses, "open");
    r.pending = arInt(statuses, "pending");
    r.resolved = arInt(statuses, "resolved");
    r.byDay = arRows<DayPoint>(map, "byDay");
    r.byHour = arRows<HourPoint>(map, "byHour");
    r.byStage = arRows<StageCount>(map, "byStage");
    r.automation = AutomationStats::fromMap(arRecord(map, "automation"));
    r.reactivity = ReactivityStats::fromMap(arRecord(map, "reactivity"));
    r.byLostReason = arRows<LostReasonCount>(map, "byLostReason");
    r.fidelisation = FidelisationReport::fromMap(arRecord(map, "fidelisation"));
    r.byAgent = arRows<AgentStats>(map, "byAgent");
    r.byCampaign = arRows<CampaignStats>(map, "byCampaign");
    r.events = arRows<ConversionEvent>(map, "events");
    r.partial = rd::isTrue(map.value(QStringLiteral("partial")));
    // "conversations" is also a key of "totals". This one belongs to "scanned" and fills its own
    // field, so the two figures may differ and must not be exchanged.
    const QVariantMap scanned = arRecord(map, "scanned");
    r.scannedConversations = arInt(scanned, "conversations");
    r.scannedMessages = arInt(scanned, "messages");
    return r;
}

} // namespace zerya::models
