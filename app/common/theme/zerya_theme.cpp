/*
 * Supplies the program's colours and turns a light or dark theme, derived from one seed colour,
 * into a Qt palette, font and application style sheet. The free colour functions return values
 * that ignore the applied theme; what varies between light and dark sits in ThemeData, filled by
 * base(). apply() installs a theme on the QApplication, stores it in one shared state and runs the
 * callbacks registered through follow(), which read it back with current(). Buttons and labels opt
 * into sheet rules through the properties kind and textRole. The shared state has no locking and
 * belongs to the GUI thread.
 */
#include "common/theme/zerya_theme.h"

#include <QApplication>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QPointer>
#include <QStyle>

#include <vector>

namespace zerya::theme {

namespace {

constexpr QRgb kBrandRed = palette::kBrandRed;

// A colour of the seed's hue at another lightness, as a tonal palette would give.
QColor tone(const QColor& seed, double lightness, double maxSaturation = 1.0)
{
    float h = 0, s = 0, l = 0;
    seed.getHslF(&h, &s, &l);
    if (h < 0)
        h = 0; // achromatic seed
    // Hue stays, saturation is capped and lightness is replaced outright. With the default cap of
    // 1.0 the seed keeps its own saturation; a grey seed has saturation 0 and so gives another
    // grey.
    return QColor::fromHslF(h, std::min<double>(s, maxSaturation), lightness);
}

// The alpha is a fraction from 0 to 1 and replaces the one the colour had. translucent() does the
// same with an integer from 0 to 255.
QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(alpha);
    return c;
}

} // namespace

QColor brandRed(qreal opacity)
{
    // The palette value is read with its alpha, which the opacity then replaces rather than
    // multiplies.
    QColor c = QColor::fromRgba(kBrandRed);
    c.setAlphaF(opacity);
    return c;
}

QColor onBrandRed()
{
    return QColor(Qt::white);
}

QColor onMediaViewer()
{
    return QColor(Qt::white);
}

QColor mediaViewerBackground()
{
    return QColor(Qt::black);
}

QColor errorBackground()
{
    return QColor(0xFD, 0xEC, 0xEA);
}

QColor investmentTeal(qreal opacity)
{
    QColor c(0x00, 0x96, 0x88);
    c.setAlphaF(opacity);
    return c;
}

QColor surplusTeal(qreal opacity)
{
    QColor c(0x00, 0x79, 0x6B);
    c.setAlphaF(opacity);
    return c;
}

QColor successGreen()
{
    return QColor::fromRgba(palette::kDoneGreen);
}

QColor warningOrange()
{
    return QColor::fromRgba(palette::kWarningOrange);
}

QColor settledGreen()
{
    return QColor::fromRgba(palette::kSettledGreen);
}

QColor reachedGreen()
{
    return QColor::fromRgba(palette::kReachedGreen);
}

QColor greenFill()
{
    return QColor::fromRgba(palette::kGreenFill);
}

QColor overOrange()
{
    return QColor::fromRgba(palette::kOverOrange);
}

QColor pendingOrange()
{
    return QColor::fromRgba(palette::kPendingOrange);
}

QColor orangeFill()
{
    return QColor::fromRgba(palette::kOrangeFill);
}

QColor failedRed()
{
    return QColor::fromRgba(palette::kFailedRed);
}

QColor neutralBlueGrey()
{
    return QColor::fromRgba(palette::kNeutralBlueGrey);
}

QColor openBlueGrey()
{
    return QColor::fromRgba(palette::kOpenBlueGrey);
}

QColor strongBlueGrey()
{
    return QColor::fromRgba(palette::kStrongBlueGrey);
}

QColor neutralGrey()
{
    return QColor::fromRgba(palette::kNeutralGrey);
}

QColor mutedGrey()
{
    return QColor::fromRgba(palette::kMutedGrey);
}

QColor strongGrey()
{
    return QColor::fromRgba(palette::kStrongGrey);
}

QColor whatsappGreen()
{
    return QColor(0x25, 0xD3, 0x66);
}

QColor signatureInk()
{
    return QColor(0x1A, 0x23, 0x7E);
}

QColor snackBarGrey()
{
    return QColor(0x32, 0x32, 0x32);
}

QColor tealAccent()
{
    return QColor(0x00, 0x89, 0x7B);
}

QColor indigoAccent()
{
    return QColor(0x39, 0x49, 0xAB);
}

QColor softIndigo()
{
    return QColor(0x5C, 0x6B, 0xC0);
}

QColor indigo()
{
    return QColor(0x3F, 0x51, 0xB5);
}

QColor blueAccent()
{
    return QColor(0x19, 0x76, 0xD2);
}

