#pragma once

// What the reference-list screens (currencies, payment modes, expense
// categories, sectors) share: how they are built, their page layout and
// rows.

#include "common/models/app_user.h"

#include <QColor>
#include <QString>
#include <QStringView>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::theme {
struct ThemeData;
}

namespace zerya::ui {

struct ReferenceListDeps {
    std::optional<models::AppUser> user; // none: nobody signed in
    std::shared_ptr<cloud::DocumentStore> documents; // null: the process's cloud connection
    bool showBack = true;
    std::function<void()> onBack;
};

namespace listparts {

// The application bar with its back arrow, added to the screen's layout.
void addAppBar(QVBoxLayout* root, QWidget* screen, const QString& title, const ReferenceListDeps& deps);
QLabel* centredText(const QString& text, const QString& objectName, QWidget* parent);
// Small grey type, wrapped.
QLabel* note(const QString& text, const QString& objectName, QWidget* parent);

// A scrolling column for the list state of a page body: its layout, with
// room at the bottom for the floating button.
struct ScrollColumn {
    QScrollArea* scroll = nullptr;
    QVBoxLayout* column = nullptr;
};
ScrollColumn scrollColumn(QWidget* parent, const QString& objectName);
// Rows go here; clearRows empties it before a redraw.
void clearRows(QVBoxLayout* rows);

// The extended floating button with an add icon, over the grid's corner.
QPushButton* floatingAdd(QGridLayout* grid, QWidget* parent, const QString& label, const QString& objectName);
QToolButton* rowButton(QStringView glyph, const QColor& colour, const QString& tooltip, const QString& objectName,
                       QWidget* parent);
// The pencil of a row, in the theme's primary colour.
QToolButton* editButton(const QString& tooltip, const QString& objectName, QWidget* parent);
// A colour taken from the look, worked out again at each change of theme.
using ThemeColour = std::function<QColor(const theme::ThemeData&)>;
// The grey of a row taken off the lists.
QColor disabledText(const theme::ThemeData& look);
// The label's glyph, drawn in `colour` now and after each change of theme.
void themedGlyph(QLabel* label, QStringView glyph, ThemeColour colour, int size);
// A round badge of `size` pixels with a glyph, or a text when glyph is empty.
QLabel* roundBadge(QStringView glyph, const QString& text, const QColor& foreground, const QColor& background,
                   QWidget* parent, int size = 40);
// The same, its disc in a colour of the theme.
QLabel* roundBadge(QStringView glyph, const QString& text, const QColor& foreground, ThemeColour background,
                   QWidget* parent, int size = 40);
// A titled field of a dialog: the label, the line edit, then an optional help line.
QLineEdit* dialogField(QVBoxLayout* layout, QWidget* dialog, const QString& label, const QString& hint,
                       const QString& objectName, const QString& help = {});
// The confirming action of a dialog, filled in the brand red.
QPushButton* filledRedAction(QWidget* dialog, const QString& label, const QString& objectName);

} // namespace listparts

} // namespace zerya::ui
