#include "automations/data/auto_assign_repository.h"

#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using data::AutoAssignRepository;
using models::AssignmentRule;

namespace {

class AutoAssignRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(fixture.services(), {});
    }
    void TearDown() override { cloud::resetCloudApp(); }

    QVariantMap stored(const QString& path) { return test::await(fixture.documents()->doc(path).get()).data; }
    void put(const QString& path, const QVariantMap& data, bool merge = false)
    {
        test::await(fixture.documents()->doc(path).set(data, merge));
    }

    // The next list the stream gives that satisfies `ready`.
    QList<AssignmentRule> watchUntil(const std::function<bool(const QList<AssignmentRule>&)>& ready)
    {
        std::optional<QList<AssignmentRule>> last;
        Subscription sub = repository.watch().listen([&last](const QList<AssignmentRule>& rules) { last = rules; });
        EXPECT_TRUE(test::waitUntil([&] { return last && ready(*last); }));
        return last.value_or(QList<AssignmentRule>());
    }

    test::CloudFixture fixture;
    AutoAssignRepository repository{QStringLiteral("t1"), fixture.documents()};
};

TEST_F(AutoAssignRepositoryTest, AddWritesFiveKeysAndTheWatchOrdersByStart)
{
    test::await(repository.add({QString(), 1320, 360, QStringLiteral("u2"), QStringLiteral("Bola"), true}));
    test::await(repository.add({QStringLiteral("ignored"), 480, 780, QStringLiteral("u1"), QStringLiteral("Awa"), false}));

    const QList<AssignmentRule> rules = watchUntil([](const auto& r) { return r.size() == 2; });
    ASSERT_EQ(rules.size(), 2);
    EXPECT_EQ(rules[0].startMinutes, 480);
    EXPECT_EQ(rules[0].agentName, QStringLiteral("Awa"));
    EXPECT_FALSE(rules[0].enabled);
    EXPECT_EQ(rules[1].startMinutes, 1320);
    EXPECT_NE(rules[0].id, QStringLiteral("ignored"));

    const QVariantMap doc = stored(QStringLiteral("tenants/t1/assignmentRules/") + rules[1].id);
    const QVariantMap expected{{"startMinutes", 1320}, {"endMinutes", 360}, {"agentUid", "u2"},
                               {"agentName", "Bola"}, {"enabled", true}};
    EXPECT_EQ(doc.keys(), expected.keys());
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(doc.value(it.key()), it.value()) << it.key().toStdString();
}

TEST_F(AutoAssignRepositoryTest, UpdateAndSwitchMergeKeepingOtherKeys)
{
    const QString path = QStringLiteral("tenants/t1/assignmentRules/r1");
    put(path, {{"startMinutes", 0}, {"endMinutes", 60}, {"agentUid", "old"}, {"agentName", "Ancien"},
               {"enabled", true}, {"note", "garder"}});

    test::await(repository.update(QStringLiteral("r1"),
                                  {QString(), 540, 1020, QStringLiteral("u3"), QStringLiteral("Chloé"), false}));
    QVariantMap doc = stored(path);
    EXPECT_EQ(doc.value("note"), QVariant("garder"));
    EXPECT_EQ(AssignmentRule::fromMap(QStringLiteral("r1"), doc),
              (AssignmentRule{QStringLiteral("r1"), 540, 1020, QStringLiteral("u3"), QStringLiteral("Chloé"), false}));

    test::await(repository.setEnabled(QStringLiteral("r1"), true));
    doc = stored(path);
    EXPECT_TRUE(doc.value("enabled").toBool());
    EXPECT_EQ(doc.value("agentName"), QVariant("Chloé"));
    EXPECT_EQ(doc.value("note"), QVariant("garder"));

    test::await(repository.remove(QStringLiteral("r1")));
    EXPECT_FALSE(test::await(fixture.documents()->doc(path).get()).exists);
}

TEST_F(AutoAssignRepositoryTest, OffsetDefaultsTo120AndUtcWritesZero)
{
    struct Case {
        const char* label;
        QVariantMap tenant;
        int expected;
    };
    const Case cases[] = {
        {"no map", {{"displayName", "Boutique"}}, 120},
        {"map without key", {{"autoAssign", QVariantMap{{"other", 1}}}}, 120},
        {"stored", {{"autoAssign", QVariantMap{{"tzOffsetMinutes", 60}}}}, 60},
        {"fraction truncated", {{"autoAssign", QVariantMap{{"tzOffsetMinutes", 180.7}}}}, 180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        put(QStringLiteral("tenants/t1"), c.tenant);
        EXPECT_EQ(test::await(repository.timezoneOffset()), c.expected);
    }
    const AutoAssignRepository elsewhere(QStringLiteral("nowhere"), fixture.documents());
    EXPECT_EQ(test::await(elsewhere.timezoneOffset()), 120);

    put(QStringLiteral("tenants/t1"), {{"displayName", "Boutique"}, {"autoAssign", QVariantMap{{"keep", true}}}});
    test::await(repository.setTimezoneOffset(0));
    const QVariantMap tenant = stored(QStringLiteral("tenants/t1"));
    EXPECT_EQ(tenant.value("displayName"), QVariant("Boutique"));
    const QVariantMap autoAssign = tenant.value("autoAssign").toMap();
    ASSERT_TRUE(autoAssign.contains("tzOffsetMinutes"));
    EXPECT_EQ(autoAssign.value("tzOffsetMinutes").toInt(), 0);
    EXPECT_EQ(autoAssign.value("keep"), QVariant(true));
    EXPECT_EQ(test::await(repository.timezoneOffset()), 0);
}

} // namespace