QColor slateBlueGrey()
{
    return QColor(0x37, 0x47, 0x4F);
}

QColor deepTeal()
{
    return QColor(0x00, 0x69, 0x5C);
}

QColor deepPurple()
{
    return QColor(0x67, 0x3A, 0xB7);
}

QColor softPurple()
{
    return QColor(0x7E, 0x57, 0xC2);
}

QColor brown()
{
    return QColor(0x6D, 0x4C, 0x41);
}

QColor lightGrey()
{
    return QColor(0xBD, 0xBD, 0xBD);
}

QColor brightOrange()
{
    return QColor(0xFB, 0x8C, 0x00);
}

QColor amber()
{
    return QColor(0xFF, 0xA0, 0x00);
}

QColor deepRed()
{
    return QColor(0xC6, 0x28, 0x28);
}

QColor cyanAccent()
{
    return QColor(0x00, 0x83, 0x8F);
}

QColor pausedYellow()
{
    return QColor(0x8E, 0x6E, 0x00);
}

QColor readTickBlue()
{
    return QColor(0x53, 0xBD, 0xEB);
}

// A fixed tint, like brandRedDeep(); the primaryContainer colours in base() are computed from the
// seed instead and change with it.
QColor brandRedPale()
{
    return QColor(0xFC, 0xDA, 0xD7);
}

QColor brandRedDeep()
{
    return QColor(0x5A, 0x17, 0x12);
}

QColor chatWallpaperLight()
{
    return QColor(0xEC, 0xE5, 0xDD);
}

// Same value as the dark pageBackground in base(), but a separate literal: changing one leaves the
// other as it was.
QColor chatWallpaperDark()
{
    return QColor(0x0B, 0x14, 0x1A);
}

QColor chatOutgoingLight()
{
    return QColor(0xD9, 0xFD, 0xD3);
}

QColor chatOutgoingDark()
{
    return QColor(0x00, 0x5C, 0x4B);
}

QColor chatOutgoingClassic()
{
    return QColor(0xDC, 0xF8, 0xC6);
}

// Equals the dark inputFill in base(), again as its own literal.
QColor chatIncomingDark()
{
    return QColor(0x20, 0x2C, 0x33);
}

// This and chatHintLight() repeat the light onSurface and hint of base(), chatTextDark() and
// chatHintDark() the dark ones. To keep chat and general texts alike, a change has to be made in
// both places.
QColor chatTextLight()
{
    return QColor(0x11, 0x1B, 0x21);
}

QColor chatTextDark()
{
    return QColor(0xE9, 0xED, 0xEF);
}

QColor chatHintLight()
{
    return QColor(0x66, 0x77, 0x81);
}

QColor chatHintDark()
{
    return QColor(0x86, 0x96, 0xA0);
}

QColor chatLinkLight()
{
    return QColor(0x02, 0x7E, 0xB5);
}

QColor chatLinkBlue()
{
    return QColor(0x00, 0xA5, 0xF4);
}

QColor chatMediaBandLight()
{
    return QColor(0xD9, 0xD9, 0xD9);
}

QColor chatMediaBandDark()
{
    return QColor(0x3B, 0x4A, 0x54);
}

QColor chatMediaGrey()
{
    return QColor(0x8A, 0x8A, 0x8A);
}

QColor bubbleFooterDark()
{
    return QColor(0x23, 0x31, 0x38);
}

QColor loginLightStart()
{
    return QColor(0x8E, 0x14, 0x0F);
}

QColor loginLightEnd()
{
    return QColor(0xF2, 0x60, 0x4F);
}

QColor loginDarkStart()
{
    return QColor(0x06, 0x0C, 0x10);
}

QColor loginDarkEnd()
{
    return QColor(0x2A, 0x10, 0x0D);
}

QColor signupLightStart()
{
    return QColor(0xB3, 0x22, 0x1C);
}

QColor signupDarkEnd()
{
    return QColor(0x4A, 0x12, 0x0E);
}

QColor callBlue()
{
    return QColor(0x00, 0x57, 0xB8);
}

QColor emailBrown()
{
    return QColor(0xB5, 0x65, 0x1D);
}

QColor videoBackground()
{
    return QColor(0x10, 0x10, 0x10);
}

QColor noteAmber()
{
    return QColor(0xFF, 0xF8, 0xE1);
}

QColor noLetterGrey()
{
    return QColor(0xB0, 0xB0, 0xB0);
}

QColor metaBlue()
{
    return QColor(0x08, 0x66, 0xFF);
}

QColor tiktokBlack()
{
    return QColor(0x01, 0x01, 0x01);
}

QColor brightBlue()
{
    return QColor(0x1E, 0x88, 0xE5);
}

