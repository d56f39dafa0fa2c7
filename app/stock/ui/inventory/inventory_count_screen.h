#pragma once

// One inventory: its counting sheet, live, with the progress of the count
// and the gaps; while it is open, the count of each line, the validation
// batch after batch, and the abandon. A validated or abandoned inventory is
// shown read-only under a banner. Kept to administrators and users who
// manage the stock of every branch.

#include "base/subscription.h"
#include "common/cloud/callable_client.h"
#include "session/app_context.h"
#include "stock/data/inventory_repository.h"
#include "stock/models/inventory.h"
#include "stock/state/inventory_validation.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

class ProgressRing;
class ZeryaAppBar;

// A whole quantity without decimals, any other with three after a dot.
QString inventoryQuantity(double value);
// What the count dialog writes: none (the line is uncounted) when the count
// is cleared or the text empty; read as every typed amount is
// (common/models/montant_saisi.h), three decimals, zero is a count. A refused
// text gives none too; the dialog says why and writes nothing.
std::optional<double> inventoryCountToWrite(bool clear, const QString& typed);

class InventoryCountScreen : public QWidget {
    Q_OBJECT
public:
    // The lines shown: all, those still to count, those counted.
    enum class Filtre { tout, aCompter, comptees };

    // How many validation calls one press makes at most.
    static constexpr int kMaxBatches = state::InventoryValidation::kMaxBatches;

    struct Deps {
        QString inventoryId;
        state::AppContext context; // its auth gives the signed-in user
        bool showBack = false;
        std::function<void()> onBack; // also what leaves after an abandon
        // Null: the process's cloud connection.
        std::shared_ptr<cloud::DocumentStore> documents;
        data::CallableClient client;
    };

    explicit InventoryCountScreen(Deps deps, QWidget* parent = nullptr);
    ~InventoryCountScreen() override;

    // What the screen works from (tests read it).
    bool refused() const { return !m_repo; }
    const std::optional<models::Inventaire>& inventaire() const { return m_inventaire; }
    const QList<models::LigneInventaire>& lignes() const { return m_lignes; }
    bool isValidating() const { return m_validation && m_validation->running(); }
    const QString& progressText() const { return m_progress; }
    // A validation stopped before the server said it was finished (read
    // back from the inventory when the screen opens): the next press goes on
    // with the same choice for uncounted lines.
    bool validationUnfinished() const { return m_validation && m_validation->reprise().has_value(); }

    void setFiltre(Filtre filtre);
    QCoro::Task<void> saisir(models::LigneInventaire ligne);
    QCoro::Task<void> valider();
    QCoro::Task<void> annuler();

signals:
    // After every redraw.
    void redrawn();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void suivreLignes();
    void redraw();
    void redrawLines();
    QWidget* ligne(const models::LigneInventaire& ligne, bool countable);
    void placeFab();
    void message(const QString& text);
    void startTask(QCoro::Task<void> task);

    Deps m_deps;
    QString m_monNom;
    std::optional<data::InventoryRepository> m_repo;
    std::optional<models::Inventaire> m_inventaire;
    QList<models::LigneInventaire> m_lignes;
    QString m_search;
    Filtre m_filtre = Filtre::tout;
    QString m_progress;
    int m_validationLines = 0; // the lines when the validation began
    // Null when the user is refused.
    state::InventoryValidation* m_validation = nullptr;
    Subscription m_inventorySub;
    Subscription m_linesSub;

    ZeryaAppBar* m_bar = nullptr;
    QToolButton* m_abandon = nullptr;
    QStackedWidget* m_body = nullptr;
    QLabel* m_banner = nullptr;
    QLabel* m_summary = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QList<QPushButton*> m_chips;
    QVBoxLayout* m_list = nullptr;
    QPushButton* m_fab = nullptr;
    ProgressRing* m_fabRing = nullptr;
};

} // namespace zerya::ui
