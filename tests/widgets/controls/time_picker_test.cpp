/*
 * Drives the time dialog by keyboard alone and checks the time it returns. pickTime blocks until
 * the dialog closes, so the keys are pressed from a timer queued before the call. A table of key
 * sequences covers the ways from the hours to the minutes and back, and a last test follows Tab
 * out of the minutes.
 */
#include "common/theme/zerya_theme.h"
#include "tests/support/test_support.h"
#include "widgets/controls/time_picker.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <variant>
#include <vector>

using namespace zerya;

namespace {

using TimeKey = std::variant<const char*, Qt::Key>;

// Opens the dialog preset to 09:00, presses `keys` in it, then Enter.
std::optional<QTime> timePickedWith(const std::vector<TimeKey>& keys)
{
    QWidget host;
    host.show();
    // Holding keys by reference is fine here: pickTime does not return before the dialog is done,
    // and the caller's vector outlives it.
    QTimer::singleShot(0, &host, [&keys] {
        if (!test::waitUntil([] { return QApplication::activeModalWidget() && QApplication::focusWidget(); }))
            return;
        // The focus widget is asked for again at each key, because Tab, the arrows or a completed
        // hour can move the focus.
        for (const TimeKey& key : keys) {
            if (const auto* typed = std::get_if<const char*>(&key))
                QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(*typed));
            else
                QTest::keyClick(QApplication::focusWidget(), std::get<Qt::Key>(key));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    return ui::pickTime(&host, QTime(9, 0));
}

TEST(TimePicker, TheKeyboardGoesFromTheHoursToTheMinutes)
{
    theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
    // Each case starts from 09:00, so a part left untouched keeps its preset: Right, Up, Up gives
    // 09:02, and Up, Tab, Up gives 10:01.
    const struct {
        const char* name;
        std::vector<TimeKey> keys;
        QTime picked;
    } cases[] = {
        {"typed in one go", {"1430"}, QTime(14, 30)},
        {"typed with a colon", {"7:45"}, QTime(7, 45)},
        {"a whole hour, then Tab", {"14", Qt::Key_Tab, "30"}, QTime(14, 30)},
        {"an hour that takes no second digit, then Tab", {"9", Qt::Key_Tab, "30"}, QTime(9, 30)},
        {"an hour that could take a second digit, then Tab", {"1", Qt::Key_Tab, "30"}, QTime(1, 30)},
        {"a whole hour, then the right arrow", {"14", Qt::Key_Right, "30"}, QTime(14, 30)},
        {"the right arrow at once", {Qt::Key_Right, "30"}, QTime(9, 30)},
        {"the right arrow, then up", {Qt::Key_Right, Qt::Key_Up, Qt::Key_Up}, QTime(9, 2)},
        {"up, Tab, up", {Qt::Key_Up, Qt::Key_Tab, Qt::Key_Up}, QTime(10, 1)},
        {"back to the hours with the left arrow", {Qt::Key_Tab, "30", Qt::Key_Left, "11"}, QTime(11, 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QTime> picked = timePickedWith(c.keys);
        // A cancelled dialog becomes an invalid QTime, whose text is empty and matches no case;
        // comparing text also makes a failure readable.
        EXPECT_EQ(picked.value_or(QTime()).toString(u"HH:mm").toStdString(), c.picked.toString(u"HH:mm").toStdString());
    }
}

TEST(TimePicker, TabFromTheMinutesGoesOnToTheButtons)
{
    QWidget host;
    host.show();
    bool onAButton = false;
    QTimer::singleShot(0, &host, [&onAButton] {
        if (!test::waitUntil([] { return QApplication::activeModalWidget() && QApplication::focusWidget(); }))
            return;
        // Four digits fill hours and minutes and leave the focus in the minutes, so a single Tab
        // has to leave the time fields.
        QTest::keyClicks(QApplication::focusWidget(), "1430");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        onAButton = qobject_cast<QPushButton*>(QApplication::focusWidget()) != nullptr;
        // Escape cancels, so the typed 14:30 must not come back: the result is nullopt.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    EXPECT_EQ(ui::pickTime(&host, QTime(9, 0)), std::nullopt);
    EXPECT_TRUE(onAButton);
}

} // namespace
