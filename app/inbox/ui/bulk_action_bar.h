#pragma once

// The selection mode's bottom bar: one cell per bulk action the user may run,
// of equal width, the icon above a small label.

#include "inbox/ui/inbox_selection.h"

#include <QList>
#include <QWidget>

#include <functional>

class QToolButton;

namespace zerya::ui {

class BulkActionBar : public QWidget {
public:
    BulkActionBar(std::function<void(BulkAction)> onAction, QWidget* parent = nullptr);

    // The cells, enabled when something is selected.
    void setCells(const QList<BulkCell>& cells, bool enabled);

private:
    std::function<void(BulkAction)> m_onAction;
    QList<QToolButton*> m_buttons;
};

} // namespace zerya::ui
