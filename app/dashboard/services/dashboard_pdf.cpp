/*
 * Lays an analytics report out as an A4 PDF and saves finished export files to disk. pdfDocument
 * fills the body from top to bottom: the dp helpers turn figures into blocks (boxes, a bar chart,
 * tables), and dpSection joins each block to its title and decides whether it may be split over
 * pages. pdfReport runs this layout through inBackground on data it owns, and saveAndOpen
 * separately takes any bytes with a file name, writes them and opens the result. The text helpers
 * for percentages, durations, dates and file names depend only on their arguments and also serve
 * the CSV export.
 */
#include "dashboard/services/dashboard_pdf.h"

#include "common/models/palette.h"
#include "base/background.h"
#include "base/errors.h"
#include "base/text.h"
#include "common/documents/document_text.h"
#include "common/documents/page_format.h"
#include "common/documents/pdf_table.h"
#include "common/models/montant_texte.h"
#include "common/models/nombre_texte.h"
#include "common/services/file_export.h"
#include "common/services/report_helpers.h"
#include "platform/paths/standard_paths.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <algorithm>

namespace zerya::dashboard::ReportExport {

namespace {

using documents::PdfBlock;
using documents::PdfTable;
using documents::TextStyle;

const QColor kDpLightGrey = QColor::fromRgba(palette::paper::kRule);
const QColor kDpReceived = QColor::fromRgba(palette::paper::kReceivedGrey);
const QColor kDpPartial = QColor::fromRgba(palette::paper::kPartialTint);

constexpr double kDpKpiWidth = 118;
constexpr double kDpKpiPadding = 8;
constexpr double kDpKpiGap = 8;
constexpr double kDpRowHeight = 16;
constexpr double kDpChartBand = 90;
// Height of the tallest bar: 2 points less than the band, so it never touches the top.
constexpr double kDpBarScale = 88;

// What the standard fonts can draw: the short fold, then the one sign
// the dashboard keeps that they lack.
QString dpText(const QString& text)
{
    // The greater-or-equal sign is the one ascii() does not fold: "Expiré ≥ 90 jours" becomes
    // "Expiré >= 90 jours".
    QString out = ascii(text);
    out.replace(QChar(0x2265), QStringLiteral(">="));
    return out;
}

QString dpInt(qint64 value)
{
    return QString::number(value);
}

TextStyle dpStyle(double size, bool bold, const QColor& color, Qt::Alignment alignment = Qt::AlignLeft)
{
    TextStyle s;
    s.size = size;
    s.bold = bold;
    s.color = color;
    s.alignment = alignment;
    return s;
}

// A font for text painted inside a drawing, whose painter works in points
// whatever the writer's resolution.
QFont dpDrawingFont(const QPainter& p, double size, bool bold)
{
    QFont font(QStringLiteral("Helvetica"));
    // A point size is turned into device pixels by the device's resolution, but here one painter
    // unit is already a point, so the size is scaled back first. At 1200 dpi a size of 8 becomes 8
    // × 72 / 1200 = 0.48, which the device turns into 8 units. The max() avoids a division by
    // zero.
    font.setPointSizeF(size * 72.0 / std::max(1, p.device()->logicalDpiY()));
    font.setBold(bold);
    return font;
}

// Line heights of the drawn texts, in points (the standard sans serif's).
double dpLine(double size)
{
    return size * 1.2;
}

struct DpKpi {
    QString label;
    QString value;
    QString under; // empty: none
};

double dpKpiHeight(bool withUnder)
{
    // Must add up the same steps as the drawing in dpKpiRow, or the text would leave its frame: 16
    // + 9.6 + 3 + 18 = 46.6 points, and 55 with the small line under the value.
    return 2 * kDpKpiPadding + dpLine(8) + 3 + dpLine(15) + (withUnder ? dpLine(7) : 0);
}

void dpPaintText(QPainter& p, const QRectF& box, const QString& text, double size, bool bold, const QColor& color,
                 Qt::Alignment alignment = Qt::AlignLeft)
{
    // The font and pen stay set on the painter afterwards, so a caller that outlines shapes next
    // must set its own pen again.
    p.setFont(dpDrawingFont(p, size, bold));
    p.setPen(color);
    p.drawText(box, static_cast<int>(alignment | Qt::AlignVCenter) | Qt::TextSingleLine,
               documents::printable(text));
}

// One row of KPI boxes, each as tall as its own content.
PdfBlock dpKpiRow(QList<DpKpi> row)
{
    // One box with a third line is enough to make the whole row's drawing taller; the boxes
    // without one keep their own lower height.
    bool anyUnder = false;
    for (const DpKpi& k : row)
        anyUnder = anyUnder || !k.under.isEmpty();
    // One gap fewer than boxes: four boxes take 4 × 118 + 3 × 8 = 496 points. The row must hold at
    // least one box, as an empty one would give a negative width. This is computed before the row
    // is moved away below.
    const double width = row.size() * kDpKpiWidth + (row.size() - 1) * kDpKpiGap;
    PdfBlock block;
    // The block stores this function and calls it when the page is painted, after dpKpiRow has
    // returned, so the function must own the row and not refer to it.
    block.drawing(QSizeF(width, dpKpiHeight(anyUnder)), [row = std::move(row)](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        double x = 0;
        for (const DpKpi& k : row) {
            const double h = dpKpiHeight(!k.under.isEmpty());
            QPen frame(kDpLightGrey);
            frame.setWidthF(1);
            p.setPen(frame);
            p.setBrush(Qt::NoBrush);
            // The line is drawn centred on its path, so the rectangle is inset by half of the
            // 1-point pen on each side. That keeps the frame inside the box's 118 points and the
            // outer edge from being cut at the drawing's border.
            p.drawRoundedRect(QRectF(x + 0.5, 0.5, kDpKpiWidth - 1, h - 1), 6, 6);
            const double inner = kDpKpiWidth - 2 * kDpKpiPadding;
            double y = kDpKpiPadding;
            dpPaintText(p, QRectF(x + kDpKpiPadding, y, inner, dpLine(8)), k.label, 8, false, kRapportTexteGris);
            y += dpLine(8) + 3;
            dpPaintText(p, QRectF(x + kDpKpiPadding, y, inner, dpLine(15)), k.value, 15, true, kRapportTexteFonce);
            y += dpLine(15);
            if (!k.under.isEmpty())
                dpPaintText(p, QRectF(x + kDpKpiPadding, y, inner, dpLine(7)), k.under, 7, false,
                            kRapportTexteGris);
            x += kDpKpiWidth + kDpKpiGap;
        }
    });
    return block;
}

PdfBlock dpKpis(const models::AnalyticsReport& r, double contentWidth)
{
    const models::ReportTotals& t = r.totals;
    const QList<DpKpi> kpis = {
        {QStringLiteral("Conversations"), dpInt(t.conversations), {}},
        {QStringLiteral("Nouveaux contacts"), dpInt(t.newContacts), {}},
        {QStringLiteral("Conversions"), dpInt(t.conversions), QStringLiteral("Taux ") + percent(t.conversionRate)},
        {QStringLiteral("Messages reçus"), dpInt(t.messagesIn), {}},
        {QStringLiteral("Messages envoyés"), dpInt(t.messagesOut), dpInt(t.messagesAuto) + QStringLiteral(" automatiques")},
        {QStringLiteral("Appels manqués"), dpInt(t.callsMissed), dpInt(t.callsIn) + QStringLiteral(" appels reçus")},
        {QStringLiteral("1re réponse (méd.)"), duration(r.response.firstResponseMedianSec), {}},
        {QStringLiteral("Taux de réponse"), percent(r.response.responseRate), {}},
        {QStringLiteral("Sans réponse"), dpInt(r.response.awaitingConversations), {}},
        {QStringLiteral("En relance"), dpInt(t.followUpActive), {}},
    };
    // The last box of a row needs no gap after it, hence the gap added to the width: for 539
    // points, 547 / 126 gives 4 per row, and the ten boxes fall into rows of 4, 4 and 2. At least
    // 1 is needed, since a step of 0 would keep the loop below from ending.
    const int perRow = std::max(1, static_cast<int>((contentWidth + kDpKpiGap) / (kDpKpiWidth + kDpKpiGap)));
    PdfBlock block;
    for (qsizetype i = 0; i < kpis.size(); i += perRow) {
        if (i > 0)
            block.space(kDpKpiGap);
        QList<DpKpi> row;
        for (qsizetype j = i; j < std::min<qsizetype>(kpis.size(), i + perRow); ++j) {
            // The list is constant, so each box is copied before its texts are folded to what the
            // fonts can draw.
            DpKpi k = kpis.at(j);
            k.label = dpText(k.label);
            k.value = dpText(k.value);
            k.under = dpText(k.under);
            row.append(std::move(k));
        }
        block.keepTogether(dpKpiRow(std::move(row)));
    }
    return block;
}

struct DpDay {
    int in = 0;
    int out = 0;
    QString label; // empty: none under this column
};

PdfBlock dpDailyChart(const models::AnalyticsReport& r, double width)
{
    PdfBlock block;
    // Returning here also protects the drawing below, which divides the width by the number of
    // days.
    if (r.byDay.isEmpty()) {
        block.text(QStringLiteral("Aucune activité."), dpStyle(9, false, kRapportTexteGris));
        return block;
    }
    const qsizetype n = r.byDay.size();
    // Rounds n / 14 up, so that about 14 labels at most share the axis. For 30 days the step is 43
    // / 14 = 3, which labels days 0, 3, 6 and so on up to 27: ten labels.
    const int step = std::clamp(static_cast<int>((n + 13) / 14), 1, 999);
    // Starts at 1, not 0, because the bar heights are divided by it and a period can have days but
    // no messages.
    int maximum = 1;
    QList<DpDay> days;
    days.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const models::DayPoint& day = r.byDay.at(i);
        // The two bars of a day are stacked, so the scale follows their sum and not the larger of
        // the two.
        maximum = std::max(maximum, day.in + day.out);
        // Dropping the first five characters leaves MM-dd of a yyyy-MM-dd text. Days between two
        // steps keep an empty label, which the drawing skips.
        days.append({day.in, day.out, i % step == 0 ? dpText(day.date.mid(5)) : QString()});
    }
    const double labelHeight = dpLine(6);
    // From top to bottom: the band, a gap of 3, the day labels, a gap of 4, then the 8-point
    // legend squares. The label and legend positions in the drawing rely on these same distances.
    const double legendTop = kDpChartBand + 3 + labelHeight + 4;
    const double height = legendTop + 8;
    block.drawing(QSizeF(width, height), [days = std::move(days), maximum, width, labelHeight, legendTop](QPainter& p) {
        const double column = width / static_cast<double>(days.size());
        // Leaves 0.8 points free on each side of a bar. With very many days a column can be
        // narrower than 1.6 points, and the max() keeps the width from turning negative.
        const double bar = std::max(0.0, column - 1.6);
        p.setPen(Qt::NoPen);
        for (qsizetype i = 0; i < days.size(); ++i) {
            const DpDay& day = days.at(i);
            const double x = static_cast<double>(i) * column + 0.8;
            // With a maximum of 40, a day of 30 received and 10 sent gives 66 and 22 points, 88
            // together. The vertical axis points down, so each bar starts at the band's bottom
            // edge minus its height, and the sent part sits on top of the received one.
            const double hIn = day.in * kDpBarScale / maximum;
            const double hOut = day.out * kDpBarScale / maximum;
            p.fillRect(QRectF(x, kDpChartBand - hIn, bar, hIn), kDpReceived);
            p.fillRect(QRectF(x, kDpChartBand - hIn - hOut, bar, hOut), kRapportRouge);
        }
        // A second pass, so that the labels are painted after all the bars.
        for (qsizetype i = 0; i < days.size(); ++i) {
            if (days.at(i).label.isEmpty())
                continue;
            // Wider than its column so a label of a narrow column still fits.
            const double centre = (static_cast<double>(i) + 0.5) * column;
            dpPaintText(p, QRectF(centre - 20, kDpChartBand + 3, 40, labelHeight), days.at(i).label, 6, false,
                        kRapportTexteGris, Qt::AlignHCenter);
        }
        p.fillRect(QRectF(0, legendTop, 8, 8), kDpReceived);
        p.setFont(dpDrawingFont(p, 7, false));
        // The font was scaled for this device, so it must be measured on this device too; measured
        // for the screen, the advance would not be in the drawing's points.
        const QFontMetricsF metrics(p.font(), p.device());
        const QString recus = documents::printable(QStringLiteral("Reçus"));
        // Places the second legend square after the first square, its 3-point gap, the measured
        // word and 10 points of space, so the two entries cannot overlap whatever the font's
        // width.
        const double afterReceived = 8 + 3 + metrics.horizontalAdvance(recus) + 10;
        dpPaintText(p, QRectF(11, legendTop - 1, 60, 10), recus, 7, false, kRapportTexteGris);
        p.setPen(Qt::NoPen);
        p.fillRect(QRectF(afterReceived, legendTop, 8, 8), kRapportRouge);
        dpPaintText(p, QRectF(afterReceived + 11, legendTop - 1, 60, 10), QStringLiteral("Envoyés"), 7, false,
                    kRapportTexteGris);
    });
    return block;
}

PdfBlock dpTitle(const QString& title)
{
    PdfBlock block;
    block.space(16);
    block.text(dpText(title), dpStyle(12, true, kRapportRouge));
    block.space(6);
    return block;
}

// The line height of the tables' 8.5-point text as the documents measure
// it (on a PDF writer), in points.
double dpTableLine()
{
    // The writer exists only to measure and its output goes to a memory buffer. The static value
    // is computed once, and the language makes other threads wait for it, so reports built at the
    // same time can share it.
    static const double line = [] {
        QBuffer scratch;
        scratch.open(QIODevice::WriteOnly);
        QPdfWriter writer(&scratch);
        writer.setResolution(1200);
        QFont font(QStringLiteral("Helvetica"));
        font.setPointSizeF(8.5);
        // Converts units of 1/1200 inch to points: a spacing of 170 units would be 10.2 points.
        // dpTable then puts half of the rest above and below the text to reach its 16-point row,
        // here (16 − 10.2) / 2 = 2.9.
        return QFontMetricsF(font, &writer).lineSpacing() * 72.0 / 1200.0;
    }();
    return line;
}

PdfBlock dpTable(QList<double> widths, const QStringList& heading, const QList<QStringList>& rows)
{
    PdfBlock block;
    // An empty table is replaced by one sentence, so its headings never stand alone.
    if (rows.isEmpty()) {
        block.text(QStringLiteral("Aucune donnee sur la periode."), dpStyle(9, false, kRapportTexteGris));
        return block;
    }
    PdfTable table;
    table.widths = std::move(widths);
    for (const QString& h : heading)
        table.heading << dpText(h);
    // Every cell is folded here, so callers can pass raw names and the dash of percent() or
    // duration(), which is drawn as "-".
    for (const QStringList& cells : rows) {
        QStringList drawn;
        drawn.reserve(cells.size());
        for (const QString& c : cells)
            drawn << dpText(c);
        table.addRow(std::move(drawn));
    }
    table.style = dpStyle(8.5, false, kRapportTexteFonce);
    table.headingStyle = styleEnteteTableau(8.5);
    table.headingBackground = kRapportTexteFonce;
    table.gridColor = kDpLightGrey;
    table.gridWidth = 0.5;
    table.padding = 4;
    // One line of 8.5 points fills a 16-point row.
    table.verticalPadding = std::max(0.0, (kDpRowHeight - dpTableLine()) / 2);
    block.table(std::move(table));
    return block;
}

void dpAppend(PdfBlock& to, const PdfBlock& from)
{
    // The items of one block are added again to the other through its public methods, in order.
    // The target grows during the loop, so the two arguments must be different blocks.
    for (const auto& item : from.items()) {
        // Each kind of item needs the branch that passes on all its properties: a property left
        // out here would be lost on appended content only. Nested blocks are held by pointer and
        // are dereferenced, so the target receives the block itself.
        std::visit(
            [&](const auto& i) {
                using T = std::decay_t<decltype(i)>;
                if constexpr (std::is_same_v<T, PdfTable>)
                    to.table(i);
                else if constexpr (std::is_same_v<T, PdfBlock::Text>)
                    to.text(i.text, i.style);
                else if constexpr (std::is_same_v<T, PdfBlock::Space>)
                    to.space(i.height);
                else if constexpr (std::is_same_v<T, PdfBlock::Kept>)
                    to.keepTogether(*i.block);
                else if constexpr (std::is_same_v<T, PdfBlock::Drawing>)
                    to.drawing(i.size, i.paint, i.alignment);
                else if constexpr (std::is_same_v<T, PdfBlock::Image>)
                    to.image(i.image, i.box, i.alignment);
                else if constexpr (std::is_same_v<T, PdfBlock::Rule>)
                    to.rule(i.thickness, i.color);
                else if constexpr (std::is_same_v<T, PdfBlock::Box>)
                    to.box(*i.block, i.fill, i.frame, i.padding, i.frameWidth);
                else if constexpr (std::is_same_v<T, PdfBlock::Pair>)
                    to.pair(i.label, i.value, i.labelStyle, i.valueStyle, i.gap);
                else {
                    // The last branch takes whatever is left, which must have the members of a
                    // columns item. A new kind of item without a branch above would land here and
                    // not compile.
                    std::vector<PdfBlock> blocks;
                    for (const auto& b : i.blocks)
                        blocks.push_back(*b);
                    to.columns(i.widths, std::move(blocks), i.points);
                }
            },
            item);
    }
}

// A section's title stays with its content, unless that is a long table:
// it then flows on from under its title.
void dpSection(PdfBlock& body, const QString& title, const PdfBlock& content, qsizetype rows = 0)
{
    PdfBlock section = dpTitle(title);
    // Up to 25 rows the section is kept whole: at 16 points a row that is about 400 points, less
    // than an A4 page. A longer table may outgrow a page, so it has to be allowed to break.
    // Callers that pass no row count get the kept form.
    if (rows > 25) {
        dpAppend(body, section);
        dpAppend(body, content);
        return;
    }
    dpAppend(section, content);
    body.keepTogether(std::move(section));
}

QString dpDays(std::optional<double> days)
{
    return days ? models::fixe(*days, 1) + QStringLiteral(" j") : QStringLiteral("-");
}

} // namespace

