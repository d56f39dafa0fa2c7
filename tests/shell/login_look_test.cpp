// The login and sign-up pages as drawn: grabbed at several sizes, in both
// looks, and compared region by region with the colours they must show.

#include "shell/ui/login_screen.h"

#include "common/theme/zerya_theme.h"
#include "shell/ui/signup_screen.h"
#include "tests/shell/shell_fixture.h"

#include <QCheckBox>
#include <QGraphicsEffect>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QStackedWidget>

using namespace zerya;

namespace {

// One colour of a gradient at a position from 0 to 1. Lists of stops must be in rising order and
// start at 0, since gradientAt() divides by the gap between neighbours and treats the first one
// only as the start of a segment.
struct Stop {
    double at;
    QColor colour;
};

// The page's diagonal gradient, from the top left to the bottom right.
QColor gradientAt(const QList<Stop>& stops, QSize size, QPoint point)
{
    const double w = size.width();
    const double h = size.height();
    // Projects the point on the diagonal and divides by the diagonal's squared length. At 1400 ×
    // 900 the centre (700, 450) gives 1385000 / 2770000 = 0.5, and the top right corner about
    // 0.71. The clamp keeps rounding from leaving the range of the stops.
    const double t = std::clamp((point.x() * w + point.y() * h) / (w * w + h * h), 0.0, 1.0);
    for (qsizetype i = 1; i < stops.size(); ++i) {
        // The first stop at or beyond t closes the segment, so a point exactly on a stop gets that
        // stop's colour.
        if (t > stops.at(i).at)
            continue;
        const Stop& a = stops.at(i - 1);
        const Stop& b = stops.at(i);
        // Share of the way from a to b: with stops at 0.55 and 1, t = 0.775 gives 0.5. A red going
        // from 179 to 242 is then 210.5, rounded to 211.
        const double f = (t - a.at) / (b.at - a.at);
        const auto mix = [f](int x, int y) { return int(std::lround(x + (y - x) * f)); };
        return QColor(mix(a.colour.red(), b.colour.red()), mix(a.colour.green(), b.colour.green()),
                      mix(a.colour.blue(), b.colour.blue()));
    }
    return stops.last().colour;
}

// The dark middle stop is read with an empty seed while applyLook() uses the brand red, so the
// comparison relies on the page background being the same for both.
QList<Stop> loginStops(bool dark)
{
    if (dark)
        return {{0, QColor(0x06, 0x0C, 0x10)}, {0.58, theme::ZeryaTheme::dark({}).pageBackground},
                {1, QColor(0x2A, 0x10, 0x0D)}};
    return {{0, QColor(0x8E, 0x14, 0x0F)}, {0.55, theme::brandRed()}, {1, QColor(0xF2, 0x60, 0x4F)}};
}

QList<Stop> signupStops(bool dark)
{
    if (dark)
        return {{0, theme::ZeryaTheme::dark({}).pageBackground}, {1, QColor(0x4A, 0x12, 0x0E)}};
    return {{0, QColor(0xB3, 0x22, 0x1C)}, {1, QColor(0xF2, 0x60, 0x4F)}};
}

// A painted page pixel is opaque and is the gradient, lightened at most by
// the white glows over it.
bool isPage(QRgb pixel, const QColor& base, double glow)
{
    constexpr int kTolerance = 6;
    if (qAlpha(pixel) != 255)
        return false;
    const int channels[3][2] = {{qRed(pixel), base.red()}, {qGreen(pixel), base.green()}, {qBlue(pixel), base.blue()}};
    for (const auto& [got, want] : channels) {
        // The glow is the largest share of the way to white. With want = 100 and glow = 0.28 the
        // lightest value is 100 + 43 = 143, so 94 to 149 passes; with glow = 0 only the tolerance
        // on each side is left.
        const int lightest = want + int((255 - want) * glow);
        if (got < want - kTolerance || got > lightest + kTolerance)
            return false;
    }
    return true;
}

// Stricter than isPage(): a flat fill has no glow or gradient over it, so 3 steps per channel are
// enough.
bool isColour(QRgb pixel, const QColor& colour)
{
    constexpr int kTolerance = 3;
    return qAlpha(pixel) == 255 && std::abs(qRed(pixel) - colour.red()) <= kTolerance
           && std::abs(qGreen(pixel) - colour.green()) <= kTolerance
           && std::abs(qBlue(pixel) - colour.blue()) <= kTolerance;
}

struct Region {
    QString name;
    QRect rect;
};

class LoginLookTest : public test::ShellTest {
protected:
    void TearDown() override
    {
        // The applied theme outlives the test, so the light look is put back for whichever test
        // runs next.
        theme::ZeryaTheme::apply(theme::ZeryaTheme::light(theme::brandRed()), false);
        test::ShellTest::TearDown();
    }

