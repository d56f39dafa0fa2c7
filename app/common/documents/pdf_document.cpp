/*
 * Turns a tree of blocks into the bytes of a PDF in three passes. The layout flattens the tree
 * into a list of units, each with a height and a closure that paints it; pagination then gives
 * each unit that is kept a page and a y; at last the pages are painted, in one writer or in
 * several side by side whose output is joined. Fonts tie the passes together: the layout measures
 * with them and hands out ids, and each painting run builds its own fonts in the same order, so an
 * id finds the same look. All layout must therefore be done before the list of looks is taken. A
 * build that is cancelled ends in PdfBuildCancelled, not in a shortened document.
 */
#include "common/documents/pdf_document.h"

#include "base/background.h"
#include "base/side_by_side.h"
#include "common/documents/document_text.h"
#include "common/documents/pdf_parts.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPen>
#include <QPdfWriter>
#include <QTextLayout>
#include <QVarLengthArray>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <numeric>

namespace zerya::documents {

namespace {

constexpr int kPdfDocResolution = 1200;
// About 16.67 units per point, so 12 points are 200 units. Block values come in points and are
// scaled once, where a unit is made; unit heights, wrap widths and page positions are all device
// units.
constexpr double kPdfDocScale = kPdfDocResolution / 72.0; // device units per point
constexpr int kPdfDocPagesPerPart = 48;  // the least a painting thread is given
constexpr int kPdfDocRowsPerRun = 2000;  // the least a measuring thread is given

// What a unit paints with: the painter and its thread's fonts, by
// PdfDocFont::id.
struct PdfDocCanvas {
    // Both are references to locals of the run that paints, so a canvas must not outlive that run.
    // The fonts must stand in the order of PdfDocFonts::styles(), as they are looked up by id.
    QPainter& painter;
    const std::vector<QFont>& fonts;
};

// One piece of content that never splits: a line of text, a picture, a
// table row. Painted at its top-left corner, in device units.
struct PdfDocUnit {
    double height = 0;
    // Called more than once for a unit that repeats, such as a heading or the header of later
    // pages, and then perhaps from several threads at once, each with its own canvas. So a closure
    // holds its data by value and must not change it.
    std::function<void(PdfDocCanvas&, QPointF)> paint;
    bool droppedAtTop = false;        // spaces
    // Such a unit is a marker of zero height that pagination reads and never places. It still
    // needs an empty paint, because columns and the later pages' header paint their units straight
    // through, and calling an empty std::function throws.
    double keepHeight = 0;            // > 0: starts a group of this height to keep together
    std::shared_ptr<PdfDocUnit> heading; // repeated first when this unit starts a page
};

using PdfDocUnits = std::vector<std::shared_ptr<PdfDocUnit>>;

QFont pdfDocFont(const TextStyle& style)
{
    QFont font(style.family);
    font.setPointSizeF(style.size);
    font.setBold(style.bold);
    font.setItalic(style.italic);
    return font;
}

// A font on the writer with the metrics a layout asks of it again and again.
struct PdfDocFont {
    // The members are initialised in the order they are declared, and each needs the ones before
    // it: the metrics take the font, the spacing takes the metrics. Measuring against the device
    // gives results in its units, so only the leading, given in points, is scaled here.
    PdfDocFont(int id, const TextStyle& style, QPaintDevice* device)
        : id(id), font(pdfDocFont(style)), metrics(font, device),
          spacing(metrics.lineSpacing() + style.leading * kPdfDocScale),
          height(metrics.height()), ascent(metrics.ascent())
    {
    }
    int id;
    QFont font; // measures only, on the layout's thread
    QFontMetricsF metrics;
    double spacing, height, ascent;
};

// The fonts of one build, made once per look and shared by every unit.
class PdfDocFonts {
public:
    explicit PdfDocFonts(QPaintDevice* device) : m_device(device) {}

