// The team targets' flows without the screen: what a load reads and what a
// failed one keeps, each level's write and its fresh read, the indicators
// replaced whole, refused writes told as their text, and a controller that
// goes while it loads.

#include "settings/state/targets_controller.h"

#include "base/guarded_await.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"

#include <gtest/gtest.h>

using namespace zerya;
using state::TargetsController;
using test::await;

namespace {

// Gives each test a seeded workspace and a controller that has loaded nothing yet. The
// controller's signals are written to one list of names in order of arrival, so a test can compare
// the whole sequence and notice a signal that is missing, extra or out of place.
class TargetsControllerTest : public ::testing::Test {
protected:
    // The order matters: the cloud app is installed and the account signed in before the writes,
    // and each write is awaited before the controller is created, so a first load finds all the
    // data.
    TargetsControllerTest()
    {
        cloud::installCloudApp(cloud.services(), zerya::settings::AppSettings{});
        cloud.signInAs(QStringLiteral("tenant_admin"));
        // Two agents and one commercial let the tests tell a count of accounts from a list of
        // distinct roles.
        put("tenants/t1/users/a1", {{"role", "agent"}, {"displayName", "Awa"}});
        put("tenants/t1/users/a2", {{"role", "agent"}, {"displayName", "Bintou"}});
        put("tenants/t1/users/c1", {{"role", "commercial"}, {"displayName", "Chérif"}});
        put("tenants/t1/stages/s1", {{"name", "Qualifié"}, {"order", 1}});
        put("tenants/t1/stages/s2", {{"name", "Vendu"}, {"order", 2}});
        // The commercial stage is stored by its name, not by the id of the stage document.
        put("tenants/t1/automations/pipeline", {{"commercialStage", "Vendu"}});
        // The three levels live in one document. Periods at the top belong to the team, while
        // byRole and byUser hold the same shape under a role or a uid. Here each level has one
        // entry, under a different period or indicator.
        put("tenants/t1/automations/targets",
            {{"jour", QVariantMap{{"visites", 10}}},
             {"byRole", QVariantMap{{"agent", QVariantMap{{"jour", QVariantMap{{"ventes", 2}}}}}}},
             {"byUser", QVariantMap{{"a1", QVariantMap{{"semaine", QVariantMap{{"demos", 3}}}}}}}});
        flows = new TargetsController(QStringLiteral("t1"), cloud.documents());
        QObject::connect(flows, &TargetsController::loadStarted, [this] { events << "loadStarted"; });
        // The loaded signal ends a load either way: an empty text means success, any other text is
        // the reason it failed.
        QObject::connect(flows, &TargetsController::loaded,
                         [this](const QString& failure) { events << (failure.isEmpty() ? "loaded" : "loadFailed"); });
        QObject::connect(flows, &TargetsController::targetsSaved,
                         [this](bool cleared) { events << (cleared ? "cleared" : "saved"); });
        QObject::connect(flows, &TargetsController::indicatorsChanged, [this] { events << "indicators"; });
        // The text is kept apart from the event name, so sequences can be compared without
        // depending on the wording.
        QObject::connect(flows, &TargetsController::failed, [this](const QString& text) {
            events << "failed";
            failures << text;
        });
    }
    // The controller goes first, while the cloud app and the lists its lambdas write to still
    // exist. If a test has already deleted it, the pointer is null and the delete does nothing.
    ~TargetsControllerTest() override
    {
        delete flows.data();
        cloud::resetCloudApp();
    }

    void put(const QString& path, const QVariantMap& data) { await(cloud.documents()->doc(path).set(data)); }
    // Reads the stored document from the server source, so a test can check what was written and
    // not just what the controller holds.
    QVariantMap targetsDoc()
    {
        return await(cloud.documents()->doc("tenants/t1/automations/targets").get(cloud::Source::Server)).data;
    }
    // Expects an empty event list on entry, since it compares the full sequence, and leaves it
    // empty for the steps that follow. A test that already has events must clear them first.
    void loaded()
    {
        await(flows->load());
        ASSERT_EQ(events, (QStringList{"loadStarted", "loaded"}));
        events.clear();
    }
    // Sets a single indicator for the day and leaves the other periods at their defaults.
    static models::SalesTargets dailySales(qint64 sales)
    {
        models::SalesTargets targets;
        targets.jour = models::TargetSet({{QStringLiteral("ventes"), sales}});
        return targets;
    }

    test::CloudFixture cloud;
    // A QPointer becomes null when its object is deleted, which lets a test end the controller
    // early without a second delete in the destructor.
    QPointer<TargetsController> flows;
    QStringList events;
    QStringList failures;
};

} // namespace

