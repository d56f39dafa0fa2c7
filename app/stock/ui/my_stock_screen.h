#pragma once

// The agent's own stock: the hand-overs a manager addressed to him that wait
// for his word (he accepts, which is his receipt for the goods, or reports
// what he did not receive), the shares he holds in each branch, and his
// own statement. Rebuilt from two live lists; its only writes are the
// answers to hand-overs.

#include "base/subscription.h"
#include "common/cloud/callable_client.h"
#include "session/app_context.h"
#include "stock/data/stock_repository.h"
#include "stock/models/stock.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QMenu;
class QStackedWidget;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

class ZeryaAppBar;

class MyStockScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        state::AppContext context; // its auth gives the signed-in user
        bool showBack = false;
        std::function<void()> onBack;
        // Null: the process's cloud connection.
        std::shared_ptr<cloud::DocumentStore> documents;
        data::CallableClient client;
    };

    explicit MyStockScreen(Deps deps, QWidget* parent = nullptr);
    ~MyStockScreen() override;

    // What the screen shows (tests read it).
    const QList<models::StockHandover>& handovers() const { return m_handovers; }
    QList<models::AgentStock> held() const;
    QMenu* optionsMenu() const { return m_menu; }

    // Asks, then sends the verdict ("accept" or "refuse").
    QCoro::Task<void> repondre(models::StockHandover handover, QString verdict);

signals:
    void redrawn();

private:
    void redraw();
    QWidget* remise(const models::StockHandover& handover, QWidget* parent);
    void ouvrirReleve();
    void startTask(QCoro::Task<void> task);

    Deps m_deps;
    QString m_uid;
    QString m_tenantId;
    QString m_name;
    std::optional<data::StockRepository> m_repo;
    QList<models::StockHandover> m_handovers;
    std::optional<QList<models::AgentStock>> m_shares;
    QSet<QString> m_answering; // hand-overs asked about or being answered
    Subscription m_handoversSub;
    Subscription m_sharesSub;

    ZeryaAppBar* m_bar = nullptr;
    QMenu* m_menu = nullptr;
    QStackedWidget* m_body = nullptr;
    QVBoxLayout* m_list = nullptr;
};

} // namespace zerya::ui
