#pragma once

// The body of a page that shows one state at a time (loading first), with
// room for a floating action button over its bottom-right corner.

class QGridLayout;
class QStackedWidget;
class QString;
class QWidget;

namespace zerya::ui {

struct PageBody {
    QWidget* widget = nullptr;
    QGridLayout* grid = nullptr;  // one cell: the stack, and the button over it
    QStackedWidget* stack = nullptr;
};

// Its first state is a centred progress ring named `loadingName`.
PageBody pageBody(QWidget* parent, const QString& loadingName);

// Lays the button over the grid's corner, keeping its distance from the
// window's corner; returns the corner that holds it (hide it to hide the button).
QWidget* placeFloatingButton(QGridLayout* grid, QWidget* button);

} // namespace zerya::ui
