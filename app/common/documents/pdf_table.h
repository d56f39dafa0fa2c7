#pragma once

// A table of a document: rows laid out across the text width and flowing
// over as many pages as they need, each row whole on one page.

#include "common/documents/text_style.h"
#include "common/models/palette.h"

#include <QColor>
#include <QList>
#include <QStringList>

namespace zerya::documents {

struct PdfTable {
    struct Row {
        QStringList cells;
        QColor background; // invalid: none
        bool bold = false;
        QColor color = {};                // the text's; invalid: the table style's
        QList<qsizetype> boldCells = {};  // bold even when the row is not
        qsizetype span = 1;               // columns the first cell runs over
    };

    // Each column's share of the text width (scaled when they do not sum to 1).
    QList<double> widths;
    // Each column's alignment; missing ones are left aligned.
    QList<Qt::Alignment> alignments = {};
    // The heading row; empty: none. Repeated at the top of every page the
    // table continues on, unless told otherwise.
    QStringList heading = {};
    bool repeatHeading = true;
    QList<Row> rows = {};

    TextStyle style = {};
    TextStyle headingStyle = {10, true};
    QColor headingBackground = QColor::fromRgba(palette::paper::kHeading);
    QColor gridColor = QColor::fromRgba(palette::paper::kGrid); // invalid: no lines
    double gridWidth = 0.5;      // points
    double padding = 3;          // points inside each cell
    double verticalPadding = -1; // above and below the text; < 0: `padding`
    bool outerFrame = true;      // false: grid lines between cells only

    PdfTable& addRow(QStringList cells, QColor background = {}, bool bold = false)
    {
        rows.append(Row{std::move(cells), background, bold});
        return *this;
    }
};

} // namespace zerya::documents
