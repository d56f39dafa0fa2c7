/*
 * Builds a document block as a list of items, each method appending one and returning the block so
 * that calls can be chained. Items keep the order of the calls, and nothing is drawn here.
 */
#include "common/documents/pdf_block.h"

namespace zerya::documents {

PdfBlock& PdfBlock::text(QString text, TextStyle style)
{
    m_items.emplace_back(Text{std::move(text), std::move(style)});
    return *this;
}

PdfBlock& PdfBlock::image(QImage image, QSizeF box, Qt::Alignment alignment)
{
    m_items.emplace_back(Image{std::move(image), box, alignment});
    return *this;
}

PdfBlock& PdfBlock::space(double points)
{
    m_items.emplace_back(Space{points});
    return *this;
}

PdfBlock& PdfBlock::rule(double thickness, QColor color)
{
    m_items.emplace_back(Rule{thickness, color});
    return *this;
}

PdfBlock& PdfBlock::table(PdfTable table)
{
    m_items.emplace_back(std::move(table));
    return *this;
}

PdfBlock& PdfBlock::keepTogether(PdfBlock block)
{
    // Held by pointer because a block cannot directly contain its own type. The pointee is const,
    // so a nested block is fixed once added.
    m_items.emplace_back(Kept{std::make_shared<const PdfBlock>(std::move(block))});
    return *this;
}

PdfBlock& PdfBlock::columns(QList<double> widths, std::vector<PdfBlock> blocks, QList<double> points)
{
    // The child list starts empty and is filled below, each block being moved into its own shared
    // pointer.
    Columns columns{std::move(widths), {}, std::move(points)};
    for (auto& block : blocks)
        columns.blocks.push_back(std::make_shared<const PdfBlock>(std::move(block)));
    m_items.emplace_back(std::move(columns));
    return *this;
}

PdfBlock& PdfBlock::box(PdfBlock block, QColor fill, QColor frame, QMarginsF padding, double frameWidth)
{
    m_items.emplace_back(
        Box{std::make_shared<const PdfBlock>(std::move(block)), std::move(fill), std::move(frame), padding, frameWidth});
    return *this;
}

PdfBlock& PdfBlock::pair(QString label, QString value, TextStyle labelStyle, TextStyle valueStyle, double gap)
{
    m_items.emplace_back(Pair{std::move(label), std::move(value), std::move(labelStyle), std::move(valueStyle), gap});
    return *this;
}

PdfBlock& PdfBlock::drawing(QSizeF size, std::function<void(QPainter&)> paint, Qt::Alignment alignment)
{
    // The callback is stored, not run, so anything it captures by reference must outlive the
    // block's later use.
    m_items.emplace_back(Drawing{size, std::move(paint), alignment});
    return *this;
}

} // namespace zerya::documents
