#include "common/documents/pdf_document.h"

#include "base/background.h"
#include "common/documents/document_text.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>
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
constexpr double kPdfDocScale = kPdfDocResolution / 72.0; // device units per point

// One piece of content that never splits: a line of text, a picture, a
// table row. Painted at its top-left corner, in device units.
struct PdfDocUnit {
    double height = 0;
    std::function<void(QPainter&, QPointF)> paint;
    bool droppedAtTop = false;        // spaces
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

struct PdfDocLine {
    QString text;
    double height = 0;
};

// The lines a text wraps into at this width (device units).
std::vector<PdfDocLine> pdfDocWrap(const QString& text, const QFont& font, double width, QPaintDevice* device)
{
    std::vector<PdfDocLine> lines;
    const double spacing = QFontMetricsF(font, device).lineSpacing();
    for (const QString& paragraph : printable(text).split(QLatin1Char('\n'))) {
        if (paragraph.isEmpty()) {
            lines.push_back({QString(), spacing});
            continue;
        }
        QTextLayout layout(paragraph, font, device);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            lines.push_back({paragraph.mid(line.textStart(), line.textLength()).trimmed(), spacing});
        }
        layout.endLayout();
    }
    return lines;
}

class PdfDocLayout {
public:
    PdfDocLayout(QPaintDevice* device, double width) : m_device(device), m_width(width) {}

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
        const QFont font = pdfDocFont(text.style);
        const double width = m_width;
        const Qt::Alignment alignment = (text.style.alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
        const QColor color = text.style.color;
        for (auto& line : pdfDocWrap(text.text, font, width, m_device)) {
            auto unit = std::make_shared<PdfDocUnit>();
            unit->height = line.height;
            unit->paint = [font, color, alignment, width, h = line.height, t = line.text](QPainter& p, QPointF at) {
                p.setFont(font);
                p.setPen(color);
                p.drawText(QRectF(at, QSizeF(width, h)), alignment.toInt() | Qt::TextSingleLine, t);
            };
            out.push_back(std::move(unit));
        }
    }

    void add(PdfDocUnits& out, const PdfBlock::Image& image) const
    {
        if (image.image.isNull())
            return;
        const QSizeF box(std::min(image.box.width() * kPdfDocScale, m_width), image.box.height() * kPdfDocScale);
        const QSizeF size = QSizeF(image.image.size()).scaled(box, Qt::KeepAspectRatio);
        double dx = 0;
        if (image.alignment & Qt::AlignHCenter)
            dx = (m_width - size.width()) / 2;
        else if (image.alignment & Qt::AlignRight)
            dx = m_width - size.width();
        auto unit = std::make_shared<PdfDocUnit>();
        unit->height = size.height();
        unit->paint = [picture = image.image, size, dx](QPainter& p, QPointF at) {
            p.drawImage(QRectF(at + QPointF(dx, 0), size), picture);
        };
        out.push_back(std::move(unit));
    }

    void add(PdfDocUnits& out, const PdfBlock::Space& space) const
    {
        auto unit = std::make_shared<PdfDocUnit>();
        unit->height = space.height * kPdfDocScale;
        unit->droppedAtTop = true;
        unit->paint = [](QPainter&, QPointF) {};
        out.push_back(std::move(unit));
    }

    void add(PdfDocUnits& out, const PdfBlock::Rule& rule) const
    {
        const double thickness = rule.thickness * kPdfDocScale;
        const double gap = 2 * kPdfDocScale;
        auto unit = std::make_shared<PdfDocUnit>();
        unit->height = thickness + 2 * gap;
        unit->paint = [thickness, gap, width = m_width, color = rule.color](QPainter& p, QPointF at) {
            p.fillRect(QRectF(at + QPointF(0, gap), QSizeF(width, thickness)), color);
        };
        out.push_back(std::move(unit));
    }

    void add(PdfDocUnits& out, const PdfBlock::Kept& kept) const
    {
        PdfDocUnits inner = units(*kept.block);
        if (inner.empty())
            return;
        const double total = std::accumulate(inner.begin(), inner.end(), 0.0,
                                             [](double sum, const auto& u) { return sum + u->height; });
        auto marker = std::make_shared<PdfDocUnit>();
        marker->keepHeight = total;
        marker->paint = [](QPainter&, QPointF) {};
        out.push_back(std::move(marker));
        out.insert(out.end(), inner.begin(), inner.end());
    }

