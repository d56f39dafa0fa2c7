/*
 * Empties a layout recursively, deferring the deletion of its widgets.
 */
#include "widgets/basics/clear_layout.h"

#include <QLayout>
#include <QWidget>

namespace zerya::ui {

void clearLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            clearLayout(inner);
        }
        // takeAt() gave up ownership; for an inner layout, the item is the layout itself.
        delete item;
    }
}

} // namespace zerya::ui
