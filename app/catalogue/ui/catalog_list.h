#pragma once

// The catalogue screen's list: the items that pass the search, held in
// memory, and the painting of their cards with four icon buttons each.

#include "common/models/catalog_item.h"

#include <QAbstractListModel>
#include <QList>
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStyledItemDelegate>

class QAbstractItemView;

namespace zerya::ui {

class CatalogListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        SummaryRole = Qt::UserRole + 1,
        ActiveRole,
        ProductRole,
        PhotoRole,
        AdRole,
        OnlineRole,
        // The summary's facts one by one, for the columns of a wide list.
        NatureRole,
        PriceRole,
        StockRole,
        CodeRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void setItems(QList<models::CatalogItem> items);
    void setOnlineIds(QSet<QString> ids);
    void setAdProductId(QString id);

    const QList<models::CatalogItem>& items() const { return m_items; }
    const models::CatalogItem& itemAt(int row) const { return m_items.at(row); }
    bool isOnline(const QString& id) const { return m_online.contains(id); }
    bool isAdProduct(const QString& id) const { return !id.isEmpty() && id == m_adProductId; }

    // The card's summary: nature, price, stock, Dosra, barcode, joined by " · ".
    static QString summaryOf(const models::CatalogItem& item);

private:
    void refreshAll();

    QList<models::CatalogItem> m_items;
    QSet<QString> m_online;
    QString m_adProductId;
};

// Where a card's texts go: on a narrow list the name and the summary under
// it; on a wide one the name, type, price, stock and barcode in columns at
// the same places on every card.
struct CatalogRowLayout {
    bool columns = false;
    QRect name; // stacked: every line
    QRect nature;
    QRect price;
    QRect stock;
    QRect code;
};

class CatalogCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum Button { AdButton, OnlineButton, EditButton, DeleteButton };
    // Below this width the buttons form a row under the texts.
    static constexpr int kNarrowWidth = 480;
    static constexpr int kButtonSide = 36;
    static constexpr int kThumb = 40;

    using QStyledItemDelegate::QStyledItemDelegate;

    // The card in a row drawn in `visualRect` (the last row has room under it).
    static QRect cardRect(const QRect& visualRect, const QModelIndex& index, const QFont& font);
    // Where a button sits in a card.
    static QRect buttonRect(const QRect& cardRect, Button button);
    // The button under `pos`, -1 when none.
    static int buttonAt(const QRect& cardRect, const QPoint& pos);
    static CatalogRowLayout rowLayout(const QRect& cardRect);
    static QString tooltipOf(Button button, bool on);
    // The name's lines as a card of this width draws them, each within the name's room.
    static QStringList nameLines(const QModelIndex& index, const QFont& font, int width);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};

} // namespace zerya::ui
