#pragma once

// The eye at the end of a password field: hides or shows the text
// ("Afficher" / "Masquer").

class QAction;
class QColor;
class QLineEdit;

namespace zerya::ui {

// Hides the field's text and adds the toggle (objectName "toggleMask").
QAction* addPasswordToggle(QLineEdit* field, const QColor& iconColor);

} // namespace zerya::ui
