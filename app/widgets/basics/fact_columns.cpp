/*
 * Turns one box layout between a row and a stack as the width crosses the threshold, and sizes the
 * leading labels again on every call.
 */
#include "widgets/basics/fact_columns.h"

#include "common/theme/zerya_theme.h"

#include <QBoxLayout>
#include <QLabel>

#include <algorithm>

namespace zerya::ui {

FactColumns::FactColumns(QBoxLayout* facts, QList<Column> leading, std::function<void(bool)> switched)
    : m_facts(facts), m_leading(std::move(leading)), m_switched(std::move(switched))
{
}

void FactColumns::arrange(int rowWidth)
{
    const bool columns = rowWidth >= theme::kColumnsFromWidth;
    // m_columns starts false, so without m_arranged a first narrow row would count as unchanged
    // and skip its setup.
    if (!m_arranged || columns != m_columns) {
        m_arranged = true;
        m_columns = columns;
        m_facts->setDirection(columns ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        m_facts->setSpacing(columns ? theme::space::m : theme::space::xxs);
        if (m_switched)
            m_switched(columns);
    }
    for (const Column& c : m_leading) {
        if (columns) {
            // With a share of 0.25, a row of 800 gives 200, then held within the bounds; minWidth
            // must not exceed maxWidth.
            c.label->setFixedWidth(std::clamp(int(rowWidth * c.share), c.minWidth, c.maxWidth));
        } else {
            // setFixedWidth() set both limits, so both are released.
            c.label->setMinimumWidth(0);
            c.label->setMaximumWidth(QWIDGETSIZE_MAX);
        }
    }
}

} // namespace zerya::ui