    // Colour and alignment are left out of the comparison, as they change no measure: red and
    // black text of one look share a font. The id is the list's size before the insertion, hence
    // the index of the new entry. This call may grow the list without a lock, so it belongs on the
    // layout's thread, before rows are measured side by side.
    std::shared_ptr<const PdfDocFont> of(const TextStyle& style)
    {
        for (const auto& [key, font] : m_fonts) {
            if (key.size == style.size && key.bold == style.bold && key.italic == style.italic
                && key.family == style.family && key.leading == style.leading)
                return font;
        }
        m_fonts.emplace_back(style, std::make_shared<const PdfDocFont>(int(m_fonts.size()), style, m_device));
        return m_fonts.back().second;
    }
    // The looks by id, for the painting threads to make their own fonts.
    std::vector<TextStyle> styles() const
    {
        // The order is the order of the ids and must stay so. It is a copy: a look asked for after
        // this call would have an id with no font on the painting side.
        std::vector<TextStyle> out;
        for (const auto& entry : m_fonts)
            out.push_back(entry.first);
        return out;
    }
    QPaintDevice* device() const { return m_device; }

private:
    QPaintDevice* m_device;
    std::vector<std::pair<TextStyle, std::shared_ptr<const PdfDocFont>>> m_fonts;
};

// The text is already printable and trimmed, and the advance was measured on exactly that text, so
// painting can align a line without measuring it again.
struct PdfDocLine {
    QString text;
    double height = 0;
    double advance = 0; // the text's width, for its alignment
    bool last = true;   // of its paragraph: never stretched when justified
};

// The lines a text wraps into at this width (device units), added to `lines`.
void pdfDocWrap(std::vector<PdfDocLine>& lines, const QString& source, const PdfDocFont& font, double width,
                QPaintDevice* device)
{
    // Made printable before anything is measured, so the widths belong to the characters that are
    // painted.
    const QString text = printable(source);
    const auto wrap = [&](const QString& paragraph) {
        // An empty paragraph still takes a full line: "a\n\nb" gives three lines, and an empty
        // text or table cell gives one.
        if (paragraph.isEmpty()) {
            lines.push_back({QString(), font.spacing, 0});
            return;
        }
        // A paragraph that fits (a unit short, for the layout's rounding)
        // is its own line: no text layout needed.
        const double whole = font.metrics.horizontalAdvance(paragraph);
        if (whole <= width - 1) {
            const QString line = paragraph.trimmed();
            // Measured a second time only when trimming took something away; otherwise the width
            // just found is the line's own.
            lines.push_back({line, font.spacing, line.size() == paragraph.size() ? whole
                                                                                 : font.metrics.horizontalAdvance(line)});
            return;
        }
        const size_t before = lines.size();
        QTextLayout layout(paragraph, font.font, device);
        QTextOption option;
        // Breaks between words where it can and inside a word that is wider than the line by
        // itself, so a long unbroken number wraps instead of running out of its column.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            // The space at which a line broke is trimmed off before measuring; left in, it would
            // shift right-aligned and centred lines to the left.
            QString part = paragraph.mid(line.textStart(), line.textLength()).trimmed();
            const double advance = font.metrics.horizontalAdvance(part);
            lines.push_back({std::move(part), font.spacing, advance, false});
        }
        layout.endLayout();
        // The wrapping cannot tell which line is the last until it ends, so each is added as an
        // inner line and the final one is corrected here. The size check keeps a layout that gave
        // no line from marking the line of an earlier paragraph.
        if (lines.size() > before)
            lines.back().last = true;
    };
    if (!text.contains(QLatin1Char('\n'))) {
        wrap(text);
        return;
    }
    for (const QString& paragraph : text.split(QLatin1Char('\n')))
        wrap(paragraph);
}

// One line in its box, vertically centred, where QPainter::drawText with
// these flags puts it, without the text layout drawText makes each time.
// The writer's fonts have a negative leading: a box one line high is a unit
// shorter than ascent and descent, so drawText clipped every line to it, a
// cut no one sees that wrote a clip path per text. A line wider than its
// box, or justified, still goes through drawText.
void pdfDocDrawLine(QPainter& p, const QRectF& box, Qt::Alignment alignment, const PdfDocLine& line,
                    const PdfDocFont& font)
{
    if (line.text.isEmpty())
        return;
    const Qt::Alignment horizontal = alignment & Qt::AlignHorizontal_Mask;
    if (horizontal & Qt::AlignJustify) {
        // A paragraph's inner lines fill the width; its last one stays as long as it is.
        const int stretch = line.last ? 0 : int(Qt::TextJustificationForced);
        p.drawText(box, (horizontal | Qt::AlignVCenter).toInt() | Qt::TextSingleLine | stretch, line.text);
        return;
    }
    if (line.advance > box.width()) {
        p.drawText(box, (horizontal | Qt::AlignVCenter).toInt() | Qt::TextSingleLine, line.text);
        return;
    }
    double x = box.x();
    if (horizontal & Qt::AlignRight)
        x += box.width() - line.advance;
    else if (horizontal & Qt::AlignHCenter)
        x += (box.width() - line.advance) / 2;
    // This form of drawText takes the baseline, not the top. With a box 200 high, a font height of
    // 202 and an ascent of 160, the baseline lies (200 - 202) / 2 + 160 = 159 below the top of the
    // box.
    p.drawText(QPointF(x, box.y() + (box.height() - font.height) / 2 + font.ascent), line.text);
}

// What a build is followed by and how many threads it may take.
struct PdfDocRunning {
    // A plain pointer that is not owned: the document being built holds the progress and must stay
    // alive for the whole build.
    PdfBuildProgress* progress = nullptr; // none: not followed
    int mostThreads = 0;                  // 0: the cores
    bool stopped() const { return progress && progress->cancelled(); }
};

constexpr qsizetype kPdfDocRowsPerTick = 256; // rows measured between two looks at the progress

// The rows of every table in the block, nested ones included.
qint64 pdfDocRows(const PdfBlock& block)
{
    // Counts body rows only, not headings, just as the measuring reports them. A new kind of item
    // that holds other blocks needs a branch here, or the rows of its tables are missing from the
    // total.
    qint64 rows = 0;
    for (const auto& item : block.items()) {
        if (const auto* table = std::get_if<PdfTable>(&item))
            rows += table->rows.size();
        else if (const auto* kept = std::get_if<PdfBlock::Kept>(&item))
            rows += pdfDocRows(*kept->block);
        else if (const auto* box = std::get_if<PdfBlock::Box>(&item))
            rows += pdfDocRows(*box->block);
        else if (const auto* columns = std::get_if<PdfBlock::Columns>(&item))
            for (const auto& inner : columns->blocks)
                rows += pdfDocRows(*inner);
    }
    return rows;
}

// Lays blocks out at one width, in device units. Columns and boxes make a narrower layout of the
// same class for what is inside them and pass on the fonts and the progress, so ids hold across
// all nesting levels and a cancelled build also stops inside them.
class PdfDocLayout {
public:
    PdfDocLayout(std::shared_ptr<PdfDocFonts> fonts, double width, PdfDocRunning running = {})
        : m_fonts(std::move(fonts)), m_width(width), m_running(running)
    {
    }

    // The overload of add is picked by the type the item holds, so a type added to PdfBlock::Item
    // does not compile until it can be laid out here. An item may give no unit, one or many.
    PdfDocUnits units(const PdfBlock& block) const
    {
        PdfDocUnits out;
        for (const auto& item : block.items())
            std::visit([&](const auto& value) { add(out, value); }, item);
        return out;
    }

private:
    void add(PdfDocUnits& out, const PdfBlock::Text& text) const
    {
        const std::shared_ptr<const PdfDocFont> font = m_fonts->of(text.style);
        const double width = m_width;
        const Qt::Alignment alignment = text.style.alignment;
        const QColor color = text.style.color;
        std::vector<PdfDocLine> lines;
        pdfDocWrap(lines, text.text, *font, width, m_fonts->device());
        // Each line becomes a unit of its own, which is what lets a paragraph break over pages
        // between any two lines.
        for (auto& line : lines) {
            auto unit = std::make_shared<PdfDocUnit>();
            unit->height = line.height;
            unit->paint = [font, color, alignment, width, line = std::move(line)](PdfDocCanvas& c, QPointF at) {
                QPainter& p = c.painter;
                // The painting font comes from the canvas, made on the thread that paints. The
                // captured one belongs to the layout and only lends its id, height and ascent.
                p.setFont(c.fonts[size_t(font->id)]);
                p.setPen(color);
                pdfDocDrawLine(p, QRectF(at, QSizeF(width, line.height)), alignment, line, *font);
            };
            out.push_back(std::move(unit));
        }
    }

    void add(PdfDocUnits& out, const PdfBlock::Image& image) const
    {
        if (image.image.isNull())
            return;
        const QSizeF box(std::min(image.box.width() * kPdfDocScale, m_width), image.box.height() * kPdfDocScale);
        // A picture of 400 by 200 pixels in a box of 100 by 100 points becomes 100 by 50 points.
        // The unit takes the height of the scaled picture, not of the box, so no empty band is
        // left below it.
        const QSizeF size = QSizeF(image.image.size()).scaled(box, Qt::KeepAspectRatio);
        double dx = 0;
        if (image.alignment & Qt::AlignHCenter)
            dx = (m_width - size.width()) / 2;
        else if (image.alignment & Qt::AlignRight)
            dx = m_width - size.width();
        auto unit = std::make_shared<PdfDocUnit>();
        unit->height = size.height();
        unit->paint = [picture = image.image, size, dx](PdfDocCanvas& c, QPointF at) {
            c.painter.drawImage(QRectF(at + QPointF(dx, 0), size), picture);
        };
        out.push_back(std::move(unit));
    }

