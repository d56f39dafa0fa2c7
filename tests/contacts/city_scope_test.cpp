/*
 * Checks which records a user may see depending on the branches where they are on duty. The table
 * test builds scopes from a fixed set of four branches and asks allows() about a record's branch
 * and owner. The watch test then lets the scope follow branch documents as they are written to the
 * test cloud. A scope is walled only when its user is on duty in a branch with a usable name.
 */
#include "contacts/city_scope.h"

#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using data::CityScope;
using models::City;
using models::CityAgent;

namespace {

// The name doubles as the id, and each uid as the person's name. Only agents count as on duty;
// relations and cashiers do not.
City staffed(const QString& name, const QStringList& agents, const QStringList& relations = {},
             const QStringList& cashiers = {})
{
    City c;
    c.id = name;
    c.name = name;
    for (const QString& uid : agents)
        c.agents << CityAgent{uid, uid, std::nullopt, std::nullopt};
    for (const QString& uid : relations)
        c.relations << CityAgent{uid, uid, std::nullopt, std::nullopt};
    for (const QString& uid : cashiers)
        c.cashiers << CityAgent{uid, uid, std::nullopt, std::nullopt};
    return c;
}

// Goma: me and a1 on duty; Bunia: a2 on duty, me only relation officer and
// cashier; Aba: nobody on duty; a blank-named branch staffed by b1.
QList<City> workspace()
{
    return {staffed(QStringLiteral("Goma"), {"me", "a1"}), staffed(QStringLiteral("Bunia"), {"a2"}, {"me"}, {"me"}),
            staffed(QStringLiteral("Aba"), {}, {"a3"}), staffed(QStringLiteral("   "), {"b1"})};
}

} // namespace

TEST(CityScope, WhoSeesWhichRecord)
{
    struct Case {
        const char* what;
        QString uid; // "" : the empty scope administrators get
        bool walled;
        QString branch;
        QString owner;
        bool allowed;
    };
    // A walled scope refuses a record only if its branch is staffed, is not one of the user's own
    // and the record belongs to someone else. Names are compared trimmed and without case: " bunia
    // " matches Bunia, staffed by a2, so "me" is refused a2's record but still sees its own there.
    // Aba has no agent and Kindu does not exist, so nobody else would look after their records and
    // they stay visible.
    const Case cases[] = {
        {"administrator: empty scope", "", false, "Bunia", "a2", true},
        {"relation officer and cashier, on duty nowhere", "r1", false, "Bunia", "a2", true},
        {"on duty only in a blank-named branch", "b1", false, "Goma", "a1", true},
        {"own branch", "me", true, "Goma", "a1", true},
        {"own branch, spaces around", "me", true, "  Goma ", "a1", true},
        {"own branch, other case", "me", true, "GOMA", "a1", true},
        {"no branch", "me", true, "", "a2", true},
        {"blank branch", "me", true, "   ", "a2", true},
        {"branch nobody staffs", "me", true, "Aba", "a3", true},
        {"branch that does not exist", "me", true, "Kindu", "a2", true},
        {"another staffed branch, someone else's", "me", true, "Bunia", "a2", false},
        {"another staffed branch, other case and spaces", "me", true, " bunia ", "a2", false},
        {"another staffed branch, no owner", "me", true, "Bunia", "", false},
        {"another staffed branch, own record", "me", true, "Bunia", "me", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Administrators are represented by a default scope rather than by one computed from the
        // branches.
        const CityScope scope = c.uid.isEmpty() ? CityScope() : CityScope::from(workspace(), c.uid);
        EXPECT_EQ(scope.isWalled(), c.walled);
        EXPECT_EQ(scope.allows(c.branch, c.owner), c.allowed);
    }
    EXPECT_EQ(CityScope::from(workspace(), QString()), CityScope()) << "no uid: the empty scope";
}

class CityScopeWatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(cloud.services(), settings::AppSettings{});
    }
    void TearDown() override { cloud::resetCloudApp(); }

    test::CloudFixture cloud;
};

TEST_F(CityScopeWatchTest, FollowsTheBranchesAndEndsAtOnceWithoutUser)
{
    QList<CityScope> nobody;
    bool ended = false;
    // Without a uid there is nothing to follow: the stream gives one empty scope, then completes.
    Subscription none = CityScope::watch("t1", QString(), cloud.documents())
                            .listen([&](const CityScope& s) { nobody << s; }, {}, [&] { ended = true; });
    ASSERT_TRUE(test::waitUntil([&] { return ended; }));
    EXPECT_EQ(nobody, QList<CityScope>{CityScope()});

    QList<CityScope> scopes;
    Subscription sub = CityScope::watch("t1", "me", cloud.documents()).listen([&](const CityScope& s) { scopes << s; });
    ASSERT_TRUE(test::waitUntil([&] { return !scopes.isEmpty(); }));
    // No branch exists yet, so the first scope hides nothing.
    EXPECT_FALSE(scopes.last().isWalled());

    test::await(cloud.documents()->doc("tenants/t1/cities/b").set(staffed("Bunia", {"a2"}).toMap()));
    test::await(cloud.documents()->doc("tenants/t1/cities/g").set(staffed("Goma", {"me"}).toMap()));
    // Bunia alone leaves "me" on duty nowhere; the wall appears only with Goma, so waiting for it
    // skips the scopes in between.
    ASSERT_TRUE(test::waitUntil([&] { return scopes.last().isWalled(); }));
    EXPECT_FALSE(scopes.last().allows("Bunia", "a2"));
    EXPECT_TRUE(scopes.last().allows("goma", "a1"));
}
