#pragma once

// Builds the stock context of a sale from the workspace's stock settings,
// its branches and the levels of the user's branch.

#include "common/models/city.h"
#include "operations/models/stock_context.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {

struct StockContextCharge {
    models::StockContext context;
    QString cityId; // the branch whose levels were read; empty without one
    // The workspace's branches when stock is managed, for a sale that must
    // choose one because the user has none.
    QList<models::City> branches;
};

// The user's branch is the one whose identifier is `userCityId`; when none
// matches and `cityNameFallback` is not empty, the first branch with that
// (non-empty) name. Stock off, or any failure on the way, gives the
// default context: a sale never fails for want of stock figures.
QCoro::Task<StockContextCharge> chargerStockContext(QString tenantId, QString userCityId,
                                                    QString cityNameFallback = {},
                                                    std::shared_ptr<cloud::DocumentStore> documents = nullptr);

} // namespace zerya::data
