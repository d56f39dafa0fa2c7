/*
 * Feeds hand-built maps to AnalyticsReport::fromMap and checks the report that comes back: its
 * defaults, how it converts values, which entries it drops and which input makes it throw. Input
 * arrives in two ways: QVariantMap literals, which pin the exact variant type of a value (int,
 * qint64, double, bool), and JSON text parsed by artJson. The type matters, because one field
 * turns a fractional number into an integer where another refuses it. The last two tests check
 * values worked out from structs filled directly, CampaignStats::rate and AutomationReason::label.
 * The tests share no state.
 */
#include "dashboard/models/analytics_report.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace zerya;
using models::AnalyticsReport;
using models::AutomationReason;
using models::CampaignStats;
using models::FormatError;

namespace {

// Text that does not parse as a JSON object ends up as an empty map, with no error. A typo in a
// literal therefore shows up as default values in the report, not as a parse failure.
QVariantMap artJson(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).toVariant().toMap();
}

} // namespace

TEST(AnalyticsReportRead, EmptyMapGivesDefaults)
{
    const AnalyticsReport r = AnalyticsReport::fromMap({});
    // A missing time reads as the epoch, not as an invalid QDateTime.
    const QDateTime epoch = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    EXPECT_EQ(r.from, epoch);
    EXPECT_EQ(r.to, epoch);
    EXPECT_EQ(r.generatedAt, epoch);
    // QDateTime equality compares instants, so the comparisons with the UTC epoch above pass
    // whatever the time spec. This line is what pins the conversion to local time.
    EXPECT_EQ(r.from.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(r.totals.conversations, 0);
    // A rate or median that was not sent has no value, which stays distinct from a measured 0,
    // while plain counters fall back to 0.
    EXPECT_FALSE(r.totals.callAnswerRate);
    EXPECT_FALSE(r.totals.conversionRate);
    EXPECT_FALSE(r.response.firstResponseMedianSec);
    EXPECT_FALSE(r.response.responseRate);
    EXPECT_FALSE(r.reactivity.medianSec);
    EXPECT_FALSE(r.automation.autoStagedShare);
    EXPECT_EQ(r.open + r.pending + r.resolved + r.scannedConversations + r.scannedMessages, 0);
    EXPECT_TRUE(r.byDay.isEmpty() && r.byHour.isEmpty() && r.byStage.isEmpty() && r.byLostReason.isEmpty()
                && r.byAgent.isEmpty() && r.byCampaign.isEmpty() && r.events.isEmpty());
    EXPECT_EQ(r.fidelisation.tracked, 0);
    EXPECT_FALSE(r.fidelisation.exactDays);
    EXPECT_FALSE(r.fidelisation.healthRate());
    EXPECT_FALSE(r.partial);
    EXPECT_TRUE(r.isEmpty());
}

TEST(AnalyticsReportRead, IsEmptyLooksAtMessagesAndConversationsOnly)
{
    // The last case fills contacts, calls, conversions, statuses and a day row, and the report
    // still counts as empty. In the others a single message or conversation counter is enough to
    // make it non-empty.
    const struct {
        const char* json;
        bool empty;
    } cases[] = {
        {R"({"totals":{"conversations":3}})", false},
        {R"({"totals":{"messagesAuto":1}})", false},
        {R"({"totals":{"messagesIn":2}})", false},
        {R"({"totals":{"messagesOut":1}})", false},
        {R"({"totals":{"newContacts":5,"callsIn":4,"conversions":2},"statuses":{"open":3},"byDay":[{"in":4}]})", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AnalyticsReport::fromMap(artJson(c.json)).isEmpty(), c.empty) << c.json;
}

// The five readers: integer, real, text, time and flag.
TEST(AnalyticsReportRead, ReadersFollowTheirRules)
{
    // Each value has a type chosen to exercise one rule. Reals lose their fraction toward zero, so
    // 7.9 gives 7 and -3.7 gives -3, where rounding down would give -4. Text and booleans are not
    // numbers: "7" and true both give 0 in a counter, and the text "12" leaves the optional
    // conversionRate without a value.
    QVariantMap totals{{"conversations", 7.9},  {"newContacts", -3.7},  {"messagesIn", QStringLiteral("7")},
                       {"messagesOut", true},   {"callsIn", qint64(12)}, {"callAnswerRate", 55},
                       {"conversionRate", QStringLiteral("12")}};
    // Text fields accept other kinds and write them out (12 becomes "12", true becomes "true"),
    // but a flag accepts only a real boolean: isLost is sent as 1 and stays false.
    QVariantMap stage{{"stage", 12}, {"isWon", true}, {"isLost", 1}, {"ageMedianDays", QStringLiteral("3")}};
    QVariantMap campaign{{"sourceId", true}, {"title", 12.5}};
    QVariantMap event{{"at", 86'400'000.7}, {"event", QStringLiteral("Purchase")}};
    // Times must be numbers too: "1000" as text gives the epoch, not one second after it.
    QVariantMap map{{"totals", totals},
                    {"byStage", QVariantList{stage}},
                    {"byCampaign", QVariantList{campaign}},
                    {"events", QVariantList{event}},
                    {"from", QStringLiteral("1000")},
                    {"to", qint64(1'700'000'000'000)},
                    {"partial", QStringLiteral("true")},
                    {"statuses", QVariantMap{{"open", 2.5}}},
                    {"scanned", QVariantMap{{"conversations", 40}, {"messages", 900}}}};
    const AnalyticsReport r = AnalyticsReport::fromMap(map);
    EXPECT_EQ(r.totals.conversations, 7);
    EXPECT_EQ(r.totals.newContacts, -3);
    EXPECT_EQ(r.totals.messagesIn, 0);
    EXPECT_EQ(r.totals.messagesOut, 0);
    EXPECT_EQ(r.totals.callsIn, 12);
    EXPECT_EQ(r.totals.callAnswerRate, 55.0);
    EXPECT_FALSE(r.totals.conversionRate);
    ASSERT_EQ(r.byStage.size(), 1);
    EXPECT_EQ(r.byStage[0].stage, "12");
    EXPECT_TRUE(r.byStage[0].isWon);
    EXPECT_FALSE(r.byStage[0].isLost);
    EXPECT_FALSE(r.byStage[0].ageMedianDays);
    ASSERT_EQ(r.byCampaign.size(), 1);
    EXPECT_EQ(r.byCampaign[0].sourceId, "true");
    EXPECT_EQ(r.byCampaign[0].title, "12.5");
    ASSERT_EQ(r.events.size(), 1);
    // The fraction of a millisecond is dropped: 86,400,000.7 becomes exactly one day after the
    // epoch.
    EXPECT_EQ(r.events[0].at.toMSecsSinceEpoch(), 86'400'000);
    EXPECT_EQ(r.events[0].at.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(r.from.toMSecsSinceEpoch(), 0);
    EXPECT_EQ(r.to.toMSecsSinceEpoch(), 1'700'000'000'000);
    EXPECT_FALSE(r.partial);
    EXPECT_EQ(r.open, 2);
    EXPECT_EQ(r.scannedConversations, 40);
    EXPECT_EQ(r.scannedMessages, 900);
    // The same flag as a JSON boolean is accepted, while the text "true" above was not.
    EXPECT_TRUE(AnalyticsReport::fromMap(artJson(R"({"partial":true})")).partial);
}

// Lists skip what is not a map and keep the order received.
TEST(AnalyticsReportRead, ListsKeepMapsInOrder)
{
    const AnalyticsReport r = AnalyticsReport::fromMap(artJson(
        R"({"byDay":[4,"x",{"date":"2026-03-07","in":3,"out":2}],
            "byHour":[{"hour":9},null,{"hour":8}],
            "reactivity":{"buckets":[{"key":"< 5 min","count":2},[1],{"key":"> 1 h"}]}})"));
    // The number 4 and the text "x" are dropped without failing the parse, so the one map left
    // moves to index 0.
    ASSERT_EQ(r.byDay.size(), 1);
    EXPECT_EQ(r.byDay[0].date, "2026-03-07");
    EXPECT_EQ(r.byDay[0].in, 3);
    EXPECT_EQ(r.byDay[0].out, 2);
    ASSERT_EQ(r.byHour.size(), 2);
    // Hour 9 stays ahead of hour 8: rows are not sorted by their key.
    EXPECT_EQ(r.byHour[0].hour, 9);
    EXPECT_EQ(r.byHour[1].hour, 8);
    ASSERT_EQ(r.reactivity.buckets.size(), 2);
    EXPECT_EQ(r.reactivity.buckets[1].key, "> 1 h");
    // A bucket sent without a count is kept and reads 0.
    EXPECT_EQ(r.reactivity.buckets[1].count, 0);
}

TEST(AnalyticsReportRead, OptionalIntegers)
{
    // The response medians take an integer or nothing. A missing key and an explicit null both
    // give no value, and negative integers pass through unchanged.
    const struct {
        QVariantMap response;
        std::optional<qint64> median;
    } strict[] = {
        {{}, std::nullopt},
        {{{"firstResponseMedianSec", QVariant::fromValue(nullptr)}}, std::nullopt},
        {{{"firstResponseMedianSec", qint64(95)}}, 95},
        {{{"firstResponseMedianSec", -4}}, -4},
    };
    for (const auto& c : strict) {
        const AnalyticsReport r = AnalyticsReport::fromMap({{"response", c.response}});
        EXPECT_EQ(r.response.firstResponseMedianSec, c.median);
    }

    // The optional integers here are lenient: only an absent key gives no value. Text that is
    // present gives 0 even when it looks like a number ("300"), and a real is cut toward zero,
    // 300.8 to 300.
    EXPECT_FALSE(AnalyticsReport::fromMap(artJson(R"({"reactivity":{}})")).reactivity.medianSec);
    EXPECT_EQ(AnalyticsReport::fromMap(artJson(R"({"reactivity":{"medianSec":"300"}})")).reactivity.medianSec, 0);
    EXPECT_EQ(AnalyticsReport::fromMap(artJson(R"({"reactivity":{"medianSec":300.8}})")).reactivity.medianSec, 300);
    EXPECT_EQ(AnalyticsReport::fromMap(artJson(R"({"fidelisation":{"exactDays":"x"}})")).fidelisation.exactDays, 0);
    EXPECT_EQ(AnalyticsReport::fromMap(artJson(R"({"fidelisation":{"exactDays":-3.5}})")).fidelisation.exactDays, -3);

    const AnalyticsReport agents = AnalyticsReport::fromMap(
        artJson(R"({"byAgent":[{"uid":"u1","name":"Awa","firstResponseMedianSec":60},{"name":"Sans uid"}]})"));
    ASSERT_EQ(agents.byAgent.size(), 2);
    EXPECT_EQ(agents.byAgent[0].uid, QStringLiteral("u1"));
    EXPECT_EQ(agents.byAgent[0].firstResponseMedianSec, 60);
    // An agent row without a uid is kept, with no uid rather than an empty one.
    EXPECT_FALSE(agents.byAgent[1].uid);
}

// Parts of the wrong kind fail the whole parse.
TEST(AnalyticsReportRead, WrongKindsFailTheParse)
{
    // Each map has a single top-level key, because the failure message names the case by its first
    // key. The response and agent medians refuse every real, even the whole number 7.0, so these
    // cases need literals of that exact type. The last entries reach down to a value inside
    // echeancier, showing that nested parts are checked as well.
    const QVariantMap cases[] = {
        {{"totals", QVariantList{}}},
        {{"statuses", 3}},
        {{"scanned", QStringLiteral("x")}},
        {{"fidelisation", QVariantList{}}},
        {{"byDay", QVariantMap{}}},
        {{"events", QStringLiteral("[]")}},
        {{"reactivity", QVariantMap{{"buckets", 1}}}},
        {{"automation", QVariantMap{{"byReason", QVariantMap{}}}}},
        {{"response", QVariantMap{{"firstResponseMedianSec", 7.0}}}},
        {{"response", QVariantMap{{"replyMedianSec", QStringLiteral("7")}}}},
        {{"response", QVariantMap{{"firstResponseP90Sec", true}}}},
        {{"byAgent", QVariantList{QVariantMap{{"uid", 12}}}}},
        {{"byAgent", QVariantList{QVariantMap{{"firstResponseMedianSec", 1.5}}}}},
        {{"fidelisation", QVariantMap{{"expiringSoon", QVariantMap{}}}}},
        {{"fidelisation", QVariantMap{{"brevloRows", 2}}}},
        {{"fidelisation", QVariantMap{{"echeancier", QVariantList{}}}}},
        {{"fidelisation", QVariantMap{{"echeancier", QVariantMap{{"7", QVariantMap{}}}}}}},
    };
    for (const QVariantMap& c : cases)
        EXPECT_THROW(AnalyticsReport::fromMap(c), FormatError) << c.firstKey().toStdString();

    // A time out of range throws std::range_error. The value 1e20 is too large for a 64-bit
    // integer, but -9e15 would fit in one, so the accepted range is narrower than what qint64 can
    // hold.
    EXPECT_THROW(AnalyticsReport::fromMap({{"generatedAt", 1e20}}), std::range_error);
    EXPECT_THROW(AnalyticsReport::fromMap({{"events", QVariantList{QVariantMap{{"at", -9e15}}}}}), std::range_error);
}

// The rate is a percentage kept to one decimal, and there is none when contacts is zero or
// negative, which also avoids a division by zero. For example, 2 of 3 is 66.67 and gives 66.7, and
// 1 of 2000 is 0.05, whose half goes up to 0.1. No conversion among 5 contacts is a real 0.0, not
// a missing rate.
TEST(AnalyticsReportRead, CampaignRateRounding)
{
    const struct {
        int contacts;
        int conversions;
        std::optional<double> rate;
    } cases[] = {
        {0, 0, std::nullopt}, {0, 3, std::nullopt}, {-2, 1, std::nullopt},
        {8, 3, 37.5},         {3, 1, 33.3},         {3, 2, 66.7},
        {1, 1, 100.0},        {2000, 1, 0.1},       {5, 0, 0.0},
    };
    for (const auto& c : cases) {
        CampaignStats s;
        s.contacts = c.contacts;
        s.conversions = c.conversions;
        EXPECT_EQ(s.rate(), c.rate) << c.conversions << "/" << c.contacts;
    }
}

// Whole-text, case-sensitive matches tried in order; the number as written.
TEST(AnalyticsReportRead, AutomationLabels)
{
    // A code that matches no pattern comes back unchanged as its own label, the empty code
    // included. The numbered patterns need at least one digit and nothing around them, so
    // "reponse_moins_h" and "reponse_relance_2b" stay as they are, and "007" keeps its zeros
    // because it is never converted to a number.
    const struct {
        const char* code;
        const char* label;
    } cases[] = {
        {"nouveau_contact", "Nouveau contact"},
        {"reponse_1er_message", "A répondu au 1er message"},
        {"reaction_mot_cle", "A cliqué / écrit un mot-clé"},
        {"reponse_moins_24h", "A répondu en moins de 24 h"},
        {"reponse_moins_007h", "A répondu en moins de 007 h"},
        {"reponse_moins_h", "reponse_moins_h"},
        {"reponse_moins_24H", "reponse_moins_24H"},
        {"xreponse_moins_24h", "xreponse_moins_24h"},
        {"reponse_relance_2", "A répondu après la relance n°2"},
        {"reponse_relance_2b", "reponse_relance_2b"},
        {"silence_relance_3", "Sans réponse à la relance n°3"},
        {"silence_relance_", "silence_relance_"},
        {"Nouveau_contact", "Nouveau_contact"},
        {"", ""},
    };
    for (const auto& c : cases) {
        AutomationReason reason;
        reason.reason = QString::fromUtf8(c.code);
        EXPECT_EQ(reason.label(), QString::fromUtf8(c.label)) << c.code;
    }
    // The bare 7 in byReason is skipped, leaving one reason.
    const AnalyticsReport r = AnalyticsReport::fromMap(
        artJson(R"({"automation":{"autoStagedTotal":4,"autoStagedShare":12.5,"byReason":[{"reason":"nouveau_contact","count":3},7]}})"));
    EXPECT_EQ(r.automation.autoStagedTotal, 4);
    EXPECT_EQ(r.automation.autoStagedShare, 12.5);
    ASSERT_EQ(r.automation.byReason.size(), 1);
    EXPECT_EQ(r.automation.byReason[0].label(), "Nouveau contact");
    EXPECT_EQ(r.automation.byReason[0].count, 3);
}
