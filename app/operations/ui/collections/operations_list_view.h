#pragma once

// The collections list's rows as painted tiles, and the titles of their
// columns above a wide list.

#include "operations/ui/collections/operations_list_model.h"

#include <QList>
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>

class QLabel;
class QListView;

namespace zerya::ui {

// A tile's height, whatever the list's width.
inline constexpr int kOpsTileHeight = 104;

// Names the delegate's columns above a wide list, each title where its
// column starts on the rows; hidden while the rows stack their facts.
class OperationsListHeader : public QWidget {
public:
    OperationsListHeader(QListView* list, QWidget* parent);

    // Shown, and its titles placed, for the list's width now.
    void place();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QListView* m_list;
    QList<QLabel*> m_titles;
};

// Paints one operation tile; a press on the quick action, the menu or the
// rest of the row is handed to the screen.
class OperationsTileDelegate : public QStyledItemDelegate {
public:
    using Press = std::function<void(int row, int zone, QPoint globalPos)>; // zone 0 row, 1 quick, 2 menu
    OperationsTileDelegate(const operations::OperationsListModel* model, std::function<bool()> admin,
                           std::function<bool()> busy, Press press, QObject* parent);

    // Rows span the view, whatever its width: the view stretches them.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    static QRect quickRect(const QRect& row) { return operations::operationRowLayout(row).quick; }
    static QRect menuRect(const QRect& row) { return operations::operationRowLayout(row).menu; }

    const operations::OperationsListModel* m_model;
    std::function<bool()> m_admin;
    std::function<bool()> m_busy;
    Press m_press;
};

} // namespace zerya::ui
