/*
 * Runs the business sector repository against a test cloud, signed in as a super administrator.
 * Sectors are either planted as raw documents or saved through the repository, then read back
 * through fetch(), watchAll() or the document itself. That shows which sectors are offered, in
 * which order, and which keys survive a merge.
 */
#include "contacts/business_sector_repository.h"

#include "common/models/app_user.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using data::BusinessSectorRepository;
using models::BusinessSector;
using test::await;

namespace {

class BusinessSectorRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cloud.signInAs(QStringLiteral("super_admin"));
        cloud::installCloudApp(cloud.services(), settings::AppSettings{});
    }
    void TearDown() override { cloud::resetCloudApp(); }

    void put(const QString& id, const QVariantMap& data)
    {
        // Replaces the whole document, so a test can leave a key out to see how its absence is
        // read.
        await(cloud.documents()->doc("businessSectors/" + id).set(data));
    }
    cloud::DocumentSnapshot read(const QString& id)
    {
        // Asks the server, so the checks see what was really stored and not this device's cache.
        return await(cloud.documents()->doc("businessSectors/" + id).get(cloud::Source::Server));
    }
    static QStringList idsOf(const QList<BusinessSector>& sectors)
    {
        QStringList out;
        for (const BusinessSector& s : sectors)
            out << s.id;
        return out;
    }

    test::CloudFixture cloud;
    const models::AppUser operatorUser{QStringLiteral("op"), QStringLiteral("Opérateur"), QString(), QStringLiteral("t1"),
                                       QStringLiteral("super_admin")};
    // Built from cloud and the address of operatorUser, so it must stay declared after both:
    // members are initialised in declaration order.
    BusinessSectorRepository repository{cloud.documents(), &operatorUser};
};

} // namespace

TEST_F(BusinessSectorRepositoryTest, FetchOffersActiveSectorsWhileWatchAllListsEvery)
{
    put("ecole", {{"name", "École"}, {"order", 2}, {"modules", QVariantList{"formation"}}});
    put("resto", {{"name", "Restaurant"}, {"order", 1}, {"active", false}});
    put("garage", {{"name", "Garage"}, {"order", 0}});
    // The orders are garage 0, resto 1 and ecole 2; resto is inactive and drops out here, while
    // watchAll() below keeps it in its place.
    EXPECT_EQ(idsOf(await(repository.fetch())), (QStringList{"garage", "ecole"})) << "no active key: offered";

    QList<QStringList> lists;
    Subscription sub = repository.watchAll().listen([&](const QList<BusinessSector>& all) { lists << idsOf(all); });
    ASSERT_TRUE(test::waitUntil([&] { return !lists.isEmpty(); }));
    EXPECT_EQ(lists.last(), (QStringList{"garage", "resto", "ecole"}));

    await(repository.setActive("resto", true));
    EXPECT_EQ(idsOf(await(repository.fetch())), (QStringList{"garage", "resto", "ecole"}));
    EXPECT_EQ(read("resto").get("name"), QVariant("Restaurant")) << "merge keeps the other keys";
}

TEST_F(BusinessSectorRepositoryTest, SaveAddsOrMerges)
{
    BusinessSector fresh;
    fresh.name = QStringLiteral("  Clinique ");
    fresh.order = 4;
    fresh.modules = {QStringLiteral("formation"), QStringLiteral("stock")};
    // With no id set, save() creates a document, gives it an id and trims the name to "Clinique".
    await(repository.save(fresh));
    const QList<BusinessSector> all = await(repository.fetch());
    ASSERT_EQ(all.size(), 1);
    ASSERT_FALSE(all[0].id.isEmpty());
    EXPECT_EQ(all[0].name, "Clinique");
    EXPECT_TRUE(all[0].ouvre("formation"));
    // Module names are compared with their case.
    EXPECT_FALSE(all[0].ouvre("Formation"));
    const QVariant created = read(all[0].id).get("createdAt");
    EXPECT_TRUE(created.isValid() && !created.isNull());

    BusinessSector edited = all[0];
    edited.active = false;
    // An emptied list must be written as an empty list: leaving the key out of a merge would keep
    // the old modules.
    edited.modules.clear();
    await(repository.save(edited));
    const auto stored = read(edited.id);
    EXPECT_EQ(stored.get("createdAt"), created) << "merge keeps the creation time";
    EXPECT_EQ(stored.get("active"), QVariant(false));
    EXPECT_TRUE(stored.get("modules").toList().isEmpty());
    EXPECT_FALSE(BusinessSector::fromMap(edited.id, stored.data).ouvre("formation"));
}
