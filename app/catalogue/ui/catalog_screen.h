#pragma once

// "Produits & services": the workspace's catalogue, live, with its search,
// the product ads promote, the products sold online, the item form, and the
// exchange with Dosra in both directions. Administrators only: it shows cost
// prices and moves the whole catalogue.

#include "catalogue/state/catalog_controller.h"
#include "catalogue/ui/item_form.h"
#include "common/models/app_user.h"
#include "session/app_context.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

class CatalogListModel;
class ZeryaSearchField;

class CatalogScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        std::optional<models::AppUser> user;
        std::shared_ptr<cloud::DocumentStore> documents; // null: the process's cloud connection
        state::AppContext context;                       // handed to the import sheet
        std::function<void()> onBack;
        ItemForm::Options formOptions; // its tenantId is the user's
    };

    explicit CatalogScreen(Deps deps, QWidget* parent = nullptr);
    ~CatalogScreen() override;

    // The texts of the exchange with Dosra are the controller's.
    static QString exportMessage(const QVariantMap& result)
    {
        return state::CatalogController::exportMessage(result);
    }
    static QString importMessage(const QVariantMap& result)
    {
        return state::CatalogController::importMessage(result);
    }

    // Opens the form (none: a new item), saves what it returns, and sends it
    // to Dosra when asked.
    QCoro::Task<void> edit(std::optional<models::CatalogItem> item);
    // None: the whole catalogue.
    QCoro::Task<void> exportToDosra(std::optional<QStringList> ids);
    QCoro::Task<void> importFromDosra();
    QCoro::Task<void> confirmDelete(models::CatalogItem item);
    QCoro::Task<void> toggleAdProduct(models::CatalogItem item);
    QCoro::Task<void> toggleOnline(models::CatalogItem item);

    CatalogListModel* model() const { return m_model; }
    QListView* listView() const { return m_view; }
    const QString& query() const { return m_query; }
    bool busy() const { return m_controller && m_controller->busy(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildList(QWidget* body);
    void placeHeader();
    void setQuery(const QString& text);
    void redrawList();
    void redrawBanner();
    void showBusy(bool busy);
    void tapRow(const QModelIndex& index, const QPoint& at);
    void openExcelImport();

    Deps m_deps;
    QString m_tenantId;
    // Null without a workspace or for an agent: nothing is read nor written.
    state::CatalogController* m_controller = nullptr;
    QString m_query;

    CatalogListModel* m_model = nullptr;
    QListView* m_view = nullptr;
    QWidget* m_header = nullptr;
    QStackedWidget* m_stack = nullptr;
    QLabel* m_message = nullptr;
    ZeryaSearchField* m_search = nullptr;
    QWidget* m_banner = nullptr;
    QLabel* m_bannerName = nullptr;
    QToolButton* m_menuButton = nullptr;
    QPushButton* m_new = nullptr;
    QPoint m_lastRelease;
};

} // namespace zerya::ui
