#pragma once

// The periods the agents' performance sections loaded for one signed-in
// workspace, by workspace, period and day: another workspace or the next day
// never reads as current. The activity module's work owns it for the
// workspace's session and closes it at sign-out, so the next account never
// sees this workspace's figures.

#include "session/module.h"
#include "targets/targets_model.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>

namespace zerya::state {

class WorkspaceSession;

// One loaded period.
struct PerformanceRecord {
    models::SalesTargets company;
    QList<models::TargetIndicator> indicators;
    QList<models::SalesResult> results;
    QMap<QString, models::SalesTargets> targets; // by member uid
};

class PerformanceCache {
public:
    static QString key(const QString& tenantId, models::TargetPeriod period, const QDateTime& now);

    const PerformanceRecord* find(const QString& key) const;
    bool contains(const QString& key) const { return m_records.contains(key); }
    // Kept only when nothing emptied the cache since `epoch` was read, and
    // while the session is open.
    void insert(const QString& key, const PerformanceRecord& record, quint64 epoch);
    // Moves on at each emptying: a load begun before it stores nothing.
    quint64 epoch() const { return m_epoch; }
    void clear();
    // The session ended: emptied, and it keeps nothing from now on.
    void close();
    bool isEmpty() const { return m_records.isEmpty(); }

private:
    QHash<QString, PerformanceRecord> m_records;
    quint64 m_epoch = 0;
    bool m_closed = false;
};

// The activity module's work for one workspace: the performance cache.
class ActivityWork final : public session::WorkspaceWork {
public:
    ActivityWork() : m_performance(std::make_shared<PerformanceCache>()) {}

    // The session's, when the activity module is installed.
    static ActivityWork* of(const WorkspaceSession* session);

    // Shared with the sections' loads, which may end after the session.
    const std::shared_ptr<PerformanceCache>& performance() const { return m_performance; }

    void end() override { m_performance->close(); }

private:
    std::shared_ptr<PerformanceCache> m_performance;
};

} // namespace zerya::state
