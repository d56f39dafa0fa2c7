/*
 * Overlays a button on a grid's first cell, through a holder widget whose margins keep it 16 px
 * from the right and bottom edges.
 */
#include "widgets/floating_button.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QWidget>

namespace zerya::ui {

QWidget* placeFloatingButton(QGridLayout* grid, QWidget* button)
{
    auto* corner = new QWidget(grid->parentWidget());
    auto* row = new QHBoxLayout(corner);
    row->setContentsMargins(0, 0, 16, 16);
    row->addWidget(button);
    grid->addWidget(corner, 0, 0, Qt::AlignRight | Qt::AlignBottom);
    corner->raise();
    return corner;
}

} // namespace zerya::ui
