/*
 * Checks how ad campaigns, their names and their spends are stored under one tenant, and how the
 * arguments and replies of the remote calls are mapped. The fixture tests write through the
 * repository and mostly read the raw document back, so they see the stored fields and not just the
 * parsed model. The later tests need no store: they call static functions with hand-made maps,
 * including empty ones.
 */
#include "ads/data/ad_campaign_repository.h"

#include "base/errors.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using data::AdCampaignRepository;
using models::AdCampaign;
using models::AdSpend;

namespace {

// Signs in before each test, then works in tenant t1. The order of the members matters: repo is
// built from cloud, so cloud has to be declared first and outlive it.
class AdCampaignRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override { cloud.signInAs(QStringLiteral("tenant_admin")); }

    cloud::DocumentSnapshot stored(const QString& id)
    {
        return test::await(cloud.documents()->doc("tenants/t1/adCampaigns/" + id).get(cloud::Source::Server));
    }

    test::CloudFixture cloud;
    AdCampaignRepository repo{QStringLiteral("t1"), cloud.documents()};
};

} // namespace

TEST_F(AdCampaignRepositoryTest, SaveWritesUnderTheTrimmedIdentifierAndKeepsWhatItDoesNotName)
{
    // A campaign without an identifier has no document to go to, so saving it throws.
    EXPECT_THROW(test::await(repo.save(AdCampaign{})), UserFacingError);
    // A document with a field the campaign model does not name, to show that saving merges instead
    // of replacing.
    test::await(cloud.documents()->doc("tenants/t1/adCampaigns/1203").set({{"autre", 1}}));
    AdCampaign c;
    c.sourceId = "  1203 ";
    c.name = " Soldes ";
    EXPECT_EQ(test::await(repo.save(c)), QStringLiteral("1203"));
    const cloud::DocumentSnapshot snap = stored("1203");
    EXPECT_EQ(snap.data.value("sourceId"), QVariant("1203"));
    EXPECT_EQ(snap.data.value("name"), QVariant("Soldes"));
    EXPECT_EQ(snap.data.value("nameOnly"), QVariant(false));
    EXPECT_EQ(snap.data.value("autre"), QVariant(qint64(1))) << "a merge keeps the other fields";
    // Lookups trim as saving does. A blank identifier finds nothing rather than throwing, but one
    // with a slash is refused because it would change the document path.
    const std::optional<AdCampaign> read = test::await(repo.bySourceId(" 1203"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name, QStringLiteral("Soldes"));
    EXPECT_EQ(test::await(repo.bySourceId("none")), std::nullopt);
    EXPECT_EQ(test::await(repo.bySourceId("  ")), std::nullopt);
    EXPECT_THROW(test::await(repo.bySourceId("a/b")), UserFacingError) << "an identifier names one document";
}

TEST_F(AdCampaignRepositoryTest, RenameWalksTheStatesOfAnAdsDocument)
{
    // None → name-only → renamed → none.
    test::await(repo.rename("77", QString(151, QLatin1Char('x'))));
    cloud::DocumentSnapshot snap = stored("77");
    ASSERT_TRUE(snap.exists);
    EXPECT_EQ(snap.data.value("name").toString().size(), 140);
    EXPECT_EQ(snap.data.value("nameOnly"), QVariant(true));
    EXPECT_TRUE(test::await(repo.estNomSeul("77")));
    // One visible character made of five code points, eight UTF-16 units. After 139 letters the
    // first one is the 140th character and stays whole; the second is dropped. The stored string
    // is then 147 units long, so the limit cannot be checked with size().
    const QString emoji = QStringLiteral("👩‍👩‍👧");
    test::await(repo.rename("77", QString(139, QLatin1Char('a')) + emoji + emoji));
    EXPECT_EQ(stored("77").data.value("name").toString(), QString(139, QLatin1Char('a')) + emoji)
        << "a character of several code points counts as one";
    test::await(repo.rename("77", "   "));
    EXPECT_FALSE(stored("77").exists) << "a name-only record loses its name: deleted";
    // Clearing the name of an absent record must not create one.
    test::await(repo.rename("77", ""));
    EXPECT_FALSE(stored("77").exists);

    // A campaign keeps everything but its name.
    AdCampaign c;
    c.sourceId = "88";
    c.name = "Campagne";
    c.objective = "Ventes";
    test::await(repo.save(c));
    test::await(repo.rename("88", "Nouveau"));
    EXPECT_EQ(stored("88").data.value("name"), QVariant("Nouveau"));
    EXPECT_FALSE(test::await(repo.estNomSeul("88")));
    // Unlike a name-only record, a saved campaign survives an empty name, because its other fields
    // would be lost with it.
    test::await(repo.rename("88", ""));
    snap = stored("88");
    ASSERT_TRUE(snap.exists);
    EXPECT_EQ(snap.data.value("name"), QVariant(QString()));
    EXPECT_EQ(snap.data.value("objective"), QVariant("Ventes"));
    EXPECT_EQ(snap.data.value("nameOnly"), QVariant(false));
}

TEST_F(AdCampaignRepositoryTest, SpendsAreListedNewestFirstAndDeleted)
{
    const QDateTime day(QDate(2026, 5, 1), QTime(0, 0));
    // Amounts 10, 11 and 12 on three successive days, so the newest spend is also the largest.
    for (int i = 0; i < 3; ++i) {
        AdSpend s;
        s.at = day.addDays(i);
        s.montant = 10 + i;
        test::await(repo.addSpend("55", s));
    }
    // The listener writes into this variable by reference. It is declared before the subscription,
    // so it is destroyed after it.
    std::optional<QList<AdSpend>> last;
    Subscription sub = repo.watchSpends("55").listen([&](const QList<AdSpend>& v) { last = v; });
    // Waits for the full list, since a listener may report more than once.
    ASSERT_TRUE(test::waitUntil([&] { return last && last->size() == 3; }));
    // A copy, because the listener replaces the value once the deletion arrives.
    const QList<AdSpend> list = *last;
    EXPECT_EQ(list.first().montant, 12.0);
    EXPECT_EQ(list.last().montant, 10.0);
    test::await(repo.deleteSpend("55", list.first().id));
    ASSERT_TRUE(test::waitUntil([&] { return last->size() == 2; }));
    // An id holding a path is refused before it can point at another document.
    EXPECT_THROW(test::await(repo.deleteSpend("55", "../x")), UserFacingError);
}

TEST(AdCampaignPerformance, ArgumentsAndReply)
{
    const QDateTime du(QDate(2026, 3, 1), QTime(0, 0));
    const QDateTime au(QDate(2026, 3, 31), QTime(23, 59, 59, 999));
    // Times are written to the millisecond without a zone. An empty tenant and a false investment
    // flag are left out of the map instead of being sent empty.
    const QVariantMap bare = AdCampaignRepository::performanceArgs(du, au, QString(), false);
    EXPECT_EQ(bare, (QVariantMap{{"du", "2026-03-01T00:00:00.000"}, {"au", "2026-03-31T23:59:59.999"}}));
    const QVariantMap full = AdCampaignRepository::performanceArgs(du, au, "t9", true);
    EXPECT_EQ(full.value("inclureInvestissement"), QVariant(true));
    EXPECT_EQ(full.value("tenantId"), QVariant("t9"));

    // An empty reply reads as no lines and not partial, without an error.
    const data::AdPerformance none = AdCampaignRepository::performanceOf({});
    EXPECT_TRUE(none.lignes.isEmpty());
    EXPECT_FALSE(none.partiel);
    const data::AdPerformance read = AdCampaignRepository::performanceOf(
        {{"lignes", QVariantList{QVariantMap{{"sourceId", "a"}}, QVariantMap{{"sourceId", "b"}}}}, {"partiel", true}});
    ASSERT_EQ(read.lignes.size(), 2);
    EXPECT_EQ(read.lignes.at(1).sourceId, QStringLiteral("b"));
    EXPECT_TRUE(read.partiel);
}

TEST(AdCampaignSources, ArgumentsAndReplies)
{
    const data::AdSources none = AdCampaignRepository::sourcesOf({});
    EXPECT_TRUE(none.sources.isEmpty());
    EXPECT_TRUE(none.cities.isEmpty());
    const data::AdSources read = AdCampaignRepository::sourcesOf(
        {{"sources", QVariantList{QVariantMap{{"sourceId", 12}}}}, {"cities", QVariantList{QVariantMap{{"id", "c1"}}}}});
    ASSERT_EQ(read.sources.size(), 1);
    // The identifier came as a number and must still be readable as text.
    EXPECT_EQ(read.sources.first().value("sourceId").toString(), QStringLiteral("12"));
    EXPECT_EQ(read.cities.first().value("id"), QVariant("c1"));

    // Only the trial carries "dryRun"; detaching sends an empty branch.
    EXPECT_EQ(AdCampaignRepository::attachArgs("12", "", false), (QVariantMap{{"sourceId", "12"}, {"cityId", ""}}));
    EXPECT_EQ(AdCampaignRepository::attachArgs("12", "c1", true),
              (QVariantMap{{"sourceId", "12"}, {"cityId", "c1"}, {"dryRun", true}}));
    // A count arriving as 3.0 becomes 3, and the absent one becomes 0.
    const data::AdAttachment trial = AdCampaignRepository::attachmentOf({{"routed", 3.0}, {"city", "Kolwezi"}});
    EXPECT_EQ(trial.routed, 3);
    EXPECT_EQ(trial.assigned, 0);
    EXPECT_EQ(trial.city, QStringLiteral("Kolwezi"));
}
