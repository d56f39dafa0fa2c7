/*
 * Drives a TargetRepository against the embedded backend and checks what it writes for workspace
 * t1 from two sides. The fixture signs in as a tenant admin and installs the cloud app before each
 * test, then resets it afterwards. Most tests save through the repository, then read back either
 * with fetchBundle(), which gives the parsed levels (company, role, user), or with stored(), which
 * gives the raw document. Each call is awaited before the next one, so a later write builds on
 * what the earlier one left.
 */
#include "targets/target_repository.h"

#include "base/errors.h"
#include "base/tasks.h"
#include "common/models/record_reading.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"

#include <gtest/gtest.h>

using namespace zerya;
using data::TargetRepository;
using models::SalesTargets;
using models::TargetPeriod;
using models::TargetSet;
using test::await;

namespace {

// Fills the day period alone and leaves the others at their defaults. A value of 0 gives a set
// that the repository treats as empty, which is how one test below removes a role's entry.
SalesTargets dayTargets(const QString& id, qint64 value)
{
    return SalesTargets{}.withPeriod(TargetPeriod::Jour, TargetSet{}.withValue(id, value));
}

class TargetRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(cloud.services(), settings::AppSettings{});
    }
    // Runs before the fixture's members are destroyed, so the installed app never outlives the
    // services it was given.
    void TearDown() override { cloud::resetCloudApp(); }

    QVariantMap stored(const QString& doc = QStringLiteral("targets"))
    {
        // Reads from the server source rather than the device's cache, so an assertion sees what
        // really reached the backend.
        return await(cloud.documents()->doc("tenants/t1/automations/" + doc).get(cloud::Source::Server)).data;
    }
    void putUser(const QString& uid, const QVariantMap& data)
    {
        await(cloud.documents()->doc("tenants/t1/users/" + uid).set(data));
    }

    // Must stay declared before repo, whose initializer calls cloud.documents(); members are built
    // in this order and destroyed in reverse.
    test::CloudFixture cloud;
    TargetRepository repo{QStringLiteral("t1"), cloud.documents()};
};

} // namespace

TEST_F(TargetRepositoryTest, WorkspaceWithoutTargetsReadsAsDefaults)
{
    // Nothing has been written, so the document is absent. That must read as default indicators
    // and an enabled, empty company level, not as an error.
    const models::TargetsBundle b = await(repo.fetchBundle());
    EXPECT_EQ(b.indicators, models::TargetIndicator::defaults());
    EXPECT_TRUE(b.company.isEmpty());
    EXPECT_TRUE(b.company.enabled);
    EXPECT_TRUE(b.byUser.isEmpty());
    EXPECT_TRUE(b.byRole.isEmpty());
}

TEST_F(TargetRepositoryTest, LevelsRoundTripAndEmptyTargetsRemoveTheEntry)
{
    // Three saves in a row, one per level. Reading all three values back shows that no save
    // overwrote the level written before it.
    await(repo.save(dayTargets("visites", 5)));
    await(repo.saveForUser("u1", dayTargets("ventes", 2)));
    await(repo.saveForRole("commercial", dayTargets("demos", 3)));
    models::TargetsBundle b = await(repo.fetchBundle());
    EXPECT_EQ(b.company.jour.of("visites"), 5);
    EXPECT_EQ(b.byUser.value("u1").jour.of("ventes"), 2);
    EXPECT_EQ(b.byRole.value("commercial").jour.of("demos"), 3);
    EXPECT_TRUE(stored().contains("updatedAt"));

    // Two ways to be empty: targets with no value at all, and targets whose single value is 0.
    // Both take the whole entry out of its map, while the company level keeps its 5.
    await(repo.saveForUser("u1", SalesTargets{}));
    await(repo.saveForRole("commercial", dayTargets("demos", 0)));
    b = await(repo.fetchBundle());
    EXPECT_FALSE(b.byUser.contains("u1"));
    EXPECT_FALSE(b.byRole.contains("commercial"));
    EXPECT_EQ(b.company.jour.of("visites"), 5);
}

TEST_F(TargetRepositoryTest, ANegativeTargetIsRefusedAtEveryLevelAndNothingIsWritten)
{
    await(repo.save(dayTargets("visites", 5)));
    const QVariantMap before = stored();
    // Mixes a valid day value of 5 with a month value of -3. One bad number must refuse the whole
    // save, so the valid half may not be written either.
    const SalesTargets negative =
        dayTargets("visites", 5).withPeriod(TargetPeriod::Mois, TargetSet{}.withValue("ventes", -3));
    // Lambdas delay each call until the loop runs it inside the try block, so a refusal is caught
    // whether it is thrown by the call or by the await.
    const std::function<QCoro::Task<void>()> writes[] = {
        [&] { return repo.save(negative); },
        [&] { return repo.saveForUser("u1", negative); },
        [&] { return repo.saveForRole("commercial", negative); },
    };
    for (const auto& write : writes) {
        // Declared inside the loop so that it starts empty for each level; a write that does not
        // throw then fails the comparison instead of reusing the previous message.
        QString refused;
        try {
            await(write());
        } catch (const UserFacingError& e) {
            refused = e.message();
        }
        EXPECT_EQ(refused, "Un objectif ne peut pas être négatif : 0 le retire du suivi.");
    }
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(dayTargets("ventes", 0).refus(), QString()); // 0 stops following it
}

