/*
 * Turns a list of sheets into the bytes of an .xlsx workbook: each XML part is built in memory,
 * then the parts are zipped together. Sheet names and the list of distinct header styles are
 * worked out for the whole workbook, because several parts refer to them by position. Three
 * numberings must agree across parts: the sheet number in file names, the relationship ids, and
 * the cell style index that sheet cells take from the styles part. Nothing is kept between calls;
 * a failed zip ends in an exception.
 */
#include "common/documents/spreadsheet_writer.h"

#include "common/documents/spreadsheet_reader.h"

#include "platform/archive/zip_archive.h"

#include <QDate>
#include <QXmlStreamWriter>

#include <cmath>
#include <functional>

// The parts are zipped with QuaZip rather than written by libxlsxwriter:
// both bring their own minizip with the same exported names, and loaded in
// one process libxlsxwriter ends up calling QuaZip's incompatible copy.

namespace zerya::services {

namespace {

// Default namespace of the workbook, styles and worksheet parts.
const QString kMain = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
// Serves twice: as the namespace of the r:id attributes in the workbook part, and as the prefix to
// which "/worksheet", "/styles" or "/officeDocument" is added to form a relationship type.
const QString kRel = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");

// Turns a zero-based column into its letters. The letters have no zero digit, hence the "- 1" at
// each step: column 27 starts with c = 28, gives B, then c = 1 gives A, so "AB". Column 25 is "Z"
// and 26 is "AA".
QString columnName(int col)
{
    QString name;
    for (int c = col + 1; c > 0; c = (c - 1) / 26)
        name.prepend(QChar(u'A' + (c - 1) % 26));
    return name;
}

// Gives every part the same XML declaration (version 1.0, standalone) and hands the body a writer
// on a local byte array. The body runs before xml() returns, so lambdas may capture the caller's
// locals by reference.
QByteArray xml(const std::function<void(QXmlStreamWriter&)>& body)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument(QStringLiteral("1.0"), true);
    body(w);
    // Also closes any element the body left open.
    w.writeEndDocument();
    return out;
}

// The header styles the sheets use, each once, in order of first use; the
// cell style of the n-th is kFirstHeaderXf + n.
// Before them: 0 general, 1 date; the amount style comes after them, so
// that the header styles keep the places workbooks already written gave
// them.
constexpr int kFirstHeaderXf = 2;
// The place of the date format in the cellXfs list of the styles part, where it is written second.
constexpr int kDateXf = 1;

// The amount style follows the last header style: with two header styles these are 2 and 3, and
// amounts get 4. It is also the last index of cellXfs, so the count there is this value plus one.
int amountXfOf(qsizetype headerStyles)
{
    return kFirstHeaderXf + int(headerStyles);
}

// Sheets that share the same colours share one style. Colours are compared as plain strings, so
// the same colour in another letter case makes a second style. Sheets without a header add
// nothing.
QList<SpreadsheetHeaderStyle> headerStylesOf(const QList<SpreadsheetSheet>& sheets)
{
    QList<SpreadsheetHeaderStyle> styles;
    for (const SpreadsheetSheet& sheet : sheets)
        if (sheet.header && !styles.contains(*sheet.header))
            styles.append(*sheet.header);
    return styles;
}

// The names spreadsheet programs accept: none of \ / : [ ] * ? nor a control
// character, no apostrophe at either end, 1 to 31 characters, each name once
// whatever its case. A name that breaks a rule is cleaned, shortened, then
// numbered " (2)", " (3)"… when already taken.
constexpr qsizetype kSheetNameMax = 31;

// The length counts UTF-16 units, as QString does. A name that fits comes back untouched; a cut
// one is trimmed, so no space is left hanging before a number suffix.
QString shortenedSheetName(const QString& name, qsizetype max)
{
    if (name.size() <= max)
        return name;
    qsizetype cut = max;
    if (cut > 0 && name.at(cut - 1).isHighSurrogate())
        --cut; // never half a character
    return name.left(cut).trimmed();
}

// The result has one name for each sheet, in the same order, so that names[i] belongs to
// sheets[i]. The steps build on each other: cleaning may empty a name, which then gets the
// default, and the default itself may need a number.
QStringList sheetNamesOf(const QList<SpreadsheetSheet>& sheets)
{
    QStringList names;
    QStringList taken; // folded
    for (int i = 0; i < sheets.size(); ++i) {
        QString name;
        for (QChar c : sheets[i].name) {
            const bool refused = c == u'\\' || c == u'/' || c == u':' || c == u'[' || c == u']' || c == u'*'
                                 || c == u'?' || c.category() == QChar::Other_Control;
            // Replaced rather than dropped, so the pieces stay apart: "01/02" becomes "01-02".
            // Tabs and line breaks are control characters too and become dashes here, before
            // simplified() could treat them as spaces.
            name.append(refused ? QChar(u'-') : c);
        }
        // Trims the ends and folds inner runs of spaces into one; a name made of spaces becomes
        // empty and takes the default below.
        name = name.simplified();
        // Removes one apostrophe a turn and trims again, since a space behind it may hide another
        // one: "' 'a'" becomes "'a'", then "a'", then "a". Each turn shortens the name, and an
        // empty name ends the loop.
        while (name.startsWith(u'\'') || name.endsWith(u'\''))
            name = (name.startsWith(u'\'') ? name.mid(1) : name.chopped(1)).trimmed();
        name = shortenedSheetName(name, kSheetNameMax);
        // Numbered by position, not by how many names were empty. It comes before the duplicate
        // check because a caller may have used the same name: "Sheet2" followed by an empty name
        // gives "Sheet2" and "Sheet2 (2)".
        if (name.isEmpty())
            name = QStringLiteral("Sheet%1").arg(i + 1);
        const QString base = name;
        // Each try starts again from base, so suffixes replace one another instead of piling up.
        // Room for the suffix is taken from the base: a 31-character name is cut to 27 before "
        // (2)" is added, and stays within the limit.
        for (int n = 2; taken.contains(name.toCaseFolded()); ++n) {
            const QString suffix = QStringLiteral(" (%1)").arg(n);
            name = shortenedSheetName(base, kSheetNameMax - suffix.size()) + suffix;
        }
        // Folded names are kept for comparison only; the list returned keeps the caller's case.
        taken << name.toCaseFolded();
        names << name;
    }
    return names;
}

// headerXf: the cell style of the first row's cells; 0 for none.
QByteArray sheetXml(const SpreadsheetSheet& sheet, int headerXf, int amountXf)
{
    return xml([&sheet, headerXf, amountXf](QXmlStreamWriter& w) {
        w.writeStartElement(QStringLiteral("worksheet"));
        w.writeDefaultNamespace(kMain);
        // The cols element must hold at least one col, so it is left out when no width is
        // positive. When present it has to come before sheetData, an order the format imposes.
        bool anyWidth = false;
        for (double width : sheet.columnWidths)
            anyWidth = anyWidth || width > 0;
        if (anyWidth) {
            w.writeStartElement(QStringLiteral("cols"));
            for (int c = 0; c < sheet.columnWidths.size(); ++c) {
                // Columns without a width are skipped, which leaves them at the program's default.
                if (sheet.columnWidths.at(c) <= 0)
                    continue;
                w.writeEmptyElement(QStringLiteral("col"));
                // Column ranges count from 1 and include both ends; equal min and max cover a
                // single column.
                w.writeAttribute(QStringLiteral("min"), QString::number(c + 1));
                w.writeAttribute(QStringLiteral("max"), QString::number(c + 1));
                w.writeAttribute(QStringLiteral("width"), QString::number(sheet.columnWidths.at(c)));
                w.writeAttribute(QStringLiteral("customWidth"), QStringLiteral("1"));
            }
            w.writeEndElement();
        }
        w.writeStartElement(QStringLiteral("sheetData"));
        for (int r = 0; r < sheet.rows.size(); ++r) {
            w.writeStartElement(QStringLiteral("row"));
            // Row references count from 1, while r counts from 0. A row without cells is still
            // written, as an empty element.
            w.writeAttribute(QStringLiteral("r"), QString::number(r + 1));
            const QVariantList& row = sheet.rows.at(r);
            for (int c = 0; c < row.size(); ++c) {
                const QVariant& cell = row.at(c);
                // Skipping a cell does not shift the following ones: each written cell carries its
                // own reference, such as "C5", so gaps are allowed.
                if (!cell.isValid())
                    continue;
                const auto type = cell.typeId();
                if (type == QMetaType::QString && cell.toString().isEmpty())
                    continue;
                // The format has no value for NaN or infinity ("nan" makes the file unreadable): no value, no cell.
                if (type == QMetaType::Double && !std::isfinite(cell.toDouble()))
                    continue;
                w.writeStartElement(QStringLiteral("c"));
                w.writeAttribute(QStringLiteral("r"), columnName(c) + QString::number(r + 1));
                // Dates are left out because their branch below writes its own "s", and an element
                // with the same attribute twice is not well-formed XML. A date in the first row
                // therefore keeps the date format instead of the header look.
                if (r == 0 && headerXf > 0 && type != QMetaType::QDate)
                    w.writeAttribute(QStringLiteral("s"), QString::number(headerXf));
                if (type == QMetaType::Bool) {
                    w.writeAttribute(QStringLiteral("t"), QStringLiteral("b"));
                    w.writeTextElement(QStringLiteral("v"), cell.toBool() ? QStringLiteral("1") : QStringLiteral("0"));
                } else if (type == QMetaType::QDate) {
                    w.writeAttribute(QStringLiteral("s"), QString::number(kDateXf));
                    // Dates are stored as a count of days. Counting from 30 December 1899 matches
                    // spreadsheet serials from 1 March 1900 (61) onwards, because those serials
                    // include a 29 February 1900 that did not exist. 1 January 2024 gives 45292.
                    const qint64 serial = QDate(1899, 12, 30).daysTo(cell.toDate());
                    w.writeTextElement(QStringLiteral("v"), QString::number(serial));
                } else if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Double
                           || type == QMetaType::UInt || type == QMetaType::ULongLong) {
                    // Rows start at 1 here because a number in the first row may already carry the
                    // header's "s". An amount column's heading is thus not formatted as an amount
                    // even on a sheet without a header style.
                    if (r > 0 && sheet.amountColumns.contains(c))
                        w.writeAttribute(QStringLiteral("s"), QString::number(amountXf));
                    // Seventeen significant digits are enough to read back the very same double,
                    // and QString::number uses a point whatever the locale. Whole numbers up to
                    // 2^53 pass through the double unchanged.
                    w.writeTextElement(QStringLiteral("v"), QString::number(cell.toDouble(), 'g', 17));
                } else {
                    // Every remaining type goes in as text through toString(), a QDateTime for
                    // example. The text sits inside the cell itself, so the workbook needs no
                    // shared strings part.
                    w.writeAttribute(QStringLiteral("t"), QStringLiteral("inlineStr"));
                    w.writeStartElement(QStringLiteral("is"));
                    w.writeStartElement(QStringLiteral("t"));
                    // Without this, programs may drop spaces at the start or end of the text.
                    w.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
                    w.writeCharacters(cell.toString());
                    w.writeEndElement();
                    w.writeEndElement();
                }
                w.writeEndElement();
            }
            w.writeEndElement();
        }
        w.writeEndElement();
        w.writeEndElement();
    });
}

} // namespace