QColor deepOrange()
{
    return QColor(0xF4, 0x51, 0x1E);
}

QColor darkAmber()
{
    return QColor(0xFF, 0x8F, 0x00);
}

QColor amberYellow()
{
    return QColor(0xFF, 0xC1, 0x07);
}

QColor midGrey()
{
    return QColor(0x80, 0x80, 0x80);
}

QColor paperInk()
{
    return QColor::fromRgba(palette::paper::kInk);
}

QColor paperGrey()
{
    return QColor::fromRgba(palette::paper::kGreyText);
}

QColor paperRule()
{
    return QColor::fromRgba(palette::paper::kRule);
}

// Works on its own copy, so the caller's colour is untouched. Alpha runs from 0 (invisible) to 255
// (opaque).
QColor translucent(QColor colour, int alpha)
{
    colour.setAlpha(alpha);
    return colour;
}

// Alpha from 0 to 255: black(60), about 24 % opaque, equals the light theme's shadow in
// ThemeData::palette().
QColor black(int alpha)
{
    return QColor(0, 0, 0, alpha);
}

QColor white(int alpha)
{
    return QColor(255, 255, 255, alpha);
}

// A view onto the palette's own table; nothing is copied.
std::span<const QRgb> salesSeriesColours()
{
    return palette::kSalesSeries;
}

// Twelve entries, indexed 0 to 11. Their top byte is zero, so reading them with QColor::fromRgba
// would give fully transparent colours. The array is static, which keeps the returned span valid
// after the call.
std::span<const QRgb> installedBaseMonthColours()
{
    // Without alpha: they are read with QColor::fromRgb.
    static constexpr QRgb months[12] = {0x00897B, 0x26A69A, 0x4DB6AC, 0x80CBC4, 0x5C6BC0, 0x7986CB,
                                        0x9FA8DA, 0xB39DDB, 0xEF6C00, 0xFFA726, 0xFFB74D, 0xA1887F};
    return months;
}

// Six opaque values with their alpha byte set, unlike the month colours above. An index computed
// by a caller has to stay below the span's size.
std::span<const QRgb> avatarColours()
{
    static constexpr QRgb colours[6] = {palette::kBrandRed, 0xFF8E44AD, 0xFF2980B9, 0xFF16A085, 0xFFD35400, 0xFF2C3E50};
    return colours;
}

// Opaque values with the brand red first. Static storage again, as the span only points at the
// array.
std::span<const QRgb> brandColourChoices()
{
    static constexpr QRgb choices[12] = {palette::kBrandRed, 0xFFC2185B, 0xFF7B1FA2, 0xFF512DA8,
                                         0xFF1565C0, 0xFF00695C, 0xFF2E7D32, 0xFFE65100,
                                         0xFF795548, 0xFF37474F, 0xFF880E4F, 0xFF283593};
    return choices;
}

QColor cautionAmber(qreal opacity)
{
    return withAlpha(QColor(0xB7, 0x74, 0x00), opacity);
}

QColor infoBlue()
{
    return QColor(0x15, 0x65, 0xC0);
}

QColor accentPurple()
{
    return QColor(0x6A, 0x1B, 0x9A);
}

QColor instagramMagenta()
{
    return QColor(0xC1, 0x35, 0x84);
}

QColor facebookBlue()
{
    return QColor(0x18, 0x77, 0xF2);
}

// Writes the alpha as an integer from 0 to 255: black(60) becomes "rgba(0, 0, 0, 60)".
QString cssRgba(const QColor& c)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// Writes the given fraction and ignores the alpha that the colour itself carries.
QString cssOpacity(const QColor& c, qreal opacity)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(opacity);
}

// The form the application style sheet uses. An opaque colour gives "#rrggbb", for instance
// "#e9edef" for the light divider; a translucent one gives its alpha as a fraction with two
// decimals, so 128 of 255 is written 0.50.
QString css(const QColor& c)
{
    if (c.alpha() == 255)
        return c.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(QString::number(c.alphaF(), 'f', 2));
}

