#pragma once

// A flat tool button showing a Material icon in the text colour, or in the
// app bar's when it stands in one, following the theme.

#include <QString>

class QToolButton;
class QWidget;

namespace zerya::ui {

QToolButton* iconToolButton(const QString& icon, const QString& tooltip, const QString& objectName, int iconSize,
                            QWidget* parent, bool onAppBar = false);

} // namespace zerya::ui
