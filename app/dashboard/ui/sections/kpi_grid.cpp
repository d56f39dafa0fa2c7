/*
 * Shows the figures of a report as cards that the grid places itself, without a layout object.
 * heightForWidth() tells the parent how tall the grid is at a given width, and place(), run on
 * each resize, sets the card geometry. Both take the column count from kpiColumns() and the row
 * height from the tallest size hint, so they must change together or cards would be cut off or
 * leave a gap below.
 */
#include "dashboard/ui/sections/kpi_grid.h"

#include "dashboard/ui/sections/section_parts.h"
#include "widgets/basics/material_icons.h"

#include <QResizeEvent>

namespace zerya::dashboard::sections {

using namespace parts;

KpiCard::KpiCard(const KpiFigure& figure, QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("kpiCard"));
    setProperty("label", figure.label);
    setAttribute(Qt::WA_StyledBackground);
    ZeryaTheme::styleWith(this, [](const ThemeData& t) {
        return QStringLiteral("QFrame#kpiCard { background: transparent; border: 1px solid %1; border-radius: 12px; }")
            .arg(theme::css(t.divider));
    });
    QVBoxLayout* column = dsColumn(this);
    column->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
    auto* top = new QHBoxLayout;
    top->setSpacing(theme::space::tight);
    top->addWidget(ui::icons::glyphLabel(figure.icon, {}, 16, this));
    top->addWidget(dsElided(figure.label, 11.5, 400, this, DsTone::hint), 1);
    column->addLayout(top);
    column->addSpacing(theme::space::tight);
    QLabel* value = dsLabel(figure.value, 22, 800, this, DsTone::text, figure.valueColour.value_or(QColor()), false);
    value->setObjectName(QStringLiteral("kpiValue"));
    column->addWidget(value);
    if (!figure.note.isEmpty()) {
        ui::ElidedLabel* note = dsElided(figure.note, 11, 400, this, DsTone::hint);
        note->setObjectName(QStringLiteral("kpiNote"));
        column->addWidget(note);
    }
    // Cards of one row get the same height, so a card without a note has room to spare; the
    // stretch puts it below the text.
    column->addStretch(1);
}

KpiGrid::KpiGrid(const models::AnalyticsReport& report, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("kpiGrid"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (const KpiFigure& figure : kpiCards(report))
        m_cards << new KpiCard(figure, this);
    // A first value from the present width, so that columns() has an answer before the first
    // resize; place() then replaces it.
    m_columns = kpiColumns(width());
}

// Adds the row heights and one gap before each row but the first: 5 cards in 3 columns give two
// rows and one gap. No cards give 0. The column count must be at least 1, as the loop advances by
// it.
int KpiGrid::heightForWidth(int width) const
{
    const int columns = kpiColumns(width);
    int total = 0;
    for (int start = 0; start < m_cards.size(); start += columns) {
        int rowHeight = 0;
        for (int i = start; i < std::min<int>(start + columns, m_cards.size()); ++i)
            rowHeight = std::max(rowHeight, m_cards[i]->sizeHint().height());
        total += rowHeight + (start > 0 ? int(dsKpiGap) : 0);
    }
    return total;
}

QSize KpiGrid::sizeHint() const
{
    // Prefers the width of three cards at their minimum and the two gaps between them.
    const int w = int(dsKpiMinCard * 3 + dsKpiGap * 2);
    return {w, heightForWidth(w)};
}

QSize KpiGrid::minimumSizeHint() const { return {int(dsKpiMinCard), heightForWidth(std::max(1, width()))}; }

void KpiGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place(event->size().width());
}

void KpiGrid::place(int width)
{
    m_columns = kpiColumns(width);
    const double cardWidth = kpiCardWidth(width, m_columns);
    const bool mirrored = layoutDirection() == Qt::RightToLeft;
    int y = 0;
    for (int start = 0; start < m_cards.size(); start += m_columns) {
        const int end = std::min<int>(start + m_columns, m_cards.size());
        int rowHeight = 0;
        // The tallest card has to be known before any card of the row is placed, hence two passes.
        for (int i = start; i < end; ++i)
            rowHeight = std::max(rowHeight, m_cards[i]->sizeHint().height());
        for (int i = start; i < end; ++i) {
            // Both edges are rounded and the width is their difference, so rounding errors don't
            // add up along a row. With cards 100.5 wide and a gap of 10, the first runs from 0 to
            // 101 and the second from 111 to 211. When mirrored, the first card starts at the
            // right edge.
            const double left = (i - start) * (cardWidth + dsKpiGap);
            const int x = int(std::round(mirrored ? width - left - cardWidth : left));
            const int right = int(std::round((mirrored ? width - left : left + cardWidth)));
            m_cards[i]->setGeometry(x, y, right - x, rowHeight); // one height per line of cards
        }
        y += rowHeight + int(dsKpiGap);
    }
}

} // namespace zerya::dashboard::sections