namespace {

// One callback registered through follow(). The owner is watched, not owned: the QPointer turns
// null when the object is destroyed, which marks the entry as dead for apply() and for the sweeps.
struct ThemeFollower {
    QPointer<QObject> owner;
    std::function<void()> restyle;
};

struct CurrentTheme {
    // Lets current() answer before the first apply(): a light theme on the brand red, as the seed
    // is invalid. light() must not call state(), because this initialiser runs while the static
    // object there is being built.
    ThemeData data = ZeryaTheme::light(QColor());
    // False until apply() has installed a theme. It stops the capture of the system palette from
    // then on and keeps the first theme from fading in.
    bool applied = false;
    QString sheet; // the application style sheet last set
    // Empty until rememberSystemPalette() has found a GUI application.
    std::optional<QPalette> systemPalette;
    std::vector<ThemeFollower> followers;
    // List size at which follow() sweeps out dead entries; it never falls below 64.
    std::size_t pruneAt = 64;
};

// Built at the first call, so it does not depend on the initialisation order of other static
// objects.
CurrentTheme& state()
{
    static CurrentTheme s;
    return s;
}

// Captures the palette once, and only before the first theme is installed: afterwards
// QGuiApplication::palette() would return the colours set by apply(), and systemPrefersDark()
// would judge the program's own look instead of the device's.
void rememberSystemPalette()
{
    auto& s = state();
    if (!s.systemPalette && !s.applied && qGuiApp)
        s.systemPalette = QGuiApplication::palette();
}

// Covers a window with a picture of its old look and fades it out.
void crossFade(QWidget* window)
{
    // Taken before the cover exists and, in apply(), before the new look is set, so it shows the
    // old one.
    const QPixmap shot = window->grab();
    auto* cover = new QLabel(window);
    cover->setObjectName(QStringLiteral("zeryaThemeTransition"));
    // The cover lies over the whole window while it fades; without this attribute it would swallow
    // clicks meant for the widgets below.
    cover->setAttribute(Qt::WA_TransparentForMouseEvents);
    cover->setPixmap(shot);
    cover->setGeometry(window->rect());
    cover->show();
    cover->raise();
    auto* effect = new QGraphicsOpacityEffect(cover);
    effect->setOpacity(1.0);
    cover->setGraphicsEffect(effect);
    // The animation is a child of the cover and the effect belongs to it as well, so deleting the
    // cover frees all three. The same holds if the window closes in the middle of the fade.
    auto* fade = new QPropertyAnimation(effect, "opacity", cover);
    fade->setDuration(ZeryaTheme::kTransitionMs);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    QObject::connect(fade, &QPropertyAnimation::finished, cover, &QObject::deleteLater);
    fade->start();
}

} // namespace

// An invalid colour stands for no choice and gives the brand red. A valid one loses its
// transparency, so bars and buttons painted with the seed are opaque and css() writes it in the
// short "#rrggbb" form.
QColor ZeryaTheme::seedOrDefault(const QColor& seed)
{
    if (!seed.isValid())
        return QColor::fromRgba(kBrandRed);
    QColor opaque = seed;
    opaque.setAlpha(255);
    return opaque;
}

ThemeData ZeryaTheme::light(const QColor& seed)
{
    return base(false, seed);
}

ThemeData ZeryaTheme::dark(const QColor& seed)
{
    return base(true, seed);
}

// The one place where a theme's colours are chosen. Everything depends on dark and the seed alone,
// and apply() relies on this when it compares just those two to recognise the same look. A new
// field that depends on something else would need a place in that comparison.
ThemeData ZeryaTheme::base(bool dark, const QColor& seedIn)
{
    const QColor seed = seedOrDefault(seedIn);
    ThemeData t;
    t.dark = dark;
    t.seed = seed;
    t.primary = seed;
    t.onPrimary = Qt::white;
    // Does not follow the seed: progress indicators keep the brand red under a different brand
    // colour.
    t.progress = QColor::fromRgba(kBrandRed);
    t.appBarForeground = Qt::white;
    if (!dark) {
        // Container and text on it sit at opposite ends of the lightness scale, 0.90 against 0.12
        // here and 0.25 against 0.90 in the dark branch, so the text stays readable for a seed of
        // any hue.
        t.primaryContainer = tone(seed, 0.90);
        t.onPrimaryContainer = tone(seed, 0.12);
        t.surface = Qt::white;
        t.onSurface = QColor(0x11, 0x1B, 0x21);
        t.hint = QColor(0x66, 0x77, 0x81);
        t.pageBackground = QColor(0xF0, 0xF2, 0xF5);
        t.divider = QColor(0xE9, 0xED, 0xEF);
        // The light top bar wears the seed, while the dark one takes the surface colour, so in
        // dark mode the seed shows in the primary colours and not in the bar.
        t.appBarBackground = seed;
        t.inputFill = Qt::white;
        t.surfaceHighest = QColor(0xE1, 0xE6, 0xEA);
    } else {
        t.primaryContainer = tone(seed, 0.25);
        t.onPrimaryContainer = tone(seed, 0.90);
        t.surface = QColor(0x11, 0x1B, 0x21);
        t.onSurface = QColor(0xE9, 0xED, 0xEF);
        t.hint = QColor(0x86, 0x96, 0xA0);
        t.pageBackground = QColor(0x0B, 0x14, 0x1A);
        t.divider = QColor(0x22, 0x2D, 0x34);
        t.appBarBackground = QColor(0x11, 0x1B, 0x21);
        t.inputFill = QColor(0x20, 0x2C, 0x33);
        t.surfaceHighest = QColor(0x2A, 0x39, 0x42);
    }
    return t;
}

