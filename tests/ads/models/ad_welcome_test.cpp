/*
 * Checks how a welcome rule is read from a stored map, described by its two labels and written
 * back as a payload. The label cases run as a parameterised suite, one test per row, while the
 * other tests cover the defaults, the values that make fromMap throw, and the payload for a global
 * and an agent scope. The last test ends by reading a payload back and writing it again, which
 * ties fromMap and toMap together.
 */
#include "ads/models/ad_welcome.h"

#include "common/models/record_reading.h"

#include <gtest/gtest.h>

using namespace zerya;
using models::AdWelcome;

namespace {

struct LabelCase {
    // Becomes part of the test name, so it must be unique in the suite and hold only letters and
    // digits, without spaces or punctuation.
    const char* name;
    QVariantMap data;
    QString scopeLabel;
    // Empty when the rule has no active window, which is also what a rule without hours gives.
    QString hoursLabel;
};

class AdWelcomeLabels : public ::testing::TestWithParam<LabelCase> {};

TEST_P(AdWelcomeLabels, ReadsTheLabels)
{
    const AdWelcome rule = AdWelcome::fromMap(QStringLiteral("r1"), GetParam().data);
    EXPECT_EQ(rule.scopeLabel(), GetParam().scopeLabel);
    EXPECT_EQ(rule.hoursLabel(), GetParam().hoursLabel);
}

// Minutes count from midnight: 1290 is 21 × 60 + 30, shown as 21:30, and 435 is 07:15. The end may
// be lower than the start, for a window that runs past midnight.
QVariantMap adWelcomeHours(bool on, int start, int end)
{
    return {{"enabled", on}, {"startMinutes", start}, {"endMinutes", end}};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AdWelcomeLabels,
    ::testing::Values(
        LabelCase{"textOnly", {{"text", "Bonjour"}}, "Tous les leads pub", ""},
        LabelCase{"identifierWins",
                  {{"scope", "campaign"}, {"matchSourceId", "  12345 "}, {"matchKeyword", "boutique"}},
                  "Pub #12345", ""},
        LabelCase{"keyword", {{"scope", "campaign"}, {"matchSourceId", "  "}, {"matchKeyword", " boutique "}},
                  "Pub « boutique »", ""},
        LabelCase{"anyAd", {{"scope", "campaign"}}, "Toute pub (campagne)", ""},
        LabelCase{"unknownScopeIsACampaign", {{"scope", "autre"}, {"matchKeyword", "pharmacie"}},
                  "Pub « pharmacie »", ""},
        LabelCase{"agent", {{"scope", "agent"}, {"agentName", " Awa "}}, "Agent : Awa", ""},
        LabelCase{"agentWithoutName", {{"scope", "agent"}, {"agentName", "  "}}, "Un agent", ""},
        LabelCase{"agentAbsentName", {{"scope", "agent"}, {"agentUid", "u1"}}, "Un agent", ""},
        LabelCase{"defaultWindow", {{"hours", QVariantMap{{"enabled", true}}}}, "Tous les leads pub",
                  "08:00 → 18:00"},
        LabelCase{"overnight", {{"hours", adWelcomeHours(true, 1290, 435)}}, "Tous les leads pub", "21:30 → 07:15"},
        LabelCase{"realMinutesTruncated", {{"hours", QVariantMap{{"enabled", true}, {"startMinutes", 61.9}}}},
                  "Tous les leads pub", "01:01 → 18:00"},
        LabelCase{"windowOff", {{"hours", adWelcomeHours(false, 60, 120)}}, "Tous les leads pub", ""}),
    [](const ::testing::TestParamInfo<LabelCase>& info) { return std::string(info.param.name); });

TEST(AdWelcome, AMissingKeyTakesItsDefault)
{
    const AdWelcome rule = AdWelcome::fromMap(QStringLiteral("r1"), {{"text", "Bonjour"}});
    EXPECT_EQ(rule.id, QStringLiteral("r1"));
    EXPECT_TRUE(rule.isGlobal());
    EXPECT_FALSE(rule.isAgent());
    EXPECT_TRUE(rule.enabled);
    // The window is off by default but its bounds are still filled, 480 for 08:00 and 1080 for
    // 18:00, so turning it on alone gives a usable range.
    EXPECT_FALSE(rule.hoursEnabled);
    EXPECT_EQ(rule.startMinutes, 480);
    EXPECT_EQ(rule.endMinutes, 1080);
    EXPECT_EQ(rule.priority, 0);
    // An absent fallback agent reads as an empty text, while an absent match or agent identifier
    // stays unset.
    EXPECT_EQ(rule.fallbackAgent, QString());
    EXPECT_FALSE(rule.matchSourceId.has_value());
    EXPECT_FALSE(rule.agentUid.has_value());
    EXPECT_EQ(rule.content.text, QStringLiteral("Bonjour"));
    EXPECT_EQ(rule.contentPreview(), rule.content.preview());
    // A real priority is truncated here, not refused.
    EXPECT_EQ(AdWelcome::fromMap(QStringLiteral("r2"), {{"priority", 3.7}}).priority, 3);
}

TEST(AdWelcome, AValueOfTheWrongTypeFailsTheReading)
{
    // Each map holds one wrong value, so a missing throw points to a single key. The last one
    // shows that the values inside hours are checked too.
    const QList<QVariantMap> broken{{{"scope", 3}}, {{"hours", "matin"}}, {{"enabled", "oui"}},
                                    {{"hours", QVariantMap{{"startMinutes", "8h"}}}}};
    // firstKey() needs a map that is not empty, so a row added above must hold at least one key.
    for (const QVariantMap& data : broken)
        EXPECT_THROW(AdWelcome::fromMap(QStringLiteral("r"), data), models::FormatError) << data.firstKey().toStdString();
}

TEST(AdWelcome, ThePayloadKeepsTheMatchForEveryScopeAndTheAgentOnlyForAnAgentRule)
{
    AdWelcome rule;
    rule.scope = AdWelcome::kGlobal;
    rule.matchSourceId = QStringLiteral(" 123 ");
    rule.agentUid = QStringLiteral("u1");
    rule.agentName = QStringLiteral("Awa");
    rule.fallbackAgent = QStringLiteral("  l'équipe ");
    rule.hoursEnabled = true;
    rule.startMinutes = 1290;
    rule.endMinutes = 435;
    rule.priority = 2;
    rule.enabled = false;
    rule.content.text = QStringLiteral("Bienvenue");
    // With a global scope the match is still written, trimmed from " 123 " to "123", but both
    // agent texts go out empty.
    const QVariantMap global = rule.toMap();
    EXPECT_EQ(global.value("scope"), QStringLiteral("global"));
    EXPECT_EQ(global.value("matchSourceId"), QStringLiteral("123"));
    EXPECT_EQ(global.value("matchKeyword"), QString());
    EXPECT_EQ(global.value("agentUid"), QString());
    EXPECT_EQ(global.value("agentName"), QString());
    EXPECT_EQ(global.value("fallbackAgent"), QStringLiteral("l'équipe"));
    EXPECT_EQ(global.value("hours").toMap(),
              (QVariantMap{{"enabled", true}, {"startMinutes", 1290}, {"endMinutes", 435}}));
    EXPECT_EQ(global.value("priority"), 2);
    EXPECT_EQ(global.value("enabled"), false);
    EXPECT_FALSE(global.contains("createdAt"));
    // The content has no key of its own in the payload: its entries sit at the same level as those
    // of the rule, so their names must not collide.
    const QVariantMap content = rule.content.toMap();
    for (auto it = content.cbegin(); it != content.cend(); ++it)
        EXPECT_EQ(global.value(it.key()), it.value()) << it.key().toStdString();

    // Only the scope changes. The agent comes back because toMap() had blanked it in the payload
    // and not in the rule.
    rule.scope = AdWelcome::kAgent;
    const QVariantMap agent = rule.toMap();
    EXPECT_EQ(agent.value("agentUid"), QStringLiteral("u1"));
    EXPECT_EQ(agent.value("agentName"), QStringLiteral("Awa"));

    // Read back, the rule is the one written (the texts as trimmed).
    const AdWelcome back = AdWelcome::fromMap(QStringLiteral("r"), agent);
    // Payloads are compared, not rules: the first rule still holds " 123 " where the one read back
    // holds "123".
    EXPECT_EQ(back.toMap(), agent);
}

} // namespace
