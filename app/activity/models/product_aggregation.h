#pragma once

// One line per product out of an agent's field operations and the stock
// entrusted to the agent: units moved, their worth per currency, and the
// entrusted products that did not move.

#include "base/ordered_map.h"
#include "common/models/field_operation.h"

#include <QList>
#include <QMap>
#include <QString>

#include <utility>

namespace zerya::models {

struct ProductAgg {
    QString name;
    QString nature;
    QString productId; // may be empty
    qint64 qte = 0;
    MontantsParDevise montants; // pv × qte per currency

    ProductAgg() = default;
    ProductAgg(QString name, QString nature, QString productId)
        : name(std::move(name)), nature(std::move(nature)), productId(std::move(productId))
    {
    }

    bool operator==(const ProductAgg&) const = default;
};

using ProductAggs = OrderedMap<QString, ProductAgg>;

// Keyed by the line's productId, or its name when the id is empty; products
// in the order first met, then the stock-only ones in the stock map's order.
ProductAggs aggregateProducts(const QList<FieldOperation>& operations, const QMap<QString, double>& stockLeft,
                              const QMap<QString, QString>& stockNames);

// The amounts of the lines summed per currency, in the order first met.
MontantsParDevise totalsByDevise(const QList<ProductAgg>& products);
// The values of the map, in its order.
MontantsParDevise totalsByDevise(const ProductAggs& products);

} // namespace zerya::models
