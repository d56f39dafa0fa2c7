#include "widgets/controls/date_picker.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

#include <algorithm>

namespace zerya::ui {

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
    if (initial.isValid() && first.isValid() && last.isValid() && first <= last)
        initial = std::clamp(initial, first, last);
    calendar->setSelectedDate(initial);
    layout->addWidget(calendar);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(calendar, &QCalendarWidget::activated, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return calendar->selectedDate();
}

} // namespace zerya::ui
