#pragma once

// "Rapport de stock": one row per product of a branch, or of all branches
// together, with what remains and its value at purchase and sale prices,
// totalled per currency; followed live, and printable as a PDF that opens
// in the document viewer. Purchase values and profit are for
// administrators; a user without stock rights sees a notice only.

#include "base/subscription.h"
#include "common/models/app_user.h"
#include "common/models/catalog_item.h"
#include "common/models/city.h"
#include "stock/data/stock_repository.h"
#include "stock/services/stock_report.h"

#include <QHash>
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
class QToolButton;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

class DropDown;
class ProgressRing;

class StockReportScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        std::optional<models::AppUser> user;
        // Null: the process's cloud connection.
        std::shared_ptr<cloud::DocumentStore> documents;
        bool showBack = false;
        std::function<void()> onBack;
    };

    explicit StockReportScreen(Deps deps, QWidget* parent = nullptr);
    ~StockReportScreen() override;

    bool allowed() const { return m_allowed; }
    bool isLoading() const { return m_loading; }
    bool isExporting() const { return m_exporting; }
    bool locked() const { return m_locked; }
    const QString& scope() const { return m_scope; }
    // The rows of the last display, which the export prints.
    const QList<stock::StockReportRow>& lastRows() const { return m_rows; }
    // True once the levels of the current scope have been shown.
    bool levelsShown() const { return m_levelsShown; }

    // Empty: all branches. Ignored for a locked user.
    void choisirPortee(const QString& cityId);
    QCoro::Task<void> exporter();

signals:
    void redrawn();

private:
    QCoro::Task<void> load();
    void follow();
    void showRows(const QList<models::StockLevel>& levels);
    void fillScope();
    void setExporting(bool on);
    QWidget* totalsCard(const QString& key, const QString& title, const QString& subtitle,
                        const QList<stock::StockReportTotal>& totaux, double stock::StockReportTotal::*champ,
                        bool highlight);

    Deps m_deps;
    bool m_allowed = false;
    QString m_tenantId;
    std::optional<data::StockRepository> m_repo;
    QList<models::City> m_branches;
    QHash<QString, models::CatalogItem> m_catalog;
    QString m_scope;
    bool m_loading = true;
    bool m_exporting = false;
    bool m_locked = false;
    bool m_admin = false;
    bool m_levelsShown = false;
    QList<stock::StockReportRow> m_rows;
    Subscription m_levelsSub;

    QToolButton* m_options = nullptr;
    QMenu* m_menu = nullptr;
    ProgressRing* m_busy = nullptr;
    QStackedWidget* m_pages = nullptr;
    DropDown* m_scopeBox = nullptr;
    QLabel* m_lockedNote = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
};

} // namespace zerya::ui
