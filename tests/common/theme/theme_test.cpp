/*
 * Exercises the look of the application in two halves: the controller that remembers the chosen
 * mode, and the theme that turns a mode and a seed colour into colours, fonts and a style sheet.
 * The controller tests redirect the preferences to a temporary file and drain the event loop,
 * because the stored mode is read only once events run. The theme tests work on the global
 * application palette, font and style sheet, so each applies the look it depends on before
 * checking it. Widgets then have to follow every later change until they are destroyed.
 */
#include "common/theme/theme_controller.h"
#include "common/theme/zerya_theme.h"
#include "platform/prefs/preferences.h"
#include "tests/fixtures/log_capture.h"

#include "tests/support/test_support.h"

#include <QApplication>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

using namespace zerya;
using theme::ThemeMode;

namespace {

// Gives each test an empty preferences file in its own folder, so a mode stored by one test is not
// seen by the next.
class ThemeControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("prefs.ini"));
        prefs::Preferences::useFile(path);
    }
    // Runs while dir still exists, as members are destroyed after TearDown: the preferences leave
    // the file before its folder is deleted.
    void TearDown() override { prefs::Preferences::useFile(QString()); }

    void store(const QVariant& value)
    {
        prefs::Preferences::instance().setValue(QStringLiteral("themeMode"), value);
        prefs::Preferences::instance().sync();
    }
    // Reads through a separate QSettings rather than through Preferences. A missing key gives an
    // invalid QVariant, which is how a test sees that nothing was stored.
    QVariant storedOnDisk() const { return QSettings(path, QSettings::IniFormat).value(QStringLiteral("themeMode")); }

    QTemporaryDir dir;
    QString path;
};

TEST_F(ThemeControllerTest, StartsDarkThenReadsTheStoredModeAndAlwaysNotifies)
{
    struct Case {
        // nullopt leaves the key absent, which is a different case from an unknown value.
        std::optional<QVariant> stored;
        ThemeMode expected;
    };
    // Matching is exact: "light" gives Light, but "Light", "sepia" and the number 42 all fall back
    // to Dark.
    const Case cases[] = {
        {std::nullopt, ThemeMode::Dark},
        {QVariant(QStringLiteral("light")), ThemeMode::Light},
        {QVariant(QStringLiteral("system")), ThemeMode::System},
        {QVariant(QStringLiteral("dark")), ThemeMode::Dark},
        {QVariant(QStringLiteral("Light")), ThemeMode::Dark},
        {QVariant(QStringLiteral("sepia")), ThemeMode::Dark},
        {QVariant(42), ThemeMode::Dark},
    };
    for (const Case& c : cases) {
        // The preferences outlive each pass, so without this the first case could see a leftover
        // key and later ones the previous value.
        prefs::Preferences::instance().remove(QStringLiteral("themeMode"));
        if (c.stored)
            store(*c.stored);
        state::ThemeController controller;
        // The controller has not read the preference yet, so a spy attached here still catches the
        // first notification.
        QSignalSpy spy(&controller, &state::ThemeController::changed);
        EXPECT_EQ(controller.mode(), ThemeMode::Dark); // before the preference is read
        test::drainEvents();
        EXPECT_EQ(controller.mode(), c.expected) << c.stored.value_or(QVariant()).toString().toStdString();
        // Notifies even when the mode stays dark.
        EXPECT_EQ(spy.count(), 1);
    }
}

TEST_F(ThemeControllerTest, SetModeNotifiesThenStoresOnlyOnChange)
{
    state::ThemeController controller;
    // Lets the initial read and its notification pass before the spy is attached, so the counts
    // below come from setMode() alone.
    test::drainEvents();
    ASSERT_EQ(controller.mode(), ThemeMode::Dark);
    QSignalSpy spy(&controller, &state::ThemeController::changed);

    controller.setMode(ThemeMode::Dark);
    EXPECT_EQ(spy.count(), 0);
    // Choosing the mode already in place writes nothing either: the key is still absent, although
    // Dark is the current mode.
    EXPECT_FALSE(storedOnDisk().isValid());

    // The mode is already set when listeners hear of it.
    std::optional<ThemeMode> seen;
    // Reads the mode from inside the signal; a controller that notified before assigning would
    // leave Dark in seen.
    QObject::connect(&controller, &state::ThemeController::changed, [&] { seen = controller.mode(); });
    controller.setMode(ThemeMode::Light);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(seen, ThemeMode::Light);
    EXPECT_EQ(storedOnDisk().toString(), QStringLiteral("light"));

    controller.setMode(ThemeMode::System);
    EXPECT_EQ(storedOnDisk().toString(), QStringLiteral("system"));

    // A new controller (a restart) reads the remembered choice.
    state::ThemeController again;
    test::drainEvents();
    EXPECT_EQ(again.mode(), ThemeMode::System);
}

