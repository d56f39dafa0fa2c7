#pragma once

// The look of a checkable choice in a row of pills: outlined, in the brand's
// red with a light tint when chosen.

#include <QString>

namespace zerya::theme {
struct ThemeData;
}

namespace zerya::ui {

QString choiceChipStyle(const theme::ThemeData& t);

} // namespace zerya::ui
