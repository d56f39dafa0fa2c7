/*
 * Checks how product categories are seeded from catalogue items, withdrawn, sorted, matched by
 * name and saved in bulk. Tests write through the fixture's repository and read back through it
 * with stored(), so they see the sorted list that a caller gets and not the raw documents. The
 * bulk test puts a recorder in front of the same store to see how the writes are split.
 */
#include "catalogue/data/category_repository.h"

#include "tests/fixtures/forwarding_store.h"
#include "tests/settings/settings_world.h"

#include <gtest/gtest.h>

using namespace zerya;
using data::CategoryRepository;
using models::CatalogItem;
using models::ProductCategory;

namespace {

CatalogItem categoryItem(const QString& idCategorie, const QString& categoryName)
{
    CatalogItem i;
    i.idCategorie = idCategorie;
    i.categoryName = categoryName;
    return i;
}

class CategoryRepositoryTest : public ::testing::Test, protected test::SettingsWorld {
protected:
    CategoryRepository repository{QStringLiteral("t1"), cloud.documents()};

    // The argument true brings the withdrawn categories too; a plain fetch() leaves them out.
    QList<ProductCategory> stored() { return test::await(repository.fetch(true)); }
};

TEST_F(CategoryRepositoryTest, SeedingNamesEachIdentifierByItsLastNameInFirstSeenOrder)
{
    // Identifiers are trimmed, so the first and third items are one category: it keeps the first
    // one's place, order 0, and takes the later name. B has no name and gets one made from its
    // identifier. The blank identifier is skipped, so four items give two categories.
    const QList<CatalogItem> items{
        categoryItem(" A ", "Terminaux"),
        categoryItem("B", ""),
        categoryItem("A", " Terminaux de paiement "),
        categoryItem("  ", "Sans code"),
    };
    EXPECT_EQ(test::await(repository.seedFromCatalog(items)), 2);
    const QList<ProductCategory> all = stored();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].id, "A");
    EXPECT_EQ(all[0].name, "Terminaux de paiement");
    EXPECT_EQ(all[0].order, 0);
    EXPECT_TRUE(all[0].active);
    EXPECT_EQ(all[1].id, "B");
    EXPECT_EQ(all[1].name, "Catégorie B");
    EXPECT_EQ(all[1].order, 1);

    // The same catalogue again creates nothing.
    EXPECT_EQ(test::await(repository.seedFromCatalog(items)), 0);
    EXPECT_EQ(stored().size(), 2);
}

TEST_F(CategoryRepositoryTest, AWithdrawnCategoryIsNotCreatedAgain)
{
    // The values are the identifier, the name, the active flag and the order. Seeding must count a
    // withdrawn identifier as taken, or it would undo the withdrawal and change the name.
    test::await(repository.save({"A", "Terminaux", false, 3}));
    EXPECT_EQ(test::await(repository.seedFromCatalog({categoryItem("A", "Autre nom")})), 0);
    const QList<ProductCategory> all = stored();
    ASSERT_EQ(all.size(), 1);
    EXPECT_FALSE(all[0].active);
    EXPECT_EQ(all[0].name, "Terminaux");
    EXPECT_TRUE(test::await(repository.fetch()).isEmpty());
}

TEST_F(CategoryRepositoryTest, SortsByOrderThenNameWhateverItsCase)
{
    // Three categories share order 900, so their names decide. Compared by character code, the
    // capital of Bornes would put it before abonnements.
    test::await(repository.save({"1", "zèbre", true, 900}));
    test::await(repository.save({"2", "Bornes", true, 900}));
    test::await(repository.save({"3", "abonnements", true, 900}));
    test::await(repository.save({"4", "Pose", true, 0}));
    QStringList names;
    for (const ProductCategory& c : stored())
        names << c.name;
    EXPECT_EQ(names, (QStringList{"Pose", "abonnements", "Bornes", "zèbre"}));

    // A rename keeps the identifier and shows at once in the names.
    test::await(repository.save({"2", "  Bornes murales ", true, 900}));
    const QHash<QString, QString> noms = test::await(repository.noms());
    EXPECT_EQ(noms.value("2"), "Bornes murales");
    EXPECT_EQ(noms.size(), 4);
}

TEST_F(CategoryRepositoryTest, ANameIsOneCategoryWhateverItsCaseAccentsOrSpaces)
{
    test::await(repository.saveMany({{"c1", "Hygiène", true, 0}, {"c2", "Boissons", false, 1}}));
    const struct {
        QString typed;
        QString id; // empty: a new one
    } cases[] = {
        {"hygiène", "c1"}, {"  HYGIENE ", "c1"}, {"Hygiene", "c1"},
        {"boissons", "c2"}, // withdrawn, brought back
        {"Hygiène bébé", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        const data::CategorieRetenue kept = test::await(repository.creerOuReprendre(c.typed));
        EXPECT_EQ(kept.creee, c.id.isEmpty());
        // A new category gets an identifier the test can't know beforehand, so only the matches
        // are compared by id.
        if (!c.id.isEmpty()) {
            EXPECT_EQ(kept.categorie.id, c.id);
        }
        EXPECT_TRUE(kept.categorie.active);
    }
    const QList<ProductCategory> all = stored();
    // Four of the five typed names match c1 or c2 and add nothing; only the last one makes a third
    // category.
    ASSERT_EQ(all.size(), 3);
    EXPECT_TRUE(std::all_of(all.begin(), all.end(), [](const ProductCategory& c) { return c.active; }));
    EXPECT_EQ(all.last().name, "Hygiène bébé");
    EXPECT_EQ(all.last().order, CategoryRepository::kOrdreNouvelle);
    EXPECT_EQ(all.last().id.size(), 12);
    // Names of signs alone are compared as typed.
    EXPECT_TRUE(CategoryRepository::memeNom("??", " ?? "));
    // Were signs stripped before comparing, both names would end up empty and count as the same.
    EXPECT_FALSE(CategoryRepository::memeNom("??", "!!"));
}

TEST_F(CategoryRepositoryTest, SaveManyCommitsSlicesOfFourHundredInOrder)
{
    // The recorder passes the writes on to the fixture's store, which is why stored() can count
    // them afterwards.
    auto recorder = std::make_shared<test::CommitRecorder>(cloud.documents());
    const CategoryRepository recorded(QStringLiteral("t1"), recorder);
    QList<ProductCategory> many;
    for (int i = 0; i < 1000; ++i)
        many << ProductCategory{QString::number(100000 + i), QStringLiteral("C%1").arg(i), true, i};
    test::await(recorded.saveMany(many));
    // 1000 is cut into 400, 400 and 200. Each slice is a commit of its own, so a failure in a
    // later one leaves the earlier ones stored.
    EXPECT_EQ(recorder->commits, (QList<int>{400, 400, 200}));
    EXPECT_EQ(stored().size(), 1000);
}

} // namespace
