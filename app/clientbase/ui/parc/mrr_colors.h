#pragma once

// The colours of the recurring-revenue screen that carry a meaning the
// theme has no token for: the two measures, rise and fall, and the twelve
// months of the sector chart.

#include <QColor>

namespace zerya::ui::mrrcolors {

inline QColor argent(qreal opacity = 1.0) // dark teal
{
    QColor c = QColor::fromRgb(0x00, 0x79, 0x6B);
    c.setAlphaF(float(opacity));
    return c;
}

inline QColor clients() // indigo
{
    return QColor::fromRgb(0x5C, 0x6B, 0xC0);
}

// Months still to come: teal, at 30 % for bars and 45 % for the dashed line.
inline QColor aVenir(qreal opacity)
{
    QColor c = QColor::fromRgb(0x00, 0x89, 0x7B);
    c.setAlphaF(float(opacity));
    return c;
}

inline QColor hausse()
{
    return QColor::fromRgb(0x38, 0x8E, 0x3C);
}

inline QColor baisse()
{
    return QColor::fromRgb(0xE4, 0x32, 0x2B);
}

// January first.
inline QColor mois(int index)
{
    static constexpr QRgb couleurs[12] = {0x00897B, 0x26A69A, 0x4DB6AC, 0x80CBC4, 0x5C6BC0, 0x7986CB,
                                          0x9FA8DA, 0xB39DDB, 0xEF6C00, 0xFFA726, 0xFFB74D, 0xA1887F};
    return QColor::fromRgb(couleurs[((index % 12) + 12) % 12]);
}

} // namespace zerya::ui::mrrcolors