TEST_F(TargetsControllerTest, ALoadReadsTheLevelsTheStaffAndTheStages)
{
    EXPECT_TRUE(flows->isLoading()); // nothing read yet
    loaded();
    EXPECT_FALSE(flows->isLoading());
    EXPECT_EQ(flows->staff().size(), 3);
    EXPECT_EQ(flows->stages(), (QStringList{"Qualifié", "Vendu"}));
    EXPECT_EQ(flows->commercialStage(), "Vendu");
    // Two agents give one entry: each role is listed once, and countOfRole gives the number behind
    // it.
    EXPECT_EQ(flows->rolesPresent(), (QStringList{"agent", "commercial"}));
    EXPECT_EQ(flows->countOfRole("agent"), 2);
    // a1 has its own, a2 follows the agents' bar, c1 the team's.
    EXPECT_EQ(flows->companyFollowers(), 1);
    EXPECT_EQ(flows->roleFollowers("agent"), 1);
    EXPECT_EQ(flows->nameOf("c1"), "Chérif");
    // A uid with no account behind it gets a placeholder name instead of an empty string.
    EXPECT_EQ(flows->nameOf("gone"), "Compte supprimé");
    QStringList candidates;
    for (const auto& m : flows->withoutOwnTargets())
        candidates << m.uid;
    // Sorted so that the check doesn't depend on the order in which the accounts come back.
    candidates.sort();
    EXPECT_EQ(candidates, (QStringList{"a2", "c1"}));
}

TEST_F(TargetsControllerTest, AFailedLoadKeepsWhatWasShownAndSaysWhy)
{
    // A successful load comes first, so there is something to keep when the next one fails.
    loaded();
    // The other reads fall back to the cache; the stage's stream gives up after its retries.
    cloud.faults()->refuse(QStringLiteral("permission-denied"), QStringLiteral("tenants/t1/automations/pipeline"));
    await(flows->load());
    // A failed load is reported through loaded with a text; the failed signal, used for refused
    // writes, must not appear.
    EXPECT_EQ(events, (QStringList{"loadStarted", "loadFailed"}));
    EXPECT_FALSE(flows->isLoading());
    EXPECT_EQ(flows->staff().size(), 3);
    EXPECT_EQ(flows->commercialStage(), "Vendu");
    EXPECT_FALSE(flows->bundle().company.isEmpty());
}

// Each level writes its own entry, then everything is read again.
TEST_F(TargetsControllerTest, EachLevelWritesItsEntryThenReadsAgain)
{
    // The filled field picks the level: neither means the team, a role its byRole entry, a uid its
    // byUser entry.
    const struct {
        const char* name;
        std::optional<QString> role;
        std::optional<QString> uid;
        qint64 sales; // 0: the entry emptied
        const char* told;
    } cases[] = {
        {"team", std::nullopt, std::nullopt, 7, "saved"},
        {"role", QStringLiteral("commercial"), std::nullopt, 4, "saved"},
        {"account", std::nullopt, QStringLiteral("a2"), 5, "saved"},
        {"account emptied", std::nullopt, QStringLiteral("a1"), 0, "cleared"},
    };
    loaded();
    // The cases build on each other, with no reseeding between them. The team starts with one
    // follower, c1, and loses it when the second case gives the commercials their own targets; the
    // last case empties a1, which then falls back to the agents.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        const models::SalesTargets targets = c.sales ? dailySales(c.sales) : models::SalesTargets{};
        await(flows->save(c.role, c.uid, targets));
        // The outcome comes after the fresh read, so a listener told "saved" or "cleared" already
        // finds the new values in the bundle.
        EXPECT_EQ(events, (QStringList{"loadStarted", "loaded", c.told}));
        const models::TargetsBundle& bundle = flows->bundle();
        // Reads back the level just written. The team's targets are wrapped in an optional so that
        // the three branches share one type.
        const std::optional<models::SalesTargets> read = c.uid ? bundle.savedFor(*c.uid)
                                                         : c.role ? bundle.savedForRole(*c.role)
                                                                  : std::optional(bundle.company);
        if (c.sales) {
            ASSERT_TRUE(read.has_value());
            EXPECT_EQ(read->jour.of(QStringLiteral("ventes")), c.sales);
        } else {
            EXPECT_FALSE(read.has_value()); // the account falls back a level
        }
    }
    // a1 now follows the agents, c1 the commercials, a2 its own.
    EXPECT_EQ(flows->companyFollowers(), 0);
    EXPECT_EQ(flows->roleFollowers("agent"), 1);
    EXPECT_EQ(flows->roleFollowers("commercial"), 1);
}

