#pragma once

// The analytics report of one period as the workspace's server computes it.
// Every record is built by its fromMap from the decoded result map, with
// the report readers it shares with the loyalty figures (reportReading):
// integers are truncated toward zero (0 when missing or not a number), reals
// are absent when missing or not a number, texts take any value's text form,
// times are epoch milliseconds in local time (the epoch when missing) and
// flags are true only for the boolean true. A member holding a record must be
// a map, a member holding a list must be a list, and a strict field must have
// its exact kind: otherwise fromMap throws FormatError (a time out of range
// throws std::range_error). Missing members never fail.

#include "clientbase/models/fidelisation_report.h"
#include "common/models/record_reading.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

struct ReportTotals {
    int conversations = 0;
    int newContacts = 0;
    int messagesIn = 0;
    int messagesOut = 0;
    int messagesAuto = 0; // sent by automations
    int callsIn = 0;
    int callsMissed = 0;
    int conversions = 0;    // contacts turned into clients
    int clientsTotal = 0;   // clients in a won stage within the scope
    int followUpActive = 0; // conversations with an active commercial follow-up
    int emailsIn = 0;
    int emailsOut = 0;
    std::optional<double> callAnswerRate; // percent, 0 to 100
    std::optional<double> conversionRate; // percent, 0 to 100

    static ReportTotals fromMap(const QVariantMap& map);
};

struct ResponseStats {
    // Seconds; strict: an integer or nothing.
    std::optional<qint64> firstResponseMedianSec;
    std::optional<qint64> firstResponseAvgSec;
    std::optional<qint64> firstResponseP90Sec;
    std::optional<qint64> replyMedianSec;
    int answeredConversations = 0;
    int awaitingConversations = 0;
    std::optional<double> responseRate; // percent

    static ResponseStats fromMap(const QVariantMap& map);
};

struct ReactivityBucket {
    QString key; // the range's label as the server names it
    int count = 0;

    static ReactivityBucket fromMap(const QVariantMap& map);
};

// The delay before each prospect's very first answer.
struct ReactivityStats {
    QList<ReactivityBucket> buckets;
    int replied = 0;
    int silent = 0;
    std::optional<qint64> medianSec; // absent only when the key is
    std::optional<double> replyRate; // percent

    static ReactivityStats fromMap(const QVariantMap& map);
};

struct AutomationReason {
    QString reason; // the classifier's code
    int count = 0;

    // The French text of the code; an unknown code as it is.
    QString label() const;

    static AutomationReason fromMap(const QVariantMap& map);
};

// Conversations moved between sales stages by the automatic classifier.
struct AutomationStats {
    int autoStagedTotal = 0;
    int autoStagedPeriod = 0;
    std::optional<double> autoStagedShare; // percent of active conversations
    QList<AutomationReason> byReason;

    static AutomationStats fromMap(const QVariantMap& map);
};

struct DayPoint {
    QString date; // yyyy-MM-dd
    int in = 0;   // messages received that day
    int out = 0;  // messages sent that day
    int newContacts = 0;
    int conversions = 0;
    int callsMissed = 0;

    static DayPoint fromMap(const QVariantMap& map);
};

struct HourPoint {
    int hour = 0;
    int in = 0;
    int out = 0;

    static HourPoint fromMap(const QVariantMap& map);
};

struct StageCount {
    QString stage; // the stage's name
    int count = 0; // conversations now in it
    bool isWon = false;
    bool isLost = false;
    std::optional<double> ageMedianDays;

    static StageCount fromMap(const QVariantMap& map);
};

struct LostReasonCount {
    QString reason;
    int count = 0;

    static LostReasonCount fromMap(const QVariantMap& map);
};

struct AgentStats {
    std::optional<QString> uid; // strict: a text or nothing
    QString name;
    int conversations = 0;
    int messagesOut = 0;
    int resolved = 0;
    int conversions = 0;
    std::optional<qint64> firstResponseMedianSec; // strict

    static AgentStats fromMap(const QVariantMap& map);
};

// One click-to-WhatsApp ad.
struct CampaignStats {
    QString sourceId;
    QString title;
    int contacts = 0;
    int newContacts = 0;
    int conversions = 0;

    // Percent with one decimal; none below one contact.
    std::optional<double> rate() const;

    static CampaignStats fromMap(const QVariantMap& map);
};

// One conversion of an ad lead, for the ad platform's events file.
struct ConversionEvent {
    QString event;
    QDateTime at;
    QString phone;
    QString name;
    QString fn;
    QString ln;
    QString sourceId;
    QString campaign;
    QString stage;
    QString agent;

    static ConversionEvent fromMap(const QVariantMap& map);
};

struct AnalyticsReport {
    QDateTime from;
    QDateTime to;
    QDateTime generatedAt;
    ReportTotals totals;
    ResponseStats response;
    int open = 0; // from `statuses`
    int pending = 0;
    int resolved = 0;
    QList<DayPoint> byDay;
    QList<HourPoint> byHour;
    QList<StageCount> byStage;
    AutomationStats automation;
    ReactivityStats reactivity;
    QList<LostReasonCount> byLostReason;
    FidelisationReport fidelisation;
    QList<AgentStats> byAgent;
    QList<CampaignStats> byCampaign;
    QList<ConversionEvent> events;
    bool partial = false; // the server hit its cap: every figure is a minimum
    int scannedConversations = 0; // from `scanned`
    int scannedMessages = 0;

    // No message of any kind and no conversation.
    bool isEmpty() const;

    static AnalyticsReport fromMap(const QVariantMap& map);
};

} // namespace zerya::models
