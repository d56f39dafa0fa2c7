/*
 * Tests the numeric keypad at three levels: the number-to-text function, a PaveBody built alone
 * and driven key by key, and the sheet opened through PaveNumerique::saisir. Keys are clicked with
 * simulated mouse events on buttons found by object name, and the display is mostly read back from
 * named labels. In the sheet tests the fixture holds the host window and the running task, so a
 * test opens the keypad, acts on it, closes it and then awaits the answer. A theme change is also
 * applied while the keypad is open, to check that its styles follow.
 */
#include "widgets/sheets/pave_numerique.h"

#include "common/theme/zerya_theme.h"
#include "widgets/sheets/zerya_sheet.h"

#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace zerya;
using ui::PaveBody;
using ui::PaveNumerique;
using ui::PaveOptions;

namespace {

// Symbol keys have names of their own, while digits just follow the prefix: "7" gives paveKey7 and
// "00" gives paveKey00.
QString paveTestKeyName(const QString& key)
{
    if (key == ".")
        return "paveKeyPoint";
    if (key == "⌫")
        return "paveKeyBack";
    if (key == "+")
        return "paveKeyPlus";
    if (key == "−")
        return "paveKeyMinus";
    if (key == "C")
        return "paveKeyClear";
    return "paveKey" + key;
}

// A missing button ends this helper at once and skips the remaining keys, but the calling test
// goes on, because the assertion returns only from this function.
void pressKeys(PaveBody& body, const QStringList& keys)
{
    for (const QString& key : keys) {
        auto* button = body.findChild<QPushButton*>(paveTestKeyName(key));
        ASSERT_NE(button, nullptr) << key.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
}

// A label that is absent, hidden or blank reads as an empty string alike. The check uses isHidden
// because several tests never show the body, and isVisible would then be false for each of its
// children.
QString shown(const PaveBody& body, const char* name)
{
    auto* label = body.findChild<QLabel*>(name);
    return label && !label->isHidden() ? label->text() : QString();
}

} // namespace

TEST(PaveNumeriqueText, ShortestTextWithAPoint)
{
    // The text is the shortest that reads back as the same double: 0.1 + 0.2 is not exactly 0.3 in
    // binary, so it needs seventeen digits. Negative zero loses its sign, and 1e12 is written out
    // without an exponent.
    const struct {
        double value;
        QString text;
    } cases[] = {
        {0.0, "0"}, {-0.0, "0"}, {12.0, "12"}, {12.5, "12.5"}, {0.1, "0.1"}, {-6.5, "-6.5"},
        {0.1 + 0.2, "0.30000000000000004"}, {1234567.25, "1234567.25"}, {1e12, "1000000000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PaveNumerique::texteDe(c.value), c.text) << c.value;
}

TEST(PaveNumeriqueKeys, InputRules)
{
    // Single digits stop at nine, but "00" is still taken after eight, which gives ten digits and
    // blocks the 9 that follows. A second operator settles the first operation before opening its
    // own: 12.5 − 20 gives -7.5, which then becomes the left side of "-7.5 + 1", with -6.5 as the
    // large figure.
    const struct {
        double initial;
        QStringList keys;
        QString typed;   // what is being typed
        QString result;  // the large figure
        QString pending; // the line of a pending operation
    } cases[] = {
        {12.0, {}, "12", "12", ""},
        {12.0, {"5"}, "5", "5", ""},                 // the first key replaces the opening value
        {12.0, {"⌫"}, "0", "0", ""},                 // so does a deletion
        {12.0, {"⌫", "4", "2", "⌫"}, "4", "4", ""},
        {0, {"1", "⌫", "⌫"}, "0", "0", ""},
        {0, {"7", ".", "⌫"}, "7", "7", ""},
        {0, {"."}, "0.", "0", ""},                   // the figure waits for a digit
        {0, {".", ".", "5", "."}, "0.5", "0.5", ""}, // a second point is ignored
        {0, {"0", "0", "3"}, "3", "3", ""},          // no leading zeros
        {0, {"00", "5"}, "005", "5", ""},            // "00" replaces, then digits follow it
        {0, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "1", "2"}, "123456789", "123456789", ""},
        {0, {"1", "2", "3", "4", "5", "6", "7", "8", "00", "9"}, "1234567800", "1234567800", ""},
        {12.5, {"+", "3"}, "3", "15.5", "12.5 + 3"},
        {12.5, {"−", "3"}, "3", "9.5", "12.5 − 3"},
        {12.5, {"−", "2", "0", "+", "1"}, "1", "-6.5", "-7.5 + 1"}, // chained left to right
        {12.5, {"+"}, "0", "12.5", "12.5 + 0"},
        {12.5, {"+", "."}, "0.", "12.5", "12.5 + 0."},
        {12.5, {"+", "3", "C"}, "0", "0", ""},
    };
    // Each case gets a new body, so nothing typed in one reaches the next, and the joined keys
    // identify the failing case.
    for (const auto& c : cases) {
        PaveBody body("Article", "Quantité", c.initial, {});
        pressKeys(body, c.keys);
        const std::string label = c.keys.join(' ').toStdString();
        EXPECT_EQ(body.saisie().saisie(), c.typed) << label;
        EXPECT_EQ(shown(body, "paveResult"), c.result) << label;
        EXPECT_EQ(shown(body, "pavePending"), c.pending) << label;
    }
}

TEST(PaveNumeriqueKeys, StockLineWarnsAndOffersTheWholeStock)
{
    // Opening at 6 with 5 in stock is already over the maximum, so the warning shows from the
    // start and the button for the whole stock is hidden.
    PaveBody over("Article", "Quantité", 6, PaveOptions{5.0, {}});
    EXPECT_TRUE(over.overMax());
    EXPECT_TRUE(over.findChild<QWidget*>("paveDisplay")->property("overMax").toBool());
    EXPECT_EQ(shown(over, "paveStockText"), "Il n'en reste que 5 en stock.");
    EXPECT_TRUE(over.findChild<QWidget*>("paveAll")->isHidden());

    // A stock of zero is a known maximum, unlike a maximum left unset, so the stock line still
    // appears. A quantity of 0 does not exceed it.
    PaveBody none("Article", "Quantité", 0, PaveOptions{0.0, {}});
    EXPECT_FALSE(none.overMax());
    EXPECT_EQ(shown(none, "paveStockText"), "0 en stock");
    EXPECT_TRUE(none.findChild<QWidget*>("paveAll")->isHidden());

    PaveBody some("Article", "Quantité", 1, PaveOptions{3.0, {}});
    pressKeys(some, {"+", "9"});
    EXPECT_TRUE(some.overMax()); // 10 > 3
    // Deleting the 9 leaves 1 + 0, so the result falls from 10 to 1, back under the stock of 3.
    pressKeys(some, {"⌫"});
    EXPECT_FALSE(some.overMax());
    EXPECT_FALSE(some.findChild<QWidget*>("paveAll")->isHidden());
    QTest::mouseClick(some.findChild<QPushButton*>("paveAll"), Qt::LeftButton);
    EXPECT_EQ(shown(some, "paveResult"), "3");
    // Taking the whole stock also drops the operation in progress: the result is 3, not 1 + 3.
    EXPECT_EQ(shown(some, "pavePending"), "");
    pressKeys(some, {"1"}); // "Tout" leaves the text to be extended
    EXPECT_EQ(shown(some, "paveResult"), "31");

    // Without a maximum or a subtitle, the two labels are not created at all, which is stricter
    // than being hidden.
    PaveBody free("Article", "", 2, {});
    EXPECT_EQ(free.findChild<QWidget*>("paveStockText"), nullptr);
    EXPECT_EQ(free.findChild<QWidget*>("paveSubtitle"), nullptr);
}

class PaveSheetTest : public ::testing::Test {
protected:
    PaveSheetTest()
    {
        host.resize(600, 900);
        host.show();
    }
    // Closes whatever a test left open and runs the remaining events here, while the host and the
    // task still exist; members are destroyed only after this body.
    ~PaveSheetTest() override
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != &host && top->isVisible())
                top->close();
        test::drainEvents();
    }
    // Starts the task, then polls for the visible window that contains a keypad body. A timeout
    // records a failure without stopping the test, so callers check the pointer.
    PaveBody* open(double initial, PaveOptions options)
    {
        // Replacing the stored task destroys the one before it, so a test that opens twice awaits
        // the first answer beforehand.
        result.emplace(PaveNumerique::saisir(&host, "Prix unitaire en XOF", "Savon", initial, std::move(options)));
        PaveBody* body = nullptr;
        EXPECT_TRUE(test::waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top != &host && top->isVisible() && (body = top->findChild<PaveBody*>()))
                    return true;
            return false;
        }));
        return body;
    }

    QWidget host;
    // Declared after the host so that it is destroyed before the window the task was given.
    std::optional<QCoro::Task<std::optional<double>>> result;
};

