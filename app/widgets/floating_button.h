#pragma once

// The floating action button of a page: laid over the bottom-right corner
// of a one-cell grid, keeping its distance from the window's corner.

class QGridLayout;
class QWidget;

namespace zerya::ui {

// Returns the corner that holds the button (hide it to hide the button).
QWidget* placeFloatingButton(QGridLayout* grid, QWidget* button);

} // namespace zerya::ui