    void add(PdfDocUnits& out, const PdfBlock::Space& space) const
    {
        auto unit = std::make_shared<PdfDocUnit>();
        unit->height = space.height * kPdfDocScale;
        // Only pagination acts on this. Inside columns and in the header of later pages a space
        // keeps its height even when it comes first.
        unit->droppedAtTop = true;
        unit->paint = [](PdfDocCanvas&, QPointF) {};
        out.push_back(std::move(unit));
    }

    void add(PdfDocUnits& out, const PdfBlock::Rule& rule) const
    {
        const double thickness = rule.thickness * kPdfDocScale;
        const double gap = 2 * kPdfDocScale;
        auto unit = std::make_shared<PdfDocUnit>();
        // Two points of air above and below belong to the rule: one of 0.5 points takes 4.5
        // points, or 75 units.
        unit->height = thickness + 2 * gap;
        unit->paint = [thickness, gap, width = m_width, color = rule.color](PdfDocCanvas& c, QPointF at) {
            c.painter.fillRect(QRectF(at + QPointF(0, gap), QSizeF(width, thickness)), color);
        };
        out.push_back(std::move(unit));
    }

    void add(PdfDocUnits& out, const PdfBlock::Kept& kept) const
    {
        // The inner units stay separate behind the marker rather than becoming one unit, so a
        // group taller than a page can still flow. Markers nested inside have no height and add
        // nothing to the total.
        PdfDocUnits inner = units(*kept.block);
        if (inner.empty())
            return;
        const double total = std::accumulate(inner.begin(), inner.end(), 0.0,
                                             [](double sum, const auto& u) { return sum + u->height; });
        auto marker = std::make_shared<PdfDocUnit>();
        marker->keepHeight = total;
        marker->paint = [](PdfDocCanvas&, QPointF) {};
        out.push_back(std::move(marker));
        out.insert(out.end(), inner.begin(), inner.end());
    }

    void add(PdfDocUnits& out, const PdfBlock::Columns& columns) const
    {
        // Widths and blocks are matched by position; what one list has beyond the other is
        // ignored.
        const qsizetype count = std::min<qsizetype>(columns.widths.size(), static_cast<qsizetype>(columns.blocks.size()));
        if (count == 0)
            return;
        // Fixed columns first, then the shares of the others split the rest.
        std::vector<double> fixed(static_cast<size_t>(count), 0.0);
        // What is left after the fixed columns. With 500 units, one column fixed at 100 and two
        // others with shares 1 and 3, the rest is 400 and they get 100 and 300. A fixed column is
        // cut to what is left, so the widths never add up to more than the whole.
        double rest = m_width;
        double sum = 0;
        qsizetype shared = 0;
        for (qsizetype c = 0; c < count; ++c) {
            const double points = columns.points.value(c, 0.0);
            if (points > 0) {
                fixed[static_cast<size_t>(c)] = std::min(points * kPdfDocScale, rest);
                rest -= fixed[static_cast<size_t>(c)];
            } else {
                sum += columns.widths.at(c);
                ++shared;
            }
        }
        struct Column {
            double x;
            PdfDocUnits units;
        };
        std::vector<Column> laid;
        double x = 0;
        double height = 0;
        for (qsizetype c = 0; c < count; ++c) {
            const double share = columns.widths.at(c);
            double width = fixed[static_cast<size_t>(c)];
            if (columns.points.value(c, 0.0) <= 0)
                width = sum > 0 ? rest * share / sum : rest / static_cast<double>(shared);
            Column column{x, PdfDocLayout(m_fonts, width, m_running).units(*columns.blocks.at(static_cast<size_t>(c)))};
            double h = 0;
            for (const auto& unit : column.units)
                h += unit->height;
            height = std::max(height, h);
            laid.push_back(std::move(column));
            x += width;
        }
        // All columns go into a single unit as high as the tallest one, which is what keeps them
        // on one page. Markers and repeated headings inside them therefore have no effect:
        // pagination never sees the inner units.
        auto unit = std::make_shared<PdfDocUnit>();
        unit->height = height;
        unit->paint = [laid = std::move(laid)](PdfDocCanvas& c, QPointF at) {
            for (const auto& column : laid) {
                double y = 0;
                for (const auto& inner : column.units) {
                    inner->paint(c, at + QPointF(column.x, y));
                    y += inner->height;
                }
            }
        };
        out.push_back(std::move(unit));
    }

    void add(PdfDocUnits& out, const PdfBlock::Box& box) const
    {
        const QMarginsF pad = box.padding * kPdfDocScale;
        // Padding wider than the box leaves a width of one unit rather than a negative one.
        const PdfDocUnits inner =
            PdfDocLayout(m_fonts, std::max(1.0, m_width - pad.left() - pad.right()), m_running).units(*box.block);
        const double width = m_width;
        const double frame = box.frameWidth * kPdfDocScale;
        // Each slice paints its share of the fill and of the frame, so the
        // box follows its content over a page break.
        const auto slice = [&](std::shared_ptr<PdfDocUnit> unit, bool top, bool bottom) {
            // A copy, so that the marks pagination reads (dropped at the top, keep height,
            // heading) carry over and only the painting changes. The original paint and height are
            // captured by value, since the slice outlives the unit it wraps.
            auto sliced = std::make_shared<PdfDocUnit>(*unit);
            sliced->paint = [paint = unit->paint, h = unit->height, width, frame, top, bottom, fill = box.fill,
                             edge = box.frame, left = pad.left()](PdfDocCanvas& c, QPointF at) {
                QPainter& p = c.painter;
                if (fill.isValid())
                    p.fillRect(QRectF(at, QSizeF(width, h)), fill);
                // The order matters: the fill goes under the content and the frame over it. Only
                // the left padding is added here, as the content was laid out at the reduced width
                // and the vertical padding has slices of its own.
                paint(c, at + QPointF(left, 0));
                if (!edge.isValid())
                    return;
                p.fillRect(QRectF(at, QSizeF(frame, h)), edge);
                p.fillRect(QRectF(at + QPointF(width - frame, 0), QSizeF(frame, h)), edge);
                if (top)
                    p.fillRect(QRectF(at, QSizeF(width, frame)), edge);
                if (bottom)
                    p.fillRect(QRectF(at + QPointF(0, h - frame), QSizeF(width, frame)), edge);
            };
            return sliced;
        };
        const auto gap = [](double height) {
            auto unit = std::make_shared<PdfDocUnit>();
            unit->height = height;
            unit->paint = [](PdfDocCanvas&, QPointF) {};
            return unit;
        };
        auto first = slice(gap(pad.top()), true, false);
        // Never the top of a box alone at the foot of a page.
        auto marker = std::make_shared<PdfDocUnit>();
        // Asks for room for the top padding and the first inner unit, not for the whole box, so a
        // long box starts in the space left on a page. An empty box counts its bottom padding
        // instead.
        marker->keepHeight = first->height + (inner.empty() ? pad.bottom() : inner.front()->height);
        marker->paint = [](PdfDocCanvas&, QPointF) {};
        out.push_back(std::move(marker));
        out.push_back(std::move(first));
        for (const auto& unit : inner) {
            auto sliced = slice(unit, false, false);
            // The repeated heading needs a slice too, or the box would lose its fill and its sides
            // behind the heading on each new page.
            if (unit->heading)
                sliced->heading = slice(unit->heading, false, false);
            out.push_back(std::move(sliced));
        }
        out.push_back(slice(gap(pad.bottom()), false, true));
    }