TEST(ZeryaThemeTest, LightAndDarkColoursFromTheSeed)
{
    const QColor seed(0x12, 0x34, 0x56);
    const theme::ThemeData light = theme::ZeryaTheme::light(seed);
    EXPECT_FALSE(light.dark);
    EXPECT_EQ(light.primary, seed);
    EXPECT_EQ(light.surface, QColor(Qt::white));
    EXPECT_EQ(light.pageBackground, QColor(0xF0, 0xF2, 0xF5));
    EXPECT_EQ(light.divider, QColor(0xE9, 0xED, 0xEF));
    EXPECT_EQ(light.appBarBackground, seed);
    EXPECT_EQ(light.inputFill, QColor(Qt::white));
    EXPECT_EQ(light.progress, QColor(0xE4, 0x32, 0x2B));

    // The seed stays the primary colour, but the app bar takes the dark surface colour instead of
    // the seed it has in the light look.
    const theme::ThemeData dark = theme::ZeryaTheme::dark(seed);
    EXPECT_TRUE(dark.dark);
    EXPECT_EQ(dark.primary, seed);
    EXPECT_EQ(dark.surface, QColor(0x11, 0x1B, 0x21));
    EXPECT_EQ(dark.pageBackground, QColor(0x0B, 0x14, 0x1A));
    EXPECT_EQ(dark.divider, QColor(0x22, 0x2D, 0x34));
    EXPECT_EQ(dark.appBarBackground, QColor(0x11, 0x1B, 0x21));
    EXPECT_EQ(dark.inputFill, QColor(0x20, 0x2C, 0x33));
    EXPECT_EQ(dark.progress, QColor(0xE4, 0x32, 0x2B));

    // No or a translucent seed: the opaque brand red, or the seed made opaque.
    EXPECT_EQ(theme::ZeryaTheme::light(QColor()).primary, QColor(0xE4, 0x32, 0x2B));
    // An alpha of 0x10 (16 of 255) must come out as 255.
    EXPECT_EQ(theme::ZeryaTheme::dark(QColor(0x12, 0x34, 0x56, 0x10)).primary.alpha(), 255);

    EXPECT_EQ(theme::ZeryaTheme::forMode(ThemeMode::Light, seed).dark, false);
    EXPECT_EQ(theme::ZeryaTheme::forMode(ThemeMode::Dark, seed).dark, true);
}

TEST(ZeryaThemeTest, ApplyingSetsPaletteFontAndStyleSheetAndFadesVisibleWindows)
{
    const QColor seed(0x00, 0x79, 0x6B);
    theme::ZeryaTheme::apply(theme::ZeryaTheme::light(seed), false);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0xF0, 0xF2, 0xF5));
    EXPECT_EQ(QApplication::font().family(), QStringLiteral("Roboto"));
    const QString sheet = qApp->styleSheet();
    EXPECT_TRUE(sheet.contains(QStringLiteral("border-radius: 12px"))) << sheet.toStdString();
    EXPECT_TRUE(sheet.contains(QStringLiteral("min-height: 50px")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("#e4322b")));
    // QColor::name() gives the lower-case #rrggbb form, so the style sheet has to write the seed
    // the same way.
    EXPECT_TRUE(sheet.contains(seed.name()));
    EXPECT_EQ(theme::ZeryaTheme::current().seed, seed);

    QWidget window;
    window.resize(300, 200);
    // Shown before the next apply(), since the transition concerns visible windows.
    window.show();
    theme::ZeryaTheme::apply(theme::ZeryaTheme::dark(seed), true);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0x0B, 0x14, 0x1A));
    // The fade is a child label laid over the whole window and found by its object name; it must
    // exist as soon as apply() returns.
    auto* cover = window.findChild<QLabel*>(QStringLiteral("zeryaThemeTransition"));
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(cover->geometry(), window.rect());
    // Waiting for the label to go ends the first fade; otherwise the check after the next apply()
    // could find the old label and not a new one.
    EXPECT_TRUE(test::waitUntil(
        [&] { return window.findChild<QLabel*>(QStringLiteral("zeryaThemeTransition")) == nullptr; }));

    // Applying the look in place does nothing.
    theme::ZeryaTheme::apply(theme::ZeryaTheme::dark(seed), true);
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("zeryaThemeTransition")), nullptr);
    // Unless the application's style sheet was replaced meanwhile: it comes back.
    const QString applied = qApp->styleSheet();
    qApp->setStyleSheet(QString());
    theme::ZeryaTheme::apply(theme::ZeryaTheme::dark(seed), false);
    EXPECT_EQ(qApp->styleSheet(), applied);
    // The look belongs to the whole application and outlives this test, so a light one without the
    // test's seed is left behind.
    theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
}

} // namespace

