/*
 * Exercises the date-range dialog both as an object built directly and through
 * DateRangeDialog::pick, whose result is awaited. The direct tests choose days with clickDay or
 * typed edits, then read back the range, the summary text and the calendar. The pick test starts
 * the task, finds the visible dialog among the top-level windows, acts on it and only then awaits
 * the answer. Expected ranges are built from whole days, so a stray time of day in the dialog's
 * range would fail the comparison.
 */
#include "tests/support/test_support.h"
#include "widgets/sheets/date_range_dialog.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace zerya;
using namespace zerya::ui;

namespace {

const QDate kRangeFirst(2023, 1, 1);
const QDate kRangeLast(2026, 3, 31);

// Both ends stand at the start of their day, so the last day is named by its first moment and not
// by its end.
DateRange rangeDays(QDate first, QDate last)
{
    return DateRange{first.startOfDay(), last.startOfDay()};
}

// Polls the top-level windows until a visible dialog turns up, and returns null if the wait ends
// without one, so callers assert on it before use. A dialog already answered must be hidden by
// then, or it could be taken for the new one.
DateRangeDialog* shownRangeDialog()
{
    DateRangeDialog* found = nullptr;
    test::waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<DateRangeDialog*>(top); dialog && dialog->isVisible())
                found = dialog;
        return found != nullptr;
    });
    return found;
}

void typeRangeDay(QDateEdit* edit, QDate day)
{
    edit->setDate(day);
    // QDateEdit does not emit this signal from setDate, so it is raised by hand to mark the end of
    // typing.
    emit edit->editingFinished();
}

TEST(DateRangeDialog, ShowsTheHelpTextAndInitialRange)
{
    DateRangeDialog dialog(QStringLiteral("Période de la caisse"), kRangeFirst, kRangeLast,
                           rangeDays(QDate(2026, 3, 2), QDate(2026, 3, 15)));
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("dateRangeHelp"))->text(), QStringLiteral("Période de la caisse"));
    EXPECT_EQ(dialog.range(), (rangeDays(QDate(2026, 3, 2), QDate(2026, 3, 15))));
    EXPECT_EQ(dialog.summary()->text(), QStringLiteral("Du 02/03/2026 au 15/03/2026"));
    EXPECT_EQ(dialog.startEdit()->date(), QDate(2026, 3, 2));
    EXPECT_EQ(dialog.endEdit()->date(), QDate(2026, 3, 15));
    // The calendar's single selected date follows the start of the range, not its end.
    EXPECT_EQ(dialog.calendar()->selectedDate(), QDate(2026, 3, 2));
    EXPECT_EQ(dialog.cancelButton()->text(), QStringLiteral("Annuler"));
    EXPECT_EQ(dialog.confirmButton()->text(), QStringLiteral("OK"));
    EXPECT_LE(dialog.sizeHint().width(), 700);
}

TEST(DateRangeDialog, KeepsEveryDayWithinTheBounds)
{
    // An initial range reaching past both ends is brought inside them.
    DateRangeDialog dialog(QString(), kRangeFirst, kRangeLast, rangeDays(QDate(2020, 5, 1), QDate(2027, 1, 1)));
    EXPECT_EQ(dialog.range(), (rangeDays(kRangeFirst, kRangeLast)));
    EXPECT_EQ(dialog.calendar()->minimumDate(), kRangeFirst);
    EXPECT_EQ(dialog.calendar()->maximumDate(), kRangeLast);

    // A typed day past the last bound is pulled back to 31 March 2026 instead of being refused.
    typeRangeDay(dialog.endEdit(), QDate(2030, 1, 1));
    EXPECT_EQ(dialog.lastChosen(), kRangeLast);
    // Clicks just outside the bounds, one day before the first and two days after the last, leave
    // the range as it was.
    dialog.clickDay(QDate(2022, 12, 31));
    dialog.clickDay(QDate(2026, 4, 2));
    EXPECT_EQ(dialog.range(), (rangeDays(kRangeFirst, kRangeLast)));

    // Bounds given the wrong way round still make one span.
    DateRangeDialog swapped(QString(), kRangeLast, kRangeFirst, std::nullopt);
    EXPECT_EQ(swapped.calendar()->minimumDate(), kRangeFirst);
    EXPECT_EQ(swapped.calendar()->maximumDate(), kRangeLast);
}

