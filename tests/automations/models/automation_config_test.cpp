/*
 * Tests the reading and writing of the automation settings and of keyword rules. Settings travel
 * as one map: toMap wraps it under "automation", while fromMap takes the inner map. Absent or
 * ill-typed parts fall back to defaults, so fromMap copes with partial documents. Rules also
 * accept an older shape in which the reply sits in replyText.
 */
#include "automations/models/automation_config.h"

#include <gtest/gtest.h>

using namespace zerya;
using models::AutoMessageContent;
using models::AutomationConfig;
using models::KeywordRule;

namespace {

AutoMessageContent textContent(const QString& text)
{
    AutoMessageContent c;
    c.text = text;
    return c;
}

TEST(AutomationConfigTest, ReadsTheAutomationMapWithItsDefaults)
{
    // Differs from the defaults in the welcome part and in the hours, so a field lost on the way
    // through toMap and fromMap shows up in the comparison.
    AutomationConfig stored = AutomationConfig::defaults();
    stored.welcomeEnabled = true;
    stored.welcome = textContent(QStringLiteral("Bonjour {client}"));
    stored.welcomeFallbackAgent = QStringLiteral("Awa");
    stored.hoursEnabled = true;
    stored.startMinutes = 1439;
    stored.endMinutes = 90;
    stored.days = {1, 7};

    AutomationConfig truncated = AutomationConfig::defaults();
    truncated.startMinutes = 510;
    truncated.endMinutes = 1020;
    truncated.days = {2, 3};

    struct Case {
        const char* label;
        QVariantMap automation;
        AutomationConfig expected;
    };
    // A part of the wrong type counts as absent. Inside a list the bad entries alone are dropped:
    // {2.7, "x", 3} becomes {2, 3}. The stored row unwraps "automation" first, because fromMap
    // expects what lies under that key.
    const Case cases[] = {
        {"no automation map", {}, AutomationConfig::defaults()},
        {"parts that are not maps",
         {{"welcome", "oui"}, {"awayMessage", 3}, {"businessHours", QVariantList{1}}},
         AutomationConfig::defaults()},
        {"a stored configuration", stored.toMap().value("automation").toMap(), stored},
        {"numbers with decimals are truncated",
         {{"businessHours",
           QVariantMap{{"startMinutes", 510.9}, {"endMinutes", 1020.2}, {"days", QVariantList{2.7, "x", 3}}}}},
         truncated},
        {"an unset enabled flag stays off",
         {{"welcome", QVariantMap{{"text", "Salut"}}}, {"testPhone", "243810000001"}},
         [] {
             // The flag stays false although a text is present, and testPhone in the same map has
             // no effect on the configuration.
             AutomationConfig c;
             c.welcome = textContent(QStringLiteral("Salut"));
             return c;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(AutomationConfig::fromMap(c.automation), c.expected);
    }
}

TEST(AutomationConfigTest, DefaultsAreEightToSixEveryDayWithNothingOn)
{
    const AutomationConfig d = AutomationConfig::defaults();
    EXPECT_FALSE(d.welcomeEnabled || d.awayEnabled || d.hoursEnabled);
    EXPECT_EQ(d.start(), QTime(8, 0));
    EXPECT_EQ(d.end(), QTime(18, 0));
    // An empty list stands for every day, not for no day.
    EXPECT_TRUE(d.days.isEmpty());
    AutomationConfig late = d;
    // 1439 is 23 * 60 + 59, the last minute of a day and the highest value that still gives a
    // valid QTime.
    late.startMinutes = 1439;
    EXPECT_EQ(late.start(), QTime(23, 59));
}

TEST(AutomationConfigTest, WritesEveryContentKeyAndTheWholeHours)
{
    AutomationConfig c;
    c.awayEnabled = true;
    // The padding here and in the fallback agent must be gone from the written map, while the
    // object itself keeps it.
    c.away = textContent(QStringLiteral("  Nous sommes fermés  "));
    c.awayFallbackAgent = QStringLiteral("  Service client ");
    c.days = {6};

    const QVariantMap root = c.toMap();
    ASSERT_EQ(root.keys(), QStringList{"automation"});
    const QVariantMap automation = root.value("automation").toMap();
    EXPECT_EQ(automation.keys(), QStringList({"awayMessage", "businessHours", "welcome"}));

    const QVariantMap away = automation.value("awayMessage").toMap();
    // value() returns an invalid QVariant for an absent key, so presence is checked apart from the
    // values below.
    for (const QString& key : c.away.toMap().keys())
        EXPECT_TRUE(away.contains(key)) << key.toStdString();
    EXPECT_EQ(away.value("text").toString(), "Nous sommes fermés");
    EXPECT_EQ(away.value("enabled"), QVariant(true));
    EXPECT_EQ(away.value("fallbackAgent").toString(), "Service client");
    EXPECT_EQ(away.value("mediaUrl"), QVariant()); // a null replaces an old media

    // The hours are written in full even though they are switched off: 480 is 8 * 60 and 1080 is
    // 18 * 60. Otherwise the chosen day would be lost while the flag is off.
    EXPECT_EQ(automation.value("businessHours").toMap(),
              (QVariantMap{{"enabled", false}, {"startMinutes", 480}, {"endMinutes", 1080}, {"days", QVariantList{6}}}));
}

TEST(KeywordRuleTest, ReadsARuleDocument)
{
    KeywordRule full;
    full.id = QStringLiteral("r1");
    full.keywords = {QStringLiteral("Prix"), QStringLiteral("tarif")};
    full.matchType = KeywordRule::kExact;
    full.content = textContent(QStringLiteral("Nos prix"));
    full.applyStage = KeywordRule::kNextStage;
    full.fallbackAgent = QStringLiteral("Awa");
    full.enabled = false;
    // Starts from the content's own keys, because a rule document holds them at the same level as
    // the rule's fields. The insert then adds those fields and a replyText that has to lose
    // against the text already there.
    QVariantMap fullMap = full.content.toMap();
    fullMap.insert({{"keywords", QVariantList{"Prix", "tarif"}},
                    {"matchType", "exact"},
                    {"applyStage", "__next__"},
                    {"fallbackAgent", "Awa"},
                    {"enabled", false},
                    {"replyText", "autre chose"}});

    // The enabled flag is left at its default. The third row below has no such key and expects
    // this same rule, so a rule is on unless its document says otherwise.
    KeywordRule legacy;
    legacy.id = QStringLiteral("r1");
    legacy.keywords = {QStringLiteral("horaires")};
    legacy.content = textContent(QStringLiteral("De 8h à 18h"));

    // The id comes from the argument of fromMap, so it is set even when the document is empty.
    KeywordRule bare;
    bare.id = QStringLiteral("r1");

    struct Case {
        const char* label;
        QVariantMap map;
        KeywordRule expected;
    };
    // replyText is a fallback for a text that is absent or empty. With text "" and replyText "De
    // 8h à 18h" the second one is taken; with both filled, text wins.
    const Case cases[] = {
        {"every field, the text wins over replyText", fullMap, full},
        {"only replyText, keywords and enabled",
         {{"replyText", "De 8h à 18h"}, {"keywords", QVariantList{"horaires"}}, {"enabled", true}},
         legacy},
        {"an empty text takes replyText",
         {{"text", ""}, {"replyText", "De 8h à 18h"}, {"keywords", QVariantList{"horaires"}}},
         legacy},
        {"nothing: enabled, contains, simple empty reply", {}, bare},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(KeywordRule::fromMap(QStringLiteral("r1"), c.map), c.expected);
    }
}

} // namespace