TEST_F(TargetsControllerTest, SuspendingAndRemovingReadAgain)
{
    loaded();
    // Suspending sends no "saved" event; the reload alone brings the new state.
    await(flows->setEnabled(false, QStringLiteral("agent"), std::nullopt));
    EXPECT_EQ(events, (QStringList{"loadStarted", "loaded"}));
    EXPECT_FALSE(flows->bundle().byRole.value("agent").enabled);

    events.clear();
    await(flows->remove(std::nullopt, QStringLiteral("a1")));
    EXPECT_EQ(events, (QStringList{"loadStarted", "loaded"}));
    EXPECT_FALSE(flows->bundle().byUser.contains("a1"));
    // Checked in the stored document as well: the account's key must be gone, not left behind with
    // an empty value.
    EXPECT_FALSE(targetsDoc().value("byUser").toMap().contains("a1"));
}

TEST_F(TargetsControllerTest, IndicatorsAreReplacedWholeOnceWritten)
{
    loaded();
    const QList<models::TargetIndicator> before = flows->indicators();
    // The test renames the first indicator and removes the second, so it needs at least two to
    // start with.
    ASSERT_GE(before.size(), 2);

    models::TargetIndicator renamed = before.first();
    renamed.label = QStringLiteral("Passages");
    await(flows->putIndicator(renamed));
    // Copied from an existing indicator but given a new id, so it is added at the end; the renamed
    // one keeps its id and replaces its entry in place.
    models::TargetIndicator added = before.first();
    added.id = QStringLiteral("rdv");
    added.label = QStringLiteral("Rendez-vous");
    await(flows->putIndicator(added));
    await(flows->removeIndicator(before.at(1).id));
    // No load events: the controller updates its own list after each write, without reading
    // everything again.
    EXPECT_EQ(events, (QStringList{"indicators", "indicators", "indicators"}));

    // Repeats the three changes on a copy. A list A, B, C would become A renamed, C, then the
    // added one.
    QList<models::TargetIndicator> expected = before;
    expected.first() = renamed;
    expected << added;
    expected.removeAt(1);
    EXPECT_EQ(flows->indicators(), expected);
    events.clear();
    // A real reload shows that the list came from storage and not only from the controller's
    // memory.
    loaded();
    EXPECT_EQ(flows->indicators(), expected); // as stored
}

// A refused write says why, reads nothing again and leaves what is shown.
TEST_F(TargetsControllerTest, RefusedWritesAreToldAndChangeNothing)
{
    loaded();
    const QList<models::TargetIndicator> indicators = flows->indicators();
    // The refused path is the parent of both the targets and the pipeline documents, so one
    // refusal covers all the writes below.
    cloud.faults()->refuse(QStringLiteral("permission-denied"), QStringLiteral("tenants/t1/automations"));
    const struct {
        const char* name;
        // Holds a function, not a task: a QCoro task starts as soon as it is created, so a table
        // of tasks would run every write before the loop clears the events.
        std::function<QCoro::Task<void>()> write;
    } cases[] = {
        {"save", [&] { return flows->save(std::nullopt, std::nullopt, dailySales(3)); }},
        {"remove", [&] { return flows->remove(QStringLiteral("agent"), std::nullopt); }},
        {"suspend", [&] { return flows->setEnabled(false, std::nullopt, std::nullopt); }},
        {"indicator", [&] { return flows->removeIndicator(indicators.first().id); }},
        {"stage", [&] { return flows->setCommercialStage(QString()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        failures.clear();
        await(c.write());
        // A single event also proves that no reload followed the refusal.
        EXPECT_EQ(events, QStringList{"failed"});
        ASSERT_EQ(failures.size(), 1);
        EXPECT_FALSE(failures.first().isEmpty());
    }
    EXPECT_EQ(flows->indicators(), indicators);
    EXPECT_TRUE(flows->bundle().byRole.contains("agent"));
    EXPECT_TRUE(flows->bundle().company.enabled);
    // The picker keeps the choice made, written or not.
    EXPECT_EQ(flows->commercialStage(), QString());
}

// The screen closes while the targets load: the load ends there.
TEST_F(TargetsControllerTest, ALoadEndsWithItsController)
{
    // The load runs up to its first suspension and has already sent loadStarted when the
    // controller is deleted.
    auto loading = flows->load();
    delete flows.data();
    // The task is moved because it can't be copied. The load must end with OwnerGone instead of
    // resuming on a deleted controller, and no loaded signal may follow.
    EXPECT_THROW(await(std::move(loading)), OwnerGone);
    EXPECT_EQ(events, QStringList{"loadStarted"});
}
