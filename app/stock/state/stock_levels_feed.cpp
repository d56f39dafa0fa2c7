/*
 * Feeds the stock levels of one branch, first from a quick read of the products on a page, then
 * from a subscription to the whole branch. setBranch() resets everything and leaves the
 * subscription for later, so that a readPage() called right after it goes first and starts the
 * subscription itself. Queued operations are followed separately and combined with stored levels
 * on request.
 */
#include "stock/state/stock_levels_feed.h"

#include "base/guarded_await.h"
#include "sync/argent_en_file.h"

#include <QMetaObject>

#include <utility>

namespace zerya::state {

StockLevelsFeed::StockLevelsFeed(data::StockRepository repo, QueueSource queue, QObject* parent)
    : QObject(parent), m_repo(std::move(repo)), m_queueSource(std::move(queue))
{
}

void StockLevelsFeed::start()
{
    const Stream<QList<models::ArgentEnFile>> file =
        m_queueSource ? m_queueSource() : sync::argentEnFile(m_repo.tenantId());
    // An error is ignored and leaves the last rows in place.
    m_queueSub = file.listen(
        [this](const QList<models::ArgentEnFile>& rows) {
            m_queue = rows;
            emit queueChanged();
        },
        [](std::exception_ptr) {});
}

bool StockLevelsFeed::setBranch(const QString& cityId)
{
    if (m_listening && cityId == m_cityId)
        return false;
    m_listening = true;
    m_cityId = cityId;
    // A number rather than the city id: after going from A to B and back to A, a read begun on the
    // first visit is still recognised as stale.
    ++m_branch;
    m_levelsSub = Subscription();
    m_pageAsked = false;
    m_branchAsked = false;
    m_wholeSeen = false;
    // Runs once control is back in the event loop, which gives the caller time to ask for a page.
    // It does nothing if the branch has changed again or if a page read has taken over.
    QMetaObject::invokeMethod(
        this,
        [this, branch = m_branch] {
            if (branch == m_branch && !m_pageAsked && !m_branchAsked)
                listenToBranch();
        },
        Qt::QueuedConnection);
    return true;
}

void StockLevelsFeed::listenToBranch()
{
    m_branchAsked = true;
    m_levelsSub = m_repo.watchLevelChanges(m_cityId).listen(
        [this](const data::StockLevelChanges& changes) {
            if (changes.whole)
                m_wholeSeen = true;
            emit levelsChanged(changes);
        },
        [this](std::exception_ptr) {
            // The whole branch no longer holds, so a page read may publish its levels again.
            m_wholeSeen = false;
            emit levelsLost();
        });
}

QCoro::Task<void> StockLevelsFeed::readPage(QStringList productIds)
{
    m_pageAsked = true;
    const quint64 branch = m_branch;
    // The repository outlives this object while the read is out.
    const data::StockRepository repo = m_repo;
    const QString cityId = m_cityId;
    const auto found = co_await attempt(this, repo.fetchLevelsOf(cityId, productIds));
    // A failure: the whole branch will tell.
    if (branch != m_branch)
        co_return;
    // Once the whole branch is in, it alone says what holds.
    if (found && !m_wholeSeen) {
        data::StockLevelChanges changes;
        changes.set = *found;
        emit levelsChanged(changes);
    }
    // Also reached when the read failed; the flag keeps a second page read from subscribing again.
    if (!m_branchAsked)
        listenToBranch();
}

QMap<QString, double> StockLevelsFeed::withQueue(const QMap<QString, double>& stored) const
{
    if (m_cityId.isEmpty())
        return {};
    return sync::stockAvecLaFile(stored, m_queue, m_cityId, m_repo.tenantId());
}

} // namespace zerya::state
