/*
 * Checks how operation lines and entrusted stock are merged into one entry per product, and how
 * the amounts of those entries are then totalled by currency. Small builders make the lines,
 * operations and expected entries; the tests compare the keys first, because order counts, and
 * then the values.
 */
#include "activity/models/product_aggregation.h"

#include <gtest/gtest.h>

using namespace zerya;
using models::FieldOperation;
using models::OperationLine;
using models::ProductAgg;

namespace {

// The amount of a line is pv times qte, in the line's own currency.
OperationLine paLine(const QString& productId, const QString& name, const QString& devise, double pv, qint64 qte,
                     const QString& nature = QStringLiteral("produit"))
{
    OperationLine l;
    l.productId = productId;
    l.name = name;
    l.nature = nature;
    l.devise = devise;
    l.pv = pv;
    l.qte = qte;
    return l;
}

FieldOperation paOp(QList<OperationLine> lines, models::OperationKind kind = models::OperationKind::sale)
{
    FieldOperation op;
    op.kind = kind;
    op.lines = std::move(lines);
    return op;
}

// Amounts are inserted in the order given, and that order is compared too, so list currencies in
// the order the lines meet them.
ProductAgg paAgg(const QString& name, const QString& nature, const QString& id, qint64 qte,
                 QList<std::pair<QString, double>> montants)
{
    ProductAgg a(name, nature, id);
    a.qte = qte;
    for (const auto& [devise, amount] : montants)
        a.montants.insert(devise, amount);
    return a;
}

} // namespace

TEST(ProductAggregation, GroupsLinesAndAddsTheStockOnlyProducts)
{
    struct Case {
        const char* name;
        QList<FieldOperation> operations;
        QMap<QString, double> stock;
        QMap<QString, QString> stockNames;
        QList<std::pair<QString, ProductAgg>> expected; // in order
    };
    const QString usd = QStringLiteral("USD");
    const QString cdf = QStringLiteral("CDF");
    // The key is the product id, or the name when the id is empty. In the first case 10 × 2 + 12 ×
    // 1 gives 32 for 3 units; name and nature stay those of the first line, and the demo counts
    // like the sale. In the second, the id "Papier" joins the entry keyed by that name: 6 units
    // and 7 USD, with the product id still empty. Stock never adds to the quantity: p1 holds 4 but
    // shows the 1 sold, and p3, without a stock name, is named by its id.
    const QList<Case> cases = {
        {"same id, other name: one entry named after the first line",
         {paOp({paLine("p1", "Caisse", usd, 10, 2)}),
          paOp({paLine("p1", "Caisse enregistreuse", usd, 12, 1, "service")}, models::OperationKind::demo)},
         {},
         {},
         {{"p1", paAgg("Caisse", "produit", "p1", 3, {{usd, 32}})}}},
        {"no id: grouped by name; a name equal to an id shares its entry",
         {paOp({paLine("", "Papier", usd, 1, 4), paLine("", "Papier", usd, 1, 1), paLine("Papier", "Rouleau", usd, 2, 1)})},
         {},
         {},
         {{"Papier", paAgg("Papier", "produit", "", 6, {{usd, 7}})}}},
        {"empty id and name: the empty key",
         {paOp({paLine("", "", usd, 3, 1)})},
         {},
         {},
         {{"", paAgg("", "produit", "", 1, {{usd, 3}})}}},
        {"sold and entrusted: one entry; entrusted only: produit, no amounts",
         {paOp({paLine("p1", "Caisse", usd, 10, 1, "service")})},
         {{"p1", 4}, {"p2", 2}, {"p3", 1}},
         {{"p2", "Terminal"}},
         {{"p1", paAgg("Caisse", "service", "p1", 1, {{usd, 10}})},
          {"p2", paAgg("Terminal", "produit", "p2", 0, {})},
          {"p3", paAgg("p3", "produit", "p3", 0, {})}}},
        {"a quantity of 0 still shows its currency; two currencies stay apart",
         {paOp({paLine("p1", "Caisse", cdf, 5000, 0), paLine("p1", "Caisse", usd, 10, 2)})},
         {},
         {},
         {{"p1", paAgg("Caisse", "produit", "p1", 2, {{cdf, 0}, {usd, 20}})}}},
        {"nothing at all", {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const models::ProductAggs got = models::aggregateProducts(c.operations, c.stock, c.stockNames);
        QStringList keys;
        for (const auto& e : c.expected)
            keys << e.first;
        // Compares whole key lists, so an extra, missing or misplaced entry fails here, before
        // values are looked up.
        EXPECT_EQ(got.keys(), keys);
        for (const auto& [key, agg] : c.expected) {
            const ProductAgg g = got.value(key);
            EXPECT_EQ(g.name, agg.name);
            EXPECT_EQ(g.nature, agg.nature);
            EXPECT_EQ(g.productId, agg.productId);
            EXPECT_EQ(g.qte, agg.qte);
            // Checked before the amounts, so that a currency whose amount is 0 must be there and
            // not merely read as 0.
            EXPECT_EQ(g.montants.keys(), agg.montants.keys());
            for (const QString& d : agg.montants.keys())
                EXPECT_DOUBLE_EQ(g.montants.value(d), agg.montants.value(d)) << d.toStdString();
        }
    }
}

TEST(ProductAggregation, TotalsByDeviseKeepTheOrderFirstMet)
{
    // p1 collects 2000 CDF and then 10 USD, p2 collects 50 USD and then 40 EUR, so USD totals 60
    // and the order is CDF, USD, EUR.
    const QList<FieldOperation> ops = {
        paOp({paLine("p1", "Caisse", "CDF", 1000, 2), paLine("p2", "Terminal", "USD", 50, 1)}),
        paOp({paLine("p2", "Terminal", "EUR", 40, 1), paLine("p1", "Caisse", "USD", 5, 2)}),
    };
    // p9 is in stock only and has no amounts, so it brings no currency into the totals.
    const models::MontantsParDevise totals = models::totalsByDevise(models::aggregateProducts(ops, {{"p9", 1}}, {}));
    EXPECT_EQ(totals.keys(), (QStringList{"CDF", "USD", "EUR"}));
    EXPECT_DOUBLE_EQ(totals.value("CDF"), 2000);
    EXPECT_DOUBLE_EQ(totals.value("USD"), 60);
    EXPECT_DOUBLE_EQ(totals.value("EUR"), 40);
    EXPECT_TRUE(models::totalsByDevise(models::aggregateProducts({}, {}, {})).isEmpty());
}