TEST_F(TargetRepositoryTest, SwitchesTouchOnlyTheFlag)
{
    await(repo.saveForUser("u1", dayTargets("ventes", 2)));
    // u1 already has targets, and they must survive the switch. u2 and agent have no entry yet, so
    // for them the switch creates one.
    await(repo.setUserEnabled("u1", false));
    await(repo.setUserEnabled("u2", false));
    await(repo.setRoleEnabled("agent", false));
    await(repo.setCompanyEnabled(false));
    const models::TargetsBundle b = await(repo.fetchBundle());
    EXPECT_FALSE(b.byUser.value("u1").enabled);
    EXPECT_EQ(b.byUser.value("u1").jour.of("ventes"), 2);
    // An entry holding only the switch is empty: the account still follows the workspace.
    ASSERT_TRUE(b.byUser.contains("u2"));
    EXPECT_TRUE(b.byUser.value("u2").isEmpty());
    // Both the user entry and the agent entry are switched off, yet neither holds a target, so
    // neither suspends anything and the lookup goes on to the company level.
    EXPECT_EQ(b.origineFor("u2", "agent"), "entreprise");
    EXPECT_FALSE(b.byRole.value("agent").enabled);
    EXPECT_FALSE(b.company.enabled);
}

TEST_F(TargetRepositoryTest, ClearCompanyLeavesOtherLevelsAndIndicators)
{
    const QList<models::TargetIndicator> indicators{
        {"i1", "Contrats", models::MetricSource::Etape, "Vendu"}};
    // Sets two periods, 4 for the day and 40 for the month, so the clearing has more than one to
    // remove.
    await(repo.save(dayTargets("i1", 4).withPeriod(TargetPeriod::Mois, TargetSet{}.withValue("i1", 40))));
    // Switched off before the clearing: enabled reading true afterwards shows that clearCompany()
    // resets the switch as well as the values.
    await(repo.setCompanyEnabled(false));
    await(repo.saveForUser("u1", dayTargets("i1", 1)));
    await(repo.saveForRole("agent", dayTargets("i1", 2)));
    await(repo.saveIndicators(indicators));
    await(repo.clearCompany());
    const models::TargetsBundle b = await(repo.fetchBundle());
    EXPECT_TRUE(b.company.isEmpty());
    EXPECT_TRUE(b.company.enabled);
    EXPECT_TRUE(b.byUser.contains("u1"));
    EXPECT_TRUE(b.byRole.contains("agent"));
    EXPECT_EQ(b.indicators, indicators);
    // Checks the raw form: the source is stored as the text "etape", not as the enum's number.
    EXPECT_EQ(stored().value("indicators").toList().first().toMap().value("source"), QVariant("etape"));
}

TEST_F(TargetRepositoryTest, AKeyWithADotStaysOneEntry)
{
    // A dot usually separates the steps of a field path. Taken that way, this key would become an
    // entry "a" holding "b", and keys() would return "a".
    await(repo.saveForUser("a.b", dayTargets("ventes", 2)));
    const models::TargetsBundle b = await(repo.fetchBundle());
    EXPECT_EQ(b.byUser.keys(), QStringList{"a.b"});
}

TEST_F(TargetRepositoryTest, TeamKeepsStaffRolesSortedByPlainOrder)
{
    // The label is the display name, else the e-mail, else a dash. u4, u5, u7 and u8 drop out
    // because of their role or the lack of one. The rest sort by code point: b, z, É (U+00C9),
    // then the dash (U+2014), where a French collation would put Éric before zoe.
    putUser("u1", {{"role", "agent"}, {"displayName", "bruno"}});
    putUser("u2", {{"role", "commercial"}, {"email", "zoe@x.fr"}});
    putUser("u3", {{"role", "technicien"}});
    putUser("u4", {{"role", "tenant_admin"}, {"displayName", "Admin"}});
    putUser("u5", {{"role", "presence"}, {"displayName", "Poste"}});
    putUser("u6", {{"role", "agent"}, {"displayName", "Éric"}});
    putUser("u7", {{"role", "super_admin"}, {"displayName", "Root"}});
    putUser("u8", {{"displayName", "Sans rôle"}});
    const QList<models::TeamMember> team = await(repo.team());
    const QList<models::TeamMember> expected{{"bruno", "agent", "u1"},
                                             {"zoe@x.fr", "commercial", "u2"},
                                             {"Éric", "agent", "u6"},
                                             {"—", "technicien", "u3"}};
    EXPECT_EQ(team, expected);
}

TEST_F(TargetRepositoryTest, TeamFailsOnANameThatIsNotText)
{
    // A number as a name fails the whole list; the member is neither skipped nor shown with a
    // converted name.
    putUser("u1", {{"role", "agent"}, {"displayName", 12}});
    EXPECT_THROW(await(repo.team()), models::FormatError);
}

TEST_F(TargetRepositoryTest, CommercialStageIsTrimmedAndMissingReadsEmpty)
{
    // The pipeline document does not exist yet, and the watch must still deliver a first value, an
    // empty string.
    EXPECT_EQ(await(firstOf(repo.watchCommercialStage())), QString());
    // Seeds a neighbouring field so that the next write is seen to merge into the document instead
    // of replacing it.
    await(cloud.documents()->doc("tenants/t1/automations/pipeline").set({{"lostReasons", QVariantList{"Prix"}}}));
    await(repo.setCommercialStage("  Porte-à-porte  "));
    const QVariantMap pipeline = stored("pipeline");
    EXPECT_EQ(pipeline.value("commercialStage"), QVariant("Porte-à-porte"));
    EXPECT_TRUE(pipeline.contains("lostReasons"));
    EXPECT_FALSE(pipeline.contains("updatedAt"));
    // A blank stage is trimmed to nothing and stored as an empty string in the same field.
    await(repo.setCommercialStage("   "));
    EXPECT_EQ(stored("pipeline").value("commercialStage"), QVariant(QString()));
}
