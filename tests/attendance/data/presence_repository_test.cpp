#include "attendance/data/presence_repository.h"

#include "attendance/register.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "session/staff_hooks.h"
#include "tests/fixtures/cloud_fixture.h"

#include <gtest/gtest.h>

using namespace zerya;
using data::PresenceRepository;
using models::RubriquePaie;
using test::await;

namespace {

class PresenceRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(cloud.services(), settings::AppSettings{});
    }
    void TearDown() override { cloud::resetCloudApp(); }

    void put(const QString& id, const QVariantMap& data)
    {
        await(cloud.documents()->doc("tenants/t1/rhRubriques/" + id).set(data));
    }

    test::CloudFixture cloud;
};

} // namespace

TEST_F(PresenceRepositoryTest, PayItemsComeInTheirOrderWithTheirDefaults)
{
    put("prime", {{"nom", "Prime de transport"}, {"sens", "gain"}, {"ordre", qint64(2)}, {"modeDefaut", "abs"},
                  {"valeurDefaut", qint64(15)}});
    put("cnss", {{"nom", "CNSS"}, {"ordre", 1.7}, {"actif", false}});
    put("ipr", {{"nom", "IPR"}, {"sens", "Gain"}, {"ordre", qint64(3)}, {"actif", "false"}});
    await(cloud.documents()->doc("tenants/t2/rhRubriques/x").set({{"nom", "Ailleurs"}}));

    const QList<RubriquePaie> items = await(PresenceRepository("t1", cloud.documents()).fetchRubriques());
    EXPECT_EQ(items, (QList<RubriquePaie>{
                         {"cnss", "CNSS", "retenue", 1, false, "pct", 0}, // withdrawn, still listed
                         {"prime", "Prime de transport", "gain", 2, true, "abs", 15},
                         {"ipr", "IPR", "Gain", 3, true, "pct", 0},
                     }));
    EXPECT_TRUE(items.at(1).estGain());
    EXPECT_FALSE(items.at(2).estGain()); // only "gain" exactly adds to the net pay

    // The attendance module hands the same list to the worker sheet.
    registerAttendance();
    ASSERT_TRUE(session::payItems.provided());
    EXPECT_EQ(await(session::payItems.fetch(QStringLiteral("t1"))), items);
}

TEST(RubriquePaieTest, TheBlankItemIsStoredWithItsSixKeys)
{
    const QVariantMap stored = RubriquePaie{}.toMap();
    EXPECT_EQ(stored, (QVariantMap{{"nom", ""},
                                   {"sens", "retenue"},
                                   {"ordre", qint64(0)},
                                   {"actif", true},
                                   {"modeDefaut", "pct"},
                                   {"valeurDefaut", 0.0}}));
    EXPECT_EQ(stored.value("valeurDefaut").typeId(), QMetaType::Double);
    RubriquePaie blank;
    blank.id = "r";
    EXPECT_EQ(RubriquePaie::fromMap("r", {}), blank);
}

TEST(StaffHooksTest, AHookNobodyProvidesGivesAnEmptyList)
{
    const session::StaffHook<RubriquePaie, QString> hook;
    EXPECT_FALSE(hook.provided());
    EXPECT_TRUE(await(hook.fetch(QStringLiteral("t1"))).isEmpty());
}
