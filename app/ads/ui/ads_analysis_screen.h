#pragma once

// "Rentabilité des publicités": what each ad of a period cost, what it
// brought and whether it paid, from the cloud's performance report; ranked,
// totalled, explained in plain words, drawn and detailed. Administrators
// only; another workspace than one's own only for the super administrator.

#include "ads/state/ads_analysis_controller.h"
#include "common/models/app_user.h"
#include "session/app_context.h"
#include "widgets/basics/formatters.h"

#include <QDate>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QToolButton;

namespace zerya::ui {

class AdsChartCard;
class AdsChipStrip;
class AdsDetailTable;

class AdsAnalysisScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        std::optional<models::AppUser> user;
        QString tenantId; // asked for; empty: the user's own workspace
        state::AppContext context;
        bool showBack = false;
        std::function<void()> onBack;
        // The cloud's documents and functions; by default the process's connection.
        std::shared_ptr<cloud::DocumentStore> documents;
        data::CallableClient client;
        // Null: the workspace's repository over `client`.
        state::AdsAnalysisController::Loader loader;
        // Null: the free period's date-range picker.
        std::function<QCoro::Task<std::optional<DateRange>>(QWidget* from, QDate first, QDate last, DateRange initial)>
            pickRange;
        // Null: the campaign form opened by name; completes when it closes.
        std::function<QCoro::Task<void>(QWidget* from, QString tenantId)> openForm;
    };

    explicit AdsAnalysisScreen(Deps deps, QWidget* parent = nullptr);

    // Null when access was refused.
    state::AdsAnalysisController* controller() const { return m_controller; }
    bool refused() const { return m_controller == nullptr; }

    // "Choisir…": picks a range and loads it; nothing when dismissed.
    QCoro::Task<void> periodeLibre();
    QCoro::Task<void> declarerCampagne();

    AdsChipStrip* periodes() const { return m_periodes; }
    AdsChipStrip* devises() const { return m_devises; }
    AdsChipStrip* annonces() const { return m_annonces; }
    AdsChipStrip* mesures() const { return m_mesures; }
    AdsChipStrip* formes() const { return m_formes; }
    AdsChartCard* chart() const { return m_chart; }
    AdsDetailTable* table() const { return m_table; }
    QToolButton* refreshButton() const { return m_refresh; }
    QToolButton* declareButton() const { return m_declare; }
    // The page on top: loading, failure or the content.
    QWidget* shownPage() const { return m_page; }

private:
    void buildContent(QWidget* column);
    QWidget* buildSummary(QWidget* parent);
    QWidget* buildReading(QWidget* parent);
    QWidget* buildEmpty(QWidget* parent);
    void redraw();
    void redrawTable();
    void showPage(QWidget* page);

    Deps m_deps;
    state::AdsAnalysisController* m_controller = nullptr;

    QWidget* m_pages = nullptr; // one page over the other, the shown one on top
    QWidget* m_loading = nullptr;
    QPointer<QWidget> m_failure;
    QWidget* m_content = nullptr;
    QWidget* m_page = nullptr;
    bool m_contentDrawn = false;
    QToolButton* m_refresh = nullptr;
    QToolButton* m_declare = nullptr;

    AdsChipStrip* m_periodes = nullptr;
    QLabel* m_dates = nullptr;
    QCheckBox* m_invest = nullptr;
    QLabel* m_partiel = nullptr;
    AdsChipStrip* m_devises = nullptr;
    AdsChipStrip* m_annonces = nullptr;
    QWidget* m_empty = nullptr;
    QWidget* m_results = nullptr;
    QLabel* m_depense = nullptr;
    QLabel* m_vendu = nullptr;
    QLabel* m_profit = nullptr;
    QLabel* m_counts = nullptr;
    QWidget* m_reading = nullptr;
    QList<QLabel*> m_sentences; // one per sentence, hidden when unused
    QList<QLabel*> m_bullets;
    AdsChipStrip* m_mesures = nullptr;
    AdsChipStrip* m_formes = nullptr;
    AdsChartCard* m_chart = nullptr;
    AdsDetailTable* m_table = nullptr;
};

} // namespace zerya::ui
