#pragma once

// The platform's date picker: a French calendar (weeks from Monday) in a
// modal dialog, "Annuler" / "OK"; a double click or Enter picks at once.

#include <QDate>
#include <QString>

#include <optional>

class QCalendarWidget;
class QWidget;

namespace zerya::ui {

// The initial day is brought into [first, last]; nothing when cancelled.
std::optional<QDate> pickDate(QWidget* parent, const QString& title, QDate initial, QDate first, QDate last);

// A date typed on the calendar shows in Qt's small box with its current part
// in bold ("29/<b>12</b>/2026"): that box renders it as rich text rather than
// as the markup the application's plain labels would show.
void renderTypedDate(QCalendarWidget* calendar);

} // namespace zerya::ui
