#pragma once

// "Activités": one staff member's live figures (targets per day, week and
// month, pay of the month, collections, interventions, cash, stock,
// contracts, ad tracking), the signed-in user's own or, for an
// administrator, those of an agent the dashboard chose. Every block loads
// in parallel and fails on its own; the figures refresh themselves silently
// every 45 s while the application is in front. The bar's "Rapports" menu
// turns them into documents.

#include "activity/ui/activity_view.h"
#include "common/cloud/callable_client.h"
#include "common/models/app_user.h"
#include "common/models/field_operation.h"
#include "common/models/reglages_presence.h"
#include "operations/data/operation_repository.h"
#include "pay/models/decompte_commercial.h"
#include "session/app_context.h"
#include "targets/targets_model.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QMenu;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

struct ScreenArgs;
class AdTrackingSection;
class CashSection;
class CollectionsSection;
class ContractsSection;
class InterventionsSection;
class RafraichissementSilencieux;
class StockSection;
class ZeryaAppBar;
struct StockLeft;

class MyPerformanceScreen : public QWidget {
    Q_OBJECT
public:
    // A composed document to read, or why there is none.
    struct DocumentSorti {
        QByteArray bytes;
        QString name;
        QString notice;
    };

    // The document opener of the reports menu: shows the file and completes
    // when it is closed.
    using Viewer = std::function<QCoro::Task<void>(QWidget* from, QString path, QString title)>;
    // The report period: the first and last days, none when cancelled.
    using PeriodPicker = std::function<QCoro::Task<std::optional<std::pair<QDate, QDate>>>(QWidget* from)>;

    struct Deps {
        std::optional<models::AppUser> signedIn; // none: nobody signed in
        std::optional<models::AppUser> agent;    // the dashboard's chosen agent
        state::AppContext context;
        std::shared_ptr<cloud::DocumentStore> documents; // null: the process's cloud connection
        std::optional<data::CallableClient> client;      // none: the process's functions host
        bool showBack = false;
        std::function<void()> onBack;
        Viewer viewer;             // none: the in-app document viewer by name
        PeriodPicker pickPeriod;   // none: the period dialog
        // The month's operations query; none: the operations repository.
        std::function<QCoro::Task<data::OperationsLues>(QString uid, QDateTime from, QDateTime to)> fetchOperations;
    };

    static constexpr qint64 kBorneMs = kActivityBoundMs;

    explicit MyPerformanceScreen(Deps deps, QWidget* parent = nullptr);
    ~MyPerformanceScreen() override;

    // A full reload (the "Actualiser" action, "Réessayer") or a silent one;
    // completes when every block has finished.
    QCoro::Task<void> load(bool silencieux = false);
    void rafraichirEnSilence();
    // A full reload, unless one already runs.
    void actualiser();

    // The reports menu's actions.
    QCoro::Task<void> reportDialog();
    QCoro::Task<void> generateReport(QDate start, QDate end);
    QCoro::Task<void> maFicheDePoste();
    QCoro::Task<void> leManuel();

    bool refused() const { return m_refused; }
    bool hasIdentity() const { return m_identity.has_value(); }
    const ActivityIdentity& identity() const { return *m_identity; }
    QString title() const;
    RafraichissementSilencieux* rafraichissement() const { return m_refresh; }
    bool loading() const { return m_loads > 0; }
    // The menu's entries as shown ("pdf", "caisse", "stock", "poste", "manuel").
    QStringList menuEntries() const;
    QMenu* reportsMenu() const { return m_menu; }

    // What is shown, for the report and tests.
    const QList<models::FieldOperation>& operations() const { return m_operations; }
    bool operationsTronquees() const { return m_opsTronque; }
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

    CollectionsSection* collections() const { return m_collections; }
    InterventionsSection* interventionsSection() const { return m_interventions; }
    CashSection* cashSection() const { return m_cash; }
    StockSection* stockSection() const { return m_stock; }
    ContractsSection* contractsSection() const { return m_contracts; }
    AdTrackingSection* adSection() const { return m_ad; }

signals:
    // The blocks of the screen itself were drawn again.
    void redrawn();
    // A load (full or silent) finished.
    void loaded();

private:
    struct OpsShared;
    struct TargetsRead;

    void buildBar();
    void buildBody();
    void redraw();
    void redrawTargets();
    void redrawPay();
    void applyOperations();
    QCoro::Task<void> loadOperations(std::shared_ptr<OpsShared> ops);
    QCoro::Task<void> loadTargets(std::shared_ptr<OpsShared> ops, QDateTime now, QDateTime monthStart);
    bool blocksLoading() const;

    // Reports menu.
    // The veil, `compose`, then the reader; the notice or the failure after
    // `failurePrefix` in a snack bar.
    QCoro::Task<void> sortir(QString veil, QString failurePrefix,
                             std::function<QCoro::Task<DocumentSorti>()> compose);
    QCoro::Task<void> lire(QByteArray bytes, QString name);
    void plainte(const QString& text);
    std::function<void()> voile(const QString& text);
    QCoro::Task<void> openViewer(QString path, QString title);

    Deps m_deps;
    bool m_refused = false;
    std::optional<ActivityIdentity> m_identity;
    bool m_agentGiven = false;
    std::shared_ptr<cloud::DocumentStore> m_documents;
    data::CallableClient m_client;

    // Operations block.
    QList<models::FieldOperation> m_operations;
    bool m_opsTronque = false;
    std::shared_ptr<StockLeft> m_stockLeft;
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

    ZeryaAppBar* m_bar = nullptr;
    QToolButton* m_refreshButton = nullptr;
    QToolButton* m_menuButton = nullptr;
    QMenu* m_menu = nullptr;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_column = nullptr;
    QVBoxLayout* m_targetsBox = nullptr;
    QVBoxLayout* m_payBox = nullptr;
    QLabel* m_failureText = nullptr;
    RafraichissementSilencieux* m_refresh = nullptr;

    CollectionsSection* m_collections = nullptr;
    InterventionsSection* m_interventions = nullptr;
    CashSection* m_cash = nullptr;
    StockSection* m_stock = nullptr;
    ContractsSection* m_contracts = nullptr;
    AdTrackingSection* m_ad = nullptr;
};

// The screen as the registry opens it. Params: "user" (the chosen agent's
// user document) with "uid"; without them the signed-in user. `showBack`
// and `onBack` from the opener.
QWidget* creerMyPerformanceScreen(const ScreenArgs& args, QWidget* parent);

} // namespace zerya::ui
