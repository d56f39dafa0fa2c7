#pragma once

// The second tab of the stock screen, for the branch it shows and filtered
// by its search: what the agents hold or have yet to confirm.

#include "stock/data/stock_repository.h"
#include "stock/models/stock.h"

#include <QList>
#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace zerya::state {
class StockAllocations;
}

namespace zerya::ui {

class StockAllocationsTab : public QWidget {
    Q_OBJECT
public:
    StockAllocationsTab(data::StockRepository repo, QString tenantId, QWidget* parent = nullptr);

    void setBranch(const QString& cityId);
    void setQuery(const QString& query);

    // The lists shown, the query applied.
    QList<models::StockHandover> handovers() const;
    QList<models::AgentStock> shares() const;

    // Cancels a hand-over after asking.
    void annuler(const models::StockHandover& handover);

signals:
    void redrawn();

private:
    void redraw();

    QString m_tenantId;
    state::StockAllocations* m_allocations = nullptr;
    QVBoxLayout* m_list = nullptr;
};

} // namespace zerya::ui
