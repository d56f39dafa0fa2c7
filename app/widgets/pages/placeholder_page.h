#pragma once

// The page shown for a screen that is not available yet: the top bar with
// the title, the "Retour" arrow when the arguments ask for it and the
// navigation menu, then the icon, the title and a line saying it is on its
// way. The registry opens it for every name nobody registered.

#include "session/section_registry.h"

class QWidget;

namespace zerya::ui {

QWidget* placeholderScreen(const QString& title, QWidget* parent = nullptr, const ScreenArgs& args = {});

} // namespace zerya::ui
