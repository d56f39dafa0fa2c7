/*
 * Tests the product picker from its text rules up to the opened sheet. The rule tests call the
 * static query, matching and detail-line functions on a fixed catalogue of three items. The sheet
 * tests feed items through a stream controller, so each test decides when the catalogue arrives or
 * changes, then filters it and reads the rows back from the model. Awaiting the stored task tells
 * three outcomes apart: one product, all products, or a dismissed sheet with no answer.
 */
#include "widgets/sheets/product_picker_sheet.h"

#include "widgets/sheets/zerya_sheet.h"

#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QWidget>

using namespace zerya;
using models::CatalogItem;
using ui::ProductChoice;
using ui::ProductPickerBody;
using ui::ProductPickerModel;
using ui::ProductPickerSheet;

namespace {

// The defaults give an active product with no barcode or category. The reference is derived from
// the id, so "c3" can also be found as "ref-c3".
CatalogItem pickerItem(const QString& id, const QString& name, const QString& nature = QStringLiteral("produit"),
                       const QString& barcode = {}, const QString& idCategorie = {}, bool active = true)
{
    CatalogItem item;
    item.id = id;
    item.name = name;
    item.nature = nature;
    item.barcode = barcode;
    item.idProduit = QStringLiteral("REF-") + id;
    item.idCategorie = idCategorie;
    item.active = active;
    return item;
}

// The items cover distinct cases: b2 is an inactive service whose barcode has spaces around it,
// and c3 has no barcode. Their order matters, because expected ids and rows are compared in
// sequence.
const QList<CatalogItem>& pickerCatalogue()
{
    static const QList<CatalogItem> items{
        pickerItem("a1", "Panneau Solaire 100W", "produit", "6001234", "cat-energie"),
        pickerItem("b2", "Pose de panneau", "service", "  SOL-77  ", "cat-pose", false),
        pickerItem("c3", "Batterie gel", "produit", "", "cat-energie"),
    };
    return items;
}

TEST(ProductPickerRules, QueryIsTrimmedAndLowerCased)
{
    EXPECT_EQ(ProductPickerSheet::normalisedQuery("  PANNEAU "), QStringLiteral("panneau"));
    const struct {
        QString typed;
        QStringList ids;
    } cases[] = {
        {"  PANNEAU ", {"a1", "b2"}},   // names in any case
        {"6001234", {"a1"}},            // barcode
        {"sol-77", {"b2"}},             // barcode, lower-cased
        {"ref-c3", {"c3"}},             // product reference
        {"CAT-ENERGIE", {"a1", "c3"}},  // category reference only
        {"", {"a1", "b2", "c3"}},
        {"tondeuse", {}},
    };
    for (const auto& c : cases) {
        // Matching is given the normalised query, not the typed text. "CAT-ENERGIE" becomes
        // "cat-energie", which finds a1 and c3 by category although neither name contains it. An
        // empty query keeps the whole catalogue.
        const QString query = ProductPickerSheet::normalisedQuery(c.typed);
        QStringList ids;
        for (const CatalogItem& item : pickerCatalogue())
            if (ProductPickerSheet::matches(item, query))
                ids << item.id;
        EXPECT_EQ(ids, c.ids) << c.typed.toStdString();
    }
}

TEST(ProductPickerRules, DetailLine)
{
    EXPECT_EQ(ProductPickerSheet::detailLine(pickerCatalogue().at(0)), QStringLiteral("Produit · 6001234"));
    // The parts come in a fixed order: nature, inactive mark, then the trimmed barcode. A part
    // with nothing to show takes its separator with it, so the item without a barcode reads just
    // "Produit".
    EXPECT_EQ(ProductPickerSheet::detailLine(pickerCatalogue().at(1)), QStringLiteral("Service · désactivé · SOL-77"));
    EXPECT_EQ(ProductPickerSheet::detailLine(pickerCatalogue().at(2)), QStringLiteral("Produit"));
}

class ProductPickerTest : public ::testing::Test {
protected:
    ProductPickerTest()
    {
        host.resize(800, 900);
        host.show();
    }
    // Remaining sheets are closed and their events run while the host, the stream and the task are
    // still alive, since members go only after this body.
    ~ProductPickerTest() override
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != &host && top->isVisible())
                top->close();
        test::drainEvents();
    }

    // Also stores the body that the other helpers read, so it must run before deliver, type, rows
    // or emptyText.
    ProductPickerBody* open(ProductPickerSheet::Settings settings)
    {
        result.emplace(ProductPickerSheet::show(&host, catalogue.stream(), std::move(settings)));
        EXPECT_TRUE(test::waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top != &host && top->isVisible() && (body = top->findChild<ProductPickerBody*>()))
                    return true;
            return false;
        }));
        return body;
    }
    // Suited to the first catalogue, since it waits only until the body reports itself loaded. A
    // later change is added to the stream directly and awaited through its effect on the rows.
    void deliver(const QList<CatalogItem>& items)
    {
        catalogue.add(items);
        ASSERT_TRUE(test::waitUntil([&] { return body->loaded(); }));
    }
    // Returns the message only when the label is really on screen. The sheet is shown in these
    // tests, so isVisible is meaningful here.
    QString emptyText() const
    {
        auto* label = body->findChild<QLabel*>("productPickerEmpty");
        return label->isVisible() ? label->text() : QString();
    }
    // Values are read as strings, so a boolean role such as ChosenRole comes out as "true" or
    // "false".
    QStringList rows(int role) const
    {
        QStringList out;
        for (int i = 0; i < body->model()->rowCount(); ++i)
            out << body->model()->index(i).data(role).toString();
        return out;
    }
    // Selecting the old text first makes the first key replace it. An empty argument sends no key
    // and so would leave the old filter in place.
    void type(const QString& text)
    {
        auto* edit = body->findChild<QLineEdit*>();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        test::drainEvents();
    }

    QWidget host;
    StreamController<QList<CatalogItem>> catalogue;
    // Declared after the host and the stream it was started with, so it is destroyed before both.
    std::optional<QCoro::Task<std::optional<ProductChoice>>> result;
    // Belongs to the opened sheet and not to the fixture; each new sheet found replaces the
    // pointer.
    ProductPickerBody* body = nullptr;
};

