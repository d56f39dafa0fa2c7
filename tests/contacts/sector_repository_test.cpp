/*
 * Checks the ordered list of sector names a tenant keeps. The repository writes through a
 * recording store, so a test can count commits as well as read the result, while put() and
 * orders() go straight to the test cloud. Together they cover the default names, the numbering of
 * additions and the treatment of blank or malformed documents.
 */
#include "contacts/sector_repository.h"

#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/forwarding_store.h"
#include "tests/support/stream_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using data::SectorRepository;
using test::await;

namespace {

class SectorRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(cloud.services(), settings::AppSettings{});
    }
    void TearDown() override { cloud::resetCloudApp(); }

    SectorRepository repository() const { return SectorRepository("t1", store); }
    void put(const QString& id, const QVariantMap& data)
    {
        // Bypasses the recorder, so planted documents do not show in commits.
        await(cloud.documents()->doc("tenants/t1/sectors/" + id).set(data));
    }
    QList<qint64> orders()
    {
        const auto snap = await(cloud.documents()->collection("tenants/t1/sectors").orderBy("order").get());
        QList<qint64> out;
        for (const auto& d : snap.docs)
            out << d.get("order").toLongLong();
        return out;
    }

    test::CloudFixture cloud;
    // Wraps cloud.documents(), so it must stay declared after cloud.
    std::shared_ptr<test::CommitRecorder> store = std::make_shared<test::CommitRecorder>(cloud.documents());
};

} // namespace

TEST_F(SectorRepositoryTest, DefaultsAreWrittenOnceInOneBatch)
{
    const auto r = repository();
    await(r.ensureDefaults());
    // One entry per commit, holding its number of writes: 15 in a single batch, with orders up to
    // 14.
    EXPECT_EQ(store->commits, QList<int>{15});
    EXPECT_EQ(await(r.fetch()), data::defaultSectorNames());
    const auto last = await(cloud.documents()->doc("tenants/t1/sectors/sector_14").get(cloud::Source::Server));
    EXPECT_EQ(last.get("name"), QVariant("Autre"));
    EXPECT_EQ(last.get("order").toLongLong(), 14);
    EXPECT_TRUE(last.data.contains("createdAt"));

    await(r.ensureDefaults());
    // Calling it again on a filled list commits nothing.
    EXPECT_EQ(store->commits.size(), 1);
}

TEST_F(SectorRepositoryTest, AddTakesTheNextOrderAndIgnoresBlankNames)
{
    const auto r = repository();
    await(r.add("   "));
    EXPECT_TRUE(store->commits.isEmpty());
    await(r.add(" Mines "));
    EXPECT_EQ(orders(), QList<qint64>{0});
    EXPECT_EQ(await(r.fetch()), QStringList{"Mines"});

    put("x3", {{"name", "B"}, {"order", 3}});
    put("x7", {{"name", "C"}, {"order", 7.0}});
    await(r.add("D"));
    // The next order is the highest plus one, 7 + 1 = 8, and the gap between 3 and 7 is not
    // filled. The 7.0 stored as a double counts as 7.
    EXPECT_EQ(orders(), (QList<qint64>{0, 3, 7, 8}));

    // An order stored as text makes add() fail rather than be ignored in the numbering.
    put("bad", {{"name", "E"}, {"order", "9"}});
    EXPECT_ANY_THROW(await(r.add("F")));
}

TEST_F(SectorRepositoryTest, FetchDropsBlankNamesWatchKeepsThem)
{
    put("a", {{"name", "Pharmacie"}, {"order", 0}});
    put("b", {{"name", "   "}, {"order", 1}});
    put("c", {{"order", 2}});
    const auto r = repository();
    EXPECT_EQ(await(r.fetch()), QStringList{"Pharmacie"});
    using Doc = SectorRepository::SectorDoc;
    // The watch keeps the blank name, and a missing one reads as an empty string, so such entries
    // can still be renamed or removed by id.
    EXPECT_EQ(test::firstValue(r.watchDocs()), (QList<Doc>{{"a", "Pharmacie"}, {"b", "   "}, {"c", ""}}));

    await(r.rename("b", "  Hôtel "));
    await(r.remove("a"));
    // Each try opens the watch again, as its first value may still predate the two edits.
    EXPECT_TRUE(test::waitUntil([&] {
        return test::firstValue(r.watchDocs()) == QList<Doc>{{"b", "Hôtel"}, {"c", ""}};
    }));

    // A name of the wrong type is an error, unlike a blank one, which fetch() just drops.
    put("d", {{"name", 4}, {"order", 3}});
    EXPECT_ANY_THROW(await(r.fetch()));
}
