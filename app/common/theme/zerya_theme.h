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

#include <functional>

class QFrame;
class QObject;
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
// The social networks' own marks: Instagram's magenta (C13584), Facebook's blue (1877F2).
QColor instagramMagenta();
QColor facebookBlue();
// Dark amber of cautions that warn without blocking (B77400); opacity from 0 to 1.
QColor cautionAmber(qreal opacity = 1.0);
// A colour as style-sheet text: "#rrggbb", or rgba() when translucent.
QString css(const QColor& colour);

// Size tokens, in logical pixels: the spacing, margins, corners and type of
// every screen come from these names rather than from numbers of their own.
namespace space {
inline constexpr int xxs = 2;
inline constexpr int xs = 4;
inline constexpr int s = 8;
inline constexpr int m = 12;
inline constexpr int l = 16;
inline constexpr int xl = 24;
inline constexpr int xxl = 32;
} // namespace space
namespace radius {
inline constexpr int s = 6;
inline constexpr int m = 8;
inline constexpr int l = 10; // cards, outlined buttons
inline constexpr int xl = 12; // fields
inline constexpr int pill = 14; // chips
} // namespace radius
// The type scale: font sizes in pixels.
namespace text {
inline constexpr int caption = 11;
inline constexpr int hint = 12;
inline constexpr int label = 13;
inline constexpr int body = 14;
inline constexpr int subtitle = 16;
inline constexpr int title = 18;
inline constexpr int headline = 22;
} // namespace text
// The widest a one-column page's content grows before it stays centred.
inline constexpr int kReadableWidth = 960;
// From this width a list shows each row's facts in columns, at the same
// place on every row; narrower, it stacks them.
inline constexpr int kColumnsFromWidth = 640;

// Named looks of a text, drawn by the application style sheet so that they
// follow every change of theme.
enum class TextRole {
    body, // the default: nothing of its own
    hint, // small grey explanation (text::hint, hint colour)
    caption, // small text in the text colour (text::hint)
    muted, // body-size text in the hint colour
    warning, // small text in the warning orange
    error, // small text in the brand red
    subtitle, // text::subtitle, semi-bold
    title, // text::title, bold
};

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
    // A text role (see TextRole) on a label or any widget with text.
    static void setTextRole(QWidget* widget, TextRole role);
    // Runs `restyle` now and again after every change of look, for as long
    // as `owner` lives: what a widget draws with colours of the theme (its
    // own style sheet, icons, painted colours) follows a theme change made
    // while it is open.
    static void follow(QObject* owner, std::function<void()> restyle);
    // The widget's own style sheet, built from the look now and rebuilt
    // after every change of look.
    static void styleWith(QWidget* widget, std::function<QString(const ThemeData&)> build);
    // A one-pixel horizontal line in the divider colour.
    static QFrame* divider(QWidget* parent = nullptr);
    // The font made `factor` times larger, whether it is sized in points or pixels.
    static QFont scaled(QFont font, qreal factor);

private:
    static ThemeData base(bool dark, const QColor& seed);
};

} // namespace zerya::theme