// System is resolved when this is called, by the line after the switch. The result is a plain
// light or dark theme that does not remember the mode it came from.
ThemeData ZeryaTheme::forMode(ThemeMode mode, const QColor& seed)
{
    switch (mode) {
    case ThemeMode::Light:
        return light(seed);
    case ThemeMode::Dark:
        return dark(seed);
    case ThemeMode::System:
        break;
    }
    return systemPrefersDark() ? dark(seed) : light(seed);
}

bool ZeryaTheme::systemPrefersDark()
{
    // The capture has to come first, as the test below reads only the remembered palette. With no
    // GUI application yet there is none, and the answer is light.
    rememberSystemPalette();
    const auto& s = state();
    if (!s.systemPalette)
        return false;
    const QPalette& p = *s.systemPalette;
    // A window colour darker than its text means a dark device. A window at lightness 32 with text
    // at 240 gives true; the reverse, or two equal values, gives false.
    return p.color(QPalette::Window).lightness() < p.color(QPalette::WindowText).lightness();
}

// Covers what Qt paints from the palette rather than from the style sheet. All three groups are
// filled; they differ only in the three text colours, which fade when disabled.
QPalette ThemeData::palette() const
{
    QPalette p;
    // The same 38 % that styleSheet() uses for disabled texts, so both ways of painting agree.
    const QColor disabledText = withAlpha(onSurface, 0.38);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool off = group == QPalette::Disabled;
        p.setColor(group, QPalette::Window, pageBackground);
        p.setColor(group, QPalette::WindowText, off ? disabledText : onSurface);
        p.setColor(group, QPalette::Base, inputFill);
        p.setColor(group, QPalette::AlternateBase, surface);
        p.setColor(group, QPalette::Text, off ? disabledText : onSurface);
        p.setColor(group, QPalette::PlaceholderText, hint);
        p.setColor(group, QPalette::Button, surface);
        p.setColor(group, QPalette::ButtonText, off ? disabledText : onSurface);
        p.setColor(group, QPalette::BrightText, Qt::white);
        p.setColor(group, QPalette::Highlight, primary);
        p.setColor(group, QPalette::HighlightedText, onPrimary);
        p.setColor(group, QPalette::Link, primary);
        p.setColor(group, QPalette::LinkVisited, primary);
        // Tool tips reverse the theme: light on a dark theme, dark on a light one, which sets them
        // off from the page.
        p.setColor(group, QPalette::ToolTipBase, dark ? QColor(0xE9, 0xED, 0xEF) : QColor(0x3B, 0x4A, 0x54));
        p.setColor(group, QPalette::ToolTipText, dark ? QColor(0x11, 0x1B, 0x21) : QColor(Qt::white));
        p.setColor(group, QPalette::Light, surface);
        p.setColor(group, QPalette::Midlight, divider);
        p.setColor(group, QPalette::Mid, divider);
        p.setColor(group, QPalette::Dark, divider);
        p.setColor(group, QPalette::Shadow, dark ? QColor(Qt::black) : QColor(0, 0, 0, 60));
    }
    return p;
}

// The emoji family comes second, so it is used for characters the text family lacks. The size is
// in pixels, which is why scaled() has to handle fonts without a point size.
QFont ThemeData::font() const
{
    QFont f;
    f.setFamilies({ZeryaTheme::fontFamily(), ZeryaTheme::emojiFontFamily()});
    f.setPixelSize(14);
    return f;
}

namespace {
QString px(int pixels)
{
    return QString::number(pixels) + QStringLiteral("px");
}

// The names are used both in the selectors of styleSheet() and in the property written by
// setTextRole(), so the two cannot drift apart. Body gives an empty name, for which the sheet has
// no rule.
const char* textRoleName(TextRole role)
{
    switch (role) {
    case TextRole::hint: return "hint";
    case TextRole::caption: return "caption";
    case TextRole::muted: return "muted";
    case TextRole::warning: return "warning";
    case TextRole::error: return "error";
    case TextRole::subtitle: return "subtitle";
    case TextRole::title: return "title";
    case TextRole::body: break;
    }
    return "";
}
} // namespace