TEST(DateRangeDialog, TwoClicksMakeTheRangeEitherWayRound)
{
    DateRangeDialog dialog(QString(), kRangeFirst, kRangeLast, rangeDays(QDate(2026, 1, 1), QDate(2026, 1, 1)));
    // The first click drops the old range and holds a one-day range until the second click gives
    // the other end.
    dialog.clickDay(QDate(2026, 2, 20));
    EXPECT_TRUE(dialog.awaitingEnd());
    EXPECT_EQ(dialog.range(), (rangeDays(QDate(2026, 2, 20), QDate(2026, 2, 20))));
    EXPECT_TRUE(dialog.summary()->text().startsWith(QStringLiteral("Du 20/02/2026 au …")));
    dialog.clickDay(QDate(2026, 2, 3)); // an end before the start: the two swap
    EXPECT_FALSE(dialog.awaitingEnd());
    EXPECT_EQ(dialog.range(), (rangeDays(QDate(2026, 2, 3), QDate(2026, 2, 20))));

    // Typed ends the wrong way round swap too.
    typeRangeDay(dialog.startEdit(), QDate(2026, 3, 1));
    // The range was 3 to 20 February. A start of 1 March falls after the end, so 20 February
    // becomes the start and 1 March the end.
    EXPECT_EQ(dialog.range(), (rangeDays(QDate(2026, 2, 20), QDate(2026, 3, 1))));
    typeRangeDay(dialog.endEdit(), QDate(2026, 3, 1));
    EXPECT_EQ(dialog.summary()->text(), QStringLiteral("Du 20/02/2026 au 01/03/2026"));
}

TEST(DateRangeDialog, PickGivesTheConfirmedRangeAndNothingOnCancel)
{
    QWidget host;
    host.resize(700, 600);
    host.show();
    const DateRange initial = rangeDays(QDate(2026, 3, 2), QDate(2026, 3, 3));

    // The task is kept and awaited after the click, since it has no answer until the dialog is
    // closed.
    auto cancelled = DateRangeDialog::pick(&host, QStringLiteral("Période du journal"), kRangeFirst, kRangeLast, initial);
    DateRangeDialog* dialog = shownRangeDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->clickDay(QDate(2026, 3, 10));
    dialog->cancelButton()->click();
    // Cancelling discards the clicked day and yields no value, not the initial range.
    EXPECT_EQ(test::await(std::move(cancelled)), std::nullopt);

    auto confirmed = DateRangeDialog::pick(&host, QStringLiteral("Période du journal"), kRangeFirst, kRangeLast, initial);
    dialog = shownRangeDialog();
    ASSERT_NE(dialog, nullptr);
    // The new dialog starts from the range it was given; the 10 March clicked before the cancel
    // has left no trace.
    EXPECT_EQ(dialog->range(), initial);
    dialog->clickDay(QDate(2026, 3, 10));
    dialog->clickDay(QDate(2026, 3, 12));
    dialog->confirmButton()->click();
    EXPECT_EQ(test::await(std::move(confirmed)), (rangeDays(QDate(2026, 3, 10), QDate(2026, 3, 12))));

    // A lone click confirmed is that day alone; closing the window is a cancel.
    auto single = DateRangeDialog::pick(&host, QString(), kRangeFirst, kRangeLast, std::nullopt);
    dialog = shownRangeDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->clickDay(QDate(2026, 3, 5));
    dialog->confirmButton()->click();
    EXPECT_EQ(test::await(std::move(single)), (rangeDays(QDate(2026, 3, 5), QDate(2026, 3, 5))));

    auto closed = DateRangeDialog::pick(&host, QString(), kRangeFirst, kRangeLast, initial);
    dialog = shownRangeDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->close();
    EXPECT_EQ(test::await(std::move(closed)), std::nullopt);
}

} // namespace
