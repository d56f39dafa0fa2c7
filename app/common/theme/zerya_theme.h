#pragma once

// The application's light and dark looks, built from one seed colour (the
// workspace's brand colour) and turned into what Qt Widgets understand: a
// palette, an application style sheet and the Roboto font (with the colour
// emoji font behind it).

#include "common/theme/theme_mode.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QFrame;
class QPushButton;
class QWidget;

namespace zerya::theme {

// Colour tokens screens and shared widgets take their looks from.
// The product's red (E4322B), the accent of the shared widgets and of the
// failures whatever the workspace's own colour; opacity from 0 to 1.
QColor brandRed(qreal opacity = 1.0);
// What stands on the brand red (texts, icons, rings): white.
QColor onBrandRed();
// What stands on the black of the full-screen media viewers: white.
QColor onMediaViewer();
// The black behind the full-screen media and the attachment viewer's pictures and videos.
QColor mediaViewerBackground();
// The pale red behind an error message (FDECEA).
QColor errorBackground();
// Teal, for what keeps its value (an investment beside a red charge); opacity from 0 to 1.
QColor investmentTeal(qreal opacity = 1.0);
// Dark teal (00796B), for a surplus beside a red shortfall; opacity from 0 to 1.
QColor surplusTeal(qreal opacity = 1.0);
// Status colours of counters and notices, the same in light and dark.
QColor successGreen(); // 2E7D32
QColor warningOrange(); // EF6C00
QColor infoBlue(); // 1565C0
QColor accentPurple(); // 6A1B9A
// Dark amber of cautions that warn without blocking (B77400); opacity from 0 to 1.
QColor cautionAmber(qreal opacity = 1.0);
// A colour as style-sheet text: "#rrggbb", or rgba() when translucent.
QString css(const QColor& colour);

struct ThemeData {
    bool dark = false;
    QColor seed;
    // Colour scheme derived from the seed.
    QColor primary;
    QColor onPrimary;
    QColor primaryContainer;
    QColor onPrimaryContainer;
    QColor surface;
    QColor onSurface;
    QColor hint; // secondary texts, placeholders
    // Page parts.
    QColor pageBackground;
    QColor divider;
    QColor appBarBackground;
    QColor appBarForeground;
    QColor inputFill;
    QColor surfaceHighest; // raised fills on a surface (keypad keys and display)
    QColor progress; // always the brand red

    QPalette palette() const;
    QString styleSheet() const;
    QFont font() const;
};

class ZeryaTheme {
public:
    static constexpr int kTransitionMs = 200;

    static QString fontFamily() { return QStringLiteral("Roboto"); }
    // Last of the application font's families, so that emoji in any text
    // draw in colour rather than as boxes.
    static QString emojiFontFamily() { return QStringLiteral("Noto Color Emoji"); }
    // An invalid seed gives the brand red; the seed is always made opaque.
    static QColor seedOrDefault(const QColor& seed);

    static ThemeData light(const QColor& seed);
    static ThemeData dark(const QColor& seed);
    // System follows the device's own palette as it was before any theme
    // was applied.
    static ThemeData forMode(ThemeMode mode, const QColor& seed);
    static bool systemPrefersDark();

    // Sets the palette, font and style sheet of the running QApplication.
    // With animate, visible windows cross-fade from their old look over
    // kTransitionMs. Re-applying the current look does nothing.
    static void apply(const ThemeData& theme, bool animate = true);
    // The look last applied (light with the brand red before any).
    static const ThemeData& current();

    // Marks a push button as the main (raised) button, or a text button.
    static void makeRaised(QPushButton* button);
    static void makeTextButton(QPushButton* button);
    // A compact filled button, for sheets and rows.
    static void makeFilled(QPushButton* button);
    static void makeOutlined(QPushButton* button);
    // A one-pixel horizontal line in the divider colour.
    static QFrame* divider(QWidget* parent = nullptr);
    // The font made `factor` times larger, whether it is sized in points or pixels.
    static QFont scaled(QFont font, qreal factor);

private:
    static ThemeData base(bool dark, const QColor& seed);
};

} // namespace zerya::theme
