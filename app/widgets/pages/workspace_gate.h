#pragma once

// Screens whose rights hang on the workspace's record (its channels) are
// made once that record is read: opened in the first moments after sign-in,
// they would otherwise judge on nothing. Until then a loading page, with
// its back arrow, stands in.

#include "session/section_registry.h"

#include <functional>

class QWidget;

namespace zerya::ui {

// `make` builds the screen under the given parent; called at once when the
// record is already there (or no workspace controller is given).
QWidget* onceWorkspaceRead(const ScreenArgs& args, QWidget* parent, std::function<QWidget*(QWidget* parent)> make);

} // namespace zerya::ui
