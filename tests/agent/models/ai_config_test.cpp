/*
 * Covers the AI agent configuration from its stored map to the repository that writes it. The
 * first two tests read and write AiConfig in memory: defaults, loosely typed flags, rejected types
 * and a full round trip. The last one runs the repository's three writers in turn on the same
 * tenant document, then reads the raw map to see that none of them erased what the others are
 * responsible for.
 */
#include "agent/data/ai_agent_repository.h"
#include "agent/models/ai_config.h"
#include "common/models/record_reading.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using models::AiConfig;

TEST(AiConfig, ReadsItsDefaultsAndItsTolerantFlags)
{
    const AiConfig none = AiConfig::fromMap(std::nullopt);
    EXPECT_EQ(none, AiConfig());
    EXPECT_FALSE(none.enabled);
    EXPECT_TRUE(none.whatsapp);
    EXPECT_FALSE(none.email);
    EXPECT_EQ(none.tone, QStringLiteral("chaleureux, professionnel, vouvoiement, messages courts"));
    EXPECT_EQ(none.replyDelaySeconds, 8);
    EXPECT_FALSE(none.defaultCityId.has_value());

    // Mixes odd values on purpose. A flag of the wrong type does not fail the reading but keeps
    // its default: "true" leaves enabled off, and 0 leaves greetOnce on.
    const AiConfig read = AiConfig::fromMap(QVariantMap{
        {"enabled", "true"},
        {"tone", "   "},
        {"objective", "  vendre  "},
        {"channels", QVariantMap{{"whatsapp", "false"}, {"messenger", true}}},
        {"greetOnce", 0},
        {"noPricePolicy", false},
        {"replyDelaySeconds", 2.9},
        {"followUpAfterHours", 36},
        {"tools", QVariantMap{{"entrepriseDomaines", QVariantMap{{"stock", true}, {"salaire", false}, {"caisse", "x"}}}}},
        {"actions", QVariantMap{{"handover", true}, {"notifyTeam", true}}},
        {"defaultCityId", "c1"},
    });
    EXPECT_FALSE(read.enabled) << "only the boolean true switches it on";
    // A blank tone counts as missing and takes the default, whereas the objective below keeps even
    // its outer spaces.
    EXPECT_EQ(read.tone, AiConfig::kDefaultTone);
    EXPECT_EQ(read.objective, QStringLiteral("  vendre  "));
    EXPECT_TRUE(read.whatsapp) << "only a stored false switches WhatsApp off";
    EXPECT_TRUE(read.messenger);
    EXPECT_TRUE(read.greetOnce);
    EXPECT_FALSE(read.noPricePolicy);
    // 2.9 becomes 2: the fraction is cut off, not rounded.
    EXPECT_EQ(read.replyDelaySeconds, 2);
    EXPECT_EQ(read.followUpAfterHours, 36);
    EXPECT_TRUE(read.domaineOuvert("stock"));
    EXPECT_FALSE(read.domaineOuvert("salaire"));
    // An entry that is present but not a boolean closes the domain, unlike a missing entry, which
    // leaves it open.
    EXPECT_FALSE(read.domaineOuvert("caisse"));
    EXPECT_TRUE(read.domaineOuvert("ventes")) << "a domain without an entry is open";
    EXPECT_TRUE(read.actionHandover);
    EXPECT_TRUE(read.notifyTeam);
    EXPECT_EQ(read.defaultCityId, QStringLiteral("c1"));

    // Wrong types fail the whole reading.
    const QVariantMap broken[] = {
        {{"channels", "x"}}, {{"tools", QVariantMap{{"entrepriseDomaines", 3}}}}, {{"actions", QVariantList{}}},
        {{"tone", 3}},       {{"replyDelaySeconds", "8"}},
    };
    for (const QVariantMap& m : broken)
        EXPECT_THROW(AiConfig::fromMap(m), models::FormatError) << m.firstKey().toStdString();
}

TEST(AiConfig, WritesItsEighteenKeysAndReadsThemBack)
{
    const QVariantMap m = AiConfig().toMap();
    EXPECT_EQ(m.size(), 18);
    EXPECT_EQ(m.value("channels").toMap().size(), 3);
    EXPECT_EQ(m.value("tools").toMap().size(), 4);
    EXPECT_EQ(m.value("actions").toMap().size(), 7);
    // An unset city writes no key at all, so merging this map into a stored one leaves a stored
    // city in place.
    EXPECT_FALSE(m.contains("defaultCityId"));

    // The changed values differ from the defaults, so a key lost on the way out or back would
    // break the equality.
    AiConfig c;
    c.enabled = true;
    c.entrepriseDomaines.insert("stock", false);
    c.defaultCityId = QStringLiteral("c2");
    c.replyDelaySeconds = 12;
    EXPECT_EQ(AiConfig::fromMap(c.toMap()), c);
}

TEST(AiAgentRepository, ItsThreeWritersKeepEachOthersKeys)
{
    test::CloudFixture cloud;
    cloud.signInAs(QStringLiteral("tenant_admin"));
    data::AiAgentRepository repo(QStringLiteral("t1"), cloud.documents());
    // Seeds a value for each writer to endanger: a city, a learning flag, a telephone number two
    // levels down and a closed domain.
    test::await(cloud.documents()->doc("tenants/t1").set(
        {{"aiConfig", QVariantMap{{"defaultCityId", "c1"},
                                  {"learningEnabled", false},
                                  {"handoffDigest", QVariantMap{{"numbers", QVariantMap{{"nord", "243810000001"}}}}},
                                  {"tools", QVariantMap{{"entrepriseDomaines", QVariantMap{{"salaire", false}}}}}}}},
        true));

    AiConfig edited = test::await(repo.load());
    edited.enabled = true;
    // Emptying the domains and the city leaves save() nothing to write for them. As it merges, the
    // stored "salaire" entry and "c1" must both remain.
    edited.entrepriseDomaines.clear();
    edited.defaultCityId.reset();
    test::await(repo.save(edited));
    // Runs after save(), which writes the whole configuration including its own knowledge text; in
    // the reverse order the text loaded earlier would replace this one.
    test::await(repo.saveKnowledgeText(QStringLiteral("# Horaires\nDe 8 h à 18 h")));
    // Here the named key is replaced, not merged: a merge with an empty numbers map would leave
    // "nord" in place.
    test::await(repo.replaceKeys({{"handoffDigest", QVariantMap{{"numbers", QVariantMap()}}}}));

    // The raw map is read instead of an AiConfig, so defaults cannot hide a key that went missing.
    const QVariantMap stored = test::await(repo.loadMap());
    EXPECT_EQ(stored.value("enabled"), QVariant(true));
    EXPECT_EQ(stored.value("defaultCityId"), QVariant("c1")) << "a save never removes the stored branch";
    EXPECT_EQ(stored.value("learningEnabled"), QVariant(false));
    EXPECT_EQ(stored.value("knowledgeText"), QVariant("# Horaires\nDe 8 h à 18 h"));
    EXPECT_EQ(stored.value("tools").toMap().value("entrepriseDomaines").toMap().value("salaire"), QVariant(false));
    // A removed number is gone: the map is written whole.
    EXPECT_TRUE(stored.value("handoffDigest").toMap().value("numbers").toMap().isEmpty());
}
