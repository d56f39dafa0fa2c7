/*
 * Keeps loaded performance records under text keys; a caller reads the epoch before a load and
 * hands it back on insert, so a result that outlived a clear() or close() is dropped.
 */
#include "activity/state/performance_cache.h"

#include "session/workspace_session.h"

namespace zerya::state {

QString PerformanceCache::key(const QString& tenantId, models::TargetPeriod period, const QDateTime& now)
{
    // The day is the local one: the key changes at local midnight, not at UTC midnight.
    return tenantId + QLatin1Char('|') + models::periodName(period) + QLatin1Char('|') +
           now.toLocalTime().date().toString(Qt::ISODate);
}

const PerformanceRecord* PerformanceCache::find(const QString& key) const
{
    const auto it = m_records.constFind(key);
    // Points into the hash, so the next insert or clear may invalidate it.
    return it != m_records.cend() ? &*it : nullptr;
}

void PerformanceCache::insert(const QString& key, const PerformanceRecord& record, quint64 epoch)
{
    if (m_closed || epoch != m_epoch)
        return;
    m_records.insert(key, record);
}

void PerformanceCache::clear()
{
    m_records.clear();
    ++m_epoch;
}

void PerformanceCache::close()
{
    clear();
    m_closed = true;
}

ActivityWork* ActivityWork::of(const WorkspaceSession* session)
{
    return session ? session->work<ActivityWork>() : nullptr;
}

} // namespace zerya::state