    void add(PdfDocUnits& out, const PdfBlock::Pair& pair) const
    {
        const std::shared_ptr<const PdfDocFont> labelFont = m_fonts->of(pair.labelStyle);
        const std::shared_ptr<const PdfDocFont> valueFont = m_fonts->of(pair.valueStyle);
        const QString value = printable(pair.value);
        const double valueAdvance = valueFont->metrics.horizontalAdvance(value);
        // Rounded up so that the value is never wider than its own box, unless the whole row is
        // too narrow; a wider line would take the slower path through the box form of drawText.
        const double valueWidth = std::min(m_width, std::ceil(valueAdvance));
        const PdfDocLine valueLine{value, valueFont->spacing, valueAdvance};
        // In a row of 300 units, a value 80.4 wide takes 81 and a gap of 4 points takes 66.7,
        // which leaves 152.3 for the label to wrap in.
        const double labelWidth = std::max(1.0, m_width - valueWidth - pair.gap * kPdfDocScale);
        std::vector<PdfDocLine> lines;
        // Wrapping an empty label would give one blank line and could make the row taller than its
        // value needs.
        if (!pair.label.isEmpty())
            pdfDocWrap(lines, pair.label, *labelFont, labelWidth, m_fonts->device());
        double labelHeight = 0;
        for (const auto& line : lines)
            labelHeight += line.height;
        auto unit = std::make_shared<PdfDocUnit>();
        unit->height = std::max(labelHeight, valueLine.height);
        unit->paint = [lines = std::move(lines), labelFont, valueFont, valueLine, valueWidth, labelWidth,
                       width = m_width, labelColor = pair.labelStyle.color,
                       valueColor = pair.valueStyle.color](PdfDocCanvas& c, QPointF at) {
            QPainter& p = c.painter;
            p.setFont(c.fonts[size_t(labelFont->id)]);
            p.setPen(labelColor);
            double y = at.y();
            for (const auto& line : lines) {
                pdfDocDrawLine(p, QRectF(QPointF(at.x(), y), QSizeF(labelWidth, line.height)), Qt::AlignLeft, line,
                               *labelFont);
                y += line.height;
            }
            p.setFont(c.fonts[size_t(valueFont->id)]);
            p.setPen(valueColor);
            // The value's box starts at the top of the row, so beside a label of several lines it
            // stands level with the first.
            pdfDocDrawLine(p,
                           QRectF(QPointF(at.x() + width - valueWidth, at.y()), QSizeF(valueWidth, valueLine.height)),
                           Qt::AlignRight, valueLine, *valueFont);
        };
        out.push_back(std::move(unit));
    }

    void add(PdfDocUnits& out, const PdfBlock::Drawing& drawing) const
    {
        if (!drawing.paint)
            return;
        // Used only to align the drawing, which is neither scaled down nor clipped. One wider than
        // the content starts at the left edge whatever its alignment, since the offset comes out
        // as zero.
        const double width = std::min(drawing.size.width() * kPdfDocScale, m_width);
        double dx = 0;
        if (drawing.alignment & Qt::AlignHCenter)
            dx = (m_width - width) / 2;
        else if (drawing.alignment & Qt::AlignRight)
            dx = m_width - width;
        auto unit = std::make_shared<PdfDocUnit>();
        unit->height = drawing.size.height() * kPdfDocScale;
        unit->paint = [paint = drawing.paint, dx](PdfDocCanvas& c, QPointF at) {
            QPainter& p = c.painter;
            // The saved state is restored after the drawing, because units painted later expect
            // device units and an unmoved origin, and the callback may change pen, brush or
            // transform as it likes.
            p.save();
            p.translate(at + QPointF(dx, 0));
            p.scale(kPdfDocScale, kPdfDocScale);
            paint(p);
            p.restore();
        };
        out.push_back(std::move(unit));
    }

    // What the rows of a table share: made once, not per row.
    struct RowLook {
        std::vector<double> widths;
        std::vector<Qt::Alignment> alignments;
        std::shared_ptr<const PdfDocFont> regular;
        std::shared_ptr<const PdfDocFont> bold;
        TextStyle regularStyle;
        TextStyle boldStyle;
        double pad = 0;
        double vpad = 0;
        QColor grid;
        QPen gridPen;
        bool outer = true;
    };

    std::shared_ptr<const RowLook> rowLook(const PdfTable& table, std::vector<double> widths,
                                           std::vector<Qt::Alignment> alignments, const TextStyle& style) const
    {
        auto look = std::make_shared<RowLook>();
        look->widths = std::move(widths);
        look->alignments = std::move(alignments);
        look->regularStyle = style;
        look->boldStyle = style;
        look->boldStyle.bold = true;
        // Both weights are asked for here, even if no cell is bold, because the rows may be laid
        // out on several threads, where adding a look to the shared font list would be a race.
        look->regular = m_fonts->of(look->regularStyle);
        look->bold = m_fonts->of(look->boldStyle);
        look->pad = table.padding * kPdfDocScale;
        // A negative vertical padding stands for the same padding as at the sides.
        look->vpad = (table.verticalPadding < 0 ? table.padding : table.verticalPadding) * kPdfDocScale;
        look->grid = table.gridColor;
        look->gridPen = QPen(table.gridColor);
        look->gridPen.setWidthF(table.gridWidth * kPdfDocScale);
        look->outer = table.outerFrame;
        return look;
    }