// Each block fills its markers in one call of arg() with several arguments, so %1 to %9 count
// afresh in each block and must match the order of that block's list. Rules select by class,
// object name or the properties appBar, menuArrow, kind and textRole. Among rules of equal weight
// the later one wins, so moving a block or a line can change the look.
QString ThemeData::styleSheet() const
{
    // Background of disabled raised and filled buttons and border of disabled outlined ones. In
    // the light theme it reads "rgba(17, 27, 33, 0.12)".
    const QString onSurfaceFaint = css(withAlpha(onSurface, 0.12));
    const QString onSurfaceOff = css(withAlpha(onSurface, 0.38));
    QString s;
    // Top bar: white texts and icons, no elevation; tabs with a white indicator.
    s += QStringLiteral(
             "QWidget[appBar=\"true\"] { background: %1; border: none; }\n"
             "QWidget[appBar=\"true\"] QLabel { color: %2; background: transparent; }\n"
             "QWidget[appBar=\"true\"] QToolButton { color: %2; background: transparent; border: none;"
             " border-radius: 20px; padding: 8px; }\n"
             "QWidget[appBar=\"true\"] QToolButton:hover { background: rgba(255, 255, 255, 0.12); }\n"
             "QWidget[appBar=\"true\"] QToolButton::menu-indicator { image: none; width: 0; }\n"
             // Icon-only menu buttons (the "more" dots) carry no arrow.
             "QToolButton[menuArrow=\"false\"]::menu-indicator { image: none; width: 0; }\n"
             "QWidget[appBar=\"true\"] QTabBar { background: transparent; }\n"
             "QWidget[appBar=\"true\"] QTabBar::tab { color: rgba(255, 255, 255, 0.70); background: transparent;"
             " border: none; border-bottom: 2px solid transparent; padding: 12px 16px; min-height: 22px; }\n"
             "QWidget[appBar=\"true\"] QTabBar::tab:selected { color: %2; border-bottom: 2px solid %2; }\n")
             .arg(css(appBarBackground), css(appBarForeground));
    // Filled fields, rounded 12, no border line.
    s += QStringLiteral(
             "QLineEdit, QTextEdit, QPlainTextEdit, QAbstractSpinBox { background: %1; color: %2;"
             " border: none; border-radius: %6; padding: 10px %7; selection-background-color: %3;"
             " selection-color: %4; }\n"
             "QLineEdit:disabled, QTextEdit:disabled, QPlainTextEdit:disabled, QAbstractSpinBox:disabled"
             " { color: %5; }\n")
             .arg(css(inputFill), css(onSurface), css(primary), css(onPrimary), onSurfaceOff, px(radius::xl),
                  px(space::m));
    // Raised buttons on the seed, 50 high, rounded 10; text buttons; the floating action button.
    s += QStringLiteral(
             "QPushButton[kind=\"raised\"] { background: %1; color: %2; border: none; border-radius: %8;"
             " min-height: 50px; padding: 0 20px; font-weight: 600; }\n"
             "QPushButton[kind=\"raised\"]:hover { background: %3; }\n"
             "QPushButton[kind=\"raised\"]:disabled { background: %4; color: %5; }\n"
             "QPushButton[kind=\"text\"] { background: transparent; color: %1; border: none;"
             " border-radius: %8; padding: 8px 12px; font-weight: 600; }\n"
             "QPushButton[kind=\"text\"]:hover { background: %6; }\n"
             "QPushButton[kind=\"text\"]:disabled { color: %5; }\n"
             "QPushButton[kind=\"filled\"] { background: %1; color: %2; border: none; border-radius: %9;"
             " padding: 8px 16px; font-weight: 600; }\n"
             "QPushButton[kind=\"filled\"]:hover { background: %3; }\n"
             "QPushButton[kind=\"filled\"]:disabled { background: %4; color: %5; }\n"
             "QPushButton[kind=\"outlined\"] { background: transparent; color: %1; border: 1px solid %7;"
             " border-radius: %8; padding: 8px 16px; font-weight: 600; }\n"
             "QPushButton[kind=\"outlined\"]:hover { background: %6; }\n"
             "QPushButton[kind=\"outlined\"]:disabled { color: %5; border-color: %4; }\n"
             // The chosen one of a row of exclusive choices.
             "QPushButton:checked { background: %6; color: %1; border: 1px solid %1; border-radius: 6px;"
             " padding: 4px 12px; }\n"
             "QPushButton[kind=\"fab\"], QToolButton[kind=\"fab\"] { background: %1; color: %2; border: none;"
             " border-radius: 16px; min-width: 56px; min-height: 56px; }\n")
             .arg(css(primary), css(onPrimary), css(primary.lighter(110)), onSurfaceFaint, onSurfaceOff,
                  css(withAlpha(primary, 0.08)), css(withAlpha(onSurface, 0.30)), px(radius::l), px(radius::m));
    // Drop-downs filled like the fields, with a chevron.
    s += QStringLiteral(
             "QComboBox { background: %1; color: %2; border: none; border-radius: %7; padding: 9px %8;"
             " min-height: 22px; }\n"
             "QComboBox:disabled { color: %3; }\n"
             "QComboBox::drop-down { border: none; width: 32px; }\n"
             "QComboBox::down-arrow { image: url(:/assets/ui/expand_more.svg); width: 20px; height: 20px; }\n"
             "QComboBox QAbstractItemView { background: %4; color: %2; selection-background-color: %5;"
             " border: 1px solid %6; }\n")
             .arg(css(inputFill), css(onSurface), onSurfaceOff, css(surface), css(withAlpha(primary, 0.25)),
                  css(divider), px(radius::xl), px(space::m));
    // Check boxes: a clear outline, filled with the seed when ticked.
    s += QStringLiteral(
             "QCheckBox::indicator, QAbstractItemView::indicator { width: 16px; height: 16px;"
             " border: 2px solid %1; border-radius: 3px; background: transparent; }\n"
             "QCheckBox::indicator:checked, QAbstractItemView::indicator:checked { background: %2;"
             " border-color: %2; image: url(:/assets/ui/check.svg); }\n"
             "QCheckBox::indicator:disabled, QAbstractItemView::indicator:disabled { border-color: %3; }\n"
             "QCheckBox::indicator:checked:disabled, QAbstractItemView::indicator:checked:disabled"
             " { background: %3; border-color: transparent; }\n")
             .arg(css(hint), css(primary), onSurfaceOff);
    // Progress indicators are always the brand red.
    s += QStringLiteral(
             "QProgressBar { border: none; border-radius: 2px; background: %1; text-align: center; color: %3; }\n"
             "QProgressBar::chunk { background: %2; border-radius: 2px; }\n")
             .arg(css(withAlpha(progress, 0.18)), css(progress), css(onSurface));
    // Dividers, sheets, tool tips.
    s += QStringLiteral(
             "QFrame#zeryaDivider { background: %1; border: none; min-height: 1px; max-height: 1px; }\n"
             "QDialog#zeryaSheet { background: %2; }\n"
             "QToolTip { border: none; padding: 4px 8px; }\n")
             .arg(css(divider), css(surface));
    // Text roles (ZeryaTheme::setTextRole).
    const auto role = [](TextRole r) { return QStringLiteral("*[textRole=\"%1\"]").arg(QLatin1String(textRoleName(r))); };
    // Hint, caption, warning and error share one size. Caption, subtitle and title set no colour
    // and so keep the widget's own, while muted sets only the colour and keeps the size.
    s += QStringLiteral("%1 { font-size: %2; color: %3; }\n").arg(role(TextRole::hint), px(text::hint), css(hint));
    s += QStringLiteral("%1 { font-size: %2; }\n").arg(role(TextRole::caption), px(text::hint));
    s += QStringLiteral("%1 { color: %2; }\n").arg(role(TextRole::muted), css(hint));
    s += QStringLiteral("%1 { font-size: %2; color: %3; }\n")
             .arg(role(TextRole::warning), px(text::hint), css(warningOrange()));
    s += QStringLiteral("%1 { font-size: %2; color: %3; }\n").arg(role(TextRole::error), px(text::hint), css(brandRed()));
    s += QStringLiteral("%1 { font-size: %2; font-weight: 600; }\n").arg(role(TextRole::subtitle), px(text::subtitle));
    s += QStringLiteral("%1 { font-size: %2; font-weight: 700; }\n").arg(role(TextRole::title), px(text::title));
    return s;
}