TEST_F(PaveSheetTest, ValiderReturnsTheResultEvenOverTheMaximum)
{
    PaveBody* body = open(12.5, PaveOptions{5.0, "XOF"});
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(shown(*body, "paveSuffix"), "XOF");
    pressKeys(*body, {"−", "2", "0", "+", "1"});
    QTest::mouseClick(body->findChild<QPushButton*>("paveValidate"), Qt::LeftButton);
    EXPECT_EQ(test::await(std::move(*result)), std::optional<double>(-6.5));

    // The maximum only warns: 6 is returned even though 5 is the limit.
    body = open(6, PaveOptions{5.0, {}});
    QTest::mouseClick(body->findChild<QPushButton*>("paveValidate"), Qt::LeftButton);
    EXPECT_EQ(test::await(std::move(*result)), std::optional<double>(6));
}

TEST_F(PaveSheetTest, AnnulerAndTheCrossReturnNothing)
{
    PaveBody* body = open(3, {});
    ASSERT_NE(body, nullptr);
    pressKeys(*body, {"9"});
    QTest::mouseClick(body->findChild<QPushButton*>("paveCancel"), Qt::LeftButton);
    EXPECT_EQ(test::await(std::move(*result)), std::nullopt);

    body = open(3, {});
    // Popping the sheet without an answer gives the same empty result as the cancel button.
    ui::ZeryaSheet::dropFocusAndPop(body);
    EXPECT_EQ(test::await(std::move(*result)), std::nullopt);
}

