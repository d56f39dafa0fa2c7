/*
 * Builds the page formats, turning millimetres into points: A4 becomes about 595.3 by 841.9.
 */
#include "common/documents/page_format.h"

namespace zerya::documents {

PageFormat PageFormat::a4(const QMarginsF& margins)
{
    return {QSizeF(fromMm(210), fromMm(297)), margins};
}

PageFormat PageFormat::a4Landscape(const QMarginsF& margins)
{
    return {QSizeF(fromMm(297), fromMm(210)), margins};
}

PageFormat PageFormat::thermal()
{
    return {QSizeF(fromMm(81), fromMm(114)), QMarginsF(2, 2, 2, 2)};
}

PageFormat PageFormat::thermalRoll()
{
    PageFormat roll = thermal();
    // About 56.7 points, and only a floor: fitsContent lets the page grow with its content.
    roll.size.setHeight(fromMm(20));
    roll.fitsContent = true;
    return roll;
}

PageFormat PageFormat::custom(const QSizeF& points, const QMarginsF& margins)
{
    return {points, margins};
}

} // namespace zerya::documents
