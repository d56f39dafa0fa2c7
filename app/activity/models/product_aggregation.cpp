/*
 * Folds operation lines and stock into one ordered entry per product, and adds up amounts per
 * currency. Operations go first, so that the stock only fills in products that did not move.
 */
#include "activity/models/product_aggregation.h"

namespace zerya::models {

ProductAggs aggregateProducts(const QList<FieldOperation>& operations, const QMap<QString, double>& stockLeft,
                              const QMap<QString, QString>& stockNames)
{
    ProductAggs out;
    for (const FieldOperation& op : operations) {
        for (const OperationLine& line : op.lines) {
            const QString key = line.productId.isEmpty() ? line.name : line.productId;
            // The first line met fixes the name and the nature; later ones only add to the
            // figures.
            if (!out.contains(key))
                out.insert(key, ProductAgg(line.name, line.nature, line.productId));
            ProductAgg& agg = out[key];
            agg.qte += line.qte;
            // Price times quantity, whatever was paid: 2 units at 15 add 30 in the line's
            // currency.
            agg.montants[line.devise] += line.pv * double(line.qte);
        }
    }
    for (auto it = stockLeft.cbegin(); it != stockLeft.cend(); ++it) {
        if (out.contains(it.key()))
            continue;
        // Quantity stays 0 with no amounts; without a known name the identifier stands in.
        out.insert(it.key(), ProductAgg(stockNames.value(it.key(), it.key()), QStringLiteral("produit"), it.key()));
    }
    return out;
}

MontantsParDevise totalsByDevise(const QList<ProductAgg>& products)
{
    MontantsParDevise out;
    for (const ProductAgg& p : products) {
        for (const QString& devise : p.montants.keys())
            out[devise] += p.montants.value(devise);
    }
    return out;
}

MontantsParDevise totalsByDevise(const ProductAggs& products)
{
    QList<ProductAgg> values;
    values.reserve(products.size());
    for (const QString& key : products.keys())
        values << products.value(key);
    return totalsByDevise(values);
}

} // namespace zerya::models