// Does nothing without a QApplication, for instance under a plain QCoreApplication. Otherwise the
// order counts: remember the system palette, picture the old look, store the theme, install it,
// then call the followers.
void ZeryaTheme::apply(const ThemeData& theme, bool animate)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    // Last chance to capture the device's palette, since setPalette() below replaces it.
    rememberSystemPalette();
    auto& s = state();
    // The same look again changes nothing, unless someone replaced the
    // application's style sheet since.
    if (s.applied && s.data.dark == theme.dark && s.data.seed == theme.seed && app->styleSheet() == s.sheet)
        return;
    // The first theme has no earlier look to fade from. Hidden and empty windows have nothing to
    // picture, and popups and tool tips are left out.
    if (animate && s.applied) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            const Qt::WindowType type = w->windowType();
            if (w->isVisible() && !w->size().isEmpty() && type != Qt::Popup && type != Qt::ToolTip)
                crossFade(w);
        }
    }
    // Stored before the callbacks run, because they fetch their colours through current() and
    // would otherwise restyle with the old theme.
    s.data = theme;
    s.applied = true;
    QApplication::setFont(theme.font());
    QApplication::setPalette(theme.palette());
    // Kept so that the test at the top can tell whether the application's sheet is still the one
    // set here.
    s.sheet = theme.styleSheet();
    app->setStyleSheet(s.sheet);
    // Followers may add followers (a restyle that rebuilds its rows): those
    // were built with the new look already.
    const std::vector<ThemeFollower> followers = s.followers;
    // Runs over the copy because a callback may call follow(), which can move or sweep the shared
    // list. The owner is checked just before its call, as an earlier callback may have destroyed
    // it.
    for (const ThemeFollower& f : followers)
        if (f.owner && f.restyle)
            f.restyle();
    // Sweeps the shared list, not the copy, so entries added by the callbacks are kept.
    std::erase_if(s.followers, [](const ThemeFollower& f) { return !f.owner; });
}

