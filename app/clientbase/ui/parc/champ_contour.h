#pragma once

// The outlined one-line field of the follow-up sheets: on a sheet's white
// the theme's filled field would not show.

#include "common/theme/zerya_theme.h"

#include <QLineEdit>

namespace zerya::ui::parc {

inline void contourerChamp(QLineEdit* champ)
{
    theme::ZeryaTheme::styleWith(champ, [](const theme::ThemeData& t) {
        return QStringLiteral("QLineEdit{background:transparent;border:1px solid %1;border-radius:%2px;"
                              "padding:9px %3px;}QLineEdit:focus{border:2px solid %4;padding:8px %5px;}")
            .arg(theme::css(t.divider))
            .arg(theme::radius::xl)
            .arg(theme::space::m)
            .arg(theme::css(t.primary))
            .arg(theme::space::m - 1);
    });
}

} // namespace zerya::ui::parc
