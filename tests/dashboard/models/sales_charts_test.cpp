/*
 * Checks the figures behind the sales charts: the monthly trend per currency, the category totals
 * of one month, and the texts and colours shown with them. The helpers build operations, lines and
 * catalogue items in memory, and the tests hand these to the model's functions together with the
 * user's choices. The first two tests fix the rules for a single line: whether it passes the
 * product filter and which category label it gets. The third runs salesFigures over one list of
 * operations with different choices and compares the results with each other.
 */
#include "dashboard/models/sales_charts.h"

#include "common/models/montant_texte.h"

#include <gtest/gtest.h>

using namespace zerya;
using namespace zerya::models;

namespace {

// A line counts for pv × qte, so pv 10 and qte 2 give 20. The product and category arguments
// default to empty, which is itself a case the model must handle: a line without an id or a
// category.
OperationLine scLine(QString devise, double pv, qint64 qte, QString productId = {}, QString name = {},
                     QString idCategorie = {})
{
    OperationLine l;
    l.devise = std::move(devise);
    l.pv = pv;
    l.qte = qte;
    l.productId = std::move(productId);
    l.name = std::move(name);
    l.idCategorie = std::move(idCategorie);
    return l;
}

// The month is given from 1 to 12 but the trend is indexed from 0, so an operation built with
// month 2 is read back at [1]. No totals detail is set; the expected amounts come from the lines.
FieldOperation scOp(OperationKind kind, QString city, int month, QList<OperationLine> lines, int day = 10)
{
    FieldOperation op;
    op.kind = kind;
    op.city = std::move(city);
    // Noon local time: the month is the local one whatever the zone.
    op.createdAt = QDateTime(QDate(2026, month, day), QTime(12, 0)).toUTC();
    op.lines = std::move(lines);
    return op;
}

CatalogItem scItem(QString id, QString idCategorie, QString categoryName)
{
    CatalogItem item;
    item.id = std::move(id);
    item.idCategorie = std::move(idCategorie);
    item.categoryName = std::move(categoryName);
    return item;
}

} // namespace

