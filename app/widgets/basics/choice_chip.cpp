/*
 * Builds the style sheet of checkable pill buttons from the theme's colours and sizes.
 */
#include "widgets/basics/choice_chip.h"

#include "common/theme/zerya_theme.h"

namespace zerya::ui {

QString choiceChipStyle(const theme::ThemeData& t)
{
    // Each further arg() fills the lowest marker left, so the calls must follow the order %4 to
    // %7.
    return QStringLiteral("QPushButton{border:1px solid %1;border-radius:%4px;padding:%5px %6px;color:%2;"
                          "background:transparent;}"
                          "QPushButton:checked{border-color:%3;color:%3;background:%7;}")
        .arg(theme::css(t.divider), theme::css(t.onSurface), theme::css(theme::brandRed()))
        .arg(theme::radius::pill)
        .arg(theme::space::xs)
        .arg(theme::space::m)
        .arg(theme::css(theme::brandRed(0.12)));
}

} // namespace zerya::ui
