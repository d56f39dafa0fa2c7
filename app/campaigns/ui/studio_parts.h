#pragma once

// Pieces the ad studio's pages share: the page frame, the numbered step
// heading and the small line texts of their forms.

#include <QString>

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace zerya::ui {

class ProgressRing;

// The screen's frame: its application bar (with the back arrow when asked)
// over a scrolling column, which it returns with the column's widget.
struct StudioPage {
    QWidget* page = nullptr;
    QVBoxLayout* column = nullptr;
};
StudioPage studioPage(QWidget* screen, const QString& title, bool showBack, const std::function<void()>& onBack,
                      int spacing);

// A small light-red disc holding the number (none when the number is
// empty), then the title in capitals.
QWidget* studioStep(const QString& number, const QString& title, QWidget* parent);
// A wrapped line in the hint colour.
QLabel* studioNote(const QString& text, QWidget* parent);
// The error line in the brand red, hidden while empty.
QLabel* studioErrorLine(QWidget* parent);
void setStudioError(QLabel* line, const QString& text);
// A small white ring laid over the left of a filled button, shown while it
// works in place of its icon.
ProgressRing* studioButtonRing(QPushButton* button);

} // namespace zerya::ui
