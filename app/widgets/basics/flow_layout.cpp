/*
 * Wraps items by their size hints, with place() doing the arithmetic both for measuring and for
 * moving. heightForWidth() runs it without touching the items and setGeometry() runs it for real,
 * so the height announced matches the lines drawn. The layout owns the items in m_items, in the
 * order they were added.
 */
#include "widgets/basics/flow_layout.h"

#include <algorithm>

namespace zerya::ui {

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent)
{
    setSpacing(spacing);
}

FlowLayout::~FlowLayout()
{
    // takeAt() gives null once the list is empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

int FlowLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    // value() gives null past the end, which is how Qt's walks over a layout know to stop.
    return m_items.value(index);
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    return place(QRect(0, 0, width, 0), false);
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    place(rect, true);
}

QSize FlowLayout::sizeHint() const
{
    return minimumSize();
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    // The widest and the tallest item may be different ones; each must fit alone on a line.
    for (QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

int FlowLayout::place(const QRect& rect, bool apply) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    int x = area.x();
    int y = area.y();
    int line = 0;
    for (QLayoutItem* item : m_items) {
        const QSize hint = item->sizeHint();
        // The first item of a line never wraps, so one wider than the area does not leave an empty
        // line above it. QRect::right() is x + width - 1, hence the + 1. In 100 pixels with
        // spacing 6, items 40 wide start at 0 and 46; the third would end at 132 and wraps.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            x = area.x();
            y += line + spacing();
            line = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + spacing();
        line = std::max(line, hint.height());
    }
    // y already holds the top margin: two lines of 20 with spacing 6 and margins of 9 give 35 + 20
    // + 9 = 64.
    return y + line - rect.y() + m.bottom();
}

} // namespace zerya::ui
