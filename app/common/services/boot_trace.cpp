/*
 * Times start-up milestones against a stopwatch that starts when the trace is constructed, so the
 * process's times count from the first use of instance(). Times and details are stored under the
 * step's own text, which is also the key to look them up.
 */
#include "common/services/boot_trace.h"

#include <QStringList>

namespace zerya::services {

BootTrace::BootTrace()
{
    m_chrono.start();
}

QStringList BootTrace::steps()
{
    return instance().listedSteps();
}

QStringList BootTrace::listedSteps() const
{
    // Until the local backend is marked, Firebase's step is listed, reached or not.
    const QString& opening = m_temps.contains(kLocalBackend) ? kLocalBackend : kFirebase;
    return {opening, kSession, kWorkspaceName, kFirstList, kChipCounters};
}

BootTrace& BootTrace::instance()
{
    static BootTrace trace;
    return trace;
}

void BootTrace::mark(const QString& step, const std::optional<QString>& detail)
{
    // A repeated mark is dropped whole, its detail included.
    if (m_temps.contains(step))
        return;
    m_temps.insert(step, m_chrono.elapsed());
    if (detail)
        m_details.insert(step, *detail);
}

std::optional<qint64> BootTrace::time(const QString& step) const
{
    const auto it = m_temps.constFind(step);
    return it == m_temps.cend() ? std::nullopt : std::optional<qint64>(*it);
}

std::optional<QString> BootTrace::detail(const QString& step) const
{
    const auto it = m_details.constFind(step);
    return it == m_details.cend() ? std::nullopt : std::optional<QString>(*it);
}

} // namespace zerya::services
