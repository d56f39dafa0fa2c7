#pragma once

// The colours that mean one state of a subscriber throughout the loyalty
// block and its relaunches; the theme has no token for most of them.

#include "common/theme/zerya_theme.h"

#include <QColor>

namespace zerya::ui::fidelisation {

inline QColor tint(QColor c, qreal opacity)
{
    c.setAlphaF(float(opacity));
    return c;
}

// Up to date, and the WhatsApp buttons.
inline QColor vert()
{
    return theme::settledGreen();
}

// Ending within 15 days.
inline QColor orange()
{
    return theme::warningOrange();
}

// Ended less than 90 days ago.
inline QColor rouge()
{
    return theme::brandRed();
}

// Ended longer ago.
inline QColor gris()
{
    return theme::mutedGrey();
}

// Declared lost, and the point-of-sale block.
inline QColor violet()
{
    return theme::deepPurple();
}

// The point-of-sale block's texts and icons.
inline QColor violetClair()
{
    return theme::softPurple();
}

// An account in the accounting product, and the product figures.
inline QColor sarcelle()
{
    return theme::surplusTeal();
}

// Behind the audience note of a relaunch.
inline QColor grisBleu(qreal opacity)
{
    return tint(theme::neutralBlueGrey(), opacity);
}

} // namespace zerya::ui::fidelisation