    void add(PdfDocUnits& out, const PdfTable& table) const
    {
        const qsizetype columns = table.widths.size();
        if (columns == 0)
            return;
        const double sum = std::accumulate(table.widths.begin(), table.widths.end(), 0.0);
        std::vector<double> widths;
        // Shares are scaled by their sum: 1, 1 and 2 over 400 units give 100, 100 and 200. If the
        // sum is zero the columns are equal.
        for (double share : table.widths)
            widths.push_back(sum > 0 ? m_width * share / sum : m_width / static_cast<double>(columns));
        std::vector<Qt::Alignment> alignments;
        for (qsizetype c = 0; c < columns; ++c)
            alignments.push_back(c < table.alignments.size() ? table.alignments.at(c) : Qt::AlignLeft);

        std::shared_ptr<PdfDocUnit> heading;
        if (!table.heading.isEmpty()) {
            const auto look = rowLook(table, widths, alignments, table.headingStyle);
            heading = row(*look, look, *look->regular, *look->bold, nullptr, table.heading, table.headingStyle.bold,
                          table.headingStyle.color, table.headingBackground, {}, 1);
        }
        // The heading has taken its copies of the widths and alignments by now, so they can be
        // moved; this line must stay after the heading.
        const auto look = rowLook(table, std::move(widths), std::move(alignments), table.style);
        const auto layRows = [&](std::shared_ptr<PdfDocUnit>* units, qsizetype from, qsizetype to,
                                 const PdfDocFont& regular, const PdfDocFont& bold) {
            // One cache per run and not one per table, so it needs no lock. Two maps for each
            // column, regular and bold.
            WrapCache cache(2 * look->widths.size());
            for (qsizetype tick = from; tick < to; tick += kPdfDocRowsPerTick) {
                // Returns instead of throwing, as this may be a worker thread. The rows left out
                // stay null, so the check after the runs must come before anything reads the
                // units.
                if (m_running.stopped())
                    return;
                const qsizetype end = std::min(to, tick + kPdfDocRowsPerTick);
                for (qsizetype i = tick; i < end; ++i) {
                    const auto& r = table.rows.at(i);
                    units[i] = row(*look, look, regular, bold, &cache, r.cells, table.style.bold || r.bold,
                                   r.color.isValid() ? r.color : table.style.color, r.background, r.boldCells, r.span);
                }
                if (m_running.progress)
                    m_running.progress->rowsMeasured(end - tick);
            }
        };
        // The rows of a long table are measured by several threads, each
        // with fonts of its own.
        const qsizetype count = table.rows.size();
        // Sized in full beforehand: each run writes only at the indexes of its own rows, so the
        // vector never moves while threads are writing and the rows stay in order.
        std::vector<std::shared_ptr<PdfDocUnit>> units(static_cast<size_t>(count));
        sideBySide(count, sideBySideRuns(count, kPdfDocRowsPerRun, m_running.mostThreads),
                   [&](int run, qsizetype from, qsizetype to) {
            // The first run uses the layout's fonts and the others make their own. Those live only
            // as long as the run: the units paint with the ids and metrics of the shared look.
            if (run == 0) {
                layRows(units.data(), from, to, *look->regular, *look->bold);
                return;
            }
            const PdfDocFont regular(look->regular->id, look->regularStyle, m_fonts->device());
            const PdfDocFont bold(look->bold->id, look->boldStyle, m_fonts->device());
            layRows(units.data(), from, to, regular, bold);
        });
        // A stopped run left rows unmeasured.
        if (m_running.stopped())
            throw PdfBuildCancelled();
        bool first = true;
        for (auto& unit : units) {
            // The same heading unit is shared by all rows. Any of them may turn out to be the
            // first on a new page, and pagination then puts the heading before it.
            if (heading && table.repeatHeading)
                unit->heading = heading;
            if (heading && first) {
                // Never a heading alone at the foot of a page.
                auto marker = std::make_shared<PdfDocUnit>();
                marker->keepHeight = heading->height + unit->height;
                marker->paint = [](PdfDocCanvas&, QPointF) {};
                out.push_back(std::move(marker));
                out.push_back(heading);
            }
            first = false;
            out.push_back(std::move(unit));
        }
        // The loop above places the heading with the first row, so a table without rows has to add
        // it here.
        if (heading && table.rows.isEmpty())
            out.push_back(heading);
    }

    // The lines of cells already wrapped by a run of rows, by column and
    // weight: a long table repeats its names, amounts and days.
    using WrapCache = std::vector<QHash<QString, std::vector<PdfDocLine>>>;
    // A full map is still read, but takes no new texts; this bounds the memory a table with many
    // different texts can use.
    static constexpr qsizetype kWrapCacheSize = 4096; // texts kept per column and weight

