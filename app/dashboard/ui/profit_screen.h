#pragma once

// "Profit": what is left of the sales once the goods and the charges are
// paid, day by day and per currency, for a period and a branch, summed by
// the workspace's server from the field operations and the cash book's
// expenses (by the device itself without a server), and its PDF report.
// Kept for the workspace's administrators (cost prices and every branch's
// figures): anyone else sees a notice and nothing is read.

#include "common/cloud/callable_client.h"
#include "common/models/app_user.h"
#include "common/models/cash_entry.h"
#include "common/models/city.h"
#include "common/models/field_operation.h"
#include "dashboard/models/profit_report.h"
#include "session/section_registry.h"
#include "widgets/basics/formatters.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

class PeriodBranchFilter;
class ProfitJours;

// What one load asks for.
struct ProfitDemande {
    QDateTime from;
    QDateTime to;
    QString succursale; // empty: every branch
    bool lireSuccursales = false;
};

// What one load read.
struct ProfitLu {
    QList<models::FieldOperation> operations;
    bool operationsTronquees = false;
    QList<models::CashEntry> depenses;
    bool depensesTronquees = false;
    QMap<QString, QString> natures;
    std::optional<QList<models::City>> succursales;
    // Summed where the records are: the days, newest first, and their
    // totals; the records above are then empty.
    std::optional<std::pair<QList<dashboard::profit::Jour>, OrderedMap<QString, dashboard::profit::Jour>>> sommes;
};

class ProfitScreen : public QWidget {
    Q_OBJECT
public:
    using Lecteur = std::function<QCoro::Task<ProfitLu>(QString tenantId, ProfitDemande demande)>;
    using RangePicker =
        std::function<QCoro::Task<std::optional<DateRange>>(QWidget* from, std::optional<DateRange> initial)>;

    struct Deps {
        std::optional<models::AppUser> user;
        // Null: the process's cloud connection.
        std::shared_ptr<cloud::DocumentStore> documents;
        // None: the process's functions host.
        std::optional<data::CallableClient> functions;
        Lecteur lire;          // none: the server's days of the period, and the branches
        RangePicker pickRange; // none: the platform's range picker
        bool showBack = true;
        std::function<void()> onBack;
    };

    explicit ProfitScreen(Deps deps, QWidget* parent = nullptr);
    ~ProfitScreen() override;

    // Reads and aggregates the period. Loads may overlap: only the last
    // one started is shown.
    QCoro::Task<void> charger();
    void choisirPeriode(dashboard::profit::Periode periode);
    // The range picker; cancelling changes nothing.
    QCoro::Task<void> choisirPlage();
    // Empty: every branch.
    void choisirSuccursale(const QString& succursale);
    // Builds the profit report and opens it in the document viewer.
    QCoro::Task<void> exporter();

    std::pair<QDateTime, QDateTime> bornes() const;
    QString libellePeriode() const;
    bool isAdmin() const { return m_admin; }
    dashboard::profit::Periode periode() const { return m_periode; }
    const QString& succursale() const { return m_succursale; }
    const QList<models::City>& succursales() const { return m_succursales; }
    bool isLoading() const { return m_loading; }
    bool isTruncated() const { return m_truncated; }
    const std::optional<QString>& errorText() const { return m_error; }
    const QList<dashboard::profit::Jour>& jours() const { return m_jours; }

private:
    QCoro::Task<void> chargerNumero(quint64 numero);
    void redessiner();
    void redessinerFiltres();
    void ajouterJours(int combien);
    bool eventFilter(QObject* watched, QEvent* event) override;

    Deps m_deps;
    bool m_admin = false;
    QString m_tenantId;
    dashboard::profit::Periode m_periode = dashboard::profit::Periode::mois;
    std::optional<DateRange> m_plage;
    QString m_succursale;
    QList<models::City> m_succursales;
    bool m_loading = true;
    bool m_truncated = false;
    std::optional<QString> m_error;
    QList<dashboard::profit::Jour> m_jours;
    // By currency, worked out with the days.
    OrderedMap<QString, dashboard::profit::Jour> m_totaux;
    quint64 m_chargements = 0;
    int m_pullTravel = 0;

    QToolButton* m_export = nullptr;
    PeriodBranchFilter* m_filter = nullptr;
    QScrollArea* m_scroll = nullptr;
    // The notices of a load, made for it.
    QVBoxLayout* m_results = nullptr;
    // A card per currency and the days' heading, kept from one load to the next.
    QVBoxLayout* m_totals = nullptr;
    QList<QWidget*> m_totalCards;
    QLabel* m_daysHeading = nullptr;
    ProfitJours* m_days = nullptr;
};

// The settings hub's "ProfitScreen": the signed-in user, the back arrow.
QWidget* creerProfitScreen(const ScreenArgs& args, QWidget* parent);

} // namespace zerya::ui
