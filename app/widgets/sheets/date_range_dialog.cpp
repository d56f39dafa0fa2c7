/*
 * Lets the user choose a span of days by two calendar clicks or by typing either end, and shows it
 * in the fields, in a sentence and as tinted days. Clicks and typed days meet in setRange(), which
 * bounds and orders the pair, stores it and calls refresh() to redraw. m_awaitingEnd marks the
 * state between the two clicks and must be updated before setRange(), since refresh() reads it.
 * pick() wraps the dialog in a task that gives the range back only on OK.
 */
#include "widgets/sheets/date_range_dialog.h"

#include "common/models/date_texte.h"
#include "common/theme/zerya_theme.h"
#include "widgets/controls/date_picker.h"
#include "widgets/sheets/alert_dialog.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTextCharFormat>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <memory>

namespace zerya::ui {

namespace {

const QString& rangeDayFormat()
{
    // In Qt's formats capital MM is the month; lower-case mm would be minutes.
    static const QString format = QStringLiteral("dd/MM/yyyy");
    return format;
}

QDateEdit* rangeDayEdit(const QString& name, QWidget* parent)
{
    auto* edit = new QDateEdit(parent);
    edit->setObjectName(name);
    edit->setLocale(QLocale(QLocale::French, QLocale::France));
    edit->setDisplayFormat(rangeDayFormat());
    edit->setCalendarPopup(false);
    return edit;
}

} // namespace

DateRangeDialog::DateRangeDialog(const QString& helpText, QDate firstDay, QDate lastDay,
                                 std::optional<DateRange> initial, QWidget* parent)
    : QDialog(parent), m_firstDay(firstDay), m_lastDay(lastDay)
{
    // Reversed limits would break bounded(): with a first day of 20 and a last of 10, day 15 would
    // come back as 20, past the last day.
    if (m_firstDay.isValid() && m_lastDay.isValid() && m_firstDay > m_lastDay)
        std::swap(m_firstDay, m_lastDay);
    setObjectName(QStringLiteral("dateRangeDialog"));
    setWindowTitle(helpText.isEmpty() ? QStringLiteral("Choisir une période") : helpText);
    setMinimumWidth(340);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::m);
    layout->setSpacing(theme::space::s);
    if (!helpText.isEmpty()) {
        auto* heading = new QLabel(helpText, this);
        heading->setObjectName(QStringLiteral("dateRangeHelp"));
        heading->setWordWrap(true);
        QFont bold = heading->font();
        bold.setBold(true);
        bold.setPixelSize(theme::text::subtitle);
        heading->setFont(bold);
        layout->addWidget(heading);
    }

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("dateRangeSummary"));
    m_summary->setWordWrap(true);
    layout->addWidget(m_summary);

    m_calendar = new QCalendarWidget(this);
    m_calendar->setObjectName(QStringLiteral("dateRangeCalendar"));
    m_calendar->setLocale(QLocale(QLocale::French, QLocale::France));
    m_calendar->setFirstDayOfWeek(Qt::Monday);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setGridVisible(false);
    renderTypedDate(m_calendar);
    if (m_firstDay.isValid())
        m_calendar->setMinimumDate(m_firstDay);
    if (m_lastDay.isValid())
        m_calendar->setMaximumDate(m_lastDay);
    layout->addWidget(m_calendar, 1);

    auto* typed = new QHBoxLayout;
    typed->setSpacing(theme::space::m);
    auto* startForm = new QFormLayout;
    m_startEdit = rangeDayEdit(QStringLiteral("dateRangeStart"), this);
    startForm->addRow(QStringLiteral("Début"), m_startEdit);
    auto* endForm = new QFormLayout;
    m_endEdit = rangeDayEdit(QStringLiteral("dateRangeEnd"), this);
    endForm->addRow(QStringLiteral("Fin"), m_endEdit);
    for (QDateEdit* edit : {m_startEdit, m_endEdit}) {
        if (m_firstDay.isValid())
            edit->setMinimumDate(m_firstDay);
        if (m_lastDay.isValid())
            edit->setMaximumDate(m_lastDay);
    }
    typed->addLayout(startForm, 1);
    typed->addLayout(endForm, 1);
    layout->addLayout(typed);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    m_cancel = addDialogAction(actions, this, QStringLiteral("dateRangeCancel"), QStringLiteral("Annuler"));
    m_confirm = addDialogAction(actions, this, QStringLiteral("dateRangeConfirm"), QStringLiteral("OK"));
    layout->addLayout(actions);

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_calendar, &QCalendarWidget::clicked, this, &DateRangeDialog::clickDay);
    // A typed day replaces its end of the range once typing is done; ends
    // typed the wrong way round are swapped.
    connect(m_startEdit, &QDateEdit::editingFinished, this, [this] {
        // While the end is awaited, m_end still equals the clicked start, so the typed day stands
        // alone: 5 clicked then 8 typed gives 8, not 5 to 8. Otherwise the old end is kept: 12
        // typed over 5 to 10 gives 10 to 12.
        const QDate day = m_startEdit->date();
        const QDate end = m_awaitingEnd ? day : m_end;
        m_awaitingEnd = false;
        setRange(day, end);
        m_calendar->setSelectedDate(bounded(day)); // the calendar turns to the typed day
    });
    connect(m_endEdit, &QDateEdit::editingFinished, this, [this] {
        // A clicked start is kept here, so typing the end completes a range begun on the calendar.
        m_awaitingEnd = false;
        const QDate day = m_endEdit->date();
        setRange(m_start, day);
        m_calendar->setSelectedDate(bounded(day));
    });

    // A missing start falls back to today and a missing end to the start, so a range with only a
    // start is that one day.
    const QDate today = plageDuJour().start.date();
    const QDate from = initial && initial->start.isValid() ? initial->start.date() : today;
    const QDate to = initial && initial->end.isValid() ? initial->end.date() : from;
    // Needs every widget built above, because refresh() writes to the fields, the summary and the
    // calendar.
    setRange(from, to);
    m_calendar->setSelectedDate(m_start);
    // The chosen days' colours follow the look.
    theme::ZeryaTheme::follow(this, [this] { refresh(); });
}

