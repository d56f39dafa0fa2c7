#pragma once

// "Encaissements": the workspace's field operations of a period, newest
// first, within the branches the user may see, narrowed by branch, kind,
// product and search, with their totals per currency, the exports and a
// message to the listed clients. A walled user's live query asks only for
// their branches.

#include "base/stream.h"
#include "common/models/app_user.h"
#include "common/models/argent_en_file.h"
#include "operations/data/operation_repository.h"
#include "operations/services/sales_report_pdf.h"
#include "operations/ui/collections/operations_list_model.h"
#include "session/app_context.h"
#include "widgets/sheets/date_range_dialog.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QHBoxLayout;
class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::operations {
class OperationsController;
}

namespace zerya::state {
class AuthController;
}

namespace zerya::ui {

class ZeryaSearchField;

class OperationsScreen : public QWidget {
    Q_OBJECT
public:
    using RangePicker =
        std::function<QCoro::Task<std::optional<DateRange>>(QWidget* from, std::optional<DateRange> initial)>;
    using FormPicker = std::function<QCoro::Task<std::optional<operations::FormeRapportVente>>(QWidget*, bool admin)>;

    struct Deps {
        std::optional<models::AppUser> user;
        std::shared_ptr<cloud::DocumentStore> documents; // null: the process's
        // The device's money queue of a workspace; none: the local database's.
        std::function<Stream<QList<models::ArgentEnFile>>(const QString& tenantId)> file;
        RangePicker pickRange;
        FormPicker pickForm;
        state::AuthController* auth = nullptr; // the queue button
        // Handed to the sheets the rows' actions open by name.
        state::AppContext app;
        bool showBack = false;
        std::function<void()> onBack;
        // The workbook's bytes from the rows shown (none: the collections' own), on the thread pool.
        std::function<QByteArray(const QList<models::FieldOperation>&)> buildSpreadsheet;
    };

    explicit OperationsScreen(Deps deps, QWidget* parent = nullptr);
    ~OperationsScreen() override;

    void setKind(const QString& kind);
    void setSearch(const QString& text);
    void setBranch(const QString& branch);
    void setProduct(std::optional<operations::ProduitFiltre> product);
    void setRange(const QDateTime& start, const QDateTime& end);
    // "Tout effacer": kind, branch, search and product back to none.
    void clearFilters();
    QCoro::Task<void> exportExcel();
    QCoro::Task<void> exportPdf();

    const operations::OperationsListModel& model() const { return m_model; }
    // What the counts and totals read: the whole period once read and
    // counted when the list is capped, else the list itself.
    const operations::OperationsListModel& figures() const { return wholeReady() ? m_entier : m_model; }
    // The whole period is read and counted for the figures (the list is capped).
    bool wholeReady() const { return m_entierPret && m_entier.complet(); }
    QDateTime from() const;
    QDateTime to() const;
    bool busy() const;
    bool tronque() const;
    bool loaded() const;

private:
    void start();
    void relancerFlux();
    void appliquer();
    void redessiner();
    QString periodeTexte() const;
    QCoro::Task<void> choisirPeriode();
    QCoro::Task<void> choisirProduit();
    QCoro::Task<void> campagne();
    // Both models follow the same filters, period, user and queue.
    template <typename F>
    void surLesDeux(F&& f)
    {
        f(m_model);
        f(m_entier);
    }

    Deps m_deps;
    // The screen's reads and exports; null while the user may not see the list.
    QPointer<operations::OperationsController> m_controller;
    operations::OperationsListModel m_model;
    operations::OperationsListModel m_entier;
    bool m_entierPret = false;
    operations::OperationsFiltres m_filtres;
    QStringList m_allNames;
    QDateTime m_start;
    QDateTime m_end;
    bool m_panelOpen = true;
    // What the chips and totals were last made from: the same, they stay.
    struct Faits {
        QString branches;
        QList<std::pair<QString, QPointer<QPushButton>>> branchChips; // by the branch they choose
        QString genres;
        QList<QPointer<QPushButton>> chips; // the kind chips, in their order
        QString totaux;
    } m_faits;

    QStackedWidget* m_stack = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_period = nullptr;
    QPushButton* m_pdf = nullptr;
    QPushButton* m_excel = nullptr;
    QPushButton* m_campaign = nullptr;
    QToolButton* m_filterToggle = nullptr;
    QWidget* m_panel = nullptr;
    ZeryaSearchField* m_search = nullptr;
    QHBoxLayout* m_branchRow = nullptr;
    QWidget* m_branchStrip = nullptr;
    QLabel* m_branchNote = nullptr;
    QPushButton* m_productField = nullptr;
    QToolButton* m_productClear = nullptr;
    QPushButton* m_clearAll = nullptr;
    QHBoxLayout* m_kindRow = nullptr;
    QLabel* m_summary = nullptr;
    QLabel* m_capNote = nullptr;
    QVBoxLayout* m_totals = nullptr;
    QListView* m_list = nullptr;
    QWidget* m_listHeader = nullptr; // the columns' titles
    QLabel* m_empty = nullptr;
};

} // namespace zerya::ui
