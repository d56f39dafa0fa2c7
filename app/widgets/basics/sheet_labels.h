#pragma once

// The small texts of sheets: a field's caption and a grey explanation.

#include <QString>

class QLabel;
class QWidget;

namespace zerya::ui {

QLabel* sheetCaption(const QString& text, QWidget* parent);
QLabel* sheetHint(const QString& text, QWidget* parent);

} // namespace zerya::ui
