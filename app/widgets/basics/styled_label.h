#pragma once

// Wrapped plain-text labels: at a pixel size and weight, in a colour of its
// own, else in the hint colour or the text colour, following the theme.

#include "common/theme/zerya_theme.h"

#include <QColor>
#include <QString>

class QLabel;
class QWidget;

namespace zerya::ui {

// A wrapped plain-text label in a text role of the theme.
QLabel* roleLabel(const QString& text, const QString& objectName, QWidget* parent,
                  theme::TextRole role = theme::TextRole::body);

QLabel* styledLabel(const QString& text, const QString& objectName, QWidget* parent, int size, int weight = 400,
                    const QColor& colour = {}, bool hint = false, bool italic = false);

} // namespace zerya::ui
