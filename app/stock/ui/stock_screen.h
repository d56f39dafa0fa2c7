#pragma once

// The stock of one branch at a time: its products' levels, the agents'
// shares and the journal of moves, under a branch picker, one search for
// the three tabs and the user's own entries awaiting approval or refused.
// Its options lead to the reports, the approvals, the audit, the
// inventories and the settings; tapping a product opens the move sheet,
// through which every change of stock is asked of the server.

#include "base/stream.h"
#include "base/subscription.h"
#include "common/cloud/callable_client.h"
#include "common/models/argent_en_file.h"
#include "common/models/catalog_item.h"
#include "common/models/city.h"
#include "session/app_context.h"
#include "stock/data/stock_repository.h"
#include "stock/models/stock.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

class DropDown;
class StockAllocationsTab;
class StockLevelsTab;
class StockMovesTab;
class ZeryaAppBar;
class ZeryaSearchField;

// What the move sheet works on.
struct StockMoveSheetArgs {
    QString tenantId;
    models::CatalogItem product;
    std::optional<models::StockLevel> level;
    models::City city;
    models::StockSettings settings;
};

// What the settings sheet works on.
struct StockSettingsSheetArgs {
    QString tenantId;
    models::StockSettings settings;
    QList<models::CatalogItem> products;
};

class StockScreen : public QWidget {
    Q_OBJECT
public:
    // The body shown under the top bar.
    enum class Etat { chargement, erreur, sansSuccursale, sansRattachement, onglets, inactif, refuse };

    struct Deps {
        state::AppContext context; // its auth gives the signed-in user
        bool showBack = false;
        std::function<void()> onBack;
        // Null: the process's cloud connection.
        std::shared_ptr<cloud::DocumentStore> documents;
        data::CallableClient client;
        // Empty: the device's queue, read for the signed-in workspace.
        std::function<Stream<QList<models::ArgentEnFile>>()> queue;
        // Empty: the sheets registered under "StockMoveSheet" and
        // "StockSettingsSheet".
        std::function<QCoro::Task<void>(QWidget* from, StockMoveSheetArgs args)> moveSheet;
        std::function<QCoro::Task<void>(QWidget* from, StockSettingsSheetArgs args)> settingsSheet;
    };

    explicit StockScreen(Deps deps, QWidget* parent = nullptr);
    ~StockScreen() override;

    // What the screen works from (tests read it).
    Etat etat() const;
    bool isLoading() const { return m_loading; }
    const QList<models::City>& branches() const { return m_branches; }
    const QString& selectedBranch() const { return m_selected; }
    const QList<models::CatalogItem>& products() const { return m_products; }
    const QString& query() const { return m_query; }
    const models::StockSettings& settings() const { return m_settings; }
    bool cityLocked() const;
    std::optional<models::City> city() const;
    StockLevelsTab* levelsTab() const { return m_levelsTab; }
    StockAllocationsTab* allocationsTab() const { return m_allocationsTab; }
    StockMovesTab* movesTab() const { return m_movesTab; }
    // The options menu, filled as it opens.
    QMenu* optionsMenu() const { return m_menu; }

    void choisirSuccursale(const QString& cityId);
    QCoro::Task<void> ouvrirReglages();
    QCoro::Task<void> ouvrirMouvement(models::CatalogItem product, std::optional<models::StockLevel> level);
    QCoro::Task<void> ecarterEntree(models::PendingStockEntry entry);

signals:
    // After every redraw.
    void redrawn();

private:
    QCoro::Task<void> load();
    void ecouterCatalogue();
    void redraw();
    void buildEntries();
    QWidget* ligneEntree(const models::PendingStockEntry& entry);
    void remplirMenu();
    void ouvrirEntree(const QString& key);
    bool isAdmin() const;
    bool mayManageAnywhere() const;
    QString userCityId() const;
    void startTask(QCoro::Task<void> task);

    Deps m_deps;
    QString m_tenantId;
    QString m_uid;
    std::optional<data::StockRepository> m_repo;
    QList<models::City> m_branches;
    QList<models::CatalogItem> m_products;
    QString m_selected;
    bool m_loading = true;
    QString m_error;
    bool m_catalogLoaded = false;
    quint64 m_catalogAsked = 0; // catalogues received; the newest sorted is kept
    QString m_query;
    models::StockSettings m_settings;
    QList<models::PendingStockEntry> m_entries;
    int m_pendingCount = 0;
    int m_tabIndex = 0;
    Subscription m_catalogSub;
    Subscription m_settingsSub;
    Subscription m_entriesSub;
    Subscription m_pendingSub;

    ZeryaAppBar* m_bar = nullptr;
    QTabBar* m_tabs = nullptr;
    QToolButton* m_options = nullptr;
    QMenu* m_menu = nullptr;
    QStackedWidget* m_body = nullptr;
    QLabel* m_errorText = nullptr;
    QLabel* m_disabledText = nullptr;
    QPushButton* m_activate = nullptr;
    DropDown* m_picker = nullptr;
    QLabel* m_lockedNote = nullptr;
    ZeryaSearchField* m_search = nullptr;
    QVBoxLayout* m_entriesBox = nullptr;
    QStackedWidget* m_pages = nullptr;
    StockLevelsTab* m_levelsTab = nullptr;
    StockAllocationsTab* m_allocationsTab = nullptr;
    StockMovesTab* m_movesTab = nullptr;
};

} // namespace zerya::ui