    // `regular` and `bold` measure, on the calling thread; `cache`: none.
    std::shared_ptr<PdfDocUnit> row(const RowLook& look, std::shared_ptr<const RowLook> shared,
                                    const PdfDocFont& regular, const PdfDocFont& bold, WrapCache* cache,
                                    const QStringList& cells,
                                    bool rowBold, const QColor& color, const QColor& background,
                                    const QList<qsizetype>& boldCells, qsizetype span) const
    {
        // Never empty here, as a table without columns returns before any row is made; the clamp
        // below needs at least one column to have a valid range.
        const std::vector<double>& widths = look.widths;
        // The first cell covers `span` columns; the cells it covers are skipped.
        const size_t joined = static_cast<size_t>(std::clamp<qsizetype>(span, 1, static_cast<qsizetype>(widths.size())));
        // Lines are referred to by index, not by pointer, because the shared list of lines grows
        // while cells are added and is moved into the closure at the end.
        struct Cell {
            double x, width;
            Qt::Alignment alignment;
            bool bold;
            size_t first, count; // its lines in `lines`
        };
        std::vector<Cell> laid;
        laid.reserve(widths.size());
        std::vector<PdfDocLine> lines;
        lines.reserve(widths.size());
        double height = 0;
        double x = 0;
        for (size_t c = 0; c < widths.size(); ++c) {
            if (c > 0 && c < joined)
                continue;
            // With columns of 100, 100 and 200 and a span of 2, the first cell is 200 wide, the
            // text at index 1 is skipped and the one at index 2 starts at x = 200. Texts are
            // matched to columns by index, whatever the span is.
            const double cellWidth =
                c == 0 ? std::accumulate(widths.begin(), widths.begin() + static_cast<std::ptrdiff_t>(joined), 0.0)
                       : widths[c];
            const double inner = std::max(1.0, cellWidth - 2 * look.pad);
            const bool cellBold = rowBold || boldCells.contains(static_cast<qsizetype>(c));
            const size_t firstLine = lines.size();
            // A row with fewer texts than columns is filled up with empty cells, which still keep
            // their place and one line of height.
            const QString text = static_cast<qsizetype>(c) < cells.size() ? cells.at(static_cast<qsizetype>(c)) : QString();
            // The first cell's width depends on its span: not kept.
            auto* kept = cache && !text.isEmpty() && (c > 0 || joined == 1) ? &(*cache)[2 * c + (cellBold ? 1 : 0)]
                                                                          : nullptr;
            // With no cache the iterator is a default one, there only to give both cases the same
            // type; it is not compared unless there is a map. Lines can be reused because all rows
            // of a table share column widths and style, so column, weight and text settle the
            // wrapping.
            const auto hit = kept ? kept->constFind(text) : decltype(kept->constFind(text))();
            if (kept && hit != kept->constEnd()) {
                lines.insert(lines.end(), hit->begin(), hit->end());
            } else {
                pdfDocWrap(lines, text, cellBold ? bold : regular, inner, m_fonts->device());
                if (kept && kept->size() < kWrapCacheSize)
                    kept->insert(text, std::vector<PdfDocLine>(lines.begin() + static_cast<std::ptrdiff_t>(firstLine),
                                                               lines.end()));
            }
            double h = 0;
            for (size_t i = firstLine; i < lines.size(); ++i)
                h += lines[i].height;
            height = std::max(height, h);
            laid.push_back({x + look.pad, inner, look.alignments[c], cellBold, firstLine, lines.size() - firstLine});
            x += cellWidth;
        }
        // The tallest cell sets the height of the row; shorter cells start at the top and leave
        // their space below.
        height += 2 * look.vpad;
        auto unit = std::make_shared<PdfDocUnit>();
        unit->height = height;
        // The parameter named look refers to the object that the shared pointer owns. The closure
        // takes over that pointer, so the look lives as long as any row that paints with it.
        unit->paint = [look = std::move(shared), laid = std::move(laid), lines = std::move(lines), height,
                       total = x, background, joined, color](PdfDocCanvas& c, QPointF at) {
            QPainter& p = c.painter;
            if (background.isValid())
                p.fillRect(QRectF(at, QSizeF(total, height)), background);
            p.setPen(color);
            // The font is set only when the weight changes from one cell to the next. Starting
            // from null makes the first cell set it, whatever was painted before.
            const PdfDocFont* current = nullptr;
            for (const auto& cell : laid) {
                const PdfDocFont* font = cell.bold ? look->bold.get() : look->regular.get();
                if (font != current) {
                    p.setFont(c.fonts[size_t(font->id)]);
                    current = font;
                }
                double y = at.y() + look->vpad;
                for (size_t i = cell.first; i < cell.first + cell.count; ++i) {
                    const PdfDocLine& line = lines[i];
                    pdfDocDrawLine(p, QRectF(QPointF(at.x() + cell.x, y), QSizeF(cell.width, line.height)),
                                   cell.alignment, line, *font);
                    y += line.height;
                }
            }
            if (look->grid.isValid()) {
                // Replaces the text colour set above, and comes last so that the lines lie over
                // the background.
                p.setPen(look->gridPen);
                p.setBrush(Qt::NoBrush);
                if (look->outer)
                    p.drawRect(QRectF(at, QSizeF(total, height)));
                else
                    p.drawLine(QPointF(at.x(), at.y() + height), QPointF(at.x() + total, at.y() + height));
                // The inner edges as one path.
                QVarLengthArray<QLineF, 32> edges;
                double edge = at.x();
                // Stops before the last column, so the right edge of the table is left to the
                // frame. Edges covered by the span are skipped: with four columns of 100 and a
                // span of 2, lines are drawn at 200 and 300 but not at 100.
                for (size_t c = 0; c + 1 < look->widths.size(); ++c) {
                    edge += look->widths[c];
                    if (c + 1 >= joined)
                        edges.append(QLineF(QPointF(edge, at.y()), QPointF(edge, at.y() + height)));
                }
                if (!edges.isEmpty())
                    p.drawLines(edges.data(), static_cast<int>(edges.size()));
            }
        };
        return unit;
    }

    std::shared_ptr<PdfDocFonts> m_fonts;
    double m_width;
    PdfDocRunning m_running;
};

struct PdfDocPlaced {
    std::shared_ptr<PdfDocUnit> unit;
    // Counted from the top of the page's body, below the header of later pages; the painting adds
    // the margin and that header.
    double y;
};

// Spreads the units over pages of `height` device units of content.
// The first page holds `firstHeight`, the others `height`.
std::vector<std::vector<PdfDocPlaced>> pdfDocPaginate(const PdfDocUnits& units, double firstHeight, double laterHeight)
{
    // Starts with one page, so an empty body still gives a document with a blank page.
    std::vector<std::vector<PdfDocPlaced>> pages(1);
    double y = 0;
    double height = firstHeight;
    const auto newPage = [&] {
        pages.emplace_back();
        y = 0;
        height = laterHeight;
    };
    for (const auto& unit : units) {
        const bool atTop = pages.back().empty();
        if (unit->keepHeight > 0) {
            // On a page of 1000 units filled to 900, a group of 300 starts a new page, while one
            // of 1200 stays and flows, since no page of this height could hold it. At the top of a
            // page there is nothing to gain by moving.
            if (!atTop && y + unit->keepHeight > height && unit->keepHeight <= height)
                newPage();
            continue;
        }
        if (unit->droppedAtTop && atTop)
            continue;
        // A unit that is too tall for any page is still placed once it is at the top, so a new
        // page is never opened twice for the same unit.
        if (!atTop && y + unit->height > height) {
            newPage();
            // The page break already does the work of the space that did not fit.
            if (unit->droppedAtTop)
                continue;
            // Reached only when the row itself caused the break. A break caused by the table's
            // marker is followed by the heading as a unit of its own, so it does not appear twice.
            if (unit->heading) {
                pages.back().push_back({unit->heading, y});
                y += unit->heading->height;
            }
        }
        pages.back().push_back({unit, y});
        y += unit->height;
    }
    return pages;
}

void pdfDocPaintWatermark(QPainter& painter, const PdfDocument::Watermark& mark, QSizeF page)
{
    painter.save();
    painter.setOpacity(mark.opacity);
    painter.translate(page.width() / 2, page.height() / 2);
    // QPainter turns clockwise for positive angles, so the minus makes a positive angle lean the
    // text anticlockwise. The turn is about the centre of the page, where the origin was just
    // moved.
    painter.rotate(-mark.radians * 180.0 / std::numbers::pi);
    painter.setFont(pdfDocFont(mark.style));
    painter.setPen(mark.style.color);
    // Twice the longer side, so the text is centred in a box that covers the page at any angle.
    const double extent = std::max(page.width(), page.height()) * 2;
    painter.drawText(QRectF(-extent / 2, -extent / 2, extent, extent),
                     static_cast<int>(Qt::AlignCenter) | static_cast<int>(Qt::TextSingleLine), printable(mark.text));
    painter.restore();
}

// The metadata packet with an author, which the writer has no setter for;
// the rest is what the writer would put there itself.
QByteArray pdfDocXmp(const QString& title, const QString& author)
{
    QByteArray xml;
    QXmlStreamWriter w(&xml);
    w.writeProcessingInstruction(QStringLiteral("xpacket"),
                                 QStringLiteral("begin='' id='W5M0MpCehiHzreSzNTczkc9d'"));
    w.writeStartElement(QStringLiteral("x:xmpmeta"));
    w.writeAttribute(QStringLiteral("xmlns:x"), QStringLiteral("adobe:ns:meta/"));
    w.writeStartElement(QStringLiteral("rdf:RDF"));
    w.writeAttribute(QStringLiteral("xmlns:rdf"), QStringLiteral("http://www.w3.org/1999/02/22-rdf-syntax-ns#"));
    w.writeStartElement(QStringLiteral("rdf:Description"));
    w.writeAttribute(QStringLiteral("rdf:about"), QString());
    w.writeAttribute(QStringLiteral("xmlns:dc"), QStringLiteral("http://purl.org/dc/elements/1.1/"));
    w.writeAttribute(QStringLiteral("xmlns:pdf"), QStringLiteral("http://ns.adobe.com/pdf/1.3/"));
    w.writeAttribute(QStringLiteral("xmlns:xmp"), QStringLiteral("http://ns.adobe.com/xap/1.0/"));
    w.writeStartElement(QStringLiteral("dc:title"));
    w.writeStartElement(QStringLiteral("rdf:Alt"));
    w.writeStartElement(QStringLiteral("rdf:li"));
    w.writeAttribute(QStringLiteral("xml:lang"), QStringLiteral("x-default"));
    // Written through the stream writer, which escapes characters such as & and < in the title and
    // the author. Each end call closes the innermost open element, so their number and order must
    // follow the starts.
    w.writeCharacters(title);
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("dc:creator"));
    w.writeStartElement(QStringLiteral("rdf:Seq"));
    w.writeTextElement(QStringLiteral("rdf:li"), author);
    w.writeEndElement();
    w.writeEndElement();
    w.writeTextElement(QStringLiteral("pdf:Producer"), QStringLiteral("Qt " QT_VERSION_STR));
    w.writeTextElement(QStringLiteral("xmp:CreatorTool"), QStringLiteral("Zerya Business"));
    w.writeTextElement(QStringLiteral("xmp:CreateDate"), QDateTime::currentDateTime().toString(Qt::ISODate));
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeProcessingInstruction(QStringLiteral("xpacket"), QStringLiteral("end='w'"));
    return xml;
}

} // namespace

