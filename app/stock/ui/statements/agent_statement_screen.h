#pragma once

// The stock statement of one sales agent: every move of stock into or out of
// the agent's hands with the agent's balance of that product after it, then
// the final balance of each product, under what the agent holds today; can
// be narrowed to one product. Prints to a PDF shown in the document viewer.
// Reads only. Open to the users who manage stock, and to the agent himself.

#include "base/subscription.h"
#include "session/app_context.h"
#include "stock/data/stock_repository.h"
#include "stock/services/stock_statements.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QStackedWidget;
class QTableWidget;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

class ZeryaAppBar;

class AgentStatementScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        state::AppContext context; // its auth gives the signed-in user
        bool showBack = false;
        std::function<void()> onBack;
        QString tenantId;
        QString uid;
        QString agentName;
        QString productId; // empty: every product
        QString productName;
        // Null: the process's cloud connection.
        std::shared_ptr<cloud::DocumentStore> documents;
    };

    explicit AgentStatementScreen(Deps deps, QWidget* parent = nullptr);
    ~AgentStatementScreen() override;

    // What the screen works from (tests read it).
    bool refused() const { return m_refused; }
    bool ready() const { return m_shares.has_value() && m_moves.has_value(); }
    bool truncated() const;
    QList<stock::AgentStatementLine> lines() const;
    QList<stock::SoldeFinal> soldes() const { return stock::soldesFinals(lines()); }
    bool pdfEnabled() const;
    QString title() const;

    QCoro::Task<void> exporter();

signals:
    void redrawn();

private:
    void redraw();
    void startTask(QCoro::Task<void> task);

    Deps m_deps;
    bool m_refused = false;
    std::optional<data::StockRepository> m_repo;
    std::optional<QList<models::AgentStock>> m_shares;
    std::optional<QList<models::StockMove>> m_moves;
    Subscription m_sharesSub;
    Subscription m_movesSub;

    ZeryaAppBar* m_bar = nullptr;
    QStackedWidget* m_body = nullptr;
    QLabel* m_enMain = nullptr;
    QLabel* m_truncNote = nullptr;
    QLabel* m_emptyText = nullptr;
    QTableWidget* m_table = nullptr;
};

} // namespace zerya::ui
