#pragma once

// "Rapport de TVA": the VAT a workspace has to declare for a period, line
// by line and per currency, for all branches or one, and its PDF. Kept for
// the workspace's administrators: anyone else sees a notice and nothing is
// read.

#include "common/models/app_user.h"
#include "common/models/city.h"
#include "common/models/invoice_settings.h"
#include "operations/models/tva_report.h"
#include "widgets/basics/formatters.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

class PeriodBranchFilter;

enum class TvaPeriode { mois, moisDernier, annee, plage };

struct TvaBornes {
    QDateTime debut; // local, 00:00:00
    QDateTime fin;   // local, 23:59:59
};

// From `now` (local). `plage` without a range: from the first of the month
// to today.
TvaBornes tvaBornes(TvaPeriode periode, const std::optional<DateRange>& range, const QDateTime& now);
// "1 mars 2026", "14 févr. 2026".
QString tvaDateFr(const QDate& day);
// "du 1 mars 2026 au 15 mars 2026".
QString tvaLibellePeriode(const TvaBornes& bornes);

class TvaReportScreen : public QWidget {
    Q_OBJECT
public:
    using RangePicker =
        std::function<QCoro::Task<std::optional<DateRange>>(QWidget* from, std::optional<DateRange> initial)>;

    struct Deps {
        std::optional<models::AppUser> user;
        // Null: the process's cloud connection.
        std::shared_ptr<cloud::DocumentStore> documents;
        RangePicker pickRange; // none: the platform's range picker
        bool showBack = false;
        std::function<void()> onBack;
    };

    explicit TvaReportScreen(Deps deps, QWidget* parent = nullptr);

    // Reads the period's operations (and, the first time, the invoice
    // settings and the branches) and builds the report.
    QCoro::Task<void> charger();
    void choisirPeriode(TvaPeriode periode);
    // The range picker; cancelling changes nothing.
    QCoro::Task<void> choisirPlage();
    // Empty: every branch.
    void choisirSuccursale(const QString& succursale);
    // Builds the PDF and opens it in the document viewer.
    QCoro::Task<void> exporter();

    TvaBornes bornes() const;
    QString libellePeriode() const;
    bool isAdmin() const { return m_admin; }
    TvaPeriode periode() const { return m_periode; }
    const QString& succursale() const { return m_succursale; }
    const QList<models::City>& succursales() const { return m_succursales; }
    const std::optional<models::InvoiceSettings>& settings() const { return m_settings; }
    bool isLoading() const { return m_loading; }
    const std::optional<QString>& errorText() const { return m_error; }
    const operations::TvaRapport& rapport() const { return m_rapport; }

private:
    void redessiner();
    void redessinerFiltres();
    QWidget* carteTotal(const operations::TvaTotal& total, QWidget* parent);
    QWidget* tableau(QWidget* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;

    Deps m_deps;
    bool m_admin = false;
    QString m_tenantId;
    TvaPeriode m_periode = TvaPeriode::mois;
    std::optional<DateRange> m_range;
    QString m_succursale;
    QList<models::City> m_succursales;
    std::optional<models::InvoiceSettings> m_settings;
    bool m_loading = true;
    std::optional<QString> m_error;
    operations::TvaRapport m_rapport;
    int m_pullTravel = 0;

    QToolButton* m_export = nullptr;
    QLabel* m_tvaNotice = nullptr;
    PeriodBranchFilter* m_filter = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_results = nullptr;
};

} // namespace zerya::ui
