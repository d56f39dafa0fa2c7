/*
 * Checks how the SLA delays are read and saved. A table runs SlaSettings::fromMap on hand-made
 * maps to pin its defaults and limits, and a fixture test writes through SlaRepository and follows
 * the change on watch(). The repository's document is tenants/t1/automations/sla, which the last
 * checks read raw.
 */
#include "automations/data/sla_repository.h"

#include "platform/cloud/cloud_app.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using data::SlaRepository;
using data::SlaSettings;

namespace {

QVariantMap slaDoc(std::initializer_list<std::pair<const char*, QVariant>> members)
{
    QVariantMap map;
    for (const auto& [key, value] : members)
        map.insert(QString::fromUtf8(key), value);
    return map;
}

TEST(SlaSettings, ReadsStoredDelaysWithinADayAndEscalationNeverBelowWarning)
{
    struct Case {
        const char* label;
        QVariantMap data;
        bool exists;
        SlaSettings expected;
    };
    // Delays are held between 1 and 1440 minutes, and the escalation is raised to the warning if
    // it is lower. So 5000 and 2000 both read 1440, 60 and 30 read 60 and 60, and a lone warning
    // of 45 lifts the default escalation of 30 to 45. Fractions are cut, not rounded: 12.9 gives
    // 12.
    const Case cases[] = {
        {"missing document", {}, false, {false, 10, 30}},
        {"empty document", {}, true, {false, 10, 30}},
        {"enabled only when exactly true", slaDoc({{"enabled", QStringLiteral("true")}}), true, {false, 10, 30}},
        {"enabled", slaDoc({{"enabled", true}, {"warnMinutes", 15}, {"escalateMinutes", 60}}), true, {true, 15, 60}},
        {"warning 0 reads 1", slaDoc({{"warnMinutes", 0}}), true, {false, 1, 30}},
        {"warning 5000 reads a day", slaDoc({{"warnMinutes", 5000}, {"escalateMinutes", 6000}}), true,
         {false, 1440, 1440}},
        {"fraction truncated", slaDoc({{"warnMinutes", 12.9}, {"escalateMinutes", 45.5}}), true, {false, 12, 45}},
        {"escalation below warning follows it", slaDoc({{"warnMinutes", 60}, {"escalateMinutes", 30}}), true,
         {false, 60, 60}},
        {"escalation follows a held warning", slaDoc({{"warnMinutes", 5000}, {"escalateMinutes", 2000}}), true,
         {false, 1440, 1440}},
        {"absent escalation below warning", slaDoc({{"warnMinutes", 45}}), true, {false, 45, 45}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(SlaSettings::fromMap(c.data, c.exists), c.expected);
    }
}

class SlaRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(fixture.services(), {});
    }
    void TearDown() override { cloud::resetCloudApp(); }

    test::CloudFixture fixture;
    SlaRepository repository{QStringLiteral("t1"), fixture.documents()};
};

TEST_F(SlaRepositoryTest, SaveMergesTheSettingsAndTheWatchFollows)
{
    const QString path = QStringLiteral("tenants/t1/automations/sla");
    // The document is planted with a field that is no SLA setting, so the watch starts from the
    // defaults although the document exists, and the merge can be seen after the save.
    test::await(fixture.documents()->doc(path).set({{QStringLiteral("note"), QStringLiteral("gardée")}}, true));

    QList<SlaSettings> seen;
    Subscription sub = repository.watch().listen([&seen](const SlaSettings& s) { seen << s; });
    test::waitUntil([&] { return !seen.isEmpty(); });
    EXPECT_EQ(seen.last(), (SlaSettings{false, 10, 30}));

    test::await(repository.save(SlaSettings{true, 15, 120}));
    // The wait ends at the saved values or runs out; its result is dropped and the next line
    // reports either way.
    test::waitUntil([&] { return seen.last() == SlaSettings{true, 15, 120}; });
    EXPECT_EQ(seen.last(), (SlaSettings{true, 15, 120}));

    const auto doc = test::await(fixture.documents()->doc(path).get());
    EXPECT_EQ(doc.data.value(QStringLiteral("enabled")), QVariant(true));
    EXPECT_EQ(doc.data.value(QStringLiteral("warnMinutes")).toInt(), 15);
    EXPECT_EQ(doc.data.value(QStringLiteral("escalateMinutes")).toInt(), 120);
    // Only the presence of the save time is checked, its value being unknown to the test.
    EXPECT_TRUE(doc.data.value(QStringLiteral("updatedAt")).isValid());
    EXPECT_EQ(doc.data.value(QStringLiteral("note")).toString(), QStringLiteral("gardée"));
}

} // namespace
