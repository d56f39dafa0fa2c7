#pragma once

// The stock of the keeper's home branch product by product: what the
// branch holds, the part entrusted to agents, what stays at the depot and
// each agent's share; "Par agent" opens the agents' stock situation.

#include "activity/ui/activity_view.h"
#include "base/ordered_map.h"
#include "session/app_context.h"
#include "stock/models/stock.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

// The branch's allocations summed: per product every row's quantity,
// whatever its sign; per product per agent (trimmed name, else the uid, in
// the order met) only the quantities above 0.
struct StockAllocations {
    QHash<QString, double> parProduit;
    QHash<QString, OrderedMap<QString, double>> parAgent;
};
StockAllocations stockAllocations(const QList<models::AgentStock>& rows);

// A line of the stock table as painted: the head, a level, or an agent's
// share under its level.
struct StockLine {
    enum class Kind { head, level, agent };
    Kind kind = Kind::level;
    QString name; // the product (its id when nameless), or the agent
    QString branch; // level: what the branch holds
    QString agents; // level: the part entrusted to agents
    QString depot; // level: what stays at the depot; agent: his share
};

class StockSection : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        std::shared_ptr<cloud::DocumentStore> documents; // null: the process's connection
    };

    StockSection(const ActivityIdentity& identity, const state::AppContext& context, QWidget* parent = nullptr,
                 Deps deps = {});
    ~StockSection() override;

    // A full reload starts: failure off.
    void debutRechargement();
    // Levels and the first allocations of the branch together, 20 s at most.
    QCoro::Task<void> charger();
    // "Rapport de stock": the agents' situation of the branch, no reload.
    QCoro::Task<void> rapportDepuisMenu();

    bool enChargement() const { return m_loading; }
    bool echec() const { return m_failed; }
    const QList<models::StockLevel>& levels() const { return m_levels; }
    const QHash<QString, double>& heldByAgents() const { return m_alloc.parProduit; }
    const QHash<QString, OrderedMap<QString, double>>& agentShares() const { return m_alloc.parAgent; }
    // The table's lines as shown, its head first; empty without a table.
    QList<StockLine> lignesAffichees() const;

signals:
    void changed();

private:
    void buildHeader();
    void rebuild();
    QWidget* table();

    ActivityIdentity m_identity;
    state::AppContext m_context;
    std::shared_ptr<cloud::DocumentStore> m_documents;
    QList<models::StockLevel> m_levels;
    StockAllocations m_alloc;
    QList<StockLine> m_shown;
    bool m_loading = false;
    bool m_failed = false;
    QVBoxLayout* m_body = nullptr;
    QVBoxLayout* m_content = nullptr;
};

} // namespace zerya::ui