    static void applyLook(bool dark)
    {
        const QColor seed = theme::brandRed();
        theme::ZeryaTheme::apply(dark ? theme::ZeryaTheme::dark(seed) : theme::ZeryaTheme::light(seed), false);
    }

    // The entrance has played when no part still fades.
    static void waitForEntrance(QWidget* screen)
    {
        ASSERT_TRUE(test::waitUntil([screen] {
            // A part counts as fading for as long as it carries a graphics effect. The children
            // are listed again at each poll.
            const auto parts = screen->findChildren<QWidget*>();
            return std::none_of(parts.begin(), parts.end(), [](QWidget* w) { return w->graphicsEffect(); });
        }));
    }

    // The host has no layout, so this does not resize the screen inside it; callers do that
    // themselves and drain the events again.
    static void resizeTo(QWidget& host, int width, int height)
    {
        host.resize(width, height);
        test::drainEvents();
    }

    // With ZERYA_SHOT_DIR set, the grab is kept there for a person to look at.
    static void keep(const QImage& image, const QString& name)
    {
        // The folder must exist beforehand, as QImage::save() creates no directories.
        const QString folder = qEnvironmentVariable("ZERYA_SHOT_DIR");
        if (!folder.isEmpty())
            image.save(folder + u'/' + name + QStringLiteral(".png"));
    }

    // Widgets that only lay out others paint nothing: the page shows through them.
    static bool laysOutOnly(QWidget* w)
    {
        if (qobject_cast<QStackedWidget*>(w) || qobject_cast<QAbstractScrollArea*>(w))
            return true;
        // Comparing meta-objects matches plain QWidget only, where a qobject_cast would match
        // every widget. A subclass with its own Q_OBJECT, or a plain widget with its own style
        // sheet, counts as drawn.
        return w->metaObject() == &QWidget::staticMetaObject && w->styleSheet().isEmpty();
    }

    // Every point of each half of the screen that no drawn widget covers is
    // the page; the card's top band is the card's colour.
    static void expectPainted(QWidget* screen, const QList<Stop>& stops, double glow, const QColor& card,
                              const QString& cardName, const QString& shot)
    {
        const QImage image = screen->grab().toImage();
        keep(image, shot);
        const QSize size = image.size();
        // Holds at a device pixel ratio of 1, where one image pixel is one widget unit. The
        // positions used below rely on that.
        ASSERT_EQ(size, screen->size());
        QList<QRect> drawn;
        for (QWidget* w : screen->findChildren<QWidget*>()) {
            // Rectangles are brought into the screen's coordinates and grown by 6 pixels, which
            // keeps the edges of drawn widgets out of the page samples.
            if (w->isVisible() && !laysOutOnly(w))
                drawn << QRect(w->mapTo(screen, QPoint()), w->size()).adjusted(-6, -6, 6, 6);
        }
        const auto covered = [&drawn](QPoint p) {
            return std::any_of(drawn.begin(), drawn.end(), [p](const QRect& r) { return r.contains(p); });
        };

        const int w = size.width();
        const int h = size.height();
        // The right half takes what integer division leaves over, so a width of 701 splits into
        // 350 and 351.
        const Region halves[] = {{QStringLiteral("left half"), QRect(0, 0, w / 2, h)},
                                 {QStringLiteral("right half"), QRect(w / 2, 0, w - w / 2, h)}};
        for (const Region& region : halves) {
            // Counts the points really compared, so that a half hidden under widgets cannot pass
            // untested. A half of 700 × 900 has 77 × 100 = 7700 cells of 9 pixels, and more than
            // 1925 must be sampled.
            int sampled = 0;
            for (int y = region.rect.top() + 2; y <= region.rect.bottom(); y += 9) {
                for (int x = region.rect.left() + 2; x <= region.rect.right(); x += 9) {
                    const QPoint p(x, y);
                    if (covered(p))
                        continue;
                    ++sampled;
                    const QRgb pixel = image.pixel(p);
                    // ASSERT leaves at the first wrong pixel, which avoids one message for each of
                    // thousands of points.
                    ASSERT_TRUE(isPage(pixel, gradientAt(stops, size, p), glow))
                        << shot.toStdString() << ", " << region.name.toStdString() << ": (" << x << ", " << y
                        << ") is " << QColor::fromRgba(pixel).name(QColor::HexArgb).toStdString() << ", not the page "
                        << gradientAt(stops, size, p).name().toStdString();
                }
            }
            // Most of each half is page.
            EXPECT_GT(sampled, (region.rect.width() / 9) * (region.rect.height() / 9) / 4) << region.name.toStdString();
        }

        auto* cardWidget = screen->findChild<QWidget*>(cardName);
        ASSERT_TRUE(cardWidget && cardWidget->isVisible());
        const QRect c(cardWidget->mapTo(screen, QPoint()), cardWidget->size());
        // The row runs 6 pixels below the card's top and stays 24 pixels from either side, clear
        // of the corners.
        for (int x = c.left() + 24; x <= c.right() - 24; x += 9) {
            const QPoint p(x, c.top() + 6);
            ASSERT_TRUE(isColour(image.pixel(p), card))
                << shot.toStdString() << ", card: (" << p.x() << ", " << p.y() << ") is "
                << QColor::fromRgba(image.pixel(p)).name(QColor::HexArgb).toStdString() << ", not "
                << card.name().toStdString();
        }
    }
};

// The sum is an upper bound: one white glow over the other covers 1 - 0.84 × 0.88, about 0.26 of
// the way to white, below 0.28. In the dark look the bound is 0.098.
double loginGlow(bool dark)
{
    // Two glows of 16 % and 12 % at most, a third as bright in the dark look.
    return dark ? 0.28 * 0.35 : 0.28;
}

// The cards stand on the fields' fill.
QColor cardColour()
{
    // Reads the theme applied at the moment of the call, so applyLook() must come first.
    return theme::ZeryaTheme::current().inputFill;
}

TEST_F(LoginLookTest, LoginIsPaintedEverywhereInBothLooksAndAfterResizes)
{
    state::AppContext context = makeControllers();
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        applyLook(dark);
        // A new host for each look; it is the screen's parent and deletes it at the end of the
        // round.
        QWidget host;
        host.resize(1400, 900);
        auto* screen = new ui::LoginScreen(context, &host);
        screen->resize(host.size());
        host.show();
        // A part that is still fading would mix its colours with the page's and spoil the
        // comparison.
        waitForEntrance(screen);
        const QString look = dark ? QStringLiteral("dark") : QStringLiteral("light");
        const auto check = [&](int width, int height) {
            resizeTo(host, width, height);
            screen->resize(host.size());
            test::drainEvents();
            expectPainted(screen, loginStops(dark), loginGlow(dark), cardColour(), QStringLiteral("loginCard"),
                          QStringLiteral("login-%1-%2").arg(width).arg(look));
        };
        check(1400, 900);
        EXPECT_TRUE(screen->isWideLayout());
        check(1600, 1000);
        check(700, 900);
        EXPECT_FALSE(screen->isWideLayout());
        // Growing back from 700 uncovers a large area that must be painted again. The shot has the
        // same name as the first one and replaces it.
        check(1400, 900);
    }
}

