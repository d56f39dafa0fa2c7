#pragma once

// "Situation des agents": for one branch, what each agent holds of each
// product, the agents' totals, what must remain at the depot and the
// branch's total, followed live; printable as a PDF. A row opens the
// agent's statement for that product. Needs the stock right.

#include "base/subscription.h"
#include "common/models/app_user.h"
#include "common/models/city.h"
#include "stock/data/stock_repository.h"
#include "stock/services/agents_situation.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QMenu;
class QStackedWidget;
class QTableWidget;
class QToolButton;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

class DropDown;

class CityAgentsReportScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        std::optional<models::AppUser> user;
        QString cityId; // the branch shown first; may be empty
        // Null: the process's cloud connection.
        std::shared_ptr<cloud::DocumentStore> documents;
        bool showBack = false;
        std::function<void()> onBack;
    };

    explicit CityAgentsReportScreen(Deps deps, QWidget* parent = nullptr);
    ~CityAgentsReportScreen() override;

    bool allowed() const { return m_allowed; }
    bool isLoading() const { return m_loading; }
    bool cityLocked() const;
    QString cityName() const;
    const QString& selected() const { return m_selected; }
    const QString& agentFilter() const { return m_filter; }
    // What the last display showed, which the export prints.
    const QList<stock::AgentSituationRow>& lastRows() const { return m_rows; }
    double depot() const { return m_depot; }
    bool dataShown() const { return m_shares.has_value() && m_levels.has_value(); }

    void choisirSuccursale(const QString& cityId);
    // Empty: all agents.
    void choisirAgent(const QString& uid);
    QCoro::Task<void> exporter();

signals:
    void redrawn();

private:
    QCoro::Task<void> load();
    void follow();
    void body();
    QWidget* table(const QList<QPair<QString, QString>>& agents, const stock::AgentsSituationTotals& totals);
    void ouvrirReleve(int row);

    Deps m_deps;
    bool m_allowed = false;
    QString m_tenantId;
    std::optional<data::StockRepository> m_repo;
    QList<models::City> m_branches;
    QString m_selected;
    bool m_loading = true;
    QString m_filter;
    std::optional<QList<models::AgentStock>> m_shares;
    std::optional<QList<models::StockLevel>> m_levels;
    QList<stock::AgentSituationRow> m_rows;
    double m_depot = 0;
    Subscription m_sharesSub;
    Subscription m_levelsSub;

    QStackedWidget* m_pages = nullptr;
    DropDown* m_picker = nullptr;
    QLabel* m_lockedNote = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
};

} // namespace zerya::ui
