/*
 * Builds a one-row bar whose two buttons run the callbacks given at construction and whose texts
 * come from bulk_texts. It keeps no selection state: the owner pushes the numbers in through
 * setCounts, and until the first call the count and the select-all button are blank.
 */
#include "inbox/ui/selection_header.h"

#include "common/theme/zerya_theme.h"
#include "inbox/ui/inbox_selection.h"
#include "widgets/basics/material_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace zerya::ui {

SelectionHeader::SelectionHeader(std::function<void()> onClose, std::function<void()> onSelectAll, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("selectionHeader"));
    setAutoFillBackground(true);
    setAttribute(Qt::WA_StyledBackground, true); // its style sheet paints the bar
    // The two-string arg fills %1 and %2 in one pass. Each later arg fills the lowest marker left,
    // so the first sets the vertical padding and the second the horizontal one; swapping them
    // swaps the paddings.
    setStyleSheet(QStringLiteral("#selectionHeader{background:%1;} QLabel{color:%2;}"
                                 "QPushButton{color:%2;border:none;padding:%3px %4px;}")
                      .arg(theme::css(theme::brandRed()), theme::css(theme::onBrandRed()))
                      .arg(theme::space::xs)
                      .arg(theme::space::s));
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(theme::space::xs, theme::space::xs, theme::space::xs, theme::space::xs);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("selectionClose"));
    close->setAutoRaise(true);
    close->setToolTip(QStringLiteral("Fermer"));
    close->setIcon(icons::icon(u"close", theme::onBrandRed(), 24));
    connect(close, &QToolButton::clicked, this, std::move(onClose));
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("selectionCount"));
    m_selectAll = new QPushButton(this);
    m_selectAll->setObjectName(QStringLiteral("selectAllButton"));
    m_selectAll->setFlat(true);
    connect(m_selectAll, &QPushButton::clicked, this, std::move(onSelectAll));
    h->addWidget(close);
    // The stretch gives the count all spare width, which keeps the select-all button at the far
    // edge.
    h->addWidget(m_count, 1);
    h->addWidget(m_selectAll);
}

void SelectionHeader::setCounts(int selected, int loaded)
{
    m_count->setText(bulk_texts::selectedCount(selected));
    m_selectAll->setText(bulk_texts::selectAllLabel(selected, loaded));
}

} // namespace zerya::ui
