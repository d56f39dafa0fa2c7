#pragma once

// The size and margins of a document's pages, in points (1/72 inch).

#include <QMarginsF>
#include <QSizeF>

namespace zerya::documents {

struct PageFormat {
    QSizeF size;
    QMarginsF margins;
    // One page whose height is the content's (plus margins); `size.height()`
    // is then only the least height.
    bool fitsContent = false;

    // A4 (210 x 297 mm), upright or on its side, with the given margins.
    static PageFormat a4(const QMarginsF& margins);
    static PageFormat a4Landscape(const QMarginsF& margins);
    // The receipt printers' roll: 81 x 114 mm, 2 pt margins; longer receipts
    // go on to further pages of the same size.
    static PageFormat thermal();
    // The same roll cut to length: one page as tall as its content, so a
    // printer fed with it neither cuts the receipt nor leaves blank paper.
    static PageFormat thermalRoll();
    static PageFormat custom(const QSizeF& points, const QMarginsF& margins);
    static double fromMm(double mm) { return mm * 72.0 / 25.4; }

    // The printable width and height inside the margins.
    double contentWidth() const { return size.width() - margins.left() - margins.right(); }
    double contentHeight() const { return size.height() - margins.top() - margins.bottom(); }
};

} // namespace zerya::documents
