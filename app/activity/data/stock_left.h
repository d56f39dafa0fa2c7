#pragma once

// What an agent still holds of the stock entrusted to him, read once from
// his allocations.

#include <QMap>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {

// The stock an agent holds: quantity per product identifier, and the
// product's name when its allocation names it (untrimmed, the last wins).
struct StockLeft {
    QMap<QString, double> quantites;
    QMap<QString, QString> noms;
    bool operator==(const StockLeft&) const = default;
};

// The first snapshot of the agent's allocations, 10 s at most; any failure
// gives two empty maps.
QCoro::Task<StockLeft> fetchStockLeft(QString tenantId, QString uid,
                                      std::shared_ptr<cloud::DocumentStore> documents = nullptr);

} // namespace zerya::data