double PdfBuildProgress::fraction() const
{
    // Measuring the rows takes about as long as painting the pages.
    constexpr double measuring = 0.45;
    const auto share = [](qint64 done, qint64 total) {
        // The zero check covers the time before a total is known. The clamp matters when pages are
        // painted a second time after a failed join: the count then passes the total and the share
        // stays at 1.
        return total > 0 ? std::clamp(double(done) / double(total), 0.0, 1.0) : 0.0;
    };
    const qint64 rows = m_rows.load(std::memory_order_relaxed);
    const qint64 pages = m_pages.load(std::memory_order_relaxed);
    // Without rows the layout counts as done once the pages are known. Examples: 500 of 1000 rows
    // measured gives 0.225; all rows measured and 10 of 40 pages painted gives 0.45 + 0.55 * 0.25
    // = 0.5875.
    const double laid = rows > 0 ? share(m_rowsDone.load(std::memory_order_relaxed), rows) : (pages > 0 ? 1.0 : 0.0);
    return measuring * laid + (1 - measuring) * share(m_pagesDone.load(std::memory_order_relaxed), pages);
}

PdfDocument::PdfDocument(PageFormat format) : m_format(std::move(format)) {}

void PdfDocument::setPageNumbers(bool shown, TextStyle style, bool onlyWhenSeveral)
{
    m_pageNumbers = shown;
    m_numbersOnlyWhenSeveral = onlyWhenSeveral;
    // Kept even when the numbers are hidden, as the footer note falls back on this style when it
    // has none of its own.
    m_numberStyle = std::move(style);
}

void PdfDocument::setFooterNote(QString note, QColor rule, double gap)
{
    m_footerNote = std::move(note);
    m_footerRule = std::move(rule);
    m_footerGap = gap;
}

