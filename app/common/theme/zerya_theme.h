#pragma once

// The application's light and dark looks, built from one seed colour (the
// workspace's brand colour) and turned into what Qt Widgets understand: a
// palette, an application style sheet and the Roboto font (with the colour
// emoji font behind it).

#include "common/models/palette.h"
#include "common/theme/theme_mode.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

#include <functional>
#include <span>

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
// The status palette: one colour per state a screen shows, the same in light
// and dark (values in common/models/palette.h).
// Greens: done and approved are successGreen(); then settled, paid, at day
// and present; a target reached, a product in use; the fill of a green badge.
QColor settledGreen(); // 388E3C
QColor reachedGreen(); // 43A047
QColor greenFill(); // 4CAF50
// Oranges: pending and soon are warningOrange(); then over or late (texts);
// waiting (tiles, borders); the fill of an orange badge.
QColor overOrange(); // E65100
QColor pendingOrange(); // F57C00
QColor orangeFill(); // FF9800
// Reds: what failed (expired takes the brand red).
QColor failedRed(); // D32F2F
QColor deepRed(); // C62828, dark red of failures counted
// Neutral and open states: blue-greys, light to strong, and greys.
QColor neutralBlueGrey(); // 607D8B
QColor openBlueGrey(); // 546E7A
QColor strongBlueGrey(); // 455A64
QColor slateBlueGrey(); // 37474F, the darkest blue-grey
QColor neutralGrey(); // 9E9E9E
QColor mutedGrey(); // 757575
QColor strongGrey(); // 616161
// Colours that tell one kind, channel, product or step from another.
QColor tealAccent(); // 00897B, teal of a measure or a channel beside the others
QColor deepTeal(); // 00695C, dark teal beside its teal
QColor cyanAccent(); // 00838F, dark cyan of a series
QColor indigoAccent(); // 3949AB, indigo of a channel or a count beside the greens
QColor softIndigo(); // 5C6BC0, soft indigo: companies, clients counted
QColor indigo(); // 3F51B5, indigo of mail and of a second measure
QColor blueAccent(); // 1976D2, strong blue of what goes out
QColor brightBlue(); // 1E88E5, bright blue of a step
QColor deepPurple(); // 673AB7, deep purple of a loyalty step
QColor softPurple(); // 7E57C2, soft purple of a second product
QColor brown(); // 6D4C41, brown of a third product
QColor brightOrange(); // FB8C00, orange of a step still to take
QColor deepOrange(); // F4511E, deep orange of a step
QColor amber(); // FFA000, amber of a client waiting
QColor darkAmber(); // FF8F00, dark amber of a step
QColor pausedYellow(); // 8E6E00, dark yellow of what is paused
QColor callBlue(); // 0057B8, a call
QColor emailBrown(); // B5651D, an email
// The social networks' own marks: Instagram's magenta (C13584), Facebook's blue (1877F2).
QColor instagramMagenta();
QColor facebookBlue();
QColor whatsappGreen(); // 25D366, WhatsApp's own green
QColor metaBlue(); // 0866FF, Meta's own blue
QColor tiktokBlack(); // 010101, TikTok's own black
// Surfaces and inks of a few widgets.
QColor snackBarGrey(); // 323232, behind a plain notice
QColor signatureInk(); // 1A237E, dark blue ink that reads on any background
QColor lightGrey(); // BDBDBD, behind a person without a photo
QColor noLetterGrey(); // B0B0B0, an avatar without a letter
QColor noteAmber(); // FFF8E1, behind an internal note
QColor videoBackground(); // 101010, behind a video being sent
QColor readTickBlue(); // 53BDEB, the blue of read ticks
QColor brandRedPale(); // FCDAD7, the palest brand red: own bubbles, photo backgrounds
QColor brandRedDeep(); // 5A1712, the deepest brand red: own bubbles in dark
QColor bubbleFooterDark(); // 233138, the footer of an own bubble, dark
QColor amberYellow(); // FFC107, amber of a tutorial notice (washed)
QColor midGrey(); // 808080, outline of a chip (washed)
// The WhatsApp previews (a message as the contact will see it).
QColor chatWallpaperLight(); // ECE5DD, behind a WhatsApp conversation, light
QColor chatWallpaperDark(); // 0B141A, behind a WhatsApp conversation, dark
QColor chatOutgoingLight(); // D9FDD3, an outgoing WhatsApp bubble, light
QColor chatOutgoingDark(); // 005C4B, an outgoing WhatsApp bubble, dark
QColor chatOutgoingClassic(); // DCF8C6, the classic outgoing WhatsApp bubble
QColor chatIncomingDark(); // 202C33, an incoming WhatsApp bubble, dark
QColor chatTextLight(); // 111B21, WhatsApp text, light
QColor chatTextDark(); // E9EDEF, WhatsApp text, dark
QColor chatHintLight(); // 667781, WhatsApp secondary text, light
QColor chatHintDark(); // 8696A0, WhatsApp secondary text, dark
QColor chatLinkLight(); // 027EB5, a WhatsApp link, light
QColor chatLinkBlue(); // 00A5F4, a WhatsApp button link
QColor chatMediaBandLight(); // D9D9D9, the band of a media header, light
QColor chatMediaBandDark(); // 3B4A54, the band of a media header, dark
QColor chatMediaGrey(); // 8A8A8A, the icon of a media header
// The gradients behind the sign-in and sign-up screens.
QColor loginLightStart(); // 8E140F, the login backdrop gradient, light, from
QColor loginLightEnd(); // F2604F, the login and signup backdrop gradient, light, to
QColor loginDarkStart(); // 060C10, the login backdrop gradient, dark, from
QColor loginDarkEnd(); // 2A100D, the login backdrop gradient, dark, to
QColor signupLightStart(); // B3221C, the signup backdrop gradient, light, from
QColor signupDarkEnd(); // 4A120E, the signup backdrop gradient, dark, to
// A letter's preview, in the inks the paper documents print with.
QColor paperInk(); // 1F2933, the ink of a letter on paper
QColor paperGrey(); // 6B7280, the grey text of a letter on paper
QColor paperRule(); // E5E7EB, the rules of a letter on paper
// Dark amber of cautions that warn without blocking (B77400); opacity from 0 to 1.
QColor cautionAmber(qreal opacity = 1.0);
// Translucent black and white (alpha from 0 to 255), for shadows, veils and
// the washes drawn over pictures.
QColor black(int alpha = 255);
QColor white(int alpha = 255);
// The colour with another alpha, from 0 to 255.
QColor translucent(QColor colour, int alpha);
// Data palettes: colours that tell series apart rather than states.
// The sales charts' series, the installed base's twelve months (January
// first), the brand colours a workspace may choose, the avatars of contacts
// without a photo (chosen by name).
std::span<const QRgb> salesSeriesColours();
std::span<const QRgb> installedBaseMonthColours();
std::span<const QRgb> brandColourChoices();
std::span<const QRgb> avatarColours();
// A colour as style-sheet text: "#rrggbb", or rgba() when translucent.
QString css(const QColor& colour);
// rgba() style-sheet text with the alpha as given: from 0 to 255 (cssRgba),
// or an opacity from 0 to 1 written as it is (cssOpacity), so that a style
// sheet reads back the very alpha it was given.
QString cssRgba(const QColor& colour);
QString cssOpacity(const QColor& colour, qreal opacity);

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
// Sizes between the steps, each for its own kind of place.
inline constexpr int hairline = 1; // inside a frame's one-pixel border, between painted rows
inline constexpr int narrow = 5; // the dashboard's rows and legends, a cover page's radio
inline constexpr int tight = 6; // chips of a row, lines of menus and cells
inline constexpr int snug = 10; // cards of a list, the insets of a tile
inline constexpr int roomy = 14; // the dashboard's cards and columns
inline constexpr int sheetInset = 20; // a sheet's texts, level with its header's title
// Under a list, room for the floating button. Some lists keep xxs more, and
// the inventories s more (their button is an extended one); each as it was.
inline constexpr int fabRoom = 88;
// One-offs.
inline constexpr int helpDotDrop = 7; // a help sheet's dot, level with the first line of its text
inline constexpr int dashboardFoot = 28; // under the dashboard's last card
inline constexpr int messageCentreInset = 34; // the message centre's text, level with the card's title
inline constexpr int salesTrendFoot = 40; // under the sales trend's last chart
inline constexpr int debtorListEnd = 72; // after a debtor's last invoice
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