QString percent(std::optional<double> value)
{
    // No value and 0 are told apart: the first gives a dash, the second a figure. The number is
    // taken as a percentage already, so 12.5 means 12.5 % and nothing is multiplied by 100.
    if (!value)
        return QStringLiteral("—");
    return models::fixe(*value, 1) + QStringLiteral(" %");
}

QString duration(std::optional<qint64> seconds)
{
    if (!seconds)
        return QStringLiteral("—");
    // 45 gives "45 s", 754 gives "12 min 34 s" and 3725 gives "1 h 02": from one hour on, the
    // seconds are dropped and the minutes padded to two digits.
    const qint64 s = *seconds;
    if (s < 60)
        return QString::number(s) + QStringLiteral(" s");
    if (s >= 3600)
        return QStringLiteral("%1 h %2").arg(s / 3600).arg((s % 3600) / 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1 min %2 s").arg(s / 60).arg(s % 60);
}

QString d(const QDateTime& at)
{
    // The day is read in the time zone the value carries, with no conversion. Padding gives a
    // fixed width, and year-first order makes file names built from it sort by date. An invalid
    // date gives zeros and not an empty text.
    const QDate day = at.date();
    return QStringLiteral("%1-%2-%3")
        .arg(day.year(), 4, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'));
}

QString dt(const QDateTime& at)
{
    const QTime time = at.time();
    return d(at) + QStringLiteral(" %1:%2")
                       .arg(time.hour(), 2, 10, QLatin1Char('0'))
                       .arg(time.minute(), 2, 10, QLatin1Char('0'));
}

QString ascii(const QString& text)
{
    QString out = text;
    // Accented letters pass through unchanged; only the signs listed here are replaced. The text
    // can grow, as an ellipsis becomes three dots and "5 €" becomes "5 EUR", so any limit on
    // length has to be applied with this in mind.
    out.replace(QChar(0x2014), QLatin1Char('-'))
        .replace(QChar(0x2013), QLatin1Char('-'))
        .replace(QChar(0x2011), QLatin1Char('-'))
        .replace(QChar(0x2026), QStringLiteral("..."))
        .replace(QChar(0x2019), QLatin1Char('\''))
        .replace(QChar(0x00AB), QLatin1Char('"'))
        .replace(QChar(0x00BB), QLatin1Char('"'))
        .replace(QChar(0x00B7), QLatin1Char('-'))
        .replace(QChar(0x20AC), QStringLiteral("EUR"))
        .replace(QChar(0x00A0), QLatin1Char(' '));
    return out;
}

QString slug(const models::AnalyticsReport& report)
{
    // Only the two days of the period count, so two reports of the same period share a file name,
    // and saving the second replaces the first in the export folder.
    return d(report.from) + QLatin1Char('_') + d(report.to);
}

QString shortTitle(const QString& title)
{
    // Cutting by graphemes keeps an accent or an emoji in one piece. The result is a prefix of the
    // title, so it is shorter only when something was cut, and a title within the limit gets no
    // dots.
    const QString start = firstGraphemes(title, 40);
    return start.size() < title.size() ? start + QStringLiteral("...") : title;
}

QString fileName(const models::AnalyticsReport& report, ExportKind kind)
{
    switch (kind) {
    case ExportKind::pdf:
        return QStringLiteral("zerya-rapport-") + slug(report) + QStringLiteral(".pdf");
    case ExportKind::csv:
        return QStringLiteral("zerya-rapport-") + slug(report) + QStringLiteral(".csv");
    case ExportKind::meta:
        return QStringLiteral("zerya-meta-events-") + slug(report) + QStringLiteral(".csv");
    }
    // Reached only by a kind that has no case above. With no default branch, compilers can warn
    // when a new kind is not handled.
    return {};
}

documents::PdfDocument pdfDocument(const models::AnalyticsReport& r, const QString& subtitle)
{
    const auto format = documents::PageFormat::a4(QMarginsF(28, 28, 28, 32));
    // The width between the margins, which the boxes and the chart need in advance because they
    // are drawn at a fixed size.
    const double width = format.contentWidth();
    documents::PdfDocument doc(format);
    doc.setTitle(QStringLiteral("Rapport Zerya ") + slug(r));
    doc.setPageNumbers(true, dpStyle(8, false, kRapportTexteGris, Qt::AlignRight));
    doc.setPageNumberFormat(QStringLiteral("Page %1/%2"));
    const QString period = d(r.from) + QStringLiteral(" au ") + d(r.to);
    // A short reminder of the period for the following pages, as the large heading below belongs
    // to the body and appears once.
    PdfBlock later;
    later.text(QStringLiteral("Zerya - ") + period, dpStyle(8, false, kRapportTexteGris));
    later.space(10);
    doc.setLaterPageHeader(std::move(later));

    // A reference into the document, so what is added to it from here on appears in the order of
    // these calls.
    PdfBlock& body = doc.body();

    PdfBlock left;
    left.text(QStringLiteral("Rapport d'activité"), dpStyle(20, true, kRapportTexteFonce));
    if (!subtitle.isEmpty())
        left.text(dpText(subtitle), dpStyle(11, false, kRapportTexteGris));
    left.text(QStringLiteral("Du ") + period, dpStyle(10, false, kRapportTexteGris));
    PdfBlock right;
    right.text(QStringLiteral("Zerya Business"), dpStyle(18, true, kRapportRouge, Qt::AlignRight));
    right.text(QStringLiteral("Généré le ") + dt(r.generatedAt), dpStyle(8, false, kRapportTexteGris, Qt::AlignRight));
    // Filled with push_back because an initialiser list would copy the blocks instead of moving
    // them.
    std::vector<PdfBlock> heads;
    heads.push_back(std::move(left));
    heads.push_back(std::move(right));
    body.columns({0.6, 0.4}, std::move(heads));

    // The notice comes before the first figure, so that the totals are read as minimums from the
    // start.
    if (r.partial) {
        body.space(10);
        PdfBlock notice;
        notice.text(QStringLiteral("Plafond d'analyse atteint : les chiffres ci-dessous sont un minimum. Réduisez la "
                                   "période pour un total exact."),
                    dpStyle(8, false, kRapportTexteFonce));
        body.box(std::move(notice), kDpPartial, {}, QMarginsF(6, 6, 6, 6));
    }

    dpSection(body, QStringLiteral("Indicateurs clés"), dpKpis(r, width));
    dpSection(body, QStringLiteral("Activité quotidienne"), dpDailyChart(r, width));

    QList<QStringList> agents;
    for (const models::AgentStats& a : r.byAgent)
        agents.append({a.name, dpInt(a.conversations), dpInt(a.messagesOut), duration(a.firstResponseMedianSec),
                       dpInt(a.resolved), dpInt(a.conversions)});
    // Widths, headings and cells correspond by position, six of each here. The row count is passed
    // on so that dpSection can let a long table run over several pages.
    dpSection(body, QStringLiteral("Performance par agent"),
              dpTable({3, 1, 1, 1.4, 1, 1.2},
                      {QStringLiteral("Agent"), QStringLiteral("Conv."), QStringLiteral("Envoyés"),
                       QStringLiteral("1re rép. (méd.)"), QStringLiteral("Résolues"), QStringLiteral("Conv. client")},
                      agents),
              agents.size());

    QList<QStringList> stages;
    for (const models::StageCount& s : r.byStage)
        stages.append({s.stage, dpInt(s.count), dpDays(s.ageMedianDays)});
    dpSection(body, QStringLiteral("Entonnoir de vente"),
              dpTable({3, 1, 1.5},
                      {QStringLiteral("Étape"), QStringLiteral("Dossiers"), QStringLiteral("Ancienneté médiane")},
                      stages),
              stages.size());

    // Without any loss reason the whole section is left out, where the stages above would show
    // their title and the sentence for an empty table.
    if (!r.byLostReason.isEmpty()) {
        QList<QStringList> reasons;
        for (const models::LostReasonCount& l : r.byLostReason)
            reasons.append({l.reason, dpInt(l.count)});
        dpSection(body, QStringLiteral("Motifs de perte"),
                  dpTable({3, 1}, {QStringLiteral("Motif"), QStringLiteral("Dossiers")}, reasons), reasons.size());
    }

    QList<QStringList> campaigns;
    // Titles are shortened to keep the rows low; the CSV summary writes them in full.
    for (const models::CampaignStats& c : r.byCampaign)
        campaigns.append({shortTitle(c.title), c.sourceId, dpInt(c.contacts), dpInt(c.newContacts),
                          dpInt(c.conversions), percent(c.rate())});
    dpSection(body, QStringLiteral("Campagnes publicitaires"),
              dpTable({3.4, 1.8, 1, 1, 1.1, 0.9},
                      {QStringLiteral("Campagne"), QStringLiteral("ID pub"), QStringLiteral("Contacts"),
                       QStringLiteral("Nouveaux"), QStringLiteral("Conversions"), QStringLiteral("Taux")},
                      campaigns),
              campaigns.size());

    const models::FidelisationReport& f = r.fidelisation;
    // With no tracked subscriber the section is dropped, as it would hold nothing but zeros.
    if (f.tracked != 0) {
        const QList<QStringList> rows = {
            {QStringLiteral("Abonnés suivis"), dpInt(f.tracked)},
            {QStringLiteral("À jour"), dpInt(f.aJour)},
            {QStringLiteral("Expire sous 15 jours"), dpInt(f.expireSoon)},
            {QStringLiteral("Expiré < 90 jours"), dpInt(f.expired)},
            {QStringLiteral("Expiré ≥ 90 jours"), dpInt(f.longExpired)},
            {QStringLiteral("Réabonnements (période)"), dpInt(f.renewals)},
            {QStringLiteral("Revenu réabonnements (USD)"), models::montantTexte(f.renewalRevenue, {}, true)},
        };
        dpSection(body, QStringLiteral("Fidélisation des abonnés"),
                  dpTable({3, 2}, {QStringLiteral("Indicateur"), QStringLiteral("Valeur")}, rows));
    }

    const models::ResponseStats& s = r.response;
    const QList<QStringList> reactivity = {
        {QStringLiteral("1re réponse — médiane"), duration(s.firstResponseMedianSec)},
        {QStringLiteral("1re réponse — moyenne"), duration(s.firstResponseAvgSec)},
        {QStringLiteral("1re réponse — 90e centile"), duration(s.firstResponseP90Sec)},
        {QStringLiteral("Toutes réponses — médiane"), duration(s.replyMedianSec)},
        {QStringLiteral("Conversations répondues"), dpInt(s.answeredConversations)},
        {QStringLiteral("Conversations sans réponse"), dpInt(s.awaitingConversations)},
        {QStringLiteral("Ouvertes / En attente / Résolues"),
         dpInt(r.open) + QStringLiteral(" / ") + dpInt(r.pending) + QStringLiteral(" / ") + dpInt(r.resolved)},
    };
    // The rows are fixed at seven, far below the limit in dpSection, so no count is passed and the
    // section stays in one piece.
    dpSection(body, QStringLiteral("Réactivité détaillée"),
              dpTable({3, 2}, {QStringLiteral("Indicateur"), QStringLiteral("Valeur")}, reactivity));
    return doc;
}

QCoro::Task<QByteArray> pdfReport(models::AnalyticsReport report, QString subtitle)
{
    // The report and subtitle are taken by value and moved into the work, which therefore depends
    // on nothing of the caller's while it runs. The whole layout, including the drawings and font
    // measurements, happens inside build() or just before it.
    auto work = [report = std::move(report), subtitle = std::move(subtitle)] {
        return pdfDocument(report, subtitle).build();
    };
    co_return co_await inBackground(std::move(work));
}

QString exportDir()
{
    const QString downloads = paths::downloadsFolder();
    // The documents folder is used only when no downloads folder is known.
    return downloads.isEmpty() ? paths::documentsFolder() : downloads;
}

QCoro::Task<QString> saveAndOpen(QByteArray bytes, QString fileName, UrlOpener open)
{
    // The path is copied into the write below and not moved, because it is needed again after the
    // wait, for opening and as the result.
    const QString path = exportDir() + QLatin1Char('/') + fileName;
    // QSaveFile commits through a synced temporary file, so the bytes are
    // on disk before the file is handed to another program.
    auto write = [path, bytes = std::move(bytes)]() -> QString {
        QSaveFile file(path);
        // Where no temporary file can be created in the folder, the target is written directly,
        // and such a write does not have the all-or-nothing effect of the commit.
        file.setDirectWriteFallback(true);
        // The order matters: each step runs only if the one before succeeded, and a partial write
        // counts as a failure, so an incomplete temporary file is never committed over an earlier
        // export. The message is built while the file object still holds its error.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            return QStringLiteral("Écriture impossible dans « %1 » : %2").arg(path, fileErrorText(file));
        return {};
    };
    // The failure comes back as text and is thrown only here, after the wait. In that case nothing
    // is opened.
    const QString error = co_await inBackground(std::move(write));
    if (!error.isEmpty())
        throw services::FileExportException(error);
    // Built from a local path so that spaces, "#" or "%" in the folder or file name are encoded
    // and not read as parts of a URL.
    const QUrl url = QUrl::fromLocalFile(path);
    // A caller's opener replaces the desktop's. The returned path means that the file was written,
    // not that a program has opened it.
    if (open)
        open(url);
    else
        QDesktopServices::openUrl(url);
    co_return path;
}

} // namespace zerya::dashboard::ReportExport
