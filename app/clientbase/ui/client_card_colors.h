#pragma once

// The two colours of the client cards that the theme has no token for:
// WhatsApp's own green and the amber of the main number's star.

#include <QColor>

namespace zerya::ui::clientcard {

inline QColor whatsappGreen(qreal opacity = 1.0)
{
    QColor c = QColor::fromRgb(0x25, 0xD3, 0x66);
    c.setAlphaF(float(opacity));
    return c;
}

inline QColor starAmber()
{
    return QColor::fromRgb(0xFF, 0xA0, 0x00);
}

} // namespace zerya::ui::clientcard
