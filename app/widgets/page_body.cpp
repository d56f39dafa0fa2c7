/*
 * Builds a page as a one-cell grid around a stack that starts on a loading ring, and can lay a
 * button over that same cell.
 */
#include "widgets/page_body.h"

#include "widgets/progress_ring.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

namespace zerya::ui {

PageBody pageBody(QWidget* parent, const QString& loadingName)
{
    PageBody page;
    page.widget = new QWidget(parent);
    page.grid = new QGridLayout(page.widget);
    page.grid->setContentsMargins(0, 0, 0, 0);
    page.stack = new QStackedWidget(page.widget);
    page.grid->addWidget(page.stack, 0, 0);
    auto* loading = new QWidget(page.stack);
    loading->setObjectName(loadingName);
    (new QVBoxLayout(loading))->addWidget(new ProgressRing(28, 3, loading), 0, Qt::AlignCenter);
    // The first widget added to a stack becomes the current one, so loading shows until the owner
    // switches.
    page.stack->addWidget(loading);
    return page;
}

QWidget* placeFloatingButton(QGridLayout* grid, QWidget* button)
{
    auto* corner = new QWidget(grid->parentWidget());
    auto* row = new QHBoxLayout(corner);
    row->setContentsMargins(0, 0, 16, 16);
    row->addWidget(button);
    // The alignment keeps the holder at its own size instead of filling the cell and covering the
    // stack.
    grid->addWidget(corner, 0, 0, Qt::AlignRight | Qt::AlignBottom);
    corner->raise();
    return corner;
}

} // namespace zerya::ui
