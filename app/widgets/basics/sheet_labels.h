#pragma once

// The small texts of sheets: a field's caption, a grey explanation and the
// message under a field.

#include <QString>

class QLabel;
class QWidget;

namespace zerya::ui {

QLabel* sheetCaption(const QString& text, QWidget* parent);
QLabel* sheetHint(const QString& text, QWidget* parent);
// Wrapped, in the error colour, hidden until a check fails.
QLabel* sheetFieldError(const QString& name, QWidget* parent);

} // namespace zerya::ui