QByteArray PdfDocument::build() const
{
    // Font metrics only need the writer's resolution: this one measures, the
    // pages are painted in writers of their own once the page size is known.
    QBuffer scratch;
    scratch.open(QIODevice::WriteOnly);
    QPdfWriter measure(&scratch);
    // Must be the resolution of the painting writers too: lines are wrapped and placed with the
    // widths measured here.
    measure.setResolution(kPdfDocResolution);

    QSizeF size = m_format.size;
    const QMarginsF margins = m_format.margins * kPdfDocScale;
    const double width = m_format.contentWidth() * kPdfDocScale;
    const bool hasFooter = m_pageNumbers || !m_footerNote.isEmpty();
    double numberHeight = hasFooter ? QFontMetricsF(pdfDocFont(m_numberStyle), &measure).lineSpacing() : 0;
    // The note and the page number share one line of the footer, so the taller of the two fonts
    // sets its height.
    if (hasFooter && m_noteStyle)
        numberHeight = std::max(numberHeight, QFontMetricsF(pdfDocFont(*m_noteStyle), &measure).lineSpacing());
    const double ruleThickness = 0.5 * kPdfDocScale;
    const double ruleHeight = m_footerRule.isValid() ? ruleThickness + 2 * kPdfDocScale : 0;
    // From the body down: the gap, the rule with its air, then the text line. A line of 200 units,
    // a rule of 0.5 points and a gap of 6 points make 200 + 41.7 + 100 = 341.7 units, which the
    // body gives up on every page.
    const double footer = hasFooter ? numberHeight + ruleHeight + m_footerGap * kPdfDocScale : 0;
    double height = std::max(1.0, m_format.contentHeight() * kPdfDocScale - footer);

    const PdfDocRunning running{m_progress.get(), m_mostThreads};
    // The total is set before any layout starts, because rows are reported as soon as they are
    // measured.
    if (running.progress)
        running.progress->setRows(pdfDocRows(m_body) + pdfDocRows(m_laterHeader));
    // The fonts keep a pointer to the measuring writer, so it has to be declared before them and
    // outlive them.
    const auto fonts = std::make_shared<PdfDocFonts>(&measure);
    const PdfDocLayout layout(fonts, width, running);
    const PdfDocUnits laterHeader = layout.units(m_laterHeader);
    const double laterHeaderHeight = std::accumulate(laterHeader.begin(), laterHeader.end(), 0.0,
                                                     [](double sum, const auto& u) { return sum + u->height; });
    const PdfDocUnits bodyUnits = layout.units(m_body);
    if (m_format.fitsContent) {
        double content = 0;
        // Paginated once on a page without a practical limit, to drop the leading spaces and
        // markers as the real pass does and read off how far down the content reaches. The later
        // height is a filler, as no second page is opened.
        const auto onePage = pdfDocPaginate(bodyUnits, std::numeric_limits<double>::max(), 1.0);
        for (const auto& placed : onePage.front())
            content = std::max(content, placed.y + placed.unit->height);
        // The page only grows, never shrinks below its format. Rounding up leaves the real
        // pagination below enough room to keep everything on one page.
        height = std::max(height, std::ceil(content));
        size.setHeight((height + footer) / kPdfDocScale + m_format.margins.top() + m_format.margins.bottom());
    }
    // The header of later pages takes its height from their body and not from the footer, so the
    // footer stands at the same place on every page.
    const auto pages = pdfDocPaginate(bodyUnits, height, std::max(1.0, height - laterHeaderHeight));
    // Taken after both layouts, when no further look can be added; the closures index fonts built
    // from this list.
    const std::vector<TextStyle> styles = fonts->styles();

    // A wide page is described as an upright one that is turned: 842 by 595 points becomes 595 by
    // 842 in landscape. The layout's margins are zero because the painting adds the document's
    // margins itself.
    const bool landscape = size.width() > size.height();
    const QPageSize pageSize(landscape ? size.transposed() : size, QPageSize::Point, QString(), QPageSize::ExactMatch);
    const QPageLayout pageLayout(pageSize, landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                 QMarginsF(0, 0, 0, 0));
    const int count = static_cast<int>(pages.size());
    if (running.progress)
        running.progress->setPages(count);
    const bool numbered = m_pageNumbers && !(m_numbersOnlyWhenSeveral && count == 1);

    // Pages [first, last) in a writer of their own, with fonts made on the
    // calling thread (a font is not shared between threads).
    const auto write = [&](int first, int last) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        {
            // The inner scope ends the writer before the bytes are returned, so they hold the
            // finished file.
            QPdfWriter writer(&buffer);
            writer.setResolution(kPdfDocResolution);
            writer.setCreator(QStringLiteral("Zerya Business"));
            writer.setTitle(printable(m_title));
            if (!m_author.isEmpty())
                writer.setDocumentXmpMetadata(pdfDocXmp(printable(m_title), printable(m_author)));
            // Has to be set before the painter begins, since beginning opens the first page with
            // the layout in force.
            writer.setPageLayout(pageLayout);
            std::vector<QFont> own;
            own.reserve(styles.size());
            for (const TextStyle& style : styles)
                own.push_back(pdfDocFont(style));
            const QFont numberFont = pdfDocFont(m_numberStyle);
            const QFont noteFont = m_noteStyle ? pdfDocFont(*m_noteStyle) : numberFont;

            QPainter painter(&writer);
            PdfDocCanvas canvas{painter, own};
            for (int i = first; i < last; ++i) {
                if (running.stopped())
                    break;
                // Compared with the first page of this run, not of the document: the painter has
                // already opened one page in each writer, and another call would leave a blank one
                // at the head of every part.
                if (i > first)
                    writer.newPage();
                // Painted before the content, so the watermark lies under it.
                if (!m_watermark.text.isEmpty())
                    pdfDocPaintWatermark(painter, m_watermark, size * kPdfDocScale);
                double top = margins.top();
                // The index counts pages of the whole document, so only its very first page goes
                // without this header, whichever part it is painted in.
                if (i > 0) {
                    for (const auto& unit : laterHeader) {
                        unit->paint(canvas, QPointF(margins.left(), top));
                        top += unit->height;
                    }
                }
                for (const auto& placed : pages[static_cast<size_t>(i)])
                    placed.unit->paint(canvas, QPointF(margins.left(), top + placed.y));
                if (ruleHeight > 0)
                    painter.fillRect(QRectF(margins.left(), margins.top() + height + m_footerGap * kPdfDocScale, width,
                                            ruleThickness),
                                     m_footerRule);
                // The text line at the foot of the footer. The note starts at its left and the
                // number follows the alignment of its own style, both in the same box.
                const QRectF box(margins.left(), margins.top() + height + footer - numberHeight, width, numberHeight);
                if (!m_footerNote.isEmpty()) {
                    painter.setFont(noteFont);
                    painter.setPen(m_noteStyle ? m_noteStyle->color : m_numberStyle.color);
                    painter.drawText(box, (Qt::AlignLeft | Qt::AlignVCenter).toInt() | Qt::TextSingleLine,
                                     printable(m_footerNote));
                }
                if (numbered) {
                    painter.setFont(numberFont);
                    painter.setPen(m_numberStyle.color);
                    painter.drawText(box,
                                     ((m_numberStyle.alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter).toInt(),
                                     m_numberFormat.arg(i + 1).arg(count));
                }
                if (running.progress)
                    running.progress->pagesPainted(1);
            }
            painter.end();
        }
        return bytes;
    };

    // A long document is painted by several threads, a run of pages each,
    // then joined: the writer and its compression take one core per part.
    const int parts = sideBySideRuns(count, kPdfDocPagesPerPart, m_mostThreads);
    if (parts == 1) {
        QByteArray whole = write(0, count);
        // A cancelled run breaks off between pages and leaves a shorter but complete-looking file,
        // so the result must not be returned without this check.
        if (running.stopped())
            throw PdfBuildCancelled();
        return whole;
    }
    // One slot per part, made in advance: each thread fills its own, and the parts are joined in
    // page order whichever finishes first.
    std::vector<QByteArray> chunks(static_cast<size_t>(parts));
    sideBySide(count, parts, [&](int part, qsizetype first, qsizetype last) {
        chunks[static_cast<size_t>(part)] = write(static_cast<int>(first), static_cast<int>(last));
    });
    if (running.stopped())
        throw PdfBuildCancelled();
    QByteArray joined = joinPdfParts(chunks);
    // An empty result means the parts could not be joined; all pages are then painted again in a
    // single writer, which is slower but needs no joining.
    return joined.isEmpty() ? write(0, count) : joined;
}

QCoro::Task<QByteArray> buildInBackground(PdfDocument document)
{
    // The document is moved into the job, which owns it while it runs, so nothing the caller does
    // to its own copy reaches the build.
    auto work = [document = std::move(document)] { return document.build(); };
    co_return co_await inBackground(std::move(work));
}

} // namespace zerya::documents
