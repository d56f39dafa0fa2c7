#pragma once

// A tonal button: the theme's container colour, softer than the main
// buttons, with its icon; it follows theme changes.

#include "common/theme/zerya_theme.h"

#include <QString>
#include <QStringView>

class QPushButton;
class QWidget;

namespace zerya::ui {

QPushButton* tonalButton(const QString& text, QStringView icon, QWidget* parent,
                         int horizontalPadding = theme::space::m);

} // namespace zerya::ui
