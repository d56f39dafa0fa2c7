/*
 * Checks how Campaign::fromMap turns a loosely typed record into a campaign: defaults for missing
 * fields, conversions, skipped entries and the cases that throw FormatError. Each test passes
 * literal maps and reads the fields, without a store or a screen.
 */
#include "campaigns/models/campaign.h"

#include "common/models/record_reading.h"

#include <gtest/gtest.h>

using zerya::models::Campaign;
using zerya::models::FormatError;

TEST(CampaignModel, AnEmailCampaignWithOnlyItsSubjectReadsWithDefaults)
{
    const Campaign c = Campaign::fromMap("c1", {{"channel", "email"}, {"subject", "Promo de mai"}});
    EXPECT_EQ(c.id, "c1");
    EXPECT_FALSE(c.isWhatsApp());
    EXPECT_EQ(c.title(), "Promo de mai");
    // One sum covers six counters, all absent from the record and therefore 0.
    EXPECT_EQ(c.recipients + c.sent + c.delivered + c.read + c.failed + c.remaining, 0);
    EXPECT_FALSE(c.at.has_value());
    EXPECT_TRUE(c.failures.isEmpty());
    EXPECT_TRUE(c.reactionEmojis.isEmpty());

    // The title falls back step by step: the subject, else the template name, else "Campagne".
    EXPECT_EQ(Campaign::fromMap("c2", {}).title(), "Campagne");
    EXPECT_EQ(Campaign::fromMap("c3", {{"templateName", "promo_mai"}}).title(), "promo_mai");
    EXPECT_FALSE(Campaign::fromMap("c4", {{"channel", "WhatsApp"}}).isWhatsApp()) << "the channel is compared as is";
    EXPECT_TRUE(Campaign::fromMap("c5", {{"channel", "whatsapp"}}).isWhatsApp());
}

TEST(CampaignModel, CountersReactionsFailuresAndDates)
{
    // 12.9 is cut to 12, not rounded to 13. Of the three reactions one stays, as a count of 0 and
    // a text count are dropped. Failures come from both lists, failedContacts first, and the bare
    // text is skipped: 2 + 1 = 3.
    const QVariantMap data{
        {"sent", 12.9},
        {"remaining", qint64(300)},
        {"templateName", 42}, // a number in a text field reads as its text
        {"reactionEmojis", QVariantMap{{"👍", 3}, {"😡", 0}, {"❤️", "x"}}},
        {"failedContacts", QVariantList{QVariantMap{{"convId", "243810000001"}, {"name", "Awa"}, {"error", "131026"}},
                                        QVariantMap{{"email", "b@x.cd"}}}},
        {"failures", QVariantList{QVariantMap{{"convId", "243810000002"}}, QStringLiteral("ignorée")}},
        {"at", qint64(1700000000)},
    };
    const Campaign c = Campaign::fromMap("c1", data);
    EXPECT_EQ(c.sent, 12);
    EXPECT_EQ(c.remaining, 300);
    EXPECT_EQ(c.templateName, "42");
    EXPECT_EQ(c.reactionEmojis, (QMap<QString, qint64>{{QStringLiteral("👍"), 3}}));
    ASSERT_EQ(c.failures.size(), 3);
    EXPECT_EQ(c.failures[0].label, "Awa");
    EXPECT_EQ(c.failures[0].contact, "243810000001");
    EXPECT_EQ(c.failures[0].error, "131026");
    EXPECT_EQ(c.failures[1].label, "b@x.cd") << "no name: the contact stands for it";
    EXPECT_EQ(c.failures[1].contact, "b@x.cd");
    EXPECT_EQ(c.failures[2].contact, "243810000002");
    ASSERT_TRUE(c.at.has_value());
    EXPECT_EQ(c.at->toSecsSinceEpoch(), 1700000000);
    EXPECT_FALSE(Campaign::fromMap("c2", {{"at", "2024-01-01"}}).at.has_value()) << "a text is no date";
}

TEST(CampaignModel, AWrongTypeUnderACounterOrAFailureListFailsTheRead)
{
    // A counter written as a text is refused even if it looks like a number, whereas the null
    // below passes.
    EXPECT_THROW(Campaign::fromMap("c", {{"sent", "12"}}), FormatError);
    EXPECT_THROW(Campaign::fromMap("c", {{"failures", QVariantMap{}}}), FormatError);
    EXPECT_NO_THROW(Campaign::fromMap("c", {{"sent", QVariant::fromValue(nullptr)}}));
}
