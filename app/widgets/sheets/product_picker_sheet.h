#pragma once

// Picks one reference of the workspace's catalogue (products and services)
// in a sheet, searched by name, barcode and references. Screens use it to
// filter figures by product, or to choose the product an agent is paid on;
// some offer "Tous les produits" to remove the filter from the same sheet.
// The caller hands in the live catalogue (ordered by name), so that this
// widget needs no repository.

#include "base/stream.h"
#include "base/subscription.h"
#include "common/models/catalog_item.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QListView;
class QStackedWidget;

namespace zerya::ui {

class TapFrame;
class ZeryaSearchField;

// What the sheet returns: the chosen item, or both texts empty for
// "Tous les produits".
struct ProductChoice {
    QString id;
    QString name;

    bool isAll() const { return id.isEmpty(); }
    bool operator==(const ProductChoice&) const = default;
};

// The matching items, in the catalogue's order, as rows of the sheet.
class ProductPickerModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        DetailRole,   // "Produit"/"Service", "désactivé", the barcode, joined with " · "
        ProductRole,  // true for a product, false for a service
        ActiveRole,
        ChosenRole,   // the current choice's item
    };

    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<models::CatalogItem> rows, const QString& chosenId);
    const models::CatalogItem& item(int row) const { return m_rows.at(row); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QList<models::CatalogItem> m_rows;
    QString m_chosenId;
};

// How a screen opens the picker, and the rules of its list.
class ProductPickerSheet {
public:
    struct Settings {
        QString title;    // "Filtrer par produit", "Le produit commissionné"…
        QString subtitle; // what the choice does
        bool offerAll = false; // offer "Tous les produits"
        std::optional<ProductChoice> current;
    };

    // Opens the sheet over the context's window. No value when it was
    // dismissed; an empty choice for "Tous les produits".
    static QCoro::Task<std::optional<ProductChoice>> show(QWidget* context,
                                                          Stream<QList<models::CatalogItem>> catalogue,
                                                          Settings settings);

    // The typed text as searched: trimmed and lower-cased.
    static QString normalisedQuery(const QString& typed);
    // An empty query matches everything; else the item's name, barcode,
    // product and category references must contain it.
    static bool matches(const models::CatalogItem& item, const QString& query);
    // The line under an item's name.
    static QString detailLine(const models::CatalogItem& item);
};

// The sheet's content: header, search field, then the list.
class ProductPickerBody : public QWidget {
    Q_OBJECT
public:
    ProductPickerBody(Stream<QList<models::CatalogItem>> catalogue, ProductPickerSheet::Settings settings,
                      QWidget* parent = nullptr);
    ~ProductPickerBody() override;

    QString query() const { return m_query; }
    bool loaded() const { return m_items.has_value(); }
    ProductPickerModel* model() const { return m_model; }
    // Closes the sheet with this row's item, or with "Tous les produits".
    void chooseRow(int row);
    void chooseAll();

signals:
    // Before the sheet it stands in closes with the same choice.
    void chosen(const zerya::ui::ProductChoice& choice);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setQuery(const QString& typed);
    void refresh();
    void finish(const ProductChoice& choice);

    ProductPickerSheet::Settings m_settings;
    std::optional<QList<models::CatalogItem>> m_items;
    QString m_query;
    bool m_finished = false;
    Subscription m_subscription;

    ZeryaSearchField* m_search = nullptr;
    QStackedWidget* m_stack = nullptr;
    TapFrame* m_all = nullptr;
    QLabel* m_allCheck = nullptr;
    QLabel* m_empty = nullptr;
    QListView* m_list = nullptr;
    ProductPickerModel* m_model = nullptr;
};

} // namespace zerya::ui
