/*
 * Sums an agent's allocations into one quantity per product, and gives empty maps on failure.
 * fetchStockLeft builds a repository, hands it to slAllocations for one snapshot and puts a
 * deadline on that read.
 */
#include "activity/data/stock_left.h"

#include "base/tasks.h"
#include "base/timeout.h"
#include "stock/data/stock_repository.h"

#include <utility>

namespace zerya::data {

namespace {

constexpr qint64 slStockBoundMs = 10000;

// Takes the repository by value, so it stays alive in the coroutine while the first snapshot is
// awaited.
QCoro::Task<QList<models::AgentStock>> slAllocations(data::StockRepository repo, QString uid)
{
    QCoro::Task<QList<models::AgentStock>> first = firstOf(repo.watchAllocations({}, uid));
    QList<models::AgentStock> rows = co_await std::move(first);
    co_return rows;
}

} // namespace

QCoro::Task<StockLeft> fetchStockLeft(QString tenantId, QString uid, std::shared_ptr<cloud::DocumentStore> documents)
{
    StockLeft out;
    try {
        data::StockRepository repo(tenantId, std::move(documents));
        QCoro::Task<QList<models::AgentStock>> read = slAllocations(std::move(repo), uid);
        QCoro::Task<QList<models::AgentStock>> bounded = withDeadline(std::move(read), slStockBoundMs);
        const QList<models::AgentStock> rows = co_await std::move(bounded);
        for (const models::AgentStock& a : rows) {
            // Several allocations of one product add up: 3 and 2 give 5.
            out.quantites[a.productId] += a.qte;
            if (!a.productName.trimmed().isEmpty())
                out.noms.insert(a.productId, a.productName);
        }
    } catch (const std::exception&) {
        // Drops a sum left half done by the failure.
        out = StockLeft();
    }
    co_return out;
}

} // namespace zerya::data
