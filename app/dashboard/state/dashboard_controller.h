#pragma once

// The dashboard's filters, its cache of reports per filter signature and its
// two loads: the normal one (spinner, cache first unless forced) and the
// silent one (no spinner, dropped when the filters changed meanwhile). A
// normal load that ends after the filters moved on only fills the cache.

#include "dashboard/data/analytics_repository.h"
#include "dashboard/models/analytics_report.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zerya::dashboard {

struct DashboardPeriod {
    QDateTime start; // local
    QDateTime end;   // local, the last day at 23:59:59
    bool operator==(const DashboardPeriod&) const = default;
};

// The `days`-day period ending today: today 23:59:59 back to the first day's
// midnight, (days - 1) x 24 hours before today's.
DashboardPeriod presetRange(int days, const QDateTime& now);
// The chip of `preset` reads as chosen: same start day (whole days, truncated)
// and ends less than 24 whole hours apart.
bool presetSelected(const DashboardPeriod& current, const DashboardPeriod& preset);
// A picked range of days: the first day's midnight to the last day's 23:59:59.
DashboardPeriod pickedRange(const QDate& first, const QDate& last);
// "03/03/2026 — 05/03/2026".
QString periodLabel(const DashboardPeriod& period);
// "07/03 à 09:05".
QString stamp(const QDateTime& at);
// start ms | end ms | agent uid | stage, empty texts for no filter.
QString dashboardSignature(const DashboardPeriod& period, const std::optional<QString>& agentUid,
                           const std::optional<QString>& stage);
// The loyalty record as a map its own fromMap reads back unchanged: what the
// loyalty block is handed by name.
QVariantMap fidelisationMap(const models::FidelisationReport& report);

class DashboardController : public QObject {
    Q_OBJECT
public:
    explicit DashboardController(data::AnalyticsRepository repository, QObject* parent = nullptr);

    const DashboardPeriod& range() const { return m_range; }
    const std::optional<QString>& agentUid() const { return m_agentUid; }
    const std::optional<QString>& stage() const { return m_stage; }
    QString signature() const;

    // Each change runs a normal load (cache first).
    void setRange(const DashboardPeriod& range);
    void setAgent(std::optional<QString> uid);
    void setStage(std::optional<QString> stage);

    // The normal load of the current filters; `force` empties the cache first.
    QCoro::Task<void> refresh(bool force = false);
    // The silent load: no spinner; its report is kept only while the
    // filters stay as they were, and a failure changes nothing.
    QCoro::Task<void> rafraichirEnSilence();

    const std::optional<models::AnalyticsReport>& report() const { return m_report; }
    bool isLoading() const { return m_loading; }
    bool silentRunning() const { return m_silent; }
    const std::optional<QString>& error() const { return m_error; }
    bool exporting() const { return m_exporting; }
    void setExporting(bool exporting);

    int cacheSize() const { return m_cache.size(); }
    bool isCached(const QString& signature) const { return m_cache.contains(signature); }
    std::optional<models::AnalyticsReport> cached(const QString& signature) const;

signals:
    // Loading, error, exporting or the silent mark moved.
    void changed();
    // Another report is shown (fresh or from the cache).
    void reportShown();
    // A normal load's answer came, for these filters (the current ones or not).
    void loadEnded(const QString& signature, bool succeeded);

private:
    data::AnalyticsRepository m_repository;
    DashboardPeriod m_range;
    std::optional<QString> m_agentUid;
    std::optional<QString> m_stage;
    std::optional<models::AnalyticsReport> m_report;
    bool m_loading = true;
    bool m_silent = false;
    bool m_exporting = false;
    std::optional<QString> m_error;
    QHash<QString, models::AnalyticsReport> m_cache;
};

} // namespace zerya::dashboard
