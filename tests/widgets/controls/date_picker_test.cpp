/*
 * Types a date into Qt's calendar and checks both the box Qt shows while typing and the date
 * finally picked. The first half runs pickDate, which returns only once its dialog is done, so the
 * typing comes from a timer armed beforehand. The second half shows the range dialog directly and
 * needs no timer.
 */
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/date_picker.h"
#include "widgets/sheets/date_range_dialog.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTimer>

#include <gtest/gtest.h>

using namespace zerya;

namespace {

// What the person reads in Qt's box of the date being typed on `calendar`.
QString typedDateShown(QCalendarWidget* calendar, const QString& keys)
{
    QTest::keyClicks(calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_calendarview")), keys);
    const QList<QLabel*> labels = calendar->findChildren<QLabel*>();
    // Exactly one visible label is expected under the calendar; none or several gives the marker
    // text, which fails the callers' comparisons.
    if (labels.size() != 1 || !labels.front()->isVisible())
        return QStringLiteral("(no box)");
    const QLabel* box = labels.front();
    // Rich text is reduced to what it displays, but plain text is returned raw, so tags shown
    // literally stay in the result.
    return box->textFormat() == Qt::PlainText ? box->text() : QTextDocumentFragment::fromHtml(box->text()).toPlainText();
}

TEST(DatePicker, ATypedDateShowsWithoutMarkupAndIsPicked)
{
    QWidget host;
    host.show();
    QString shown;
    // Queued before pickDate blocks; it fires inside the dialog's own event loop.
    QTimer::singleShot(0, &host, [&shown] {
        if (!test::waitUntil([] { return QApplication::activeModalWidget() && QApplication::focusWidget(); }))
            return;
        QWidget* dialog = QApplication::activeModalWidget();
        auto* calendar = dialog->findChild<QCalendarWidget*>(QStringLiteral("datePicker"));
        if (!calendar) {
            dialog->close();
            // The dialog is closed first, otherwise pickDate would keep waiting.
            return;
        }
        shown = typedDateShown(calendar, QStringLiteral("29"));
        test::shootWidget(dialog, QStringLiteral("date_picker_typed"));
        QWidget* days = calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_calendarview"));
        QTest::keyClick(days, Qt::Key_Return); // takes the typed date
        QTest::keyClick(days, Qt::Key_Return); // picks it
    });
    const std::optional<QDate> picked
        = ui::pickDate(&host, QStringLiteral("Échéance"), QDate(2026, 12, 1), QDate(2026, 1, 1), QDate(2027, 12, 31));
    EXPECT_EQ(shown, QStringLiteral("29/12/2026"));
    // Typing 29 replaces only the day of the preset 01/12/2026, which gives 29/12/2026.
    EXPECT_EQ(picked, QDate(2026, 12, 29));

    // The range dialog's calendar the same.
    ui::DateRangeDialog range(QString(), QDate(2026, 1, 1), QDate(2026, 12, 31), std::nullopt);
    range.show();
    shown = typedDateShown(range.calendar(), QStringLiteral("29"));
    // Only the day is checked, as no initial range fixes the month here; a '<' would mean markup
    // was shown as text.
    EXPECT_TRUE(shown.startsWith(QStringLiteral("29/")) && !shown.contains(u'<')) << qPrintable(shown);
    // Qt frees the box's reader when the box closes, not with the calendar: closed before the dialog goes.
    QTest::keyClick(range.calendar()->findChild<QWidget*>(QStringLiteral("qt_calendar_calendarview")), Qt::Key_Return);
}

} // namespace
