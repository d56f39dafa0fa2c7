/*
 * Keeps the hand-overs and shares of one branch up to date from two live queries and announces
 * each change with a single signal. The lists are stored unfiltered and the search is applied when
 * they are read, so a new query needs no new listening. Cancelling goes through a set of reserved
 * ids: reserve() first, then either release() or annuler(), which both free the id.
 */
#include "stock/state/stock_allocations.h"

#include <utility>

namespace zerya::state {

StockAllocations::StockAllocations(data::StockRepository repo, QObject* parent)
    : QObject(parent), m_repo(std::move(repo))
{
}

void StockAllocations::setBranch(const QString& cityId)
{
    // `m_listening` lets the first call through even with an empty id, which would equal the
    // initial `m_cityId`.
    if (m_listening && cityId == m_cityId)
        return;
    m_listening = true;
    m_cityId = cityId;
    // Emptied first, so the old branch's rows are not shown under the new one while its data is
    // awaited.
    m_handovers.clear();
    m_shares.clear();
    m_handoversSub = m_repo.watchHandovers({}, cityId).listen(
        [this](const QList<models::StockHandover>& list) {
            m_handovers = list;
            emit changed();
        },
        [this](std::exception_ptr) {
            // A failed query empties its own list only; the other one keeps its rows.
            m_handovers.clear();
            emit changed();
        });
    m_sharesSub = m_repo.watchAllocations(cityId).listen(
        [this](const QList<models::AgentStock>& list) {
            m_shares = list;
            emit changed();
        },
        [this](std::exception_ptr) {
            m_shares.clear();
            emit changed();
        });
    emit changed();
}

void StockAllocations::setQuery(const QString& query)
{
    // Stored as given. shares() looks for it in lower-cased names, so a query with capitals finds
    // no share.
    m_query = query;
    emit changed();
}

QList<models::StockHandover> StockAllocations::handovers() const
{
    QList<models::StockHandover> out;
    for (const models::StockHandover& h : m_handovers) {
        if (m_query.isEmpty() || h.searchIndex().contains(m_query))
            out.append(h);
    }
    return out;
}

QList<models::AgentStock> StockAllocations::shares() const
{
    QList<models::AgentStock> out;
    for (const models::AgentStock& s : m_shares) {
        // Only an exact zero is left out; a negative share stays visible.
        if (s.qte == 0)
            continue;
        if (!m_query.isEmpty() && !s.userName.toLower().contains(m_query)
            && !s.productName.toLower().contains(m_query))
            continue;
        out.append(s);
    }
    return out;
}

bool StockAllocations::reserve(const QString& handoverId)
{
    if (m_cancelling.contains(handoverId))
        return false;
    m_cancelling.insert(handoverId);
    return true;
}

void StockAllocations::release(const QString& handoverId)
{
    m_cancelling.remove(handoverId);
}

QCoro::Task<Attempt<QVariantMap>> StockAllocations::annuler(QString handoverId)
{
    // The repository outlives this object while the call is out.
    const data::StockRepository repo = m_repo;
    const QString verdict = QStringLiteral("cancel");
    const QString reason;
    Attempt<QVariantMap> done = co_await attempt(this, repo.confirmHandover(handoverId, verdict, reason));
    // Reached on failure too, as attempt() hands the error back as a value, so the hand-over can
    // be reserved again.
    m_cancelling.remove(handoverId);
    co_return done;
}

} // namespace zerya::state
