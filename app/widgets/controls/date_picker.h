#pragma once

// The platform's date picker: a French calendar (weeks from Monday) in a
// modal dialog, "Annuler" / "OK"; a double click or Enter picks at once.

#include <QDate>
#include <QString>

#include <optional>

class QWidget;

namespace zerya::ui {

// The initial day is brought into [first, last]; nothing when cancelled.
std::optional<QDate> pickDate(QWidget* parent, const QString& title, QDate initial, QDate first, QDate last);

} // namespace zerya::ui
