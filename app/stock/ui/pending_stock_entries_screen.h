#pragma once

// "Entrées à valider": the stock entries that managers recorded and that
// wait for an administrator, as cards to approve or refuse with a reason.

#include "base/subscription.h"
#include "common/models/app_user.h"
#include "stock/data/stock_repository.h"
#include "stock/models/stock.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QStackedWidget;
class QVBoxLayout;

namespace zerya::ui {

class PendingStockEntriesScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        std::optional<models::AppUser> user; // none: nobody is signed in
        std::optional<data::StockRepository> repo; // none: the user's workspace
        bool showBack = false;
        std::function<void()> onBack;
    };

    explicit PendingStockEntriesScreen(Deps deps, QWidget* parent = nullptr);

    bool loaded() const { return m_loaded; }
    const QList<models::PendingStockEntry>& entries() const { return m_entries; }
    // Asks, then approves or refuses the entry.
    QCoro::Task<void> trancher(models::PendingStockEntry entry, bool approve);

signals:
    void redrawn();

private:
    void redraw();
    QWidget* carte(const models::PendingStockEntry& entry, QWidget* host);

    Deps m_deps;
    bool m_loaded = false;
    QList<models::PendingStockEntry> m_entries;
    Subscription m_sub;
    QVBoxLayout* m_list = nullptr;
};

} // namespace zerya::ui
