#pragma once

// "Activités": one staff member's live figures (targets per day, week and
// month, pay of the month, collections, interventions, cash, stock,
// contracts, ad tracking), the signed-in user's own or, for an
// administrator, those of an agent the dashboard chose. Every block loads
// in parallel and fails on its own; the figures refresh themselves silently
// every 45 s while the application is in front. The bar's "Rapports" menu
// turns them into documents.

#include "activity/state/activity_reports_controller.h"
#include "activity/state/my_performance_controller.h"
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
#include <vector>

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

class MyPerformanceScreen : public QWidget {
    Q_OBJECT
public:
    // A composed document to read, or why there is none.
    using DocumentSorti = state::DocumentSorti;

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
    bool loading() const { return m_performance->loading(); }
    // The menu's entries as shown ("pdf", "caisse", "stock", "poste", "manuel").
    QStringList menuEntries() const;
    QMenu* reportsMenu() const { return m_menu; }

    // What is shown, for the report and tests.
    const QList<models::FieldOperation>& operations() const { return m_performance->operations(); }
    bool operationsTronquees() const { return m_performance->operationsTronquees(); }
    bool operationsLoading() const { return m_performance->operationsLoading(); }
    bool operationsFailed() const { return m_performance->operationsFailed(); }
    bool targetsLoading() const { return m_performance->targetsLoading(); }
    bool targetsFailed() const { return m_performance->targetsFailed(); }
    const models::SalesTargets& targets() const { return m_performance->targets(); }
    const QList<models::TargetIndicator>& indicators() const { return m_performance->indicators(); }
    const QMap<models::TargetPeriod, models::SalesResult>& results() const { return m_performance->results(); }
    const std::optional<models::ReglagesPresence>& reglages() const { return m_performance->reglages(); }
    const std::optional<models::DecompteCommercial>& decompte() const { return m_performance->decompte(); }
    const QList<QPair<QString, models::PerformanceCommercial>>& performances() const
    {
        return m_performance->performances();
    }
    bool payFailed() const { return m_performance->payFailed(); }
    const std::optional<QString>& screenFailure() const { return m_performance->screenFailure(); }
    state::MyPerformanceController* performanceController() const { return m_performance; }
    state::ActivityReportsController* reportsController() const { return m_reports; }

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
    void buildBar();
    void buildBody();
    void redraw();
    void redrawTargets();
    void redrawPay();
    void applyOperations();
    bool blocksLoading() const;
    // The sections' own loads, started after the controller's.
    std::vector<QCoro::Task<void>> chargerSections();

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
    state::MyPerformanceController* m_performance = nullptr;
    state::ActivityReportsController* m_reports = nullptr;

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