QByteArray writeXlsx(const QList<SpreadsheetSheet>& input)
{
    // A copy, so that a sheet can be added without touching the caller's list. A workbook needs at
    // least one sheet; an empty list therefore gives a single blank "Sheet1".
    QList<SpreadsheetSheet> sheets = input;
    if (sheets.isEmpty())
        sheets.append(SpreadsheetSheet{});
    const QStringList names = sheetNamesOf(sheets);

    QList<std::pair<QString, QByteArray>> parts;
    // Tells readers what each part is. The two defaults go by file extension; the overrides give
    // the workbook, styles and sheets their precise type, without which they would pass as generic
    // XML.
    parts.append({QStringLiteral("[Content_Types].xml"), xml([&](QXmlStreamWriter& w) {
                      w.writeStartElement(QStringLiteral("Types"));
                      w.writeDefaultNamespace(QStringLiteral("http://schemas.openxmlformats.org/package/2006/content-types"));
                      auto def = [&w](const QString& ext, const QString& type) {
                          w.writeEmptyElement(QStringLiteral("Default"));
                          w.writeAttribute(QStringLiteral("Extension"), ext);
                          w.writeAttribute(QStringLiteral("ContentType"), type);
                      };
                      def(QStringLiteral("rels"), QStringLiteral("application/vnd.openxmlformats-package.relationships+xml"));
                      def(QStringLiteral("xml"), QStringLiteral("application/xml"));
                      auto over = [&w](const QString& part, const QString& type) {
                          w.writeEmptyElement(QStringLiteral("Override"));
                          w.writeAttribute(QStringLiteral("PartName"), part);
                          w.writeAttribute(QStringLiteral("ContentType"), type);
                      };
                      over(QStringLiteral("/xl/workbook.xml"),
                           QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"));
                      over(QStringLiteral("/xl/styles.xml"),
                           QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"));
                      // The path must match the zip entry appended at the end of writeXlsx, apart
                      // from the leading slash that part names have here.
                      for (int i = 0; i < sheets.size(); ++i)
                          over(QStringLiteral("/xl/worksheets/sheet%1.xml").arg(i + 1),
                               QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"));
                      w.writeEndElement();
                  })});
    // The entry point of the package: readers follow this relationship to find the workbook part.
    parts.append({QStringLiteral("_rels/.rels"), xml([](QXmlStreamWriter& w) {
                      w.writeStartElement(QStringLiteral("Relationships"));
                      w.writeDefaultNamespace(QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships"));
                      w.writeEmptyElement(QStringLiteral("Relationship"));
                      w.writeAttribute(QStringLiteral("Id"), QStringLiteral("rId1"));
                      w.writeAttribute(QStringLiteral("Type"), kRel + QStringLiteral("/officeDocument"));
                      w.writeAttribute(QStringLiteral("Target"), QStringLiteral("xl/workbook.xml"));
                      w.writeEndElement();
                  })});
    parts.append({QStringLiteral("xl/workbook.xml"), xml([&](QXmlStreamWriter& w) {
                      w.writeStartElement(QStringLiteral("workbook"));
                      w.writeDefaultNamespace(kMain);
                      // Declares the prefix on the root so that the namespaced id attribute below
                      // comes out as "r:id".
                      w.writeNamespace(kRel, QStringLiteral("r"));
                      w.writeStartElement(QStringLiteral("sheets"));
                      for (int i = 0; i < sheets.size(); ++i) {
                          w.writeEmptyElement(QStringLiteral("sheet"));
                          w.writeAttribute(QStringLiteral("name"), names[i]);
                          w.writeAttribute(QStringLiteral("sheetId"), QString::number(i + 1));
                          // Must be the id that the workbook relationships give to the same sheet;
                          // both are numbered i + 1.
                          w.writeAttribute(kRel, QStringLiteral("id"), QStringLiteral("rId%1").arg(i + 1));
                      }
                      w.writeEndElement();
                      w.writeEndElement();
                  })});
    parts.append({QStringLiteral("xl/_rels/workbook.xml.rels"), xml([&](QXmlStreamWriter& w) {
                      w.writeStartElement(QStringLiteral("Relationships"));
                      w.writeDefaultNamespace(QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships"));
                      // Runs one step past the sheets, and that extra step is the styles part.
                      // With two sheets, rId1 and rId2 are the sheets and rId3 the styles. Putting
                      // the styles last keeps the sheet ids equal to those in the workbook part.
                      for (int i = 0; i <= sheets.size(); ++i) {
                          const bool styles = i == sheets.size();
                          w.writeEmptyElement(QStringLiteral("Relationship"));
                          w.writeAttribute(QStringLiteral("Id"), QStringLiteral("rId%1").arg(i + 1));
                          w.writeAttribute(QStringLiteral("Type"),
                                           kRel + (styles ? QStringLiteral("/styles") : QStringLiteral("/worksheet")));
                          // Relative to the folder of the workbook part, hence no "xl/" in front.
                          w.writeAttribute(QStringLiteral("Target"), styles ? QStringLiteral("styles.xml")
                                                                            : QStringLiteral("worksheets/sheet%1.xml").arg(i + 1));
                      }
                      w.writeEndElement();
                  })});
    // The styles part and the style index of each sheet below both use this one list, so they
    // cannot disagree on the order.
    const QList<SpreadsheetHeaderStyle> headerStyles = headerStylesOf(sheets);
    parts.append({QStringLiteral("xl/styles.xml"), xml([&headerStyles](QXmlStreamWriter& w) {
                      w.writeStartElement(QStringLiteral("styleSheet"));
                      w.writeDefaultNamespace(kMain);
                      // The children of styleSheet have a fixed order in the format: number
                      // formats, fonts, fills, borders, then cell styles.
                      w.writeStartElement(QStringLiteral("numFmts"));
                      w.writeAttribute(QStringLiteral("count"), QStringLiteral("1"));
                      w.writeEmptyElement(QStringLiteral("numFmt"));
                      // Ids below 164 belong to built-in formats. The date entry of cellXfs refers
                      // to this same id.
                      w.writeAttribute(QStringLiteral("numFmtId"), QStringLiteral("164"));
                      // In the file this reads yyyy\-mm\-dd; the backslash makes each hyphen a
                      // literal character.
                      w.writeAttribute(QStringLiteral("formatCode"), QStringLiteral("yyyy\\-mm\\-dd"));
                      w.writeEndElement();
                      // An empty colour writes no color element, leaving the text in the program's
                      // default colour.
                      auto font = [&w](bool bold, const QString& argb) {
                          w.writeStartElement(QStringLiteral("font"));
                          if (bold)
                              w.writeEmptyElement(QStringLiteral("b"));
                          w.writeEmptyElement(QStringLiteral("sz"));
                          w.writeAttribute(QStringLiteral("val"), QStringLiteral("11"));
                          if (!argb.isEmpty()) {
                              w.writeEmptyElement(QStringLiteral("color"));
                              w.writeAttribute(QStringLiteral("rgb"), argb);
                          }
                          w.writeEmptyElement(QStringLiteral("name"));
                          w.writeAttribute(QStringLiteral("val"), QStringLiteral("Calibri"));
                          w.writeEndElement();
                      };
                      w.writeStartElement(QStringLiteral("fonts"));
                      // Font 0 is the plain one for ordinary cells; header style i gets font 1 +
                      // i. The count must follow the list.
                      w.writeAttribute(QStringLiteral("count"), QString::number(1 + headerStyles.size()));
                      font(false, QString());
                      for (const SpreadsheetHeaderStyle& style : headerStyles)
                          font(true, style.fontArgb);
                      w.writeEndElement();
                      // The first two fills are the format's reserved ones.
                      auto fill = [&w](const QString& pattern, const QString& argb) {
                          w.writeStartElement(QStringLiteral("fill"));
                          w.writeStartElement(QStringLiteral("patternFill"));
                          w.writeAttribute(QStringLiteral("patternType"), pattern);
                          // In a solid pattern the colour that shows is the foreground one, so the
                          // header's fill goes there.
                          if (!argb.isEmpty()) {
                              w.writeEmptyElement(QStringLiteral("fgColor"));
                              w.writeAttribute(QStringLiteral("rgb"), argb);
                              w.writeEmptyElement(QStringLiteral("bgColor"));
                              w.writeAttribute(QStringLiteral("indexed"), QStringLiteral("64"));
                          }
                          w.writeEndElement();
                          w.writeEndElement();
                      };
                      w.writeStartElement(QStringLiteral("fills"));
                      // Header style i gets fill 2 + i, after the two reserved ones.
                      w.writeAttribute(QStringLiteral("count"), QString::number(2 + headerStyles.size()));
                      fill(QStringLiteral("none"), QString());
                      fill(QStringLiteral("gray125"), QString());
                      for (const SpreadsheetHeaderStyle& style : headerStyles)
                          fill(QStringLiteral("solid"), style.fillArgb);
                      w.writeEndElement();
                      // One empty border, because each cell style below must have a border to
                      // point to.
                      w.writeStartElement(QStringLiteral("borders"));
                      w.writeAttribute(QStringLiteral("count"), QStringLiteral("1"));
                      w.writeEmptyElement(QStringLiteral("border"));
                      w.writeEndElement();
                      // A cell's "s" is a position in this list, so the order written here has to
                      // match kDateXf, kFirstHeaderXf and amountXfOf. With one header style: 0
                      // general, 1 date, 2 header, 3 amount, count 4.
                      w.writeStartElement(QStringLiteral("cellXfs"));
                      w.writeAttribute(QStringLiteral("count"), QString::number(amountXfOf(headerStyles.size()) + 1));
                      for (const char* id : {"0", "164"}) {
                          w.writeEmptyElement(QStringLiteral("xf"));
                          w.writeAttribute(QStringLiteral("numFmtId"), QString::fromLatin1(id));
                          w.writeAttribute(QStringLiteral("fontId"), QStringLiteral("0"));
                          w.writeAttribute(QStringLiteral("fillId"), QStringLiteral("0"));
                          w.writeAttribute(QStringLiteral("borderId"), QStringLiteral("0"));
                          // Wrapped in a QByteArray so that the text is compared, not the
                          // pointers.
                          if (QByteArray(id) != "0")
                              w.writeAttribute(QStringLiteral("applyNumberFormat"), QStringLiteral("1"));
                      }
                      // Ties the lists together by position: the first header style is cell style
                      // 2 with font 1 and fill 2, the next is cell style 3 with font 2 and fill 3.
                      for (int i = 0; i < headerStyles.size(); ++i) {
                          w.writeStartElement(QStringLiteral("xf"));
                          w.writeAttribute(QStringLiteral("numFmtId"), QStringLiteral("0"));
                          w.writeAttribute(QStringLiteral("fontId"), QString::number(1 + i));
                          w.writeAttribute(QStringLiteral("fillId"), QString::number(2 + i));
                          w.writeAttribute(QStringLiteral("borderId"), QStringLiteral("0"));
                          w.writeAttribute(QStringLiteral("applyFont"), QStringLiteral("1"));
                          w.writeAttribute(QStringLiteral("applyFill"), QStringLiteral("1"));
                          w.writeAttribute(QStringLiteral("applyAlignment"), QStringLiteral("1"));
                          w.writeEmptyElement(QStringLiteral("alignment"));
                          w.writeAttribute(QStringLiteral("horizontal"), QStringLiteral("center"));
                          w.writeEndElement();
                      }
                      // The amounts: the format's own "#,##0.00".
                      w.writeEmptyElement(QStringLiteral("xf"));
                      w.writeAttribute(QStringLiteral("numFmtId"), QStringLiteral("4"));
                      w.writeAttribute(QStringLiteral("fontId"), QStringLiteral("0"));
                      w.writeAttribute(QStringLiteral("fillId"), QStringLiteral("0"));
                      w.writeAttribute(QStringLiteral("borderId"), QStringLiteral("0"));
                      w.writeAttribute(QStringLiteral("applyNumberFormat"), QStringLiteral("1"));
                      w.writeEndElement();
                      w.writeEndElement();
                  })});
    // indexOf finds every header, since headerStyles was collected from these same sheets. A sheet
    // without a header passes 0, which sheetXml takes as no style for its first row.
    for (int i = 0; i < sheets.size(); ++i)
        parts.append({QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1),
                      sheetXml(sheets[i],
                               sheets[i].header ? kFirstHeaderXf + int(headerStyles.indexOf(*sheets[i].header)) : 0,
                               amountXfOf(headerStyles.size()))});

    std::optional<QByteArray> bytes = archive::zipParts(parts);
    if (!bytes)
        throw SpreadsheetError(QStringLiteral("Classeur non écrit."));
    // Moves the bytes out of the optional instead of copying the whole workbook.
    return *std::move(bytes);
}

} // namespace zerya::services
