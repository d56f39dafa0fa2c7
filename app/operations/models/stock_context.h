#pragma once

// What a sale knows of stock, read once when the sale screen or the
// operation sheet opens. The default context tracks nothing and blocks
// nothing.

#include <QMap>
#include <QString>

namespace zerya::models {

struct StockContext {
    bool enabled = false;
    bool blockSaleWithoutStock = false;
    QString cityName; // the user's branch; empty when not found
    QMap<QString, double> levels; // available quantity per product identifier

    double dispo(const QString& productId) const { return levels.value(productId, 0.0); }
    bool operator==(const StockContext&) const = default;
};

} // namespace zerya::models