TEST_F(LoginLookTest, LoginFollowsAChangeOfLook)
{
    state::AppContext context = makeControllers();
    applyLook(false);
    QWidget host;
    host.resize(1400, 900);
    auto* screen = new ui::LoginScreen(context, &host);
    screen->resize(host.size());
    host.show();
    waitForEntrance(screen);
    expectPainted(screen, loginStops(false), loginGlow(false), cardColour(), QStringLiteral("loginCard"),
                  QStringLiteral("login-before-change"));
    // The look changes under a screen that is already shown, with no resize to force a new layout;
    // the same widget must repaint its page and its card.
    applyLook(true);
    test::drainEvents();
    expectPainted(screen, loginStops(true), loginGlow(true), cardColour(), QStringLiteral("loginCard"),
                  QStringLiteral("login-after-change"));
}

TEST_F(LoginLookTest, SignupIsPaintedEverywhereAndItsTermsAreNeverCut)
{
    state::AppContext context = makeControllers();
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        applyLook(dark);
        QWidget host;
        auto* screen = new ui::SignupScreen(context, &host);
        host.show();
        for (const int width : {1400, 700}) {
            resizeTo(host, width, 900);
            screen->resize(host.size());
            test::drainEvents();
            // The sign-up page is allowed no glow, so each sampled pixel has to match the bare
            // gradient.
            expectPainted(screen, signupStops(dark), 0.0, cardColour(), QStringLiteral("signupCard"),
                          QStringLiteral("signup-%1-%2").arg(width).arg(dark ? "dark" : "light"));
        }
    }

    QWidget host;
    auto* screen = new ui::SignupScreen(context, &host);
    host.show();
    auto* terms = screen->findChild<QLabel*>(QStringLiteral("termsLabel"));
    auto* box = screen->findChild<QCheckBox*>(QStringLiteral("termsBox"));
    ASSERT_TRUE(terms);
    // Goes through 27 widths, from 360 to 1400, to catch the ones where the text wraps onto one
    // more line.
    for (int width = 360; width <= 1400; width += 40) {
        resizeTo(host, width, 900);
        screen->resize(host.size());
        test::drainEvents();
        // All of its lines fit, inside the window, after the box.
        EXPECT_GE(terms->height(), terms->heightForWidth(terms->width())) << width;
        // mapTo() turns the label's right edge into a screen position, and the next check does the
        // same for its left edge and the right edge of the box.
        EXPECT_LE(terms->mapTo(screen, QPoint(terms->width(), 0)).x(), screen->width()) << width;
        EXPECT_GE(terms->mapTo(screen, QPoint()).x(), box->mapTo(screen, QPoint(box->width(), 0)).x()) << width;
    }
}

} // namespace
