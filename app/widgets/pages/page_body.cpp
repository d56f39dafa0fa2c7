/*
 * Builds the frames that pages put around their content: a stack opening on a loading page, a
 * centred column of limited width, and a button over a corner. pageBody() and
 * placeFloatingButton() share cell (0, 0) of one grid, which is what lets the button float over
 * the stack.
 */
#include "widgets/pages/page_body.h"

#include "common/theme/zerya_theme.h"
#include "widgets/controls/progress_ring.h"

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
    // The first page added to a QStackedWidget becomes the current one, so the ring shows without
    // further calls.
    page.stack->addWidget(loadingPage(page.stack, loadingName));
    return page;
}

QWidget* loadingPage(QWidget* parent, const QString& name, int ringSize, const QString& ringName)
{
    auto* loading = new QWidget(parent);
    if (!name.isEmpty())
        loading->setObjectName(name);
    auto* ring = new ProgressRing(ringSize, 3, loading);
    if (!ringName.isEmpty())
        ring->setObjectName(ringName);
    (new QVBoxLayout(loading))->addWidget(ring, 0, Qt::AlignCenter);
    return loading;
}

QWidget* readableColumn(QWidget* content, QWidget* parent)
{
    auto* holder = new QWidget(parent);
    holder->setObjectName(QStringLiteral("readableColumn"));
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The holder becomes the owner: deleting it deletes the content too.
    content->setParent(holder);
    content->setMaximumWidth(theme::kReadableWidth);
    // The content takes the width first; past its cap the two empty sides
    // share what is left, so it stays centred.
    layout->addStretch(0);
    layout->addWidget(content, 1);
    layout->addStretch(0);
    return holder;
}

QWidget* placeFloatingButton(QGridLayout* grid, QWidget* button)
{
    auto* corner = new QWidget(grid->parentWidget());
    auto* row = new QHBoxLayout(corner);
    row->setContentsMargins(0, 0, theme::space::l, theme::space::l);
    row->addWidget(button);
    // The alignment keeps the corner at its own size; filling the cell, it would cover the stack
    // and take its clicks.
    grid->addWidget(corner, 0, 0, Qt::AlignRight | Qt::AlignBottom);
    corner->raise();
    return corner;
}

} // namespace zerya::ui
