#pragma once

// The activity screen's own blocks: the month's operations (one query
// shared by the operations and targets blocks) with the stock left, the
// targets with their measured periods and the attendance rules, and the
// month's pay of a sales agent. Each block is bounded on the clock seam and
// fails on its own; a full reload shows its spinners again, a silent one
// keeps the figures until the answers come.

#include "activity/data/stock_left.h"
#include "activity/models/activity_identity.h"
#include "common/cloud/callable_client.h"
#include "common/models/field_operation.h"
#include "common/models/reglages_presence.h"
#include "operations/data/operation_repository.h"
#include "pay/models/decompte_commercial.h"
#include "targets/targets_model.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::state {

class MyPerformanceController : public QObject {
    Q_OBJECT
public:
    // The month's operations query.
    using OperationsQuery =
        std::function<QCoro::Task<data::OperationsLues>(QString uid, QDateTime from, QDateTime to)>;
    // What loads beside the controller's blocks, started once they are.
    using Alongside = std::function<std::vector<QCoro::Task<void>>()>;

    static constexpr qint64 kBorneMs = models::kActivityBoundMs;

    // `fetchOperations` none: the operations repository.
    MyPerformanceController(models::ActivityIdentity identity, std::shared_ptr<cloud::DocumentStore> documents,
                            data::CallableClient client, OperationsQuery fetchOperations,
                            QObject* parent = nullptr);
    ~MyPerformanceController() override;

    // A full reload (spinners, notices cleared) or a silent one; completes
    // when every block has finished, those of `alongside` with them. The
    // whole screen fails when operations and targets both failed and, in
    // the operator's own workspace, `interventionsFailed` too.
    QCoro::Task<void> load(bool silencieux, Alongside alongside = {},
                           std::function<bool()> interventionsFailed = {});

    const models::ActivityIdentity& identity() const { return m_identity; }
    bool loading() const { return m_loads > 0; }

    const QList<models::FieldOperation>& operations() const { return m_operations; }
    bool operationsTronquees() const { return m_opsTronque; }
    const data::StockLeft& stockLeft() const { return m_stockLeft; }
    bool operationsLoading() const { return m_opsLoading; }
    bool operationsFailed() const { return m_opsFailed; }
    bool targetsLoading() const { return m_targetsLoading; }
    bool targetsFailed() const { return m_targetsFailed; }
    const models::SalesTargets& targets() const { return m_targets; }
    const QList<models::TargetIndicator>& indicators() const { return m_indicators; }
    const QMap<models::TargetPeriod, models::SalesResult>& results() const { return m_results; }
    const std::optional<models::ReglagesPresence>& reglages() const { return m_reglages; }
    const std::optional<models::DecompteCommercial>& decompte() const { return m_decompte; }
    const QList<QPair<QString, models::PerformanceCommercial>>& performances() const { return m_performances; }
    bool payFailed() const { return m_payFailed; }
    const std::optional<QString>& screenFailure() const { return m_screenFailure; }

signals:
    // Everything moved: a full reload began, or the whole screen failed.
    void changed();
    // The operations block ended (read or failed).
    void operationsChanged();
    // The targets and pay blocks ended.
    void targetsChanged();
    // A load (full or silent) finished.
    void loaded();

private:
    struct OpsShared;

    QCoro::Task<void> loadOperations(std::shared_ptr<OpsShared> ops);
    QCoro::Task<void> loadTargets(std::shared_ptr<OpsShared> ops, QDateTime now, QDateTime monthStart);

    models::ActivityIdentity m_identity;
    std::shared_ptr<cloud::DocumentStore> m_documents;
    data::CallableClient m_client;
    OperationsQuery m_fetchOperations;

    // Operations block.
    QList<models::FieldOperation> m_operations;
    bool m_opsTronque = false;
    data::StockLeft m_stockLeft;
    bool m_opsLoading = true;
    bool m_opsFailed = false;
    // Targets block.
    models::SalesTargets m_targets;
    QList<models::TargetIndicator> m_indicators = models::TargetIndicator::defaults();
    QMap<models::TargetPeriod, models::SalesResult> m_results;
    std::optional<models::ReglagesPresence> m_reglages;
    bool m_targetsLoading = true;
    bool m_targetsFailed = false;
    // Pay of the month.
    std::optional<models::DecompteCommercial> m_decompte;
    QList<QPair<QString, models::PerformanceCommercial>> m_performances;
    bool m_payFailed = false;
    std::optional<QString> m_screenFailure;
    int m_loads = 0;
};

} // namespace zerya::state
