#pragma once

// The small texts of sheets: a field's caption, a grey explanation and the
// message under a field.

#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QWidget;

namespace zerya::ui {

QLabel* sheetCaption(const QString& text, QWidget* parent);
QLabel* sheetHint(const QString& text, QWidget* parent);
// Wrapped, in the error colour, hidden until a check fails.
QLabel* sheetFieldError(const QString& name, QWidget* parent);
// The same, but its line keeps its room while hidden: showing or clearing
// the message never moves the fields under the pointer.
QLabel* reservedFieldError(const QString& name, QWidget* parent);
// Shows the message under its field, or hides the line without one.
void setFieldError(QLabel* label, const std::optional<QString>& message);
// The message goes as soon as the field's text passes `valid`; typing never
// shows one.
void clearFieldErrorOnceValid(QLineEdit* edit, QLabel* label, std::function<bool(const QString&)> valid);

} // namespace zerya::ui
