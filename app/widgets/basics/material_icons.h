#pragma once

// Symbols from the Material Icons font (the system's copy, loaded once).
// A symbol is named by its ligature ("search", "close") or its code point.
// Without the font every symbol is empty; nothing fails.

#include <QColor>
#include <QString>
#include <QStringView>

class QFont;
class QIcon;
class QLabel;
class QWidget;
class QPixmap;

namespace zerya::ui::icons {

// Loads the font on first use; false when it is not installed.
bool available();
// "Material Icons", or empty when unavailable.
QString family();
QFont font(qreal pixelSize);

// The text that draws the symbol in font(): one character, or empty for an
// unknown name or without the font.
QString glyph(QStringView name);
QString glyph(char32_t codePoint);

// The symbol in a square of size logical pixels; a transparent picture when
// the symbol is unknown or the font missing.
QPixmap pixmap(QStringView name, const QColor& color, int size, qreal devicePixelRatio = 0);
QPixmap pixmap(char32_t codePoint, const QColor& color, int size, qreal devicePixelRatio = 0);
// Normal and disabled (faded) forms.
QIcon icon(QStringView name, const QColor& color, int size);
QIcon icon(char32_t codePoint, const QColor& color, int size);
// Shows the symbol in a label of exactly size by size.
void setGlyph(QLabel* label, QStringView name, const QColor& color, int size);
// A new label showing the symbol, drawn again when the theme changes; an
// invalid colour is the theme's hint colour.
QLabel* glyphLabel(QStringView name, const QColor& color, int size, QWidget* parent);

} // namespace zerya::ui::icons