// The keypad open while the look changes takes the new one: its keys, its
// display and its stock line.
TEST_F(PaveSheetTest, AThemeChangeReachesTheOpenKeypad)
{
    const theme::ThemeData light = theme::ZeryaTheme::light(QColor());
    const theme::ThemeData dark = theme::ZeryaTheme::dark(QColor());
    // The two themes must differ in these colours, or the later checks would pass even if the
    // keypad ignored the change.
    ASSERT_NE(light.onSurface, dark.onSurface);
    ASSERT_NE(light.surfaceHighest, dark.surfaceHighest);
    ASSERT_NE(light.hint, dark.hint);
    theme::ZeryaTheme::apply(light, false);
    PaveBody* body = open(2, PaveOptions{5.0, "XOF"});
    ASSERT_NE(body, nullptr);
    // Starts an operation so that the pending line has text. The result, 2 + 1 = 3, stays under 5,
    // so the stock line is checked in its ordinary state and not as a warning.
    pressKeys(*body, {"+", "1"});
    test::drainEvents();

    const auto looks = [&](const theme::ThemeData& t) {
        QColor display = t.surfaceHighest;
        // The display is expected to use the surface colour at half opacity, so the same colour is
        // built here before looking for its CSS text.
        display.setAlphaF(0.5);
        auto* key = body->findChild<QPushButton*>("paveKey7");
        auto* box = body->findChild<QWidget*>("paveDisplay");
        auto* stock = body->findChild<QLabel*>("paveStockText");
        auto* pending = body->findChild<QLabel*>("pavePending");
        EXPECT_TRUE(key->styleSheet().contains(theme::css(t.onSurface))) << key->styleSheet().toStdString();
        EXPECT_TRUE(box->styleSheet().contains(theme::css(display))) << box->styleSheet().toStdString();
        EXPECT_EQ(stock->palette().color(QPalette::WindowText), t.hint);
        EXPECT_EQ(stock->font().pixelSize(), theme::text::hint);
        EXPECT_EQ(pending->palette().color(QPalette::WindowText), t.hint);
    };
    looks(light);
    test::shootWidget(body->window(), QStringLiteral("pave_light"));

    theme::ZeryaTheme::apply(dark, false);
    // Lets queued restyling finish before the colours are read.
    test::drainEvents();
    looks(dark);
    test::shootWidget(body->window(), QStringLiteral("pave_dark"));
    // The applied theme outlives this fixture, so the light one is put back for tests that run
    // later in the same process.
    theme::ZeryaTheme::apply(light, false);
}
