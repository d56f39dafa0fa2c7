#pragma once

// Work a screen's first frame does not show (opening the device's store for
// a suggestion list, a notice) waits for that frame: `work` runs on the
// event loop's turn after `widget` first painted, or after kLateMs when no
// frame comes (a window started minimised). Never once the widget is gone.

#include <functional>

class QWidget;

namespace zerya::widgets {

inline constexpr int kAfterFirstPaintLateMs = 2000;

void afterFirstPaint(QWidget* widget, std::function<void()> work);

} // namespace zerya::widgets