QCoro::Task<std::optional<DateRange>> DateRangeDialog::pick(QWidget* from, QString helpText, QDate firstDay,
                                                            QDate lastDay, std::optional<DateRange> initial)
{
    auto* dialog = new DateRangeDialog(helpText, firstDay, lastDay, initial, from ? from->window() : nullptr);
    auto chosen = std::make_shared<std::optional<DateRange>>();
    // The range is copied into `chosen` while the dialog is closing, so nothing after the co_await
    // has to touch the dialog, which may be gone by then.
    const QPointer<DateRangeDialog> guard(dialog);
    // A named local: GCC 12 mishandles temporaries inside a co_await expression.
    std::function<void(int)> read = [guard, chosen](int r) {
        if (r == QDialog::Accepted && guard)
            *chosen = guard->range();
    };
    const int result = co_await runAlertDialog(dialog, std::move(read));
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return *chosen;
}

DateRange DateRangeDialog::range() const
{
    // From the 3rd to the 5th, the end is the 5th at its first moment, not its last. startOfDay()
    // also copes with days whose midnight a clock change skips.
    return DateRange{firstChosen().startOfDay(), lastChosen().startOfDay()};
}

void DateRangeDialog::clickDay(QDate day)
{
    if (!day.isValid())
        return;
    // Clicks alternate between the two ends: 12 gives 12 alone and awaits an end, then 8 gives 8
    // to 12, and a third click starts a new range.
    day = bounded(day);
    if (m_awaitingEnd) {
        m_awaitingEnd = false;
        setRange(m_start, day);
    } else {
        m_awaitingEnd = true;
        setRange(day, day);
    }
}

QDate DateRangeDialog::bounded(QDate day) const
{
    // An invalid limit leaves its side open.
    if (m_firstDay.isValid() && day < m_firstDay)
        return m_firstDay;
    if (m_lastDay.isValid() && day > m_lastDay)
        return m_lastDay;
    return day;
}

void DateRangeDialog::setRange(QDate start, QDate end)
{
    start = bounded(start);
    end = bounded(end);
    // Keeps m_start <= m_end, which the loop in refresh() relies on to tint the days.
    if (end < start)
        std::swap(start, end);
    m_start = start;
    m_end = end;
    refresh();
}

void DateRangeDialog::refresh()
{
    // setDate() does not emit editingFinished, so filling the fields here cannot call setRange()
    // again.
    m_startEdit->setDate(m_start);
    m_endEdit->setDate(m_awaitingEnd ? m_start : m_end);

    const QString from = models::dateTexte(m_start);
    if (m_awaitingEnd)
        m_summary->setText(QStringLiteral("Du %1 au … : touchez le dernier jour").arg(from));
    else if (m_start == m_end)
        m_summary->setText(QStringLiteral("Le %1").arg(from));
    else
        m_summary->setText(QStringLiteral("Du %1 au %2").arg(from, models::dateTexte(m_end)));

    // The chosen days stand out in the calendar.
    m_calendar->setDateTextFormat(QDate(), QTextCharFormat());
    // The null date passed just above clears every day's format; without it, days of the previous
    // range would stay tinted.
    QTextCharFormat inRange;
    const auto& theme = theme::ZeryaTheme::current();
    inRange.setBackground(theme.primaryContainer);
    inRange.setForeground(theme.onPrimaryContainer);
    const QDate last = m_awaitingEnd ? m_start : m_end;
    // Both ends are included, so a single day is tinted once.
    for (QDate day = m_start; day.isValid() && day <= last; day = day.addDays(1))
        m_calendar->setDateTextFormat(day, inRange);
}

} // namespace zerya::ui
