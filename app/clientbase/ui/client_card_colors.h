#pragma once

// The two colours of the client cards that the theme has no token for:
// WhatsApp's own green and the amber of the main number's star.

#include "common/theme/zerya_theme.h"

#include <QColor>

namespace zerya::ui::clientcard {

inline QColor whatsappGreen(qreal opacity = 1.0)
{
    QColor c = theme::whatsappGreen();
    c.setAlphaF(float(opacity));
    return c;
}

inline QColor starAmber()
{
    return theme::amber();
}

} // namespace zerya::ui::clientcard
