/*
 * Pins down how an assignment rule is read from and written to its document, and how its time slot
 * is shown. Slots are stored as minutes since midnight, and TimeOfDay splits them into the hour
 * and minute that the label prints.
 */
#include "automations/models/assignment_rule.h"

#include <gtest/gtest.h>

using namespace zerya;
using models::AssignmentRule;
using models::TimeOfDay;

namespace {

TEST(AssignmentRule, ReadsItsDocumentWithDefaults)
{
    struct Case {
        const char* label;
        QVariantMap map;
        AssignmentRule expected;
        QString label_;
        bool night;
    };
    // A slot is a night one when its end is not after its start: 1320 to 360 crosses midnight, and
    // 0 to 0 counts too, while 425 to 426 does not. The name "Agent" replaces an absent key, not a
    // stored empty text.
    const Case cases[] = {
        {"no keys", {}, {QStringLiteral("r"), 0, 0, QString(), QStringLiteral("Agent"), true},
         QStringLiteral("00h00 → 00h00"), true},
        {"day slot",
         {{"startMinutes", 480}, {"endMinutes", 780}, {"agentUid", "u1"}, {"agentName", "Awa"}, {"enabled", false}},
         {QStringLiteral("r"), 480, 780, QStringLiteral("u1"), QStringLiteral("Awa"), false},
         QStringLiteral("08h00 → 13h00"), false},
        {"night slot, fractional numbers truncated",
         {{"startMinutes", 1320.9}, {"endMinutes", 360.2}},
         {QStringLiteral("r"), 1320, 360, QString(), QStringLiteral("Agent"), true},
         QStringLiteral("22h00 → 06h00"), true},
        {"empty stored name stays empty", {{"agentName", ""}, {"startMinutes", 425}, {"endMinutes", 426}},
         {QStringLiteral("r"), 425, 426, QString(), QString(), true}, QStringLiteral("07h05 → 07h06"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const AssignmentRule rule = AssignmentRule::fromMap(QStringLiteral("r"), c.map);
        EXPECT_EQ(rule, c.expected);
        EXPECT_EQ(rule.label(), c.label_);
        EXPECT_EQ(rule.isNight(), c.night);
    }
}

TEST(AssignmentRule, FmtPadsHoursAndMinutes)
{
    const std::pair<TimeOfDay, QString> cases[] = {
        {{7, 5}, QStringLiteral("07h05")},
        {{8, 5}, QStringLiteral("08h05")},
        {{13, 0}, QStringLiteral("13h00")},
        {{0, 0}, QStringLiteral("00h00")},
        {{23, 59}, QStringLiteral("23h59")},
    };
    // Both overloads, for TimeOfDay and for QTime, must print the same text.
    for (const auto& [time, text] : cases) {
        EXPECT_EQ(AssignmentRule::fmt(time), text);
        EXPECT_EQ(AssignmentRule::fmt(QTime(time.hour, time.minute)), text);
    }
}

TEST(AssignmentRule, MinutesSplitIntoHourAndMinute)
{
    // 485 is 8 * 60 + 5. For -5 the C++ remainder would be -5, so the minute has to be brought
    // back into 0 to 59, giving 55.
    EXPECT_EQ(TimeOfDay::fromMinutes(485), (TimeOfDay{8, 5}));
    EXPECT_EQ(TimeOfDay::fromMinutes(0), (TimeOfDay{0, 0}));
    EXPECT_EQ(TimeOfDay::fromMinutes(1439), (TimeOfDay{23, 59}));
    // The remainder is never negative.
    EXPECT_EQ(TimeOfDay::fromMinutes(-5).minute, 55);
    EXPECT_EQ((TimeOfDay{22, 30}).minutes(), 1350);
}

TEST(AssignmentRule, WritesExactlyItsFiveKeys)
{
    // The id is left out of the written map; fromMap receives it as a separate argument.
    const AssignmentRule rule{QStringLiteral("ignored"), 60, 120, QStringLiteral("u"), QStringLiteral("Léa"), false};
    const QVariantMap expected{{"startMinutes", 60}, {"endMinutes", 120}, {"agentUid", "u"},
                               {"agentName", "Léa"}, {"enabled", false}};
    EXPECT_EQ(rule.toMap(), expected);
}

} // namespace