TEST(ZeryaThemeTest, TheApplicationFontFallsBackToColourEmoji)
{
    const QColor seed(0x00, 0x79, 0x6B);
    for (const theme::ThemeData& data : {theme::ZeryaTheme::light(seed), theme::ZeryaTheme::dark(seed)}) {
        const QFont font = data.font();
        EXPECT_EQ(font.families(), (QStringList{QStringLiteral("Roboto"), QStringLiteral("Noto Color Emoji")}));
        // QFont::family() returns the first entry of families(), so Roboto must stay ahead of the
        // emoji font.
        EXPECT_EQ(font.family(), QStringLiteral("Roboto"));
        EXPECT_EQ(font.pixelSize(), 14);
    }
    theme::ZeryaTheme::apply(theme::ZeryaTheme::dark(QColor(0x12, 0x34, 0x56)), false);
    QLabel label(QStringLiteral("Merci 🙏"));
    // value() returns an empty string when the index is out of range, so an empty family list
    // fails the comparison instead of crashing.
    EXPECT_EQ(label.font().families().value(label.font().families().size() - 1), QStringLiteral("Noto Color Emoji"))
        << "widgets inherit the fallback";
    EXPECT_EQ(theme::ZeryaTheme::scaled(label.font(), 1.5).families(), label.font().families());
}

// The application font is sized in pixels (pointSizeF() is -1): scaling it
// by its point size would ask for a negative size.
TEST(ZeryaThemeTest, ScalingKeepsTheUnitOfTheFont)
{
    QFont points(QStringLiteral("Roboto"));
    points.setPointSizeF(10);
    QFont pixels(QStringLiteral("Roboto"));
    pixels.setPixelSize(14);
    // Qt reports -1 for the unit a font is not using, so each row expects one real size and one
    // -1. Pixel sizes are rounded to whole numbers: 14 × 1.2 = 16.8 gives 17, and 14 × 0.85 = 11.9
    // gives 12.
    const struct {
        QFont font;
        qreal factor;
        qreal pointSize;
        int pixelSize;
    } cases[] = {
        {points, 1.2, 12, -1},
        {points, 0.85, 8.5, -1},
        {pixels, 1.2, -1, 17},
        {pixels, 0.85, -1, 12},
        {theme::ZeryaTheme::light(QColor(Qt::red)).font(), 1.5, -1, 21},
    };
    // Created before any scaling, so that a toolkit warning about a bad font size would show up in
    // the final check.
    test::ToolkitMessages messages;
    for (const auto& c : cases) {
        const QFont scaled = theme::ZeryaTheme::scaled(c.font, c.factor);
        EXPECT_DOUBLE_EQ(scaled.pointSizeF(), c.pointSize) << c.factor;
        EXPECT_EQ(scaled.pixelSize(), c.pixelSize) << c.factor;
    }
    EXPECT_TRUE(messages.lines().isEmpty()) << messages.lines().join('\n').toStdString();
}

// What a widget took from the look follows a change of look while it is
// open: a text role through the application style sheet, its own style
// sheet and anything else through the followers, which end with the widget.
TEST(ZeryaThemeTest, TextRolesAndFollowersTakeEachNewLook)
{
    const theme::ThemeData light = theme::ZeryaTheme::light(QColor());
    const theme::ThemeData dark = theme::ZeryaTheme::dark(QColor());
    theme::ZeryaTheme::apply(light, false);
    auto window = std::make_unique<QWidget>();
    auto* hint = new QLabel(QStringLiteral("Astuce"), window.get());
    theme::ZeryaTheme::setTextRole(hint, theme::TextRole::hint);
    auto* own = new QLabel(QStringLiteral("Bord"), window.get());
    // The function receives the look being applied and returns the sheet for it, so the colour
    // must come from its argument; a captured look would go stale.
    theme::ZeryaTheme::styleWith(own, [](const theme::ThemeData& t) {
        return QStringLiteral("border: 1px solid %1;").arg(theme::css(t.divider));
    });
    int restyled = 0;
    // The callback runs once on registration and once per change of look, which gives the counts 1
    // and 2 below.
    theme::ZeryaTheme::follow(window.get(), [&restyled] { ++restyled; });
    window->show();
    // Showing the window and draining events lets the style sheet reach the label before its
    // palette and font are read.
    test::drainEvents();
    EXPECT_EQ(restyled, 1) << "run once at once";
    EXPECT_EQ(hint->palette().color(QPalette::WindowText), light.hint);
    EXPECT_EQ(hint->font().pixelSize(), theme::text::hint);
    EXPECT_TRUE(own->styleSheet().contains(theme::css(light.divider)));

    theme::ZeryaTheme::apply(dark, false);
    test::drainEvents();
    EXPECT_EQ(restyled, 2);
    EXPECT_EQ(hint->palette().color(QPalette::WindowText), dark.hint);
    EXPECT_EQ(hint->font().pixelSize(), theme::text::hint);
    EXPECT_TRUE(own->styleSheet().contains(theme::css(dark.divider)));

    // Destroys the window and its child labels, so the next apply() must reach none of their
    // callbacks and the count stays at 2.
    window.reset();
    theme::ZeryaTheme::apply(light, false);
    EXPECT_EQ(restyled, 2) << "a closed widget is not restyled";
}
