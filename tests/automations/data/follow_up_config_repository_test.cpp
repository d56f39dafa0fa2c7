/*
 * Checks FollowUpConfigRepository on the document tenants/t1/automations/followUp, held by a
 * CloudFixture's store. Settings are written with save() and come back two ways: through watch(),
 * as the model, and through stored(), which asks the server for the raw map. One test makes the
 * store refuse requests to see that the failure comes out of save().
 */
#include "automations/data/follow_up_config_repository.h"

#include "platform/cloud/cloud_error.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/stream_support.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using data::FollowUpConfigRepository;
using models::FollowUpConfig;
using models::FollowUpStep;

namespace {

class FollowUpConfigRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override { cloud.signInAs(QStringLiteral("tenant_admin")); }

    QVariantMap stored()
    {
        return test::await(cloud.documents()->doc("tenants/t1/automations/followUp").get(cloud::Source::Server)).data;
    }

    test::CloudFixture cloud;
    FollowUpConfigRepository repo{QStringLiteral("t1"), cloud.documents()};
};

TEST_F(FollowUpConfigRepositoryTest, AMissingDocumentSavesEveryDefault)
{
    const FollowUpConfig config = test::firstValue(repo.watch());
    EXPECT_EQ(config, FollowUpConfig{});

    test::await(repo.save(config));
    QVariantMap doc = stored();
    // The save time is taken out of the map here, since the next line compares the rest with
    // config.toMap() exactly.
    EXPECT_EQ(doc.take("updatedAt").typeId(), QMetaType::QDateTime);
    EXPECT_EQ(doc, config.toMap());
    EXPECT_EQ(doc.value("maxPerDay").toInt(), 2);
    EXPECT_EQ(doc.value("secondAfterHours").toInt(), 4);
    EXPECT_EQ(doc.value("stopAfterDays").toInt(), 7);
    EXPECT_EQ(doc.value("stopAfterDaysPub").toInt(), 0);
}

TEST_F(FollowUpConfigRepositoryTest, SaveMergesAndReplacesBothStepListsWhole)
{
    test::await(cloud.documents()->doc("tenants/t1/automations/followUp").set({
        {"serverNote", "gardé"},
        {"steps", QVariantList{QVariantMap{{"text", "Un"}}, QVariantMap{{"text", "Deux"}}, QVariantMap{{"text", "Trois"}}}},
        {"stepsPub", QVariantList{QVariantMap{{"text", "Pub"}}}},
    }));
    FollowUpConfig config = test::firstValue(repo.watch());
    ASSERT_EQ(config.steps.size(), 3);

    FollowUpStep only;
    only.content.text = QStringLiteral("Seule relance");
    only.delayHours = 6;
    // An empty stepsPub is a value to save, not an absence: the stored "Pub" step has to go, and
    // three steps have to shrink to one.
    config = config.copyWith({.enabled = true, .steps = QList<FollowUpStep>{only}, .stepsPub = QList<FollowUpStep>{}});

    QList<FollowUpConfig> seen;
    Subscription sub = repo.watch().listen([&](const FollowUpConfig& c) { seen << c; });
    // The first value is awaited so that seen.last() has an element in the wait after the save.
    ASSERT_TRUE(test::waitUntil([&] { return !seen.isEmpty(); }));
    test::await(repo.save(config));
    ASSERT_TRUE(test::waitUntil([&] { return seen.last().enabled; }));
    EXPECT_EQ(seen.last(), config);

    const QVariantMap doc = stored();
    // The note was not part of what save() was given, so finding it shows a merge.
    EXPECT_EQ(doc.value("serverNote"), "gardé");
    EXPECT_EQ(doc.value("steps").toList().size(), 1);
    EXPECT_TRUE(doc.value("stepsPub").toList().isEmpty());
}

TEST_F(FollowUpConfigRepositoryTest, AFailedSaveReachesTheCaller)
{
    cloud.faults()->refuse(QStringLiteral("permission-denied"), QStringLiteral("tenants/t1/automations"));
    EXPECT_THROW(test::await(repo.save(FollowUpConfig{})), cloud::CloudException);
}

} // namespace
