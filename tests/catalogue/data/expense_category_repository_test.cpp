/*
 * Checks how expense categories are saved, edited, removed and read, and how a nature is reduced
 * to investissement or charge. The saving test writes through the repository and reads the
 * collection directly; the reading test plants raw documents and reads them through the
 * repository. Both expect a nature other than the exact word investissement to become charge.
 */
#include "catalogue/data/expense_category_repository.h"

#include "common/models/cash_entry.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/stream_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using data::ExpenseCategoryRepository;
using data::ExpenseCategoryRow;
using test::await;

namespace {

class ExpenseCategoriesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        // The installed app is shared state resting on this fixture's services. TearDown resets it
        // while they still exist, as the members are destroyed only afterwards.
        cloud::installCloudApp(cloud.services(), settings::AppSettings{});
    }
    void TearDown() override { cloud::resetCloudApp(); }

    QList<cloud::DocumentSnapshot> stored()
    {
        return await(cloud.documents()->collection("tenants/t1/expenseCategories").get(cloud::Source::Server)).docs;
    }

    // Must stay above repository: members are built in the order of declaration, and the
    // repository's initialiser uses cloud.
    test::CloudFixture cloud;
    ExpenseCategoryRepository repository{QStringLiteral("t1"), cloud.documents()};
};

} // namespace

TEST(NatureDepense, OnlyTheExactWordIsAnInvestment)
{
    EXPECT_EQ(models::natureDepense("investissement"), "investissement");
    for (const char* other : {"Investissement", "charge", "", " investissement", "autre"})
        EXPECT_EQ(models::natureDepense(QString::fromUtf8(other)), "charge") << other;
}

TEST_F(ExpenseCategoriesTest, SaveTrimsAddsWithCreationTimeAndMergesEdits)
{
    // An empty identifier asks for a new category, but a name of blanks alone writes nothing.
    await(repository.save({}, QStringLiteral("   "), QStringLiteral("charge")));
    EXPECT_TRUE(stored().isEmpty());

    await(repository.save({}, QStringLiteral("  Carburant  "), QStringLiteral("Investissement")));
    auto docs = stored();
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs[0].get("name").toString(), "Carburant");
    EXPECT_EQ(docs[0].get("nature").toString(), "charge");
    EXPECT_TRUE(docs[0].data.contains("createdAt"));
    // Kept for comparison after the edit, which must neither drop the creation time nor stamp a
    // new one.
    const QVariant createdAt = docs[0].get("createdAt");

    await(repository.save(docs[0].id, QStringLiteral("Carburant"), QStringLiteral("investissement")));
    docs = stored();
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs[0].get("nature").toString(), "investissement");
    EXPECT_EQ(docs[0].get("createdAt"), createdAt) << "an edit keeps the creation time";

    await(repository.remove(docs[0].id));
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(ExpenseCategoriesTest, RowsAndNaturesReadTolerantly)
{
    auto put = [&](const QString& id, const QVariantMap& data) {
        await(cloud.documents()->doc("tenants/t1/expenseCategories/" + id).set(data));
    };
    put("a", {{"name", " Loyer "}, {"nature", "investissement"}});
    put("b", {{"name", "Carburant"}, {"nature", "invest"}});
    put("c", {{"name", "  "}});
    put("d", {{"name", "Loyer"}, {"nature", "charge"}});

    const QList<ExpenseCategoryRow> rows = test::firstValue(repository.watchRows());
    // The rows follow the names as stored, spaces included, although they show them trimmed: two
    // blanks come first, then Loyer with its leading space, then Carburant. Sorted by trimmed
    // name, Carburant would come before Loyer.
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0], (ExpenseCategoryRow{"c", "", "charge"})) << "blank names stay in the rows";
    EXPECT_EQ(rows[1], (ExpenseCategoryRow{"a", "Loyer", "investissement"}));
    EXPECT_EQ(rows[2], (ExpenseCategoryRow{"b", "Carburant", "charge"}));

    const QMap<QString, QString> natures = await(repository.fetchNatures());
    // Four documents give two names: the blank one is left out, and a and d both trim to Loyer,
    // where d's charge replaces a's investissement.
    EXPECT_EQ(natures.size(), 2);
    EXPECT_EQ(natures.value("Carburant"), "charge");
    EXPECT_EQ(natures.value("Loyer"), "charge") << "the later document of one name wins";
}
