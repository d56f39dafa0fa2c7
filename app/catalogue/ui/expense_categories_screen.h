#pragma once

// "Catégories de dépenses": the headings a cashier files an expense under,
// live and searchable, each a charge or an investment, added, edited and
// deleted here. Past expenses keep the name they were filed with.

#include "base/subscription.h"
#include "catalogue/data/expense_category_repository.h"
#include "catalogue/ui/list_screen_parts.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace zerya::ui {

class ZeryaSearchField;

class ExpenseCategoriesScreen : public QWidget {
    Q_OBJECT
public:
    explicit ExpenseCategoriesScreen(ReferenceListDeps deps, QWidget* parent = nullptr);
    ~ExpenseCategoriesScreen() override;

    // The category dialog (an empty id: a new category), then the save.
    QCoro::Task<void> edit(QString id = {}, QString nom = {}, QString nature = QStringLiteral("charge"));
    // Asks, then deletes on "Supprimer".
    QCoro::Task<void> confirmDelete(QString id, QString name);

signals:
    void changeDone(); // a save or a deletion ended, written or not

private:
    void showRows(const QList<data::ExpenseCategoryRow>& rows);
    void redraw();
    QWidget* rowFor(const data::ExpenseCategoryRow& category);

    ReferenceListDeps m_deps;
    std::optional<data::ExpenseCategoryRepository> m_repository;
    QString m_search;
    QList<data::ExpenseCategoryRow> m_categories;
    QStackedWidget* m_stack = nullptr;
    QLabel* m_errorText = nullptr;
    QWidget* m_listPage = nullptr;
    ZeryaSearchField* m_searchField = nullptr;
    QVBoxLayout* m_rows = nullptr;
    Subscription m_sub;
};

} // namespace zerya::ui
