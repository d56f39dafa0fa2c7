#pragma once

// The colours of the recurring-revenue screen by what they mean there: the
// two measures, rise and fall, and the twelve months of the sector chart
// (values from the theme).

#include "common/theme/zerya_theme.h"

#include <QColor>

namespace zerya::ui::mrrcolors {

inline QColor argent(qreal opacity = 1.0) // dark teal
{
    QColor c = theme::surplusTeal();
    c.setAlphaF(float(opacity));
    return c;
}

inline QColor clients() // indigo
{
    return theme::softIndigo();
}

// Months still to come: teal, at 30 % for bars and 45 % for the dashed line.
inline QColor aVenir(qreal opacity)
{
    QColor c = theme::tealAccent();
    c.setAlphaF(float(opacity));
    return c;
}

inline QColor hausse()
{
    return theme::settledGreen();
}

inline QColor baisse()
{
    return theme::brandRed();
}

// January first.
inline QColor mois(int index)
{
    const std::span<const QRgb> couleurs = theme::installedBaseMonthColours();
    return QColor::fromRgb(couleurs[((index % 12) + 12) % 12]);
}

} // namespace zerya::ui::mrrcolors
