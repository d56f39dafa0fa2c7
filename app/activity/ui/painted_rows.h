#pragma once

// The stock and collections tables of the activity screen, painted from a
// model: hundreds of rows cost one view. The view is as tall as its rows
// for its width, never scrolls by itself and selects nothing.

#include <QList>
#include <QListView>
#include <QRect>
#include <QStyledItemDelegate>

#include <span>

namespace zerya::ui {

// Every text a row paints, as a QStringList: what tests and reports read
// in place of labels.
inline constexpr int paintedTextsRole = Qt::UserRole + 0x200;

// The cells of a row: `row`'s width parted by `shares` between gaps of `gap`.
QList<QRect> partedColumns(const QRect& row, std::span<const int> shares, int gap);

class PaintedRowsDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The row's height when the view is `width` wide.
    virtual int rowHeight(const QModelIndex& index, int width) const = 0;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The tooltip at `pos` of the row; empty for none.
    virtual QString toolTipAt(const QStyleOptionViewItem& option, const QModelIndex& index, const QPoint& pos) const
    {
        Q_UNUSED(option)
        Q_UNUSED(index)
        Q_UNUSED(pos)
        return {};
    }
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};

class PaintedRowsView : public QListView {
public:
    // Takes the model and the delegate.
    PaintedRowsView(QAbstractItemModel* model, PaintedRowsDelegate* delegate, const QString& objectName,
                    QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    PaintedRowsDelegate* m_delegate;
    mutable int m_cachedWidth = -1;
    mutable int m_cachedHeight = 0;
};

} // namespace zerya::ui
