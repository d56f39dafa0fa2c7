#pragma once

// The inbox panel's list. Its rows take the viewport's width: QListView does
// not lay its rows out again when its own layout brings the vertical bar in,
// they would keep the wider width and a horizontal bar would cut their times.

#include <QListView>
#include <QResizeEvent>

namespace zerya::ui {

class InboxPanelListView final : public QListView {
public:
    explicit InboxPanelListView(QWidget* parent) : QListView(parent)
    {
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QListView::resizeEvent(event);
        if (event->size().width() != event->oldSize().width())
            scheduleDelayedItemsLayout();
    }
};

} // namespace zerya::ui
