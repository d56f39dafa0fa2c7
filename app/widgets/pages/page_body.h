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

// The page a screen shows while it loads: a progress ring of `ringSize`
// centred in it. The one loading page of the application; the names, when
// given, are the page's and the ring's object names.
QWidget* loadingPage(QWidget* parent, const QString& name, int ringSize = 28, const QString& ringName = {});

// A one-column page's content kept readable on wide windows: as wide as the
// page up to theme::kReadableWidth, then centred. Returns the holder to put
// in the page (a scroll area's widget, a layout's item) in place of `content`.
QWidget* readableColumn(QWidget* content, QWidget* parent = nullptr);

// Lays the button over the grid's corner, keeping its distance from the
// window's corner; returns the corner that holds it (hide it to hide the button).
QWidget* placeFloatingButton(QGridLayout* grid, QWidget* button);

} // namespace zerya::ui