// An id on the line settles the match, whatever the name says. The name decides only when the line
// has no id, and it is then compared whole, ignoring case and outer spaces.
TEST(SalesChartsModel, ProductMatch)
{
    const ProduitFiltre coca{QStringLiteral("p1"), QStringLiteral("Coca Cola")};
    struct Case {
        const char* what;
        OperationLine line;
        std::optional<ProduitFiltre> filter;
        bool passes;
    };
    const Case cases[] = {
        {"no filter", scLine("USD", 1, 1, "p9", "Fanta"), std::nullopt, true},
        {"same id", scLine("USD", 1, 1, "p1", "Autre nom"), coca, true},
        {"other id, same name", scLine("USD", 1, 1, "p2", "Coca Cola"), coca, false},
        {"no id, name in another case with spaces", scLine("USD", 1, 1, "", "  coca COLA  "), coca, true},
        {"no id, other name", scLine("USD", 1, 1, "", "Coca"), coca, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ligneEst(c.line, c.filter), c.passes) << c.what;

    // Both lines of one product pass a filter chosen from the catalogue.
    SalesChoices choices;
    choices.produit = coca;
    const QList<FieldOperation> ops{scOp(OperationKind::sale, "Gombe", 2,
                                         {scLine("USD", 10, 2, "p1", "Coca Cola"), scLine("USD", 5, 1, "", " coca cola "),
                                          scLine("USD", 100, 1, "p2", "Fanta")})};
    // The line with the id gives 10 × 2 and the one matched by name 5 × 1, so 25 in February. The
    // 100 of the other product stays out.
    EXPECT_DOUBLE_EQ(trendDe(ops, choices).value("USD")[1], 25.0);
}

TEST(SalesChartsModel, CategoryLabelFallbacks)
{
    const QHash<QString, QString> names{{"c1", "Boissons"}, {"c2", "Snacks"}, {"cvide", ""}};
    // p3 and p4 share the category c9 under two written names, so the order of this list matters:
    // the first one gives the label.
    const CatalogueIndex catalogue = CatalogueIndex::fromItems({
        scItem("p1", "c2", "Snacks écrits"),
        scItem("p2", "cx", "Hygiène"),
        scItem("p3", "c9", "Première"),
        scItem("p4", "c9", "Seconde"),
        scItem("p5", "", ""),
    });
    struct Case {
        const char* what;
        OperationLine line;
        QString label;
    };
    // A known category with an empty name is not the same as an unknown one. With "zz" the label
    // comes from the name of the item's category c2, "Snacks"; with "cvide" it goes straight to
    // the name written on the item, "Snacks écrits". An id that nothing explains is shown by its
    // last four characters.
    const Case cases[] = {
        {"the line's category", scLine("USD", 1, 1, "p1", "", "c1"), "Boissons"},
        {"unknown category: the item's category", scLine("USD", 1, 1, "p1", "", "zz"), "Snacks"},
        {"empty name: the item's written name", scLine("USD", 1, 1, "p1", "", "cvide"), "Snacks écrits"},
        {"item's category unnamed: its written name", scLine("USD", 1, 1, "p2", "", ""), "Hygiène"},
        {"written on the first item of the category", scLine("USD", 1, 1, "", "", "c9"), "Première"},
        {"long unknown id", scLine("USD", 1, 1, "", "", "a1b2c3d4e5"), "Catégorie …d4e5"},
        {"short unknown id", scLine("USD", 1, 1, "", "", "ab12"), "Catégorie …ab12"},
        {"no category anywhere", scLine("USD", 1, 1, "p5", "", ""), "Sans catégorie"},
        {"unknown product, no category", scLine("USD", 1, 1, "nope", "", ""), "Sans catégorie"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(categoryLabel(c.line, names, catalogue), c.label) << c.what;
}

TEST(SalesChartsModel, AggregatesByMonthCurrencyBranchAndCategory)
{
    const QHash<QString, QString> names{{"c1", "Boissons"}, {"c2", "Snacks"}};
    const CatalogueIndex catalogue;
    const QList<FieldOperation> ops{
        scOp(OperationKind::sale, "Gombe", 1, {scLine("USD", 10, 2, "", "", "c1"), scLine("CDF", 5000, 1, "", "", "c2")}),
        scOp(OperationKind::invoice, "Limete", 1, {scLine("USD", 0.1, 3, "", "", "c2")}),
        scOp(OperationKind::sale, "Gombe", 3, {scLine("USD", 7.5, 1, "", "", "c1")}),
        // Demos never count, in either card, and give no currency of their own to the charts.
        scOp(OperationKind::demo, "Gombe", 1, {scLine("USD", 1000, 1, "", "", "c1")}),
        scOp(OperationKind::sale, "Kintambo", 1, {scLine("EUR", 40, 1)}),
    };

    SalesChoices all;
    all.month = 1;
    // With no branch, currency or product chosen, the trend takes in the sales and the invoice of
    // the three branches.
    const SalesFigures f = salesFigures(ops, all, names, catalogue);
    EXPECT_EQ(f.trend.keys(), (QStringList{"USD", "CDF", "EUR"})); // first met
    // 10 × 2 from Gombe and 0.1 × 3 from Limete. The demo's 1000 would show here if it were
    // counted.
    EXPECT_DOUBLE_EQ(f.trend.value("USD")[0], 20.3);                 // summed in cents
    EXPECT_DOUBLE_EQ(f.trend.value("USD")[2], 7.5);
    EXPECT_DOUBLE_EQ(f.trend.value("USD")[1], 0.0);
    EXPECT_DOUBLE_EQ(f.trend.value("CDF")[0], 5000.0);
    EXPECT_EQ(f.devises, (QStringList{"CDF", "EUR", "USD"}));
    ASSERT_EQ(f.pie.size(), 3);
    // Without a chosen currency the categories add amounts as they are, with no conversion: 5000
    // CDF and 0.3 USD make 5000.3. The pairs are compared exactly, so a rounding residue in the
    // sum would fail here. Slices run from the largest down.
    EXPECT_EQ(f.pie.at(0), (QPair<QString, double>{"Snacks", 5000.3}));
    EXPECT_EQ(f.pie.at(1), (QPair<QString, double>{"Sans catégorie", 40}));
    EXPECT_EQ(f.pie.at(2), (QPair<QString, double>{"Boissons", 20}));

    SalesChoices gombeUsd = all;
    gombeUsd.branch = "Gombe";
    gombeUsd.currency = "USD";
    const SalesFigures g = salesFigures(ops, gombeUsd, names, catalogue);
    EXPECT_EQ(g.trend.keys(), QStringList{"USD"});
    // The 0.3 sold in Limete and the 5000 CDF drop out, which leaves 10 × 2.
    EXPECT_DOUBLE_EQ(g.trend.value("USD")[0], 20.0);
    EXPECT_EQ(g.pie, (QList<QPair<QString, double>>{{"Boissons", 20}}));
    // Currencies of the chooser ignore the branch and product filters.
    EXPECT_EQ(g.devises, f.devises);

    // The month moves only the category figures.
    SalesChoices march = all;
    march.month = 3;
    const SalesFigures m = salesFigures(ops, march, names, catalogue);
    EXPECT_EQ(m.trend, f.trend);
    EXPECT_EQ(m.pie, (QList<QPair<QString, double>>{{"Boissons", 7.5}}));

    SalesChoices nothing = all;
    nothing.branch = "Ailleurs";
    // A filter that matches nothing gives no currency at all, not a currency with months at 0.
    EXPECT_TRUE(salesFigures(ops, nothing, names, catalogue).trend.isEmpty());
}

TEST(SalesChartsModel, SharesAndNumberTexts)
{
    // Shares are rounded one by one and not adjusted to reach 100: three equal parts show 99 in
    // total.
    EXPECT_EQ(partsPourcent({{"a", 1}, {"b", 1}, {"c", 1}}), (QStringList{"33%", "33%", "33%"}));
    EXPECT_EQ(partsPourcent({{"a", 3}, {"b", 1}}), (QStringList{"75%", "25%"}));
    // A total of 0 has no shares to compute, so the slice gets an empty text.
    EXPECT_EQ(partsPourcent({{"a", 0}}), QStringList{QString()});

    // The section's figures and axis, as every screen writes amounts.
    const std::pair<double, const char*> ns[] = {{1234567.5, "1 234 567,50"}, {999, "999"}, {-1500, "-1 500"},
                                                 {1500, "1 500"},          {0, "0"},     {0.05, "0,05"},
                                                 {-0.5, "-0,50"},          {100000, "100 000"}};
    for (const auto& [v, text] : ns)
        EXPECT_EQ(montantTexte(v), QString::fromUtf8(text)) << v;

    // From 1000 up the amount is divided and keeps one decimal even when it is 0, as in "1,0k";
    // below that it has no suffix. The sign does not change the scale: -2500 gives "-2,5k".
    const std::pair<double, const char*> cs[] = {{1500, "1,5k"},     {2345678, "2,3M"}, {999, "999"},
                                                 {1000000, "1,0M"},  {1000, "1,0k"},    {-2500, "-2,5k"},
                                                 {0, "0"}};
    for (const auto& [v, text] : cs)
        EXPECT_EQ(montantCourt(v), QString::fromUtf8(text)) << v;

    EXPECT_EQ(paletteRgb(0), 0xFFE4322Bu);
    // Index 13 takes the colour of index 1, so the colours repeat when there are many slices.
    EXPECT_EQ(paletteRgb(13), paletteRgb(1));
}
