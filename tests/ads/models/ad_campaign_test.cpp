/*
 * Checks how campaigns and their spends are read from stored maps and written back, with the
 * fallback for fields that are absent or of the wrong type. The spend test swaps the global clock
 * for a fixed one and has to put it back.
 */
#include "ads/models/ad_campaign.h"

#include "base/clock.h"

#include <gtest/gtest.h>

using namespace zerya::models;

TEST(AdCampaign, PlatformsByTheirExactName)
{
    // The match is case-sensitive, and whatever is not an exact name, be it "TikTok", nothing or a
    // number, falls back to facebook.
    const struct {
        QVariant stored;
        PlateformePub platform;
    } cases[] = {{"tiktok", PlateformePub::tiktok}, {"autre", PlateformePub::autre}, {"TikTok", PlateformePub::facebook},
                 {QVariant(), PlateformePub::facebook}, {3, PlateformePub::facebook}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        EXPECT_EQ(plateformeDepuis(c.stored), c.platform);
    }
    EXPECT_EQ(libelle(PlateformePub::whatsapp), QStringLiteral("WhatsApp"));
}

TEST(AdCampaign, ReadsTolerantlyAndWritesTrimmed)
{
    const QDateTime local(QDate(2026, 3, 1), QTime(0, 0));
    const QDateTime utc = QDateTime(QDate(2026, 3, 31), QTime(12, 0), Qt::UTC);
    const AdCampaign read = AdCampaign::fromMap({{"sourceId", " 1203 "},
                                                 {"name", "Promo"},
                                                 {"platform", "instagram"},
                                                 {"startAt", local},
                                                 {"endAt", utc},
                                                 {"active", "false"}});
    EXPECT_EQ(read.platform, PlateformePub::instagram);
    EXPECT_EQ(read.startAt, local);
    ASSERT_TRUE(read.endAt);
    EXPECT_EQ(read.endAt->timeSpec(), Qt::LocalTime) << "a cloud timestamp is read in local time";
    // Equality holds across time specs, so this proves that the conversion to local time kept the
    // instant.
    EXPECT_EQ(*read.endAt, utc);
    EXPECT_TRUE(read.active) << "only a stored false stops it";
    EXPECT_FALSE(AdCampaign::fromMap({{"active", false}}).active);
    // A date stored as text is not parsed; the field stays unset.
    EXPECT_EQ(AdCampaign::fromMap({{"startAt", "2026-03-01"}}).startAt, std::nullopt);

    const QVariantMap written = read.toMap();
    EXPECT_EQ(written.value("sourceId"), QVariant("1203"));
    EXPECT_EQ(written.value("platform"), QVariant("instagram"));
    EXPECT_TRUE(written.contains("city"));
    EXPECT_TRUE(written.value("endAt").isValid());
    // Both checks are needed, since value() also returns an invalid variant for a key that is
    // absent.
    EXPECT_TRUE(AdCampaign{}.toMap().contains("endAt")) << "an open end is written as null";
    EXPECT_FALSE(AdCampaign{}.toMap().value("endAt").isValid());
}

TEST(AdCampaign, SpendsReadAndWritten)
{
    zerya::VirtualClock clock(QDateTime(QDate(2026, 5, 2), QTime(9, 30), Qt::UTC));
    // The clock lives on this test's stack, so it must be unset before the test ends or later code
    // would use a dangling pointer. The checks up to the reset are EXPECT, which carry on after a
    // failure; an ASSERT there could return early and skip it.
    zerya::Clock::setCurrent(&clock);
    const AdSpend bare = AdSpend::fromMap("s1", {{"montant", 12}, {"devise", "cdf"}});
    EXPECT_EQ(bare.at, clock.now()) << "an unreadable day is now";
    EXPECT_EQ(bare.montant, 12.0);
    EXPECT_EQ(bare.devise, QStringLiteral("CDF"));
    EXPECT_EQ(AdSpend::fromMap("s2", {}).devise, QStringLiteral("USD"));
    zerya::Clock::setCurrent(nullptr);

    AdSpend spend;
    spend.at = QDateTime(QDate(2026, 5, 1), QTime(0, 0));
    spend.montant = 12.5;
    spend.devise = " eur ";
    spend.categorie = " Publicité ";
    QVariantMap oneDay = spend.toMap();
    EXPECT_FALSE(oneDay.contains("endAt")) << "a one-day spend has no end";
    EXPECT_EQ(oneDay.value("devise"), QVariant("EUR"));
    EXPECT_EQ(oneDay.value("categorie"), QVariant("Publicité"));
    // toMap() is called again because oneDay is a snapshot taken before the end was set.
    spend.endAt = QDateTime(QDate(2026, 5, 31), QTime(23, 59, 59));
    EXPECT_EQ(spend.toMap().value("endAt").toDateTime(), *spend.endAt);
}
