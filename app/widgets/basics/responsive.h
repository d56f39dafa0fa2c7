#pragma once

// The one layout breakpoint of the application.

class QWidget;

namespace zerya::ui {

struct Responsive {
    static constexpr double kWideWidth = 820.0; // logical pixels

    // At least kWideWidth; false for a width that is not a number.
    static bool isWide(double width);
    // The width of the application window the widget stands in (through
    // any sheet or dialog over it); false without a widget.
    static bool isWide(const QWidget* context);
};

} // namespace zerya::ui
