/*
 * Shares a row's width among columns and runs a list view tall enough to show all its rows. Both
 * kinds of height come from the delegate's rowHeight: an item's size hint uses the viewport's
 * width, while the view's heightForWidth sums the rows for the width its layout proposes. A change
 * of width sends the view back to its layout, which can then ask for the new height.
 */
#include "activity/ui/painted_rows.h"

#include <QHelpEvent>
#include <QResizeEvent>
#include <QToolTip>

#include <algorithm>
#include <numeric>

namespace zerya::ui {

// Cuts are taken from the running sum of the shares, so rounding does not build up and the last
// cell ends at the row's edge. A row 110 wide with gap 5 and shares 1, 1, 1 has 100 free, cut at
// 33, 66 and 100: widths 33, 33 and 34. The sum is held at 1 or more to keep the division defined.
QList<QRect> partedColumns(const QRect& row, std::span<const int> shares, int gap)
{
    const int free = std::max(0, row.width() - gap * (int(shares.size()) - 1));
    const int shareSum = std::max(1, std::accumulate(shares.begin(), shares.end(), 0));
    QList<QRect> out;
    int x = row.left();
    int used = 0;
    int before = 0;
    for (int share : shares) {
        before += share;
        const int right = free * before / shareSum;
        out << QRect(x, row.top(), right - used, row.height());
        x += right - used + gap;
        used = right;
    }
    return out;
}

QSize PaintedRowsDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const int width = view ? view->viewport()->width() : option.rect.width();
    return {0, rowHeight(index, width)};
}

bool PaintedRowsDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                    const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString tip = toolTipAt(option, index, event->pos());
    // Hidden outright, or the tip of the spot just left could stay up.
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPos(), tip, view);
    return true;
}

PaintedRowsView::PaintedRowsView(QAbstractItemModel* model, PaintedRowsDelegate* delegate, const QString& objectName,
                                 QWidget* parent)
    : QListView(parent), m_delegate(delegate)
{
    setObjectName(objectName);
    // setModel and setItemDelegate take no ownership, so the parent link is what frees both with
    // the view.
    model->setParent(this);
    delegate->setParent(this);
    setModel(model);
    setItemDelegate(delegate);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setResizeMode(QListView::Adjust);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int PaintedRowsView::heightForWidth(int width) const
{
    // Asked for each layout pass: a table of hundreds of rows sums once per width.
    if (width != m_cachedWidth) {
        const QAbstractItemModel* rows = model();
        int height = 0;
        for (int r = 0, n = rows->rowCount(); r < n; ++r)
            height += m_delegate->rowHeight(rows->index(r, 0), width);
        m_cachedWidth = width;
        m_cachedHeight = height;
    }
    return m_cachedHeight;
}

QSize PaintedRowsView::sizeHint() const
{
    return {0, heightForWidth(width())};
}

QSize PaintedRowsView::minimumSizeHint() const
{
    return {0, 0};
}

void PaintedRowsView::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    if (event->size().width() != event->oldSize().width())
        updateGeometry();
}

} // namespace zerya::ui
