#pragma once

// Long lists draw their rows a page at a time, and the next page once the
// reader has scrolled within a screen of the end.

#include <QAbstractScrollArea>
#include <QScrollBar>

namespace zerya::ui {

inline constexpr int kRowsPerPage = 30;

inline bool nearScrollEnd(const QAbstractScrollArea* area)
{
    const QScrollBar* bar = area->verticalScrollBar();
    return bar->maximum() - bar->value() <= area->viewport()->height();
}

} // namespace zerya::ui
