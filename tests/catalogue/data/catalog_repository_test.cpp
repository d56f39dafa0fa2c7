/*
 * Checks how catalogue items convert to and from stored maps, how new item codes are shaped, and
 * what the repository stores for tenant t1. The map and code tests need no backend. The fixture
 * tests act through the repository and then read the document back from the server, so they judge
 * what was stored as well as what a call returned. The export test looks instead at the requests
 * the fake functions server received. SettingsWorld supplies the cloud, the server and the
 * signed-in user that the fixture tests share.
 */
#include "catalogue/data/catalog_repository.h"

#include "common/models/record_reading.h"
#include "tests/settings/settings_world.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace zerya;
using data::CatalogRepository;
using models::CatalogItem;

namespace {

TEST(CatalogItemMaps, StoredValuesReadTolerantlyAndWriteBackTrimmed)
{
    struct Case {
        const char* what;
        QVariantMap stored;
        std::function<void(const CatalogItem&)> check;
    };
    // A key that is absent and a key that holds null are different cases in a QVariantMap, so both
    // are tried: for active each must read as true, for tvaPercent each must read as no rate.
    const Case cases[] = {
        {"empty document: the defaults", {},
         [](const CatalogItem& i) {
             EXPECT_EQ(i.nature, "produit");
             EXPECT_EQ(i.devise, "USD");
             EXPECT_TRUE(i.active);
             EXPECT_FALSE(i.inCrm);
             EXPECT_FALSE(i.tvaPercent.has_value());
             EXPECT_EQ(i.qte, 0);
         }},
        {"active null reads as active", {{"active", QVariant()}}, [](const CatalogItem& i) { EXPECT_TRUE(i.active); }},
        {"active false", {{"active", false}}, [](const CatalogItem& i) { EXPECT_FALSE(i.active); }},
        {"inCrm as text is not in Dosra", {{"inCrm", "true"}}, [](const CatalogItem& i) { EXPECT_FALSE(i.inCrm); }},
        {"qte 2.7 truncates", {{"qte", 2.7}}, [](const CatalogItem& i) { EXPECT_EQ(i.qte, 2); }},
        {"pa as an integer", {{"pa", 5}}, [](const CatalogItem& i) { EXPECT_DOUBLE_EQ(i.pa, 5.0); }},
        {"tvaPercent null: none", {{"tvaPercent", QVariant()}},
         [](const CatalogItem& i) { EXPECT_FALSE(i.tvaPercent.has_value()); }},
        {"tvaPercent 0 is a rate", {{"tvaPercent", 0}},
         [](const CatalogItem& i) { EXPECT_EQ(i.tvaPercent, std::optional<double>(0)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.check(CatalogItem::fromMap(QStringLiteral("x"), c.stored));
    }

    CatalogItem item;
    // Name and barcode come out trimmed, while nature and devise keep their spaces, so a reader of
    // these two can't count on toMap to tidy them.
    item.nature = QStringLiteral(" service ");
    item.name = QStringLiteral("  Pose  ");
    item.devise = QStringLiteral(" cdf");
    item.barcode = QStringLiteral(" 123 ");
    QVariantMap m = item.toMap();
    // An unset rate leaves its key out instead of writing null. A merge with this map alone would
    // therefore keep an older stored rate.
    EXPECT_FALSE(m.contains("tvaPercent"));
    EXPECT_EQ(m.value("name").toString(), "Pose");
    EXPECT_EQ(m.value("barcode").toString(), "123");
    EXPECT_EQ(m.value("nature").toString(), " service "); // as held
    EXPECT_EQ(m.value("devise").toString(), " cdf");
    EXPECT_FALSE(m.contains("id"));
    item.tvaPercent = 0;
    m = item.toMap();
    ASSERT_TRUE(m.contains("tvaPercent"));
    EXPECT_DOUBLE_EQ(m.value("tvaPercent").toDouble(), 0);

    // Tolerance stops at values of the wrong kind: a list as a name or a word as a price throws,
    // and no default takes its place.
    EXPECT_ANY_THROW(CatalogItem::fromMap(QStringLiteral("x"), {{"name", QVariantList{1}}}));
    EXPECT_ANY_THROW(CatalogItem::fromMap(QStringLiteral("x"), {{"pv", "douze"}}));
}

TEST(CatalogItemCode, TwelveDigitsNeverStartingWithZero)
{
    const QRegularExpression shape(QStringLiteral("^[1-9][0-9]{11}$"));
    // One well-formed code proves little about the first digit, so 300 are checked. 012345678901
    // has twelve digits and would still fail.
    for (int i = 0; i < 300; ++i)
        EXPECT_TRUE(shape.match(CatalogItem::newCode()).hasMatch());
}

// Base classes are built before members, so SettingsWorld's cloud already exists when the
// repository's initialiser asks it for its documents.
class CatalogRepositoryTest : public ::testing::Test, protected test::SettingsWorld {
protected:
    CatalogRepository repository{QStringLiteral("t1"), cloud.documents()};

    cloud::DocumentSnapshot read(const QString& path)
    {
        // The fixture's member cloud doesn't hide the namespace here: a name followed by :: is
        // looked up among namespaces and types only.
        return test::await(cloud.documents()->doc("tenants/t1/" + path).get(cloud::Source::Server));
    }
    QVariantList onlineItems() { return read("automations/onlineProducts").get("items").toList(); }
    static CatalogItem itemNamed(const QString& id, const QString& name)
    {
        CatalogItem i;
        i.id = id;
        i.name = name;
        i.idCategorie = QStringLiteral("c1");
        i.categoryName = QStringLiteral("Terminaux");
        return i;
    }
};

TEST_F(CatalogRepositoryTest, SaveCreatesWithATimestampThenMergesAndDropsAClearedRate)
{
    CatalogItem item;
    item.name = QStringLiteral(" Terminal ");
    item.pv = 12.5;
    item.tvaPercent = 16;
    // No id is set, so save creates a document and returns its identifier. With an id, further
    // down, it merges and returns that same id.
    const QString id = test::await(repository.save(item));
    ASSERT_FALSE(id.isEmpty());
    cloud::DocumentSnapshot stored = read("catalog/" + id);
    EXPECT_TRUE(stored.data.contains("createdAt"));
    EXPECT_EQ(stored.get("name").toString(), "Terminal");
    EXPECT_DOUBLE_EQ(stored.get("tvaPercent").toDouble(), 16);

    // A key written elsewhere survives; the cleared rate goes.
    test::await(cloud.documents()->doc("tenants/t1/catalog/" + id).set({{"fromServer", 1}}, true));
    item.id = id;
    // toMap only omits the unset rate and a merge keeps the keys it isn't given, so save has to
    // remove the stored rate explicitly for it to go.
    item.tvaPercent.reset();
    item.pv = 20;
    EXPECT_EQ(test::await(repository.save(item)), id);
    stored = read("catalog/" + id);
    EXPECT_FALSE(stored.data.contains("tvaPercent"));
    EXPECT_TRUE(stored.data.contains("createdAt"));
    EXPECT_TRUE(stored.data.contains("fromServer"));
    EXPECT_DOUBLE_EQ(stored.get("pv").toDouble(), 20);
}

TEST_F(CatalogRepositoryTest, OnlineToggleMovesToTheEndAndDropsEntriesThatAreNotMaps)
{
    test::await(cloud.documents()->doc("tenants/t1/automations/onlineProducts")
                    .set({{"items", QVariantList{QVariantMap{{"id", "a"}, {"name", "A"}}, "débris",
                                                 QVariantMap{{"id", "b"}, {"name", "B"}}}}}));
    // The list goes from a, a bare string, b to b, a: the old entry of a is taken out, the string
    // is dropped and a fresh entry is added at the end. Left in place, the old entry would make
    // the size 3.
    test::await(repository.toggleOnlineProduct(itemNamed("a", "  Alpha "), true));
    QVariantList items = onlineItems();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].toMap().value("id").toString(), "b");
    const QVariantMap moved = items[1].toMap();
    EXPECT_EQ(moved.value("id").toString(), "a");
    EXPECT_EQ(moved.value("name").toString(), "Alpha");
    EXPECT_EQ(moved.value("produit").toString(), "Alpha");
    EXPECT_EQ(moved.value("idCategorie").toString(), "c1");
    EXPECT_EQ(moved.value("categoryName").toString(), "Terminaux");

    // Switching off an item that isn't listed changes neither the entries nor their order.
    test::await(repository.toggleOnlineProduct(itemNamed("zz", "Z"), false));
    items = onlineItems();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(CatalogRepository::onlineIdsOf(items), (QStringList{"b", "a"}));
}

TEST_F(CatalogRepositoryTest, TwoDevicesTogglingAtOnceBothKeepTheirChange)
{
    std::unique_ptr<test::CloudDevice> other = cloud.addDevice();
    other->signIn(signedIn);
    const CatalogRepository otherRepository(QStringLiteral("t1"), other->documents);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const QString a = QStringLiteral("a%1").arg(round);
        const QString b = QStringLiteral("b%1").arg(round);
        // A QCoro task starts running when it is called, so both toggles are under way before
        // either is awaited. As they change the same array, one that wrote back a list read before
        // the other's change would lose an id. Each round uses new ids, so a leftover can't pass
        // for this round's result.
        QCoro::Task<void> first = repository.toggleOnlineProduct(itemNamed(a, "A"), true);
        QCoro::Task<void> second = otherRepository.toggleOnlineProduct(itemNamed(b, "B"), true);
        test::await(std::move(first));
        test::await(std::move(second));
        const QStringList ids = CatalogRepository::onlineIdsOf(onlineItems());
        EXPECT_TRUE(ids.contains(a)) << ids.join(',').toStdString();
        EXPECT_TRUE(ids.contains(b)) << ids.join(',').toStdString();
    }
}

TEST_F(CatalogRepositoryTest, AdProductClearedReadsAsUnset)
{
    test::await(repository.setAdProduct(itemNamed("a", " Alpha ")));
    models::AdProduct ad = test::await(repository.fetchAdProduct());
    EXPECT_EQ(ad.productId, "a");
    EXPECT_EQ(ad.productName, "Alpha");
    test::await(repository.setAdProduct(std::nullopt));
    ad = test::await(repository.fetchAdProduct());
    EXPECT_FALSE(ad.isSet());
    // Clearing leaves the document in place with its since key, so the document's existence
    // doesn't tell whether an ad product is set; isSet does.
    EXPECT_TRUE(read("automations/adProduct").data.contains("since"));
}

TEST_F(CatalogRepositoryTest, ExportSendsTheIdsOnlyWhenGiven)
{
    server.on("exportCatalogToCrm", [](const auto&) { return test::FakeFunctionsServer::Reply::ok(QVariantMap{}); });
    test::await(repository.exportToCrm());
    test::await(repository.exportToCrm(QStringList{"x"}));
    const auto calls = server.requests();
    ASSERT_EQ(calls.size(), 2);
    // The whole map is compared, so an itemIds key would fail here even with an empty list.
    EXPECT_EQ(calls[0].data.toMap(), (QVariantMap{{"tenantId", "t1"}}));
    EXPECT_EQ(calls[1].data.toMap().value("itemIds").toList(), QVariantList{"x"});
}

} // namespace
