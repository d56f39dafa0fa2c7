#pragma once

// "Tableau de bord": the administrators' analytics report of a chosen
// period, optionally narrowed to one agent or one sales stage, as a column
// of sections with the finance, sales trend, agent and loyalty blocks among
// them. Reports are cached per filter set for the screen's life; the figures
// refresh themselves silently every 45 s while the application is in front.

#include "common/cloud/callable_client.h"
#include "common/models/app_user.h"
#include "dashboard/state/dashboard_controller.h"
#include "session/app_context.h"
#include "widgets/basics/formatters.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QUrl;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

struct ScreenArgs;
class RafraichissementSilencieux;
class ZeryaAppBar;

class DashboardScreen : public QWidget {
    Q_OBJECT
public:
    using RangePicker =
        std::function<QCoro::Task<std::optional<DateRange>>(QWidget* from, QDate firstDay, QDate lastDay,
                                                            DateRange initial)>;

    struct Member {
        QString name;
        QString uid;
        bool operator==(const Member&) const = default;
    };

    struct Deps {
        std::optional<models::AppUser> user; // none: nobody signed in
        state::AppContext context;
        std::shared_ptr<cloud::DocumentStore> documents; // null: the process's cloud connection
        data::CallableClient client;
        RangePicker pickRange; // none: the platform's range picker
        std::function<bool(const QUrl&)> openUrl; // an export's file; none: the system's application
        bool showBack = false;
        std::function<void()> onBack;
    };

    explicit DashboardScreen(Deps deps, QWidget* parent = nullptr);
    ~DashboardScreen() override;

    // Null for anyone but an administrator (the screen then only says so).
    dashboard::DashboardController* controller() const { return m_controller; }
    RafraichissementSilencieux* rafraichissement() const { return m_refresh; }
    bool refused() const { return m_controller == nullptr; }

    // The filters as the bar's chips and menus set them.
    void choosePreset(int days);
    QCoro::Task<void> chooseCustomRange();
    void chooseAgent(std::optional<QString> uid);
    void chooseStage(std::optional<QString> stage);
    // "Actualiser" and the pull gesture: a load that bypasses the cache.
    void forceRefresh();
    // The agent chips and the per-agent rows: the agent's user document,
    // then the agent's activity screen.
    QCoro::Task<void> openAgent(QString uid, QString name);

    const QList<Member>& members() const { return m_members; }
    const QStringList& stageNames() const { return m_stageNames; }
    const QList<Member>& pickerMembers() const { return m_pickerMembers; }
    bool agentBusy() const { return m_agentBusy; }
    const QString& tenantId() const { return m_tenantId; }

signals:
    // The filter lists arrived (or failed).
    void filtersLoaded();
    // The agent picker's members arrived (or failed).
    void pickerLoaded();
    // The body was drawn again.
    void redrawn();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    // The loyalty block's request after a relaunch.
    void loyaltyReload();

private:
    void setRange(const dashboard::DashboardPeriod& range);
    QCoro::Task<void> loadFilters();
    QCoro::Task<void> loadPicker();
    QCoro::Task<void> exportReport(QString choice);
    void buildBar();
    QWidget* buildFilterBar();
    void redrawFilters();
    void redrawState();
    void rebuildColumn();
    void detachBlocks();
    QWidget* messageView(const QString& icon, const QString& title, const QString& text, QWidget* button,
                         QWidget* parent, const QString& name);
    QWidget* loyaltyBlock(const models::AnalyticsReport& report, QWidget* parent);
    QWidget* salesTrendCard(QWidget* parent);
    QWidget* partialBanner(QWidget* parent);
    void redrawPicker();

    Deps m_deps;
    QString m_tenantId;
    dashboard::DashboardController* m_controller = nullptr;
    RafraichissementSilencieux* m_refresh = nullptr;
    QList<Member> m_members;
    QStringList m_stageNames;
    QList<Member> m_pickerMembers;
    bool m_agentBusy = false;
    int m_pullTravel = 0;

    ZeryaAppBar* m_bar = nullptr;
    QToolButton* m_refreshButton = nullptr;
    QToolButton* m_exportButton = nullptr;
    QMenu* m_exportMenu = nullptr;
    QWidget* m_exportRing = nullptr;
    QPushButton* m_periodChip = nullptr;
    QList<QPushButton*> m_presetChips;
    QPushButton* m_agentChip = nullptr;
    QPushButton* m_stageChip = nullptr;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_loadingPage = nullptr;
    QWidget* m_errorPage = nullptr;
    QLabel* m_errorText = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_column = nullptr;
    // Blocks that keep their own state across reports, moved into each new column.
    QPointer<QWidget> m_finance;
    QPointer<QWidget> m_performance; // the sales agents' performance, by name
    QPointer<QWidget> m_picker;
    QVBoxLayout* m_pickerLayout = nullptr;
};

// The screen as the registry opens it: the signed-in user's workspace;
// `showBack` from the opener.
QWidget* creerDashboardScreen(const ScreenArgs& args, QWidget* parent);

} // namespace zerya::ui
