#pragma once

// Pieces the ad studio's pages share: the page frame, the numbered step
// heading and the small line texts of their forms.

#include "common/theme/zerya_theme.h"

#include <QString>
#include <QStringView>

#include <functional>

class QAbstractButton;
class QAction;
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
// The icon `glyph` of a button, an action or a label in the theme's
// `colour`, redrawn after every change of theme.
void studioIcon(QAbstractButton* button, QStringView glyph, int size, QColor theme::ThemeData::*colour);
void studioIcon(QAction* action, QStringView glyph, int size, QColor theme::ThemeData::*colour);
void studioGlyph(QLabel* label, QStringView glyph, int size, QColor theme::ThemeData::*colour);
// A card's frame (named `name`): the surface, a divider-coloured border and
// the corners of `radius`, in the colours of the theme of the moment.
void studioCardStyle(QWidget* card, const QString& name, int radius);

// A small white ring laid over the left of a filled button, shown while it
// works in place of its icon.
ProgressRing* studioButtonRing(QPushButton* button);

} // namespace zerya::ui
