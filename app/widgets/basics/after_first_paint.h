#pragma once

// Work a first screen does not show waits for its frames; what it does not
// need must not delay them. Both run `work` once, or never once their widget
// is gone, and after kAfterFirstPaintLateMs when no frame comes (a window
// started minimised).

#include <functional>

class QWidget;

namespace zerya::widgets {

inline constexpr int kAfterFirstPaintLateMs = 2000;
// How long without any frame counts as the first screen drawn.
inline constexpr int kFirstFramesQuietMs = 200;

// On the event loop's turn after `widget` first painted (opening the
// device's store for a suggestion list, a notice).
void afterFirstPaint(QWidget* widget, std::function<void()> work);

// Once no widget of the application has painted for kFirstFramesQuietMs
// after a frame (the first screen's list and entrance drawn by then), or
// after kAfterFirstPaintLateMs when frames keep coming. Owned by `window`.
void afterFirstFrames(QWidget* window, std::function<void()> work);

} // namespace zerya::widgets
