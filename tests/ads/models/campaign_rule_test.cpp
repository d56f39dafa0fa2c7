/*
 * Checks how a campaign rule is read from a stored map and which texts describe its criterion and
 * its action. Reading is strict about types and keeps texts untouched, so blanks are dealt with
 * only when the texts are built.
 */
#include "ads/models/campaign_rule.h"

#include "common/models/record_reading.h"

#include <gtest/gtest.h>

using namespace zerya::models;

TEST(CampaignRule, ReadsEachKeyWithItsDefault)
{
    const CampaignRule bare = CampaignRule::fromMap("r0", {});
    // The members are given in declaration order, with the priority and the enabled flag last.
    // Absent texts stay unset instead of becoming empty.
    EXPECT_EQ(bare, (CampaignRule{"r0", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0, true}));

    const CampaignRule full = CampaignRule::fromMap("r1", {{"sourceId", " 1203 "},
                                                           {"keyword", "promo"},
                                                           {"agentUid", "u-awa"},
                                                           {"agentName", "Awa"},
                                                           {"stage", "Devis"},
                                                           {"priority", 3.0},
                                                           {"enabled", false}});
    EXPECT_EQ(full, (CampaignRule{"r1", " 1203 ", "promo", "u-awa", "Awa", "Devis", 3, false}))
        << "texts are kept as stored; a whole real is a priority";
}

TEST(CampaignRule, AValueOfAnotherTypeMakesTheDocumentUnreadable)
{
    // A priority may be stored as a real only if it is whole and fits an int: 3.0 reads as 3,
    // whereas 1.5 and 1e12 throw. Flags are not converted from texts or numbers.
    const struct {
        const char* key;
        QVariant stored;
    } cases[] = {{"priority", "1"},   {"priority", 1.5},        {"priority", 1e12}, {"enabled", "false"},
                 {"enabled", 0},      {"sourceId", 1203},       {"keyword", QVariantList{"a"}},
                 {"agentUid", true},  {"agentName", 7},         {"stage", QVariantMap{}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.stored.toString().toStdString());
        EXPECT_THROW(CampaignRule::fromMap("r", {{c.key, c.stored}}), FormatError);
    }
}

TEST(CampaignRule, CriterionAndActionTexts)
{
    // The identifier wins over the keyword, and both are trimmed for display. The agent name is
    // shown as stored, so " Awa " leaves two spaces after the arrow in case c. A blank name or
    // stage counts as none, and the separator appears only when both parts are present.
    const struct {
        CampaignRule rule;
        QString criterion;
        QString action;
    } cases[] = {
        {{"a", " 1203 ", "promo", "u", "Awa", "Devis", 0, true}, "Pub #1203", "→ Awa   📈 Devis"},
        {{"b", "  ", " soldes ", std::nullopt, std::nullopt, "Devis", 0, true}, "Mot-clé « soldes »", "📈 Devis"},
        {{"c", std::nullopt, std::nullopt, "u", " Awa ", " ", 0, true}, "Toute publicité", "→  Awa "},
        {{"d", "", "", "", "  ", std::nullopt, 0, true}, "Toute publicité", "(aucune action)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule.id.toStdString());
        EXPECT_EQ(c.rule.criterion(), c.criterion);
        EXPECT_EQ(c.rule.action(), c.action);
    }
}
