#pragma once

// "Catégories": the catalogue's families, live, renamed in a dialog and
// withdrawn with a switch. On opening it first lists the categories the
// catalogue already uses. Administrators only.

#include "base/subscription.h"
#include "catalogue/data/category_repository.h"
#include "common/models/app_user.h"
#include "common/models/product_category.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

class ZeryaSearchField;

class CategoriesScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        std::optional<models::AppUser> user;
        std::shared_ptr<cloud::DocumentStore> documents; // null: the process's cloud connection
        std::function<void()> onBack;
    };

    // Categories shown before the search field appears.
    static constexpr int kSearchFrom = 7;

    explicit CategoriesScreen(Deps deps, QWidget* parent = nullptr);
    ~CategoriesScreen() override;

    // Asks for a name (none: a new category) and saves it.
    QCoro::Task<void> editCategory(std::optional<models::ProductCategory> existing);
    QCoro::Task<void> setActive(models::ProductCategory category, bool active);

    bool ready() const { return m_ready; }
    const QString& notice() const { return m_notice; }
    const QList<models::ProductCategory>& categories() const { return m_categories; }
    // Whether the category passes the search text.
    static bool passes(const models::ProductCategory& category, const QString& search);

private:
    QCoro::Task<void> seedThenWatch();
    void startWatching();
    void redraw();
    QWidget* row(const models::ProductCategory& category, QWidget* parent);

    Deps m_deps;
    QString m_tenantId;
    std::optional<data::CategoryRepository> m_repository;
    bool m_ready = false;
    QString m_notice;
    QString m_search;
    QList<models::ProductCategory> m_categories;
    bool m_loaded = false;
    QString m_streamError;

    QStackedWidget* m_stack = nullptr;
    QLabel* m_noticeLabel = nullptr;
    ZeryaSearchField* m_searchField = nullptr;
    QLabel* m_message = nullptr;
    QWidget* m_rowsBox = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QWidget* m_add = nullptr;
    Subscription m_sub;
};

} // namespace zerya::ui
