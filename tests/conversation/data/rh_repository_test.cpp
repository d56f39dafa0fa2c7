/*
 * Writes worker documents into a cloud fixture and checks the typed list that the repository of
 * workspace t1 makes of them. The cloud app is installed before each test, since the repository is
 * built from a workspace id alone, and reset while the fixture's services still exist.
 */
#include "conversation/data/rh_repository.h"

#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"

#include <gtest/gtest.h>

using namespace zerya;
using data::RhRepository;
using data::Travailleur;
using test::await;

namespace {

class RhRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(cloud.services(), settings::AppSettings{});
    }
    void TearDown() override { cloud::resetCloudApp(); }

    void put(const QString& id, const QVariantMap& data)
    {
        await(cloud.documents()->doc("tenants/t1/rhTravailleurs/" + id).set(data));
    }

    test::CloudFixture cloud;
};

} // namespace

TEST_F(RhRepositoryTest, ReadsEveryWorkerByName)
{
    // The names sort differently from the ids: w1 is Zoé and has to come last, so a list left in
    // id order fails.
    put("w1", {{"nom", "Zoé"}, {"telephone", "243810000001"}, {"posteNom", "Caissière"}, {"actif", true}});
    put("w2", {{"nom", "Amani"}, {"telephone", "243820000002"}, {"telephone2", "243830000003"}, {"actif", false}});
    put("w3", {{"nom", "Bienvenu"}});
    put("w4", {{"nom", "Chance"}, {"actif", "non"}});
    // The same collection name under another workspace, whose worker must stay out of the list of
    // t1.
    await(cloud.documents()->doc("tenants/t2/rhTravailleurs/x").set({{"nom", "Ailleurs"}}));

    const QList<Travailleur> staff = await(RhRepository("t1").fetchTravailleurs());
    EXPECT_EQ(staff, (QList<Travailleur>{
                         {"w2", "Amani", "243820000002", "243830000003", "", false},
                         {"w3", "Bienvenu", "", "", "", true},
                         {"w4", "Chance", "", "", "", true}, // only false makes a worker inactive
                         {"w1", "Zoé", "243810000001", "", "Caissière", true},
                     }));
}
