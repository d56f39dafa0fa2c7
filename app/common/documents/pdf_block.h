#pragma once

// The content of a document, top to bottom: text that wraps, pictures,
// spaces, rules, tables and groups kept on one page. Holds values only, so
// it can be copied into a worker thread.

#include "common/documents/pdf_table.h"
#include "common/documents/text_style.h"
#include "common/models/palette.h"

#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QSizeF>

#include <functional>
#include <memory>
#include <variant>
#include <vector>

class QPainter;

namespace zerya::documents {

class PdfBlock {
public:
    struct Text {
        QString text;
        TextStyle style;
    };
    struct Image {
        QImage image;
        QSizeF box; // points; the picture is scaled to fit, its shape kept
        Qt::Alignment alignment;
    };
    struct Space {
        double height; // points; dropped at the top of a page
    };
    struct Rule {
        double thickness;
        QColor color;
    };
    // Moved whole to the next page when it does not fit in what is left of
    // this one (and flows normally when taller than a page).
    struct Kept {
        std::shared_ptr<const PdfBlock> block;
    };
    // Blocks side by side, each in its share of the width (scaled when the
    // shares do not sum to 1), kept whole on one page. A column given a
    // width in points (> 0) takes exactly that (at most what is left); the
    // shares of the others split the rest.
    struct Columns {
        QList<double> widths;
        std::vector<std::shared_ptr<const PdfBlock>> blocks;
        QList<double> points = {};
    };
    // A block inside a box: an optional fill and frame, padding in points.
    // Flows over pages like its content; a box cut by a page break stays
    // open at the cut.
    struct Box {
        std::shared_ptr<const PdfBlock> block;
        QColor fill;  // invalid: none
        QColor frame; // invalid: none
        QMarginsF padding;
        double frameWidth = 0.75;
    };
    // One row: a label on the left wrapping in the width the value leaves,
    // the value on one line at the right, `gap` points between them.
    struct Pair {
        QString label;
        QString value;
        TextStyle labelStyle;
        TextStyle valueStyle;
        double gap = 4;
    };
    // Vector shapes in a box of `size` points. The painter works in points,
    // (0, 0) at the box's top-left. Built on the layout's thread: capture
    // values only.
    struct Drawing {
        QSizeF size;
        std::function<void(QPainter&)> paint;
        Qt::Alignment alignment = Qt::AlignLeft;
    };
    using Item = std::variant<Text, Image, Space, Rule, PdfTable, Kept, Columns, Box, Pair, Drawing>;

    // A paragraph; "\n" starts a new line. Every text is made printable with
    // the base font (document_text.h) when laid out.
    PdfBlock& text(QString text, TextStyle style = {});
    PdfBlock& image(QImage image, QSizeF box, Qt::Alignment alignment = Qt::AlignLeft);
    PdfBlock& space(double points);
    PdfBlock& rule(double thickness = 0.5, QColor color = QColor::fromRgba(palette::paper::kGreyRule));
    PdfBlock& table(PdfTable table);
    PdfBlock& keepTogether(PdfBlock block);
    PdfBlock& columns(QList<double> widths, std::vector<PdfBlock> blocks, QList<double> points = {});
    PdfBlock& box(PdfBlock block, QColor fill, QColor frame, QMarginsF padding, double frameWidth = 0.75);
    PdfBlock& pair(QString label, QString value, TextStyle labelStyle = {}, TextStyle valueStyle = {}, double gap = 4);
    PdfBlock& drawing(QSizeF size, std::function<void(QPainter&)> paint, Qt::Alignment alignment = Qt::AlignLeft);

    const std::vector<Item>& items() const { return m_items; }
    bool isEmpty() const { return m_items.empty(); }

private:
    std::vector<Item> m_items;
};

} // namespace zerya::documents
