#pragma once

// The search field with which the operation sheet adds catalogue articles
// to its cart: a drop-down list of matching articles, each with its price
// and, for products, a stock hint.

#include "common/models/catalog_item.h"
#include "operations/models/stock_context.h"

#include <QList>
#include <QWidget>

#include <functional>

class QListWidget;

namespace zerya::ui {

class ZeryaSearchField;

class ProductPicker : public QWidget {
    Q_OBJECT
public:
    ProductPicker(QList<models::CatalogItem> catalogue, std::function<void(const models::CatalogItem&)> onChoose,
                  models::StockContext stock, QWidget* parent = nullptr);

    // Fills the list for a text and shows it, as typing does.
    void search(const QString& text);
    // Chooses the option at `row` of the list.
    void choose(int row);

    QListWidget* list() const { return m_list; }
    ZeryaSearchField* field() const { return m_field; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fill(const QString& text);

    QList<models::CatalogItem> m_catalogue;
    std::function<void(const models::CatalogItem&)> m_onChoose;
    models::StockContext m_stock;
    QList<models::CatalogItem> m_shown;
    ZeryaSearchField* m_field = nullptr;
    QListWidget* m_list = nullptr;
};

} // namespace zerya::ui
