/*
 * Turns a contract's delta text into an A4 PDF: flowing text pages, with a header on the first if
 * asked for, then one signature page. The build step loads the fonts, fetches the images, and
 * hands an input that owns its data to a job, which parses the delta and composes the bytes. The
 * text is first assembled in a QTextDocument, then laid out against the PDF writer, then painted
 * page by page through a moving window. Two length units coexist: painter coordinates in device
 * units, and text document formats in 96 dpi pixels; mixing the two conversions gives wrong sizes.
 */
#include "contracts/services/contract_pdf.h"

#include "common/models/palette.h"
#include "base/background.h"
#include "common/documents/logo_cache.h"
#include "common/documents/page_format.h"
#include "contracts/services/contract_fonts.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFontMetricsF>
#include <QImage>
#include <QJsonDocument>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <stdexcept>

namespace zerya::services {

namespace {

constexpr int kContractPdfResolution = 1200;
// At 1200 units per inch and 72 points per inch, one point is about 16.67 units.
constexpr double kContractPdfScale = kContractPdfResolution / 72.0; // device units per point

// Margins and gap are in points. The writer itself gets zero margins, so these are added by hand
// to the painting coordinates.
constexpr double kContractMarginLeft = 48;
constexpr double kContractMarginTop = 44;
constexpr double kContractMarginRight = 48;
constexpr double kContractMarginBottom = 40;
constexpr double kContractFooterGap = 4;

const QColor kContractBrandRed = QColor::fromRgba(palette::kBrandRed);
const QColor kContractDarkGrey = QColor::fromRgba(palette::kStrongGrey);
const QColor kContractGrey = QColor::fromRgba(palette::kMutedGrey);
const QColor kContractLightGrey = QColor::fromRgba(palette::kNeutralGrey);
const QColor kContractRuleGrey = QColor::fromRgba(palette::paper::kRuleContract);

// For what the painter and the flow's page size use: 48 points become 800 device units. Lengths
// set in block or table formats go through dpt instead.
double cpt(double points)
{
    return points * kContractPdfScale;
}

// Lengths inside the text document's formats (margins, line heights, table
// widths): the layout reads them at the screen's 96 dpi and scales them to
// the writer itself.
double dpt(double points)
{
    // 18 points become 24 pixels here. Passing a cpt length to a format would have it scaled a
    // second time.
    return points * 96.0 / 72.0;
}

QFont contractFont(const QString& family, double points, bool bold = false, bool italic = false)
{
    QFont font(family);
    // The base family follows as a second choice, so that characters the first family lacks can
    // still be drawn with it.
    font.setFamilies({family, kContractBaseFamily});
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

// Absent, empty and undecodable bytes all give no value, so callers only have to test for presence
// to choose between the image and the layout without it.
std::optional<QImage> contractImage(const std::optional<QByteArray>& bytes)
{
    if (!bytes || bytes->isEmpty())
        return std::nullopt;
    QImage image = QImage::fromData(*bytes);
    if (image.isNull())
        return std::nullopt;
    return image;
}

// Keeps the proportions and centres the result, enlarging small images too. A 200 x 100 image in a
// 34 x 34 box is drawn 34 x 17, with 8.5 left above and below.
void contractDrawFitted(QPainter& painter, const QImage& image, const QRectF& box)
{
    QSizeF size = image.size();
    size.scale(box.size(), Qt::KeepAspectRatio);
    const QRectF target(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2, size.width(),
                        size.height());
    painter.drawImage(target, image);
}

// Builds the flowing text of a contract in a text document, paragraph by
// paragraph, as the delta describes it.
class ContractFlowBuilder {
public:
    // With a header, the spacer takes the document's first block and marks it as used, so the
    // first paragraph opens a block of its own below. Without one, the first paragraph reuses that
    // initial block.
    ContractFlowBuilder(QTextDocument& doc, double headerHeight) : m_doc(doc), m_cursor(&doc)
    {
        if (headerHeight > 0) {
            // The first page's header is painted over this empty line.
            QTextBlockFormat spacer;
            spacer.setLineHeight(dpt(headerHeight), QTextBlockFormat::FixedHeight);
            m_cursor.setBlockFormat(spacer);
            m_free = false;
        }
    }

    // In a delta, the attributes on a line break describe the whole line before it, while those on
    // text describe only that run. Runs are therefore held in m_pending until their line break
    // arrives. For "Titre" followed by a line break with header 1, the text waits with its own
    // style and is written as a heading when the break is read.
    void run(const QList<QJsonObject>& ops)
    {
        for (const QJsonObject& op : ops) {
            const QString text = op.value(QStringLiteral("insert")).toString();
            const QJsonObject attrs = op.value(QStringLiteral("attributes")).toObject();
            // Every piece but the last was followed by a line break: "A\nB" closes a paragraph
            // after "A" and leaves "B" pending for the next operation.
            const QStringList pieces = text.split(QLatin1Char('\n'));
            for (qsizetype i = 0; i < pieces.size(); ++i) {
                if (!pieces[i].isEmpty())
                    m_pending.append({pieces[i], styleFor(attrs)});
                if (i + 1 < pieces.size())
                    closeParagraph(attrs);
            }
        }
        // Text after the last line break has no line attributes, so it becomes a plain
        // left-aligned paragraph instead of being lost.
        if (!m_pending.isEmpty())
            closeParagraph({});
        // Counts closed paragraphs, not characters: a body holding a single line break is one
        // blank paragraph and gets no placeholder.
        if (m_paragraphs == 0) {
            QTextBlockFormat block;
            nextBlock(block);
            m_cursor.insertText(QStringLiteral("(contrat vide)"), baseFormat());
        }
        if (m_free) {
            // The empty line a table leaves behind takes no room.
            QTextBlockFormat none;
            none.setLineHeight(0, QTextBlockFormat::FixedHeight);
            m_cursor.setBlockFormat(none);
        }
    }

private:
    static QTextCharFormat baseFormat()
    {
        QTextCharFormat f;
        f.setFont(contractFont(kContractBaseFamily, 11));
        return f;
    }

    static QTextCharFormat styleFor(const QJsonObject& attrs)
    {
        // Only a JSON true switches a style on; a number or the text "true" leaves it off.
        const bool bold = attrs.value(QStringLiteral("bold")).isBool() && attrs.value(QStringLiteral("bold")).toBool();
        const bool italic =
            attrs.value(QStringLiteral("italic")).isBool() && attrs.value(QStringLiteral("italic")).toBool();
        const QJsonValue font = attrs.value(QStringLiteral("font"));
        const QString family = font.isString() ? contractFontFamily(font.toString()) : kContractBaseFamily;
        QTextCharFormat f;
        f.setFont(contractFont(family, ContractPdf::sizeFor(attrs.value(QStringLiteral("size"))), bold, italic));
        const QJsonValue underline = attrs.value(QStringLiteral("underline"));
        f.setFontUnderline(underline.isBool() && underline.toBool());
        return f;
    }

    // Starts a paragraph either in the empty block already under the cursor or in a new one.
    // Always inserting would leave a blank line at the top of the document and after each list
    // row.
    void nextBlock(const QTextBlockFormat& format)
    {
        if (m_free) {
            m_cursor.setBlockFormat(format);
            m_cursor.setBlockCharFormat(baseFormat());
            m_free = false;
        } else {
            m_cursor.insertBlock(format, baseFormat());
        }
    }

    void closeParagraph(const QJsonObject& attrs)
    {
        ++m_paragraphs;
        // An absent or unknown value leaves the paragraph on the left.
        const QString align = attrs.value(QStringLiteral("align")).toString();
        Qt::Alignment alignment = Qt::AlignLeft;
        if (align == QStringLiteral("center"))
            alignment = Qt::AlignHCenter;
        else if (align == QStringLiteral("right"))
            alignment = Qt::AlignRight;
        else if (align == QStringLiteral("justify"))
            alignment = Qt::AlignJustify;

        const QJsonValue header = attrs.value(QStringLiteral("header"));
        // The heading size replaces the size of each run, even one set explicitly, but keeps its
        // family, bold, italic and underline. Level 1 gives 17 points, level 2 gives 14.5 and
        // other numbers give 12.5.
        if (header.isDouble()) {
            const double level = header.toDouble();
            const double size = level == 1 ? 17 : level == 2 ? 14.5 : 12.5;
            for (auto& span : m_pending)
                span.second.setFontPointSize(size);
        }

        const QString list = attrs.value(QStringLiteral("list")).toString();
        QString label;
        // Only ordered rows advance the counter, and only a paragraph outside a list resets it.
        // Ordered, bullet, ordered gives "1.", "-", "2."; a blank line between two ordered items
        // restarts at "1.".
        if (list == QStringLiteral("ordered"))
            label = QString::number(++m_counter) + QLatin1Char('.');
        else if (list == QStringLiteral("bullet"))
            label = QStringLiteral("-");

        QTextBlockFormat block;
        block.setAlignment(alignment);
        if (!label.isEmpty()) {
            addListRow(label, block);
        } else {
            m_counter = 0;
            // Headings get 8 points above and below, other paragraphs 0 and 4. List rows skip this
            // and take their spacing from the table's bottom margin.
            block.setTopMargin(dpt(header.isDouble() ? 8 : 0));
            block.setBottomMargin(dpt(header.isDouble() ? 8 : 4));
            nextBlock(block);
            // With no pending runs the block stays empty but keeps its line height, which is how a
            // blank line of the contract is preserved.
            for (const auto& [text, format] : m_pending)
                m_cursor.insertText(text, format);
        }
        m_pending.clear();
    }

    // Lays one list item out as a borderless table of one row and two cells, so that wrapped lines
    // align under the text and not under the label. Each item is its own table.
    void addListRow(const QString& label, const QTextBlockFormat& block)
    {
        if (!m_free) {
            // A table goes after a block of its own.
            QTextBlockFormat none;
            none.setLineHeight(0, QTextBlockFormat::FixedHeight);
            m_cursor.insertBlock(none, baseFormat());
        } else {
            // Here the empty block is the document's first or the one left after the previous
            // row's table. It is flattened to zero height so that consecutive rows do not drift
            // apart.
            QTextBlockFormat none;
            none.setLineHeight(0, QTextBlockFormat::FixedHeight);
            m_cursor.setBlockFormat(none);
        }
        QTextTableFormat table;
        table.setBorder(0);
        table.setBorderStyle(QTextFrameFormat::BorderStyle_None);
        table.setCellPadding(0);
        table.setCellSpacing(0);
        table.setLeftMargin(dpt(14));
        table.setBottomMargin(dpt(2));
        table.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        // The label column is fixed at 18 points and the text column takes the remaining width.
        table.setColumnWidthConstraints(
            {QTextLength(QTextLength::FixedLength, dpt(18)), QTextLength(QTextLength::VariableLength, 0)});
        QTextTable* row = m_cursor.insertTable(1, 2, table);
        QTextCursor labelCursor = row->cellAt(0, 0).firstCursorPosition();
        labelCursor.setBlockCharFormat(baseFormat());
        labelCursor.insertText(label, baseFormat());
        QTextCursor textCursor = row->cellAt(0, 1).firstCursorPosition();
        // The paragraph's alignment applies to the text cell only; the label stays on the left.
        textCursor.setBlockFormat(block);
        textCursor.setBlockCharFormat(baseFormat());
        for (const auto& [text, format] : m_pending)
            textCursor.insertText(text, format);
        // From the last cell, the next block is the one Qt keeps after a table. The cursor must
        // leave the table, or the next paragraph would be written inside the cell; that block is
        // empty, hence free.
        m_cursor = row->lastCursorPosition();
        m_cursor.movePosition(QTextCursor::NextBlock);
        m_free = true;
    }

    QTextDocument& m_doc;
    QTextCursor m_cursor;
    // Styled runs of the paragraph being read, written and cleared when it is closed.
    QList<QPair<QString, QTextCharFormat>> m_pending;
    // Number of the last ordered item; 0 outside a list.
    int m_counter = 0;
    int m_paragraphs = 0;
    bool m_free = true; // the cursor's block is empty and unused
};

// The body is laid out once, before any page is painted: the page labels sit
// outside its flow, so its page breaks do not depend on them and the total is
// known from the start.
QByteArray contractPdfDocument(const ContractPdfInput& input, const QList<QJsonObject>& ops)
{
    const documents::PageFormat format = documents::PageFormat::a4(
        QMarginsF(kContractMarginLeft, kContractMarginTop, kContractMarginRight, kContractMarginBottom));
    const QString& number = input.contract.number;
    const QString& company = input.invoice.companyName;

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(kContractPdfResolution);
    writer.setCreator(QStringLiteral("Zerya Business"));
    writer.setTitle(QStringLiteral("Contrat ") + number);
    // Zero margins put the painter's origin at the corner of the sheet, so all positions below are
    // measured from the paper's edges.
    writer.setPageLayout(QPageLayout(QPageSize(format.size, QPageSize::Point, QString(), QPageSize::ExactMatch),
                                     QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));

    const std::optional<QImage> logo = input.withHeader ? contractImage(input.logo) : std::nullopt;
    const std::optional<QImage> stamp = contractImage(input.stamp);

    const QFont nameFont = contractFont(kContractBaseFamily, 11, true);
    const QFont numberFont = contractFont(kContractBaseFamily, 9);
    const QFont labelFont = contractFont(kContractBaseFamily, 7.5);
    // In points: the logo's fixed height, or else the taller of the two text lines. Metrics taken
    // on the writer come in device units and are divided back.
    const double rowHeight =
        logo ? 34.0
             : std::max(QFontMetricsF(nameFont, &writer).height(), QFontMetricsF(numberFont, &writer).height()) /
                   kContractPdfScale;
    // Must cover all that the header paints, since the flow reserves exactly this height on its
    // first page. With a logo that is 34 + 10 + 6 = 50 points, and the rule drawn below the row
    // ends 5.5 points under it.
    const double headerHeight = input.withHeader ? rowHeight + 10 + 6 : 0;
    const double labelHeight = QFontMetricsF(labelFont, &writer).height();
    const double width = cpt(format.contentWidth());
    // The label and its gap are taken off every flow page, so that the text cannot run into the
    // page label.
    const double flowHeight = cpt(format.contentHeight()) - labelHeight - cpt(kContractFooterGap);

    // Filled before it has a layout or a page size, in one edit: a layout
    // attached while the text goes in would lay the document out again after
    // every insertion.
    QTextDocument flow;
    flow.setUndoRedoEnabled(false);
    flow.setDocumentMargin(0);
    flow.setDefaultFont(contractFont(kContractBaseFamily, 11));
    QTextCursor edit(&flow);
    edit.beginEditBlock();
    ContractFlowBuilder(flow, headerHeight).run(ops);
    edit.endEditBlock();
    // The paint device comes before the page size: fonts are then measured at the writer's
    // resolution, in the same units as the width and height given next. The page count relies on
    // both.
    flow.documentLayout()->setPaintDevice(&writer);
    flow.setPageSize(QSizeF(width, flowHeight));
    const int flowPages = std::max(1, flow.pageCount());
    // The signature page counts in the total printed on each label, so the flow pages already
    // include it.
    const int total = flowPages + 1;

    QPainter painter(&writer);
    const double left = cpt(kContractMarginLeft);
    const double top = cpt(kContractMarginTop);
    for (int page = 0; page < flowPages; ++page) {
        // The writer opens on its first page; asking for a new one at page 0 would leave a blank
        // sheet in front.
        if (page > 0)
            writer.newPage();
        if (page == 0 && input.withHeader) {
            double x = left;
            const double rowH = cpt(rowHeight);
            if (logo) {
                contractDrawFitted(painter, *logo, QRectF(x, top, cpt(34), cpt(34)));
                x += cpt(34 + 10);
            }
            const QString numberText = QStringLiteral("N° ") + number;
            const double numberWidth = QFontMetricsF(numberFont, &writer).horizontalAdvance(numberText);
            painter.setPen(Qt::black);
            painter.setFont(nameFont);
            // The company name gets what the logo and the number leave free, and is shortened with
            // an ellipsis to fit. The floor at 0 keeps the box from turning negative when the
            // number is very long.
            const QRectF nameBox(x, top, std::max(0.0, left + width - numberWidth - x), rowH);
            painter.drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter,
                             QFontMetricsF(nameFont, &writer).elidedText(company, Qt::ElideRight, nameBox.width()));
            painter.setFont(numberFont);
            painter.setPen(kContractDarkGrey);
            painter.drawText(QRectF(left + width - numberWidth, top, numberWidth, rowH),
                             Qt::AlignRight | Qt::AlignVCenter, numberText);
            painter.fillRect(QRectF(left, top + rowH + cpt(5) - cpt(0.5), width, cpt(1)), kContractRuleGrey);
        }
        // The document is one tall strip, of which each page shows a window. For page index 2 the
        // window starts at 2 * flowHeight, and the translation moves that point to the top margin.
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = QRectF(0, page * flowHeight, width, flowHeight);
        context.palette.setColor(QPalette::Text, Qt::black);
        painter.save();
        painter.translate(left, top - page * flowHeight);
        // Set after the translation, so the clip is in document coordinates. The restore below
        // drops both, otherwise the page label would be shifted and clipped away.
        painter.setClipRect(context.clip);
        flow.documentLayout()->draw(&painter, context);
        painter.restore();

        painter.setFont(labelFont);
        painter.setPen(kContractGrey);
        painter.drawText(QRectF(left, top + cpt(format.contentHeight()) - labelHeight, width, labelHeight),
                         Qt::AlignRight | Qt::AlignVCenter,
                         ContractPdf::pageLabel(number, page + 1, total));
    }

    // The signature page, every distance from the page's edges.
    writer.newPage();
    const double pageWidth = cpt(format.size.width());
    const double pageHeight = cpt(format.size.height());
    // Draws one line and returns its height, which lets the caller move down by what was actually
    // used.
    const auto text = [&](const QString& line, const QFont& font, const QColor& color, double x, double y,
                          double boxWidth, Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop) {
        painter.setFont(font);
        painter.setPen(color);
        const double h = QFontMetricsF(font, &writer).height();
        painter.drawText(QRectF(x, y, boxWidth, h), align, line);
        return h;
    };
    text(QStringLiteral("SIGNATURES"), contractFont(kContractBaseFamily, 12, true), kContractBrandRed, cpt(48),
         cpt(60), pageWidth - cpt(96));
    text(QStringLiteral("Contrat ") + number + QStringLiteral(" - ") + input.contract.clientName,
         contractFont(kContractBaseFamily, 9), kContractDarkGrey, cpt(48), cpt(80), pageWidth - cpt(96));
    // Both parties' columns start at this height, 230 points above the bottom edge. The left one
    // spans 60 to 310 points, so it ends before the client's column at 325.
    const double blockTop = pageHeight - cpt(230);
    const QFont boldNine = contractFont(kContractBaseFamily, 9, true);
    double y = blockTop;
    y += text(company.isEmpty() ? QStringLiteral("Pour l'entreprise") : QStringLiteral("Pour ") + company, boldNine,
              Qt::black, cpt(60), y, cpt(250));
    y += cpt(8);
    const QRectF stampBox(cpt(60), y, cpt(210), cpt(110));
    if (stamp) {
        contractDrawFitted(painter, *stamp, stampBox);
    } else {
        painter.setFont(contractFont(kContractBaseFamily, 8));
        painter.setPen(kContractLightGrey);
        painter.drawText(stampBox, Qt::AlignCenter, QStringLiteral("(cachet)"));
    }
    // The box height is added whether the stamp or its placeholder was drawn, so the signatory's
    // name keeps its place.
    y += cpt(110);
    if (!input.settings.signatoryName.isEmpty())
        text(input.settings.signatoryName, contractFont(kContractBaseFamily, 8.5), Qt::black, cpt(60), y, cpt(250));
    text(QStringLiteral("Pour le client - ") + input.contract.clientName, boldNine, Qt::black, cpt(325), blockTop,
         pageWidth - cpt(325 + 20));
    const double labelY = pageHeight - cpt(28) - labelHeight;
    text(ContractPdf::pageLabel(number, total, total), labelFont, kContractGrey, 0, labelY, pageWidth - cpt(48),
         Qt::AlignRight | Qt::AlignTop);
    // Ending the painter completes the PDF in the buffer; the bytes must not be read before that.
    painter.end();
    return bytes;
}

} // namespace

// Accepts a bare array of operations or an object holding them under "ops". Invalid JSON, or an
// "ops" that is not an array, gives an empty list, which is later printed as an empty contract
// rather than reported. Operations whose insert is not text, such as embedded images, are dropped,
// as are elements that are not objects.
QList<QJsonObject> ContractPdf::parse(const QString& json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return {};
    QJsonArray ops;
    if (doc.isArray()) {
        ops = doc.array();
    } else if (doc.isObject()) {
        const QJsonValue member = doc.object().value(QStringLiteral("ops"));
        if (!member.isUndefined() && !member.isArray())
            return {};
        ops = member.toArray();
    }
    QList<QJsonObject> out;
    for (const QJsonValue& element : ops) {
        if (element.isObject() && element.toObject().value(QStringLiteral("insert")).isString())
            out << element.toObject();
    }
    return out;
}

// Gives "Contrat 12 - page 2 sur 5", or "Contrat 12 - page 2" when no total is passed.
QString ContractPdf::pageLabel(const QString& number, int page, std::optional<int> total)
{
    QString label = QStringLiteral("Contrat ") + number + QStringLiteral(" - page ") + QString::number(page);
    if (total)
        label += QStringLiteral(" sur ") + QString::number(*total);
    return label;
}

// Takes a number, a size name or a number written as text: "huge" gives 18 and " 13.5 " gives
// 13.5. Unknown text, other JSON types and values of zero or less give 11.
double ContractPdf::sizeFor(const QJsonValue& size)
{
    double points = 11;
    if (size.isDouble()) {
        points = size.toDouble();
    } else if (size.isString()) {
        const QString s = size.toString();
        if (s == QStringLiteral("huge"))
            points = 18;
        else if (s == QStringLiteral("large"))
            points = 14;
        else if (s == QStringLiteral("small"))
            points = 9;
        // A size name does not parse as a number, so the value chosen above stands.
        bool ok = false;
        const double number = s.trimmed().toDouble(&ok);
        if (ok)
            points = number;
    }
    return points > 0 ? points : 11;
}

// Needs loadContractFonts to have run. Without the base family it throws instead of producing a
// document, because the other families fall back on it and the fixed texts are set in it.
QByteArray ContractPdf::compose(const ContractPdfInput& input)
{
    if (!contractFontAvailable(kContractBaseFamily))
        throw std::runtime_error("police Roboto introuvable");
    return contractPdfDocument(input, parse(input.deltaJson));
}

// The arguments are taken by value because the coroutine suspends while images are fetched, when
// references to the caller's objects might no longer be valid.
QCoro::Task<QByteArray> ContractPdf::build(models::Contract contract, QString deltaJson,
                                           models::InvoiceSettings invoice, models::ContractSettings settings,
                                           bool withHeader)
{
    // Done before the first suspension, so it runs on the caller's thread and the set of families
    // is filled before compose checks it.
    loadContractFonts();
    ContractPdfInput input;
    input.stamp = co_await documents::fetchLogo(settings.stampUrl);
    if (withHeader)
        input.logo = co_await documents::fetchLogo(invoice.logoUrl);
    // Moved only now, since the fetches above still read the URLs from the settings and the
    // invoice.
    input.contract = std::move(contract);
    input.deltaJson = std::move(deltaJson);
    input.invoice = std::move(invoice);
    input.settings = std::move(settings);
    input.withHeader = withHeader;
    // A named job: a lambda made inside the awaited expression is destroyed
    // twice by the compiler's coroutine code.
    auto work = [input = std::move(input)] { return compose(input); };
    // The job owns its input through the lambda and shares none of this coroutine's locals.
    co_return co_await inBackground(std::move(work));
}

} // namespace zerya::services
