#pragma once

// A wrapped plain-text label at a pixel size and weight, in a colour of its
// own, else in the hint colour or the text colour, following the theme.

#include <QColor>
#include <QString>

class QLabel;
class QWidget;

namespace zerya::ui {

QLabel* styledLabel(const QString& text, const QString& objectName, QWidget* parent, int size, int weight = 400,
                    const QColor& colour = {}, bool hint = false, bool italic = false);

} // namespace zerya::ui