// Refers to the shared state, so its contents change with the next apply(); copy the theme to keep
// a particular one.
const ThemeData& ZeryaTheme::current()
{
    return state().data;
}

namespace {
// The kind must be spelt as in the selectors of styleSheet(), or no rule matches. A button has one
// kind at a time: a second call replaces the first. A null button is ignored.
void setKind(QPushButton* button, const char* kind)
{
    if (!button)
        return;
    button->setProperty("kind", QString::fromLatin1(kind));
    // A property read by the style sheet only takes effect after a re-polish.
    button->style()->unpolish(button);
    button->style()->polish(button);
}
} // namespace

void ZeryaTheme::makeRaised(QPushButton* button)
{
    setKind(button, "raised");
}

void ZeryaTheme::makeTextButton(QPushButton* button)
{
    setKind(button, "text");
}

void ZeryaTheme::makeFilled(QPushButton* button)
{
    setKind(button, "filled");
}

void ZeryaTheme::makeOutlined(QPushButton* button)
{
    setKind(button, "outlined");
}

// Re-polishes like setKind(), so a role can change on a visible widget. Body writes an empty name,
// which removes the effect of an earlier role. A null widget is ignored.
void ZeryaTheme::setTextRole(QWidget* widget, TextRole role)
{
    if (!widget)
        return;
    widget->setProperty("textRole", QString::fromLatin1(textRoleName(role)));
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

// Registers a callback for changes of look; a null owner or an empty callback is ignored. There is
// no call to unregister: the entry lapses when the owner is destroyed, so whatever the callback
// captures should live as long as the owner.
void ZeryaTheme::follow(QObject* owner, std::function<void()> restyle)
{
    if (!owner || !restyle)
        return;
    // Called once right away, so the owner wears the current look without waiting for a change. It
    // comes before the list is touched, so a callback that itself calls follow() finishes its own
    // registration first.
    restyle();
    auto& s = state();
    // Closed screens leave their entries behind until the next change of
    // look; sweep them before the list grows past twice what lives.
    if (s.followers.size() >= s.pruneAt) {
        std::erase_if(s.followers, [](const ThemeFollower& f) { return !f.owner; });
        // Raising the threshold with the number of live entries keeps sweeps rare. With 64 entries
        // and 50 alive, the next sweep comes at 100; with 10 alive it stays at 64.
        s.pruneAt = std::max<std::size_t>(64, s.followers.size() * 2);
    }
    s.followers.push_back({owner, std::move(restyle)});
}

// Gives the widget a style sheet of its own, built from the current theme now and again after each
// change of look. It replaces the widget's whole sheet each time, so text set on it by other means
// is lost.
void ZeryaTheme::styleWith(QWidget* widget, std::function<QString(const ThemeData&)> build)
{
    if (!widget || !build)
        return;
    // The callback holds a guarded pointer, not a raw one, so it does not keep the widget alive or
    // reach it once destroyed.
    QPointer<QWidget> target = widget;
    follow(widget, [target, build = std::move(build)] {
        if (target)
            target->setStyleSheet(build(ZeryaTheme::current()));
    });
}

QFrame* ZeryaTheme::divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    // Must match the QFrame#zeryaDivider selector in styleSheet(), which supplies the colour; a
    // change of theme therefore recolours the line without a follower.
    line->setObjectName(QStringLiteral("zeryaDivider"));
    line->setFrameShape(QFrame::NoFrame);
    line->setFixedHeight(1);
    line->setAttribute(Qt::WA_StyledBackground);
    return line;
}

// A QFont holds its size in points or in pixels, and the unused unit reads as -1. The factor is
// applied to the one in use, so the font keeps its unit; a font with neither comes back unchanged.
QFont ZeryaTheme::scaled(QFont font, qreal factor)
{
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
    else if (font.pixelSize() > 0)
        font.setPixelSize(qRound(font.pixelSize() * factor));
    return font;
}

} // namespace zerya::theme
