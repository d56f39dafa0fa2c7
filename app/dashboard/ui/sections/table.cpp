/*
 * Lays out a table as a column of separate lines: header, divider, then one tappable frame per
 * row. There is no shared grid; columns line up because header and rows go through the same lambda
 * with the same weights, margins and spacing, and DsCell ignores its text width. Frames are kept
 * in m_rows in row order, which setRowTap uses to find one after construction.
 */
#include "dashboard/ui/sections/table.h"

#include "dashboard/ui/sections/section_parts.h"
#include "widgets/basics/tap_frame.h"

namespace zerya::dashboard::sections {

using namespace parts;

Table::Table(const QStringList& header, const QList<QStringList>& rows, const QList<int>& weights, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("dashboardTable"));
    QVBoxLayout* column = dsColumn(this);
    const auto line = [&weights](QWidget* holder, const QStringList& cells, bool head) {
        auto* cellsLine = new QHBoxLayout(holder);
        cellsLine->setContentsMargins(0, theme::space::tight, 0, theme::space::tight);
        cellsLine->setSpacing(theme::space::tight);
        for (int c = 0; c < cells.size(); ++c) {
            auto* cell = new DsCell(cells[c], c > 0, holder);
            dsSetFont(cell, head ? 11.5 : 13, head ? 600 : 400);
            dsColour(cell, head ? DsTone::hint : DsTone::text);
            // A column without a weight counts as 1, and so does a zero or negative one. Weights
            // 3, 1, 1 give the first column three fifths of the width left after spacing.
            cellsLine->addWidget(cell, std::max(1, weights.value(c, 1)));
        }
    };
    auto* head = new QWidget(this);
    head->setObjectName(QStringLiteral("tableHeader"));
    line(head, header, true);
    column->addWidget(head);
    column->addWidget(ZeryaTheme::divider(this));
    for (int r = 0; r < rows.size(); ++r) {
        auto* row = new ui::TapFrame(this);
        row->setObjectName(QStringLiteral("tableRow%1").arg(r));
        line(row, rows[r], false);
        column->addWidget(row);
        m_rows << row;
    }
}

void Table::setRowTap(int row, std::function<void()> onTap)
{
    // value() returns null for a row out of range, so the call then does nothing. The cast holds
    // because the constructor puts only TapFrame objects in m_rows.
    auto* frame = static_cast<ui::TapFrame*>(m_rows.value(row));
    if (!frame)
        return;
    frame->onTap = std::move(onTap);
    // The hand cursor is set here, so rows without an action do not look clickable.
    frame->setCursor(Qt::PointingHandCursor);
}

} // namespace zerya::dashboard::sections
