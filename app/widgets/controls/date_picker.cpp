/*
 * Runs a modal calendar dialog and returns the chosen day, and adjusts how the calendar shows a
 * typed date. pickDate() sets range and selection, then calls renderTypedDate() before the dialog
 * is shown. That attaches an event filter which watches for the typing box and its label as Qt
 * creates them.
 */
#include "widgets/controls/date_picker.h"

#include <QCalendarWidget>
#include <QChildEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

#include <algorithm>

namespace zerya::ui {

namespace {

// Qt makes the box (a frame on the calendar) and its label anew each time
// typing starts; the label is made rich as it joins the frame, before it is
// polished, filled or measured. Its text is Qt's: digits and separators.
class DatePickerTypedBox final : public QObject {
public:
    static constexpr char kName[] = "zeryaTypedDateBox";

    // Being a child of the calendar, the filter is deleted with it. It learns only of children
    // added after this point, so it has to be in place before typing starts.
    explicit DatePickerTypedBox(QCalendarWidget* calendar) : QObject(calendar), m_calendar(calendar)
    {
        setObjectName(QLatin1String(kName));
        calendar->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ChildAdded) {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            // This works in two stages. A widget added to the calendar gets the same filter, and a
            // label later added to that widget is then switched to rich text. A label added
            // directly to the calendar is not switched.
            if (auto* label = qobject_cast<QLabel*>(child); label && watched != m_calendar)
                label->setTextFormat(Qt::RichText);
            else if (watched == m_calendar && child->isWidgetType())
                child->installEventFilter(this);
        }
        // The event is only observed; the base class returns false, so it still reaches its
        // target.
        return QObject::eventFilter(watched, event);
    }

private:
    QCalendarWidget* m_calendar;
};

} // namespace

// Safe to repeat: the filter is looked up by its object name among the direct children, so a
// calendar never gets a second one here. A null calendar is ignored.
void renderTypedDate(QCalendarWidget* calendar)
{
    if (calendar
        && !calendar->findChild<QObject*>(QLatin1String(DatePickerTypedBox::kName), Qt::FindDirectChildrenOnly))
        new DatePickerTypedBox(calendar);
}

std::optional<QDate> pickDate(QWidget* parent, const QString& title, QDate initial, QDate first, QDate last)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&dialog);
    if (!title.isEmpty()) {
        auto* heading = new QLabel(title, &dialog);
        heading->setStyleSheet(QStringLiteral("font-weight: bold;"));
        layout->addWidget(heading);
    }
    auto* calendar = new QCalendarWidget(&dialog);
    calendar->setObjectName(QStringLiteral("datePicker"));
    calendar->setLocale(QLocale(QLocale::French, QLocale::France));
    calendar->setFirstDayOfWeek(Qt::Monday);
    calendar->setDateRange(first, last);
    // std::clamp is undefined when the lower bound exceeds the upper, hence the order test. For a
    // range of 10 to 20 March, 25 March becomes 20 March.
    if (initial.isValid() && first.isValid() && last.isValid() && first <= last)
        initial = std::clamp(initial, first, last);
    calendar->setSelectedDate(initial);
    renderTypedDate(calendar);
    layout->addWidget(calendar);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(calendar, &QCalendarWidget::activated, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    // exec() blocks in its own event loop. Escape or closing the window counts as a rejection too.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The date is returned by value, read before the dialog on the stack destroys the calendar.
    return calendar->selectedDate();
}

} // namespace zerya::ui
