#pragma once

// The workspace's inventories, newest first, followed live, and the opening
// of a new one for a branch; every inventory opens in the count screen.
// Kept to administrators and users who manage the stock of every branch:
// anyone else sees a refusal and nothing of the inventories.

#include "base/subscription.h"
#include "common/cloud/callable_client.h"
#include "common/models/city.h"
#include "session/app_context.h"
#include "stock/data/inventory_repository.h"
#include "stock/models/inventory.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

class ProgressRing;

// The line under an inventory's title: branch, references, opening date,
// who validated or cancelled it.
QString inventorySubtitle(const models::Inventaire& inventaire);

class InventoryScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        state::AppContext context; // its auth gives the signed-in user
        bool showBack = false;
        std::function<void()> onBack;
        // Null: the process's cloud connection.
        std::shared_ptr<cloud::DocumentStore> documents;
        data::CallableClient client;
        // Empty: the page registered under "InventoryCountScreen".
        std::function<QCoro::Task<void>(QWidget* from, QString inventoryId)> openCount;
    };

    explicit InventoryScreen(Deps deps, QWidget* parent = nullptr);
    ~InventoryScreen() override;

    // What the screen works from (tests read it).
    bool refused() const { return !m_repo; }
    bool branchesLoaded() const { return m_branchesLoaded; }
    bool isBusy() const { return m_busy; }
    const QList<models::City>& branches() const { return m_branches; }
    const std::optional<QList<models::Inventaire>>& inventories() const { return m_inventories; }

    // The opening dialog, then the request and the count screen.
    QCoro::Task<void> ouvrir();

signals:
    // After every redraw.
    void redrawn();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<void> chargerVilles();
    QCoro::Task<void> ouvrirComptage(QString inventoryId);
    void redraw();
    QWidget* tuile(const models::Inventaire& inventaire);
    void setBusy(bool busy);
    void placeFab();
    void startTask(QCoro::Task<void> task);

    Deps m_deps;
    QString m_tenantId;
    std::optional<data::InventoryRepository> m_repo;
    QList<models::City> m_branches;
    bool m_branchesLoaded = false;
    bool m_busy = false;
    std::optional<QList<models::Inventaire>> m_inventories;
    QString m_error;
    Subscription m_sub;

    QStackedWidget* m_body = nullptr;
    QLabel* m_errorText = nullptr;
    QVBoxLayout* m_list = nullptr;
    QPushButton* m_fab = nullptr;
    ProgressRing* m_fabRing = nullptr;
};

} // namespace zerya::ui
