#pragma once

// The dashboard's block of the sales agents' performance: for the day, the
// week or the month, the team's gauges and one row per staff member with
// active targets, measured against their targets. Loaded periods stay in
// the workspace session's cache (`activity/state/performance_cache.h`),
// shared by every section of the session, until the refresh control or the
// sign-out empties it; a section outside a session keeps its own.

#include "activity/state/performance_cache.h"
#include "common/cloud/callable_client.h"
#include "common/models/reglages_presence.h"
#include "session/app_context.h"
#include "targets/targets_model.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QTableWidget;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

struct ScreenArgs;

class PerformanceSection : public QWidget {
    Q_OBJECT

public:
    struct Deps {
        std::shared_ptr<cloud::DocumentStore> documents; // null: the process's cloud connection
        data::CallableClient client; // the results function
    };

    using Record = state::PerformanceRecord;

    PerformanceSection(QString tenantId, const state::AppContext& context, QWidget* parent = nullptr);
    PerformanceSection(QString tenantId, const state::AppContext& context, Deps deps, QWidget* parent = nullptr);
    ~PerformanceSection() override;

    // Loads the chosen period: from the cache when it holds it, else from
    // the cloud; `force` empties the cache first.
    QCoro::Task<void> charger(bool force = false);
    // Chooses a period and loads it.
    void choisir(models::TargetPeriod period);

    models::TargetPeriod periode() const { return m_period; }
    bool enChargement() const { return m_loading; }
    bool enRafraichissement() const { return m_refreshing; }
    const std::optional<QString>& erreur() const { return m_error; }
    const QList<models::SalesResult>& resultats() const { return m_results; }
    const QList<models::TargetIndicator>& indicateurs() const { return m_indicators; }
    const std::optional<models::ReglagesPresence>& reglages() const { return m_reglages; }
    // The members listed, in the staff list's order.
    QList<models::SalesResult> membresActifs() const;

    // Their own entry, else the workspace's targets; listed when active.
    static bool estActif(const models::SalesTargets& own);
    // The mean ratio over the indicators with a target above 0, uncapped;
    // none when no indicator has one.
    static std::optional<double> atteinte(const models::SalesResult& result,
                                          const QList<models::TargetIndicator>& indicators,
                                          const models::TargetSet& targets);
    // "100 %", "—" without a target.
    static QString texteAtteinte(std::optional<double> attainment);
    // Green from 1.0, orange from 0.6, else red.
    static QColor couleurAtteinte(double attainment);
    // "1500 USD + 2500.50 CDF"; "—" when nothing was collected.
    static QString celluleEncaisse(const models::SalesResult& result);
    // A count, then " / " and the target when it is above 0.
    static QString celluleIndicateur(qint64 count, qint64 target);

    // Whether the cache holds the period for the workspace today.
    bool enCache(models::TargetPeriod period) const;

signals:
    void changed();

private:
    models::SalesTargets ciblesDe(const QString& uid) const;
    void appliquer(const Record& record);
    void redessiner();
    QWidget* construireContenu();
    QWidget* construireTableau(const QList<models::SalesResult>& actifs);

    QString m_tenantId;
    state::AppContext m_context;
    Deps m_deps;
    std::shared_ptr<state::PerformanceCache> m_cache;
    std::optional<models::ReglagesPresence> m_reglages;
    models::TargetPeriod m_period = models::TargetPeriod::Mois;
    QList<models::TargetIndicator> m_indicators = models::TargetIndicator::defaults();
    QList<models::SalesResult> m_results;
    QMap<QString, models::SalesTargets> m_targets;
    models::SalesTargets m_company;
    bool m_loading = true;
    bool m_refreshing = false;
    std::optional<QString> m_error;
    QMap<models::TargetPeriod, int> m_loads; // the latest load of each period
    QVBoxLayout* m_layout = nullptr;
    QPointer<QWidget> m_content;
};

// The section by name: params "tenantId".
QWidget* creerPerformanceSection(const ScreenArgs& args, QWidget* parent);

} // namespace zerya::ui
