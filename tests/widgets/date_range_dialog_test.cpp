/*
 * Checks the date range dialog in two ways: built directly, to read its state after clicks and
 * typed dates, and through pick(), to see what the caller gets on confirm, cancel and close.
 * Ranges are compared as DateRange values made by days(). For pick(), a test starts the task,
 * finds the dialog among the top-level windows, acts on it, and only then awaits the result.
 */
#include "tests/support/test_support.h"
#include "widgets/date_range_dialog.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace zerya;
using namespace zerya::ui;

namespace {

const QDate kFirst(2023, 1, 1);
const QDate kLast(2026, 3, 31);

// Both ends are the start of their day, so a one-day range has equal ends and the last day is
// named by its midnight, not by its final moment.
DateRange days(QDate first, QDate last)
{
    return DateRange{first.startOfDay(), last.startOfDay()};
}

// Waits for a visible dialog and returns it, or null if none appears before the wait gives up;
// callers assert on that before using it.
DateRangeDialog* shownDialog()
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

// Stands in for typing a date and leaving the field: setDate alone does not emit editingFinished,
// the signal that marks an edit as complete.
void typeDay(QDateEdit* edit, QDate day)
{
    edit->setDate(day);
    emit edit->editingFinished();
}

TEST(DateRangeDialog, ShowsTheHelpTextAndInitialRange)
{
    DateRangeDialog dialog(QStringLiteral("Période de la caisse"), kFirst, kLast,
                           days(QDate(2026, 3, 2), QDate(2026, 3, 15)));
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("dateRangeHelp"))->text(), QStringLiteral("Période de la caisse"));
    EXPECT_EQ(dialog.range(), (days(QDate(2026, 3, 2), QDate(2026, 3, 15))));
    EXPECT_EQ(dialog.summary()->text(), QStringLiteral("Du 02/03/2026 au 15/03/2026"));
    EXPECT_EQ(dialog.startEdit()->date(), QDate(2026, 3, 2));
    EXPECT_EQ(dialog.endEdit()->date(), QDate(2026, 3, 15));
    // Of the two ends, the calendar selects the first.
    EXPECT_EQ(dialog.calendar()->selectedDate(), QDate(2026, 3, 2));
    EXPECT_EQ(dialog.cancelButton()->text(), QStringLiteral("Annuler"));
    EXPECT_EQ(dialog.confirmButton()->text(), QStringLiteral("OK"));
    EXPECT_LE(dialog.sizeHint().width(), 700);
}

TEST(DateRangeDialog, KeepsEveryDayWithinTheBounds)
{
    // An initial range reaching past both ends is brought inside them.
    DateRangeDialog dialog(QString(), kFirst, kLast, days(QDate(2020, 5, 1), QDate(2027, 1, 1)));
    // Each end is brought in separately: 01/05/2020 becomes 01/01/2023, and 01/01/2027 becomes
    // 31/03/2026.
    EXPECT_EQ(dialog.range(), (days(kFirst, kLast)));
    EXPECT_EQ(dialog.calendar()->minimumDate(), kFirst);
    EXPECT_EQ(dialog.calendar()->maximumDate(), kLast);

    typeDay(dialog.endEdit(), QDate(2030, 1, 1));
    EXPECT_EQ(dialog.lastChosen(), kLast);
    // One day before the first bound, then two days after the last; the range has to come out
    // unchanged.
    dialog.clickDay(QDate(2022, 12, 31));
    dialog.clickDay(QDate(2026, 4, 2));
    EXPECT_EQ(dialog.range(), (days(kFirst, kLast)));

    // Bounds given the wrong way round still make one span.
    DateRangeDialog swapped(QString(), kLast, kFirst, std::nullopt);
    EXPECT_EQ(swapped.calendar()->minimumDate(), kFirst);
    EXPECT_EQ(swapped.calendar()->maximumDate(), kLast);
}

TEST(DateRangeDialog, TwoClicksMakeTheRangeEitherWayRound)
{
    DateRangeDialog dialog(QString(), kFirst, kLast, days(QDate(2026, 1, 1), QDate(2026, 1, 1)));
    // A first click drops the old range and starts a new one with both ends on the clicked day,
    // until a second click sets the other end.
    dialog.clickDay(QDate(2026, 2, 20));
    EXPECT_TRUE(dialog.awaitingEnd());
    EXPECT_EQ(dialog.range(), (days(QDate(2026, 2, 20), QDate(2026, 2, 20))));
    // While the end is awaited, the summary shows an ellipsis in its place, although range()
    // already holds a full one-day range.
    EXPECT_TRUE(dialog.summary()->text().startsWith(QStringLiteral("Du 20/02/2026 au …")));
    dialog.clickDay(QDate(2026, 2, 3)); // an end before the start: the two swap
    EXPECT_FALSE(dialog.awaitingEnd());
    EXPECT_EQ(dialog.range(), (days(QDate(2026, 2, 3), QDate(2026, 2, 20))));

    // Typed ends the wrong way round swap too.
    typeDay(dialog.startEdit(), QDate(2026, 3, 1));
    EXPECT_EQ(dialog.range(), (days(QDate(2026, 2, 20), QDate(2026, 3, 1))));
    // After the swap the end is already 01/03; entering the same day again must leave the range as
    // it is.
    typeDay(dialog.endEdit(), QDate(2026, 3, 1));
    EXPECT_EQ(dialog.summary()->text(), QStringLiteral("Du 20/02/2026 au 01/03/2026"));
}

TEST(DateRangeDialog, PickGivesTheConfirmedRangeAndNothingOnCancel)
{
    QWidget host;
    host.resize(700, 600);
    host.show();
    const DateRange initial = days(QDate(2026, 3, 2), QDate(2026, 3, 3));

    // The call returns a task with the dialog still open, so the test can press its buttons before
    // awaiting the answer.
    auto cancelled = DateRangeDialog::pick(&host, QStringLiteral("Période du journal"), kFirst, kLast, initial);
    DateRangeDialog* dialog = shownDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->clickDay(QDate(2026, 3, 10));
    dialog->cancelButton()->click();
    EXPECT_EQ(test::await(std::move(cancelled)), std::nullopt);

    auto confirmed = DateRangeDialog::pick(&host, QStringLiteral("Période du journal"), kFirst, kLast, initial);
    // Looked up again for each pick: the earlier pointer belongs to a dialog that has already been
    // answered.
    dialog = shownDialog();
    ASSERT_NE(dialog, nullptr);
    // The 10 March clicked before the cancel has left no trace.
    EXPECT_EQ(dialog->range(), initial);
    dialog->clickDay(QDate(2026, 3, 10));
    dialog->clickDay(QDate(2026, 3, 12));
    dialog->confirmButton()->click();
    EXPECT_EQ(test::await(std::move(confirmed)), (days(QDate(2026, 3, 10), QDate(2026, 3, 12))));

    // A lone click confirmed is that day alone; closing the window is a cancel.
    auto single = DateRangeDialog::pick(&host, QString(), kFirst, kLast, std::nullopt);
    dialog = shownDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->clickDay(QDate(2026, 3, 5));
    dialog->confirmButton()->click();
    EXPECT_EQ(test::await(std::move(single)), (days(QDate(2026, 3, 5), QDate(2026, 3, 5))));

    // An initial range is given here, so nullopt shows that closing does not hand back the range
    // on display.
    auto closed = DateRangeDialog::pick(&host, QString(), kFirst, kLast, initial);
    dialog = shownDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->close();
    EXPECT_EQ(test::await(std::move(closed)), std::nullopt);
}

} // namespace