    void add(PdfDocUnits& out, const PdfBlock::Columns& columns) const
    {
        const qsizetype count = std::min<qsizetype>(columns.widths.size(), static_cast<qsizetype>(columns.blocks.size()));
        if (count == 0)
            return;
        // Fixed columns first, then the shares of the others split the rest.
        std::vector<double> fixed(static_cast<size_t>(count), 0.0);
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
            Column column{x, PdfDocLayout(m_device, width).units(*columns.blocks.at(static_cast<size_t>(c)))};
            double h = 0;
            for (const auto& unit : column.units)
                h += unit->height;
            height = std::max(height, h);
            laid.push_back(std::move(column));
            x += width;
        }
        auto unit = std::make_shared<PdfDocUnit>();
        unit->height = height;
        unit->paint = [laid = std::move(laid)](QPainter& p, QPointF at) {
            for (const auto& column : laid) {
                double y = 0;
                for (const auto& inner : column.units) {
                    inner->paint(p, at + QPointF(column.x, y));
                    y += inner->height;
                }
            }
        };
        out.push_back(std::move(unit));
    }

    void add(PdfDocUnits& out, const PdfBlock::Box& box) const
    {
        const QMarginsF pad = box.padding * kPdfDocScale;
        const PdfDocUnits inner =
            PdfDocLayout(m_device, std::max(1.0, m_width - pad.left() - pad.right())).units(*box.block);
        const double width = m_width;
        const double frame = box.frameWidth * kPdfDocScale;
        // Each slice paints its share of the fill and of the frame, so the
        // box follows its content over a page break.
        const auto slice = [&](std::shared_ptr<PdfDocUnit> unit, bool top, bool bottom) {
            auto sliced = std::make_shared<PdfDocUnit>(*unit);
            sliced->paint = [paint = unit->paint, h = unit->height, width, frame, top, bottom, fill = box.fill,
                             edge = box.frame, left = pad.left()](QPainter& p, QPointF at) {
                if (fill.isValid())
                    p.fillRect(QRectF(at, QSizeF(width, h)), fill);
                paint(p, at + QPointF(left, 0));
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
            unit->paint = [](QPainter&, QPointF) {};
            return unit;
        };
        auto first = slice(gap(pad.top()), true, false);
        // Never the top of a box alone at the foot of a page.
        auto marker = std::make_shared<PdfDocUnit>();
        marker->keepHeight = first->height + (inner.empty() ? pad.bottom() : inner.front()->height);
        marker->paint = [](QPainter&, QPointF) {};
        out.push_back(std::move(marker));
        out.push_back(std::move(first));
        for (const auto& unit : inner) {
            auto sliced = slice(unit, false, false);
            if (unit->heading)
                sliced->heading = slice(unit->heading, false, false);
            out.push_back(std::move(sliced));
        }
        out.push_back(slice(gap(pad.bottom()), false, true));
    }

    void add(PdfDocUnits& out, const PdfBlock::Pair& pair) const
    {
        const QFont labelFont = pdfDocFont(pair.labelStyle);
        const QFont valueFont = pdfDocFont(pair.valueStyle);
        const QString value = printable(pair.value);
        const QFontMetricsF valueMetrics(valueFont, m_device);
        const double valueWidth = std::min(m_width, std::ceil(valueMetrics.horizontalAdvance(value)));
        const double valueHeight = valueMetrics.lineSpacing();
        const double labelWidth = std::max(1.0, m_width - valueWidth - pair.gap * kPdfDocScale);
        std::vector<PdfDocLine> lines;
        if (!pair.label.isEmpty())
            lines = pdfDocWrap(pair.label, labelFont, labelWidth, m_device);
        double labelHeight = 0;
        for (const auto& line : lines)
            labelHeight += line.height;
        auto unit = std::make_shared<PdfDocUnit>();
        unit->height = std::max(labelHeight, valueHeight);
        unit->paint = [lines, labelFont, valueFont, value, valueWidth, valueHeight, labelWidth, width = m_width,
                       labelColor = pair.labelStyle.color,
                       valueColor = pair.valueStyle.color](QPainter& p, QPointF at) {
            p.setFont(labelFont);
            p.setPen(labelColor);
            double y = at.y();
            const int flags = (Qt::AlignLeft | Qt::AlignVCenter).toInt() | Qt::TextSingleLine;
            for (const auto& line : lines) {
                p.drawText(QRectF(QPointF(at.x(), y), QSizeF(labelWidth, line.height)), flags, line.text);
                y += line.height;
            }
            p.setFont(valueFont);
            p.setPen(valueColor);
            p.drawText(QRectF(QPointF(at.x() + width - valueWidth, at.y()), QSizeF(valueWidth, valueHeight)),
                       (Qt::AlignRight | Qt::AlignVCenter).toInt() | Qt::TextSingleLine, value);
        };
        out.push_back(std::move(unit));
    }

    void add(PdfDocUnits& out, const PdfBlock::Drawing& drawing) const
    {
        if (!drawing.paint)
            return;
        const double width = std::min(drawing.size.width() * kPdfDocScale, m_width);
        double dx = 0;
        if (drawing.alignment & Qt::AlignHCenter)
            dx = (m_width - width) / 2;
        else if (drawing.alignment & Qt::AlignRight)
            dx = m_width - width;
        auto unit = std::make_shared<PdfDocUnit>();
        unit->height = drawing.size.height() * kPdfDocScale;
        unit->paint = [paint = drawing.paint, dx](QPainter& p, QPointF at) {
            p.save();
            p.translate(at + QPointF(dx, 0));
            p.scale(kPdfDocScale, kPdfDocScale);
            paint(p);
            p.restore();
        };
        out.push_back(std::move(unit));
    }

    void add(PdfDocUnits& out, const PdfTable& table) const
    {
        const qsizetype columns = table.widths.size();
        if (columns == 0)
            return;
        const double sum = std::accumulate(table.widths.begin(), table.widths.end(), 0.0);
        std::vector<double> widths;
        for (double share : table.widths)
            widths.push_back(sum > 0 ? m_width * share / sum : m_width / static_cast<double>(columns));
        std::vector<Qt::Alignment> alignments;
        for (qsizetype c = 0; c < columns; ++c)
            alignments.push_back(c < table.alignments.size() ? table.alignments.at(c) : Qt::AlignLeft);

        std::shared_ptr<PdfDocUnit> heading;
        if (!table.heading.isEmpty())
            heading = row(table, widths, alignments, table.heading, table.headingStyle, table.headingBackground, {}, 1);
        bool first = true;
        for (const auto& r : table.rows) {
            TextStyle style = table.style;
            style.bold = style.bold || r.bold;
            if (r.color.isValid())
                style.color = r.color;
            auto unit = row(table, widths, alignments, r.cells, style, r.background, r.boldCells, r.span);
            if (heading && table.repeatHeading)
                unit->heading = heading;
            if (heading && first) {
                // Never a heading alone at the foot of a page.
                auto marker = std::make_shared<PdfDocUnit>();
                marker->keepHeight = heading->height + unit->height;
                marker->paint = [](QPainter&, QPointF) {};
                out.push_back(std::move(marker));
                out.push_back(heading);
            }
            first = false;
            out.push_back(std::move(unit));
        }
        if (heading && table.rows.isEmpty())
            out.push_back(heading);
    }

    std::shared_ptr<PdfDocUnit> row(const PdfTable& table, const std::vector<double>& widths,
                                    const std::vector<Qt::Alignment>& alignments, const QStringList& cells,
                                    const TextStyle& style, const QColor& background,
                                    const QList<qsizetype>& boldCells, qsizetype span) const
    {
        // The first cell covers `span` columns; the cells it covers are skipped.
        const size_t joined = static_cast<size_t>(std::clamp<qsizetype>(span, 1, static_cast<qsizetype>(widths.size())));
        const QFont font = pdfDocFont(style);
        TextStyle boldStyle = style;
        boldStyle.bold = true;
        const QFont boldFont = pdfDocFont(boldStyle);
        const double pad = table.padding * kPdfDocScale;
        const double vpad = (table.verticalPadding < 0 ? table.padding : table.verticalPadding) * kPdfDocScale;
        struct Cell {
            std::vector<PdfDocLine> lines;
            double x, width;
            Qt::Alignment alignment;
            QFont font;
        };
        std::vector<Cell> laid;
        double height = 0;
        double x = 0;
        for (size_t c = 0; c < widths.size(); ++c) {
            if (c > 0 && c < joined)
                continue;
            const QString text = static_cast<qsizetype>(c) < cells.size() ? cells.at(static_cast<qsizetype>(c)) : QString();
            const double cellWidth =
                c == 0 ? std::accumulate(widths.begin(), widths.begin() + static_cast<std::ptrdiff_t>(joined), 0.0)
                       : widths[c];
            const double inner = std::max(1.0, cellWidth - 2 * pad);
            const QFont& cellFont = boldCells.contains(static_cast<qsizetype>(c)) ? boldFont : font;
            Cell cell{pdfDocWrap(text, cellFont, inner, m_device), x + pad, inner, alignments[c], cellFont};
            double h = 0;
            for (const auto& line : cell.lines)
                h += line.height;
            height = std::max(height, h);
            laid.push_back(std::move(cell));
            x += cellWidth;
        }
        height += 2 * vpad;
        auto unit = std::make_shared<PdfDocUnit>();
        unit->height = height;
        unit->paint = [laid, height, vpad, total = x, background, grid = table.gridColor, widths, joined,
                       color = style.color, outer = table.outerFrame](QPainter& p, QPointF at) {
            if (background.isValid())
                p.fillRect(QRectF(at, QSizeF(total, height)), background);
            p.setPen(color);
            for (const auto& cell : laid) {
                p.setFont(cell.font);
                double y = at.y() + vpad;
                const int flags =
                    ((cell.alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter).toInt() | Qt::TextSingleLine;
                for (const auto& line : cell.lines) {
                    p.drawText(QRectF(QPointF(at.x() + cell.x, y), QSizeF(cell.width, line.height)), flags, line.text);
                    y += line.height;
                }
            }
            if (grid.isValid()) {
                QPen pen(grid);
                pen.setWidthF(0.5 * kPdfDocScale);
                p.setPen(pen);
                p.setBrush(Qt::NoBrush);
                if (outer)
                    p.drawRect(QRectF(at, QSizeF(total, height)));
                else
                    p.drawLine(QPointF(at.x(), at.y() + height), QPointF(at.x() + total, at.y() + height));
                double edge = at.x();
                for (size_t c = 0; c + 1 < widths.size(); ++c) {
                    edge += widths[c];
                    if (c + 1 >= joined)
                        p.drawLine(QPointF(edge, at.y()), QPointF(edge, at.y() + height));
                }
            }
        };
        return unit;
    }

    QPaintDevice* m_device;
    double m_width;
};

struct PdfDocPlaced {
    std::shared_ptr<PdfDocUnit> unit;
    double y;
};

// Spreads the units over pages of `height` device units of content.
// The first page holds `firstHeight`, the others `height`.
std::vector<std::vector<PdfDocPlaced>> pdfDocPaginate(const PdfDocUnits& units, double firstHeight, double laterHeight)
{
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
            if (!atTop && y + unit->keepHeight > height && unit->keepHeight <= height)
                newPage();
            continue;
        }
        if (unit->droppedAtTop && atTop)
            continue;
        if (!atTop && y + unit->height > height) {
            newPage();
            if (unit->droppedAtTop)
                continue;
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
    painter.rotate(-mark.radians * 180.0 / std::numbers::pi);
    painter.setFont(pdfDocFont(mark.style));
    painter.setPen(mark.style.color);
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

PdfDocument::PdfDocument(PageFormat format) : m_format(std::move(format)) {}

void PdfDocument::setPageNumbers(bool shown, TextStyle style, bool onlyWhenSeveral)
{
    m_pageNumbers = shown;
    m_numbersOnlyWhenSeveral = onlyWhenSeveral;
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
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(kPdfDocResolution);
        writer.setCreator(QStringLiteral("Zerya Business"));
        writer.setTitle(printable(m_title));
        if (!m_author.isEmpty())
            writer.setDocumentXmpMetadata(pdfDocXmp(printable(m_title), printable(m_author)));
        QSizeF size = m_format.size;
        const QMarginsF margins = m_format.margins * kPdfDocScale;
        const double width = m_format.contentWidth() * kPdfDocScale;
        const QFont numberFont = pdfDocFont(m_numberStyle);
        const bool hasFooter = m_pageNumbers || !m_footerNote.isEmpty();
        const double numberHeight = hasFooter ? QFontMetricsF(numberFont, &writer).lineSpacing() : 0;
        const double ruleThickness = 0.5 * kPdfDocScale;
        const double ruleHeight = m_footerRule.isValid() ? ruleThickness + 2 * kPdfDocScale : 0;
        const double footer = hasFooter ? numberHeight + ruleHeight + m_footerGap * kPdfDocScale : 0;
        double height = std::max(1.0, m_format.contentHeight() * kPdfDocScale - footer);

        // Font metrics only need the writer's resolution, so the content is
        // laid out before the page size is fixed.
        const PdfDocLayout layout(&writer, width);
        const PdfDocUnits laterHeader = layout.units(m_laterHeader);
        const double laterHeaderHeight = std::accumulate(
            laterHeader.begin(), laterHeader.end(), 0.0, [](double sum, const auto& u) { return sum + u->height; });
        const PdfDocUnits bodyUnits = layout.units(m_body);
        if (m_format.fitsContent) {
            double content = 0;
            const auto onePage = pdfDocPaginate(bodyUnits, std::numeric_limits<double>::max(), 1.0);
            for (const auto& placed : onePage.front())
                content = std::max(content, placed.y + placed.unit->height);
            height = std::max(height, std::ceil(content));
            size.setHeight((height + footer) / kPdfDocScale + m_format.margins.top() + m_format.margins.bottom());
        }
        const auto pages = pdfDocPaginate(bodyUnits, height, std::max(1.0, height - laterHeaderHeight));

        const bool landscape = size.width() > size.height();
        const QPageSize pageSize(landscape ? size.transposed() : size, QPageSize::Point, QString(),
                                 QPageSize::ExactMatch);
        writer.setPageLayout(QPageLayout(pageSize, landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0)));

        QPainter painter(&writer);
        const int count = static_cast<int>(pages.size());
        const bool numbered = m_pageNumbers && !(m_numbersOnlyWhenSeveral && count == 1);
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                writer.newPage();
            if (!m_watermark.text.isEmpty())
                pdfDocPaintWatermark(painter, m_watermark, size * kPdfDocScale);
            double top = margins.top();
            if (i > 0) {
                for (const auto& unit : laterHeader) {
                    unit->paint(painter, QPointF(margins.left(), top));
                    top += unit->height;
                }
            }
            for (const auto& placed : pages[static_cast<size_t>(i)])
                placed.unit->paint(painter, QPointF(margins.left(), top + placed.y));
            if (ruleHeight > 0)
                painter.fillRect(QRectF(margins.left(), margins.top() + height + m_footerGap * kPdfDocScale, width,
                                        ruleThickness),
                                 m_footerRule);
            const QRectF box(margins.left(), margins.top() + height + footer - numberHeight, width, numberHeight);
            painter.setFont(numberFont);
            painter.setPen(m_numberStyle.color);
            if (!m_footerNote.isEmpty())
                painter.drawText(box, (Qt::AlignLeft | Qt::AlignVCenter).toInt() | Qt::TextSingleLine, printable(m_footerNote));
            if (numbered) {
                painter.drawText(box, ((m_numberStyle.alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter).toInt(),
                                 m_numberFormat.arg(i + 1).arg(count));
            }
        }
        painter.end();
    }
    return bytes;
}

QCoro::Task<QByteArray> buildInBackground(PdfDocument document)
{
    auto work = [document = std::move(document)] { return document.build(); };
    co_return co_await inBackground(std::move(work));
}

} // namespace zerya::documents