TEST_F(ProductPickerTest, FollowsTheCatalogueAndFilters)
{
    // With the third setting false, the row for all products is not created, as checked just
    // below.
    open({"Filtrer par produit", "Les chiffres ne porteront que sur ce produit.", false, ProductChoice{"c3", "Batterie gel"}});
    const auto* sheet = ui::ZeryaSheet::of(body);
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(sheet->options().closeButton);
    EXPECT_EQ(body->findChild<QWidget*>("productPickerAll"), nullptr);
    // Until the stream delivers something, the sheet shows its loading widget and not an empty
    // catalogue.
    EXPECT_FALSE(body->loaded());
    EXPECT_TRUE(body->findChild<QWidget*>("productPickerLoading")->isVisible());

    deliver(pickerCatalogue());
    EXPECT_EQ(rows(Qt::DisplayRole), (QStringList{"Panneau Solaire 100W", "Pose de panneau", "Batterie gel"}));
    EXPECT_EQ(rows(ProductPickerModel::DetailRole).at(1), QStringLiteral("Service · désactivé · SOL-77"));
    EXPECT_EQ(rows(ProductPickerModel::ChosenRole), (QStringList{"false", "false", "true"}));
    test::shootWidget(body->window(), QStringLiteral("product_picker"));

    type("  PANNEAU ");
    EXPECT_EQ(body->query(), QStringLiteral("panneau"));
    EXPECT_EQ(rows(ProductPickerModel::IdRole), (QStringList{"a1", "b2"}));
    type("  Tondeuse");
    EXPECT_EQ(rows(ProductPickerModel::IdRole), QStringList());
    // The message quotes the normalised query, so "  Tondeuse" appears trimmed and in lower case.
    EXPECT_EQ(emptyText(), QStringLiteral("Aucune référence ne correspond à « tondeuse »."));

    // An item added elsewhere shows at once.
    catalogue.add(pickerCatalogue() + QList<CatalogItem>{pickerItem("d4", "Tondeuse")});
    // Each stream event carries the full catalogue, and the filter "tondeuse" stays in force, so
    // only one of the four items gives a row.
    ASSERT_TRUE(test::waitUntil([&] { return body->model()->rowCount() == 1; }));
    EXPECT_EQ(emptyText(), QString());

    // The inactive service can still be chosen.
    type("pose");
    auto* view = body->findChild<QListView*>("productPickerList");
    ASSERT_TRUE(view->isVisible());
    // List rows are not widgets, so the click goes to the viewport at the centre of the first row.
    // The filter "pose" matches b2 alone, which makes that row the service.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 0)).center());
    const auto chosen = test::await(std::move(*result));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, (ProductChoice{"b2", "Pose de panneau"}));
}

TEST_F(ProductPickerTest, AllProductsIsNotTheSameAsDismissing)
{
    open({"Filtrer par produit", {}, true, std::nullopt});
    // An empty list still counts as loaded, and the sheet then says that the catalogue is empty.
    deliver({});
    EXPECT_EQ(emptyText(), QStringLiteral("Aucun produit au catalogue."));
    auto* all = body->findChild<QWidget*>("productPickerAll");
    ASSERT_NE(all, nullptr);
    // Opening with no current product marks the row for all products as the selected one.
    EXPECT_TRUE(all->property("selected").toBool());
    EXPECT_TRUE(body->findChild<QWidget*>("productPickerAllCheck")->isVisible());
    ui::ZeryaSheet::dropFocusAndPop(body);
    EXPECT_EQ(test::await(std::move(*result)), std::nullopt);

    open({"Filtrer par produit", {}, true, std::nullopt});
    deliver(pickerCatalogue());
    EXPECT_EQ(rows(ProductPickerModel::ChosenRole), (QStringList{"false", "false", "false"}));
    QTest::mouseClick(body->findChild<QWidget*>("productPickerAll"), Qt::LeftButton);
    const auto chosen = test::await(std::move(*result));
    ASSERT_TRUE(chosen);
    // Choosing all products returns a value whose isAll is true and whose name is empty, whereas
    // dismissing returns no value.
    EXPECT_TRUE(chosen->isAll());
    EXPECT_TRUE(chosen->name.isEmpty());

    // This sheet is never answered; the fixture's destructor closes it.
    open({"Filtrer par produit", {}, true, ProductChoice{"a1", "Panneau Solaire 100W"}});
    deliver(pickerCatalogue());
    EXPECT_FALSE(body->findChild<QWidget*>("productPickerAll")->property("selected").toBool());
    EXPECT_EQ(rows(ProductPickerModel::ChosenRole), (QStringList{"true", "false", "false"}));
}

} // namespace
