#pragma once

// The platform's date-range picker, which Qt lacks: a French calendar where
// a first click sets the start and a second the end (or both typed), the
// chosen range spelled out, "Annuler" / "OK".

#include "widgets/basics/formatters.h"

#include <QDate>
#include <QDialog>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QCalendarWidget;
class QDateEdit;
class QLabel;
class QPushButton;

namespace zerya::ui {

class DateRangeDialog : public QDialog {
    Q_OBJECT
public:
    // Only days from firstDay to lastDay can be chosen (an invalid one leaves
    // that side open); the initial range's days are brought inside them, and
    // without one the range is today alone. The help text heads the dialog.
    // Ranges given back run from the first day's local midnight to the last
    // day's, as plageDuJour makes them.
    DateRangeDialog(const QString& helpText, QDate firstDay, QDate lastDay, std::optional<DateRange> initial,
                    QWidget* parent = nullptr);

    // Opens over `from`'s window; the range confirmed, none when cancelled
    // or closed.
    static QCoro::Task<std::optional<DateRange>> pick(QWidget* from, QString helpText, QDate firstDay, QDate lastDay,
                                                      std::optional<DateRange> initial);

    // The range as it stands: after a lone first click, that day alone.
    DateRange range() const;
    QDate firstChosen() const { return m_start; }
    QDate lastChosen() const { return m_awaitingEnd ? m_start : m_end; }
    // A start was clicked and the end is awaited.
    bool awaitingEnd() const { return m_awaitingEnd; }
    // A click on the calendar, as the user makes it.
    void clickDay(QDate day);

    QCalendarWidget* calendar() const { return m_calendar; }
    QDateEdit* startEdit() const { return m_startEdit; }
    QDateEdit* endEdit() const { return m_endEdit; }
    QLabel* summary() const { return m_summary; }
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    QDate bounded(QDate day) const;
    void setRange(QDate start, QDate end);
    void refresh();

    QDate m_firstDay;
    QDate m_lastDay;
    QDate m_start;
    QDate m_end;
    bool m_awaitingEnd = false;
    QCalendarWidget* m_calendar = nullptr;
    QDateEdit* m_startEdit = nullptr;
    QDateEdit* m_endEdit = nullptr;
    QLabel* m_summary = nullptr;
    QPushButton* m_confirm = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace zerya::ui
