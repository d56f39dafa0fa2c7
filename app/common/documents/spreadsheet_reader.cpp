/*
 * Turns the bytes of a CSV text or an .xlsx workbook into rows of trimmed text cells, and reports
 * what it refuses as SpreadsheetError with a French message. The leading bytes choose the path:
 * CSV is decoded, its separator guessed and its fields split in one pass, while a workbook is read
 * part by part from its zip. The workbook's relations, shared strings and date styles must be
 * known before any sheet, because a cell holds just indexes into them. One zip object serves a
 * whole workbook, since it carries the running total of inflated bytes. Both paths end in the same
 * sparse rows, whose cells are sorted by column.
 */
#include "common/documents/spreadsheet_reader.h"

#include "platform/archive/zip_archive.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <optional>

namespace zerya::services {

// The message is stored as UTF-8, which message() relies on when it decodes what() back, accents
// included.
SpreadsheetError::SpreadsheetError(const QString& message)
    : std::runtime_error(message.toStdString())
{
}

QString spreadsheetFileTooLargeText()
{
    return QStringLiteral("Fichier trop volumineux : %1 Mo au plus.").arg(kSpreadsheetMaxFileBytes / (1024 * 1024));
}

void refuseOversizedFile(const QByteArray& bytes)
{
    if (bytes.size() > kSpreadsheetMaxFileBytes)
        throw SpreadsheetError(spreadsheetFileTooLargeText());
}

QByteArray readWithinFileBound(QIODevice& file)
{
    // The extra byte is what tells a file at the bound from a longer one: 20 971 520 bytes pass
    // refuseOversizedFile, 20 971 521 do not.
    return file.read(kSpreadsheetMaxFileBytes + 1);
}

QString spreadsheetNumberText(double value)
{
    // The bound keeps the cast within qint64, which ends near 9.2e18; infinities and NaN must not
    // reach the cast either. So 12.0 gives "12", while 12.5 goes on to the shortest form that
    // reads back as the same double.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e18)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// ---------------------------------------------------------------------------
// CSV

namespace {

QChar guessSeparator(const QString& text)
{
    // Counted outside quotes over the first lines (a title line may hold
    // no separator at all). Quotes count per line, so one stray quote
    // cannot hide the rest of the file.
    int semicolons = 0, commas = 0, tabs = 0, lines = 0;
    // A line break ends the quoted state and counts towards the 20 lines, but one inside quotes
    // does so too, as this scan does not follow fields over several lines.
    bool quoted = false;
    for (QChar c : text) {
        if (c == u'"')
            quoted = !quoted;
        else if (c == u'\n' && ++lines >= 20)
            break;
        else if (c == u'\n')
            quoted = false;
        else if (!quoted && c == u';')
            ++semicolons;
        else if (!quoted && c == u',')
            ++commas;
        else if (!quoted && c == u'\t')
            ++tabs;
    }
    // Ties go to the semicolon, then to the tab: "a;b,c" counts one of each and is split at the
    // semicolon. The comma is also the answer when no separator was seen, which leaves a file of
    // one column whole.
    if (semicolons >= commas && semicolons >= tabs && semicolons > 0)
        return u';';
    if (tabs >= commas && tabs > 0)
        return u'\t';
    return u',';
}

QString windows1252(const QByteArray& bytes)
{
    // Latin-1 except 0x80–0x9F; the five bytes Windows leaves undefined
    // keep their Latin-1 code.
    static constexpr char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char b : bytes) {
        // A plain char may be signed, so byte 0x80 could be negative and miss the table. As
        // unsigned it picks high[0], the euro sign, while 0xE9 lies outside the range and stays é.
        const auto u = static_cast<unsigned char>(b);
        *out++ = QChar(u >= 0x80 && u < 0xA0 ? high[u - 0x80] : char16_t(u));
    }
    return text;
}

QString decodeWith(QStringConverter::Encoding encoding, QByteArrayView bytes)
{
    // Each call gets the whole text, so no state is kept between calls and a sequence cut off at
    // the end is an error instead of being held back for more input.
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
    return decoder(bytes);
}

} // namespace

QString decodeCsv(const QByteArray& bytes)
{
    const QByteArrayView view(bytes);
    QString text;
    // The marks are tested before any guess: the two UTF-16 ones are not valid UTF-8 and would
    // otherwise end up read as Windows-1252.
    if (view.startsWith("\xFF\xFE"))
        text = decodeWith(QStringConverter::Utf16LE, view.sliced(2));
    else if (view.startsWith("\xFE\xFF"))
        text = decodeWith(QStringConverter::Utf16BE, view.sliced(2));
    else if (view.startsWith("\xEF\xBB\xBF"))
        text = decodeWith(QStringConverter::Utf8, view.sliced(3));
    else {
        // Text in Windows-1252 with accents is rarely valid UTF-8: in "été" the byte 0xE9
        // announces a sequence that the "t" does not continue. That error sends the whole text to
        // the other decoding, never just a part of it.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = utf8(view);
        if (utf8.hasError())
            text = windows1252(bytes);
    }
    // A mark still in front at this point would become part of the first field, and a heading
    // compared by name would not match.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

SpreadsheetRows readCsv(const QByteArray& bytes)
{
    return readCsvText(decodeCsv(bytes));
}

SpreadsheetRows readCsvText(const QString& text)
{
    SpreadsheetRows rows;
    if (text.isEmpty())
        return rows;
    const QChar sep = guessSeparator(text);

    // Each pass of the loop below reads one field and stops at a separator, a line break or the
    // end. `rowOpen` tells whether a row was begun and not yet stored, so "a\n" gives one row and
    // not a second, empty one. An empty line still gives a row, with one empty field.
    QStringList row;
    QString field;
    const qsizetype n = text.size();
    qsizetype i = 0;
    bool rowOpen = false;
    auto endField = [&] {
        row.append(field);
        field.clear();
    };
    auto endRow = [&] {
        endField();
        rows.append(row);
        row.clear();
        rowOpen = false;
    };
    while (i < n) {
        // Start of a field: a quote after optional blanks opens a quoted field.
        rowOpen = true;
        // The blanks are skipped with a second index, so a field that turns out to be unquoted
        // keeps them. A tab is no blank when it is the separator, or empty fields before a quote
        // would vanish.
        qsizetype j = i;
        while (j < n && (text[j] == u' ' || (text[j] == u'\t' && sep != u'\t')))
            ++j;
        bool closed = false;
        if (j < n && text[j] == u'"') {
            i = j + 1;
            while (i < n) {
                // Two quotes in a row stand for one: "a""b" in quotes reads as a"b. A single quote
                // closes the field, and separators or line breaks met before it are plain text.
                if (text[i] == u'"') {
                    if (i + 1 < n && text[i + 1] == u'"') {
                        field.append(u'"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                field.append(text[i++]);
            }
            if (!closed) {
                // A stray opening quote must not swallow the rest of the
                // file: read the field as plain text up to its line's end.
                field.clear();
                // Back to the opening quote, which then stays in the field as an ordinary
                // character.
                i = j;
            }
        }
        if (closed) {
            // Anything between the closing quote and the separator is kept.
            while (i < n && text[i] != sep && text[i] != u'\n' && text[i] != u'\r')
                field.append(text[i++]);
        } else {
            while (i < n && text[i] != sep && text[i] != u'\n' && text[i] != u'\r')
                field.append(text[i++]);
        }
        if (i >= n)
            break;
        if (text[i] == sep) {
            endField();
            ++i;
            // A separator as the very last character still promises a field: "a;" gives "a" and an
            // empty text. The loop would not run again to add it.
            if (i >= n)
                endRow();
            continue;
        }
        // Line break: \n, \r\n or \r.
        if (text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        ++i;
        endRow();
    }
    // The last line has no line break after it, so its pending field and row are stored here.
    if (rowOpen)
        endRow();
    return rows;
}

// ---------------------------------------------------------------------------
// XLSX

QString SpreadsheetRow::at(int column) const
{
    // The binary search needs the cells sorted by column, each column once; putCell keeps them so
    // for workbooks, and the CSV path appends them left to right.
    const auto it = std::lower_bound(cells.begin(), cells.end(), column,
                                     [](const SpreadsheetCell& cell, int c) { return cell.column < c; });
    return it != cells.end() && it->column == column ? it->text : QString();
}

namespace {

QString megabytes(qint64 bytes)
{
    return QString::number(bytes / (1024 * 1024));
}

// A part's name as a message shows it: the workbook names its parts, at
// any length.
QString shownPart(const QString& name)
{
    // The cut name is 59 characters plus the ellipsis, so at most 60 in all.
    return name.size() <= 60 ? name : name.left(59) + QChar(0x2026);
}

// The parts of one workbook, by name. The total of inflated bytes lives here and grows with each
// read, so the limit for the whole workbook holds only while all its parts are read through the
// same object.
class Zip {
public:
    explicit Zip(const QByteArray& bytes) : m_zip(archive::openZip(bytes))
    {
        if (!m_zip)
            throw SpreadsheetError(QStringLiteral("Ce fichier n'est pas un classeur Excel (.xlsx)."));
        // The names are kept as a set so that has() can tell an optional part is absent
        // beforehand; read() treats a missing part as an error.
        const QStringList names = m_zip->names();
        m_names = QSet<QString>(names.begin(), names.end());
    }

    bool has(const QString& name) const { return m_names.contains(name); }

    // Inflated piece by piece: a part that would grow past the limits is
    // refused before it takes the memory, whatever its header claims.
    QByteArray read(const QString& name)
    {
        const QString shown = shownPart(name);
        QByteArray data;
        // Both limits are checked before the piece is appended. The second counts the parts read
        // earlier too: after two parts of 60 MB, a third may take just 8 MB of the 128.
        const auto take = [&](const char* chunk, qint64 n) {
            if (data.size() + n > kSpreadsheetMaxPartBytes)
                throw SpreadsheetError(QStringLiteral("Classeur trop volumineux : %1 dépasse %2 Mo une fois "
                                                      "décompressé.")
                                           .arg(shown, megabytes(kSpreadsheetMaxPartBytes)));
            if (m_inflated + n > kSpreadsheetMaxWorkbookBytes)
                throw SpreadsheetError(QStringLiteral("Classeur trop volumineux : plus de %1 Mo une fois "
                                                      "décompressé.")
                                           .arg(megabytes(kSpreadsheetMaxWorkbookBytes)));
            data.append(chunk, n);
            m_inflated += n;
            return true;
        };
        switch (m_zip->read(name, take)) {
        case archive::ZipReader::Read::Done:
            return data;
        case archive::ZipReader::Read::Missing:
            throw SpreadsheetError(QStringLiteral("Classeur incomplet : %1 manquant.").arg(shown));
        case archive::ZipReader::Read::Unreadable:
            throw SpreadsheetError(QStringLiteral("Classeur illisible : %1.").arg(shown));
        case archive::ZipReader::Read::Damaged:
        case archive::ZipReader::Read::Stopped:
            break;
        }
        throw SpreadsheetError(QStringLiteral("Classeur endommagé : %1.").arg(shown));
    }

private:
    std::unique_ptr<archive::ZipReader> m_zip;
    QSet<QString> m_names;
    qint64 m_inflated = 0;
};

void failOnXmlError(const QXmlStreamReader& xml, const QString& part)
{
    // A reader that meets an error also reports atEnd(), so the loops over a part end as if it
    // were complete. Without this check after them, a cut part would pass for a shorter one.
    if (xml.hasError())
        throw SpreadsheetError(QStringLiteral("Classeur illisible : %1 (%2).").arg(shownPart(part), xml.errorString()));
}

// Text of a <si> or <is>: every <t> except phonetic runs.
QString richText(QXmlStreamReader& xml)
{
    // Copied, because the view that name() returns does not outlive the next read. The reader must
    // stand on the opening tag; the loop stops at the closing tag of the same name, leaving the
    // reader there for the caller.
    const QString end = xml.name().toString();
    QString text;
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"rPh")
                ++phonetic;
            else if (xml.name() == u"t" && phonetic == 0)
                text += xml.readElementText();
        } else if (xml.isEndElement()) {
            if (xml.name() == u"rPh")
                --phonetic;
            else if (xml.name() == end)
                break;
        }
    }
    return text;
}

QStringList sharedStrings(Zip& zip, const QString& part)
{
    // Cells refer to these by position, so an empty <si> must still add an empty string. The part
    // may be absent, as in a workbook of numbers alone.
    QStringList strings;
    if (!zip.has(part))
        return strings;
    QXmlStreamReader xml(zip.read(part));
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"si")
            strings.append(richText(xml));
    }
    failOnXmlError(xml, part);
    return strings;
}

bool isDateFormatCode(const QString& code)
{
    // Date letters outside quoted literals, escapes and [colour] brackets.
    bool quoted = false;
    // Brackets are skipped because colour names hold date letters: the "d" in "[Red]0.00" must not
    // make a date of a price.
    int bracket = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'"') {
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (c == u'\\') {
            // The character after a backslash is literal, so it is stepped over with it.
            ++i;
        } else if (c == u'[') {
            ++bracket;
        } else if (c == u']') {
            --bracket;
        } else if (bracket == 0) {
            const QChar l = c.toLower();
            // An "m" may mean months or minutes, and an "h" anywhere in the code decides for
            // minutes: "mmm" is a date, "h:mm" is not. A "d" or "y" settles it alone, as in
            // "dd/mm/yyyy h:mm".
            if (l == u'd' || l == u'y' || (l == u'm' && !code.contains(u'h', Qt::CaseInsensitive)))
                return true;
        }
    }
    return false;
}

// Whether each cell style index shows a date.
QList<bool> dateStyles(Zip& zip)
{
    QList<bool> styles;
    const QString part = QStringLiteral("xl/styles.xml");
    if (!zip.has(part))
        return styles;
    QHash<int, bool> custom;
    QXmlStreamReader xml(zip.read(part));
    // <xf> also appears under cellStyleXfs, which cells do not index. Counting those would shift
    // every style number.
    bool inCellXfs = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"numFmt") {
                const auto a = xml.attributes();
                custom.insert(a.value(QLatin1String("numFmtId")).toInt(), isDateFormatCode(a.value(QLatin1String("formatCode")).toString()));
            } else if (xml.name() == u"cellXfs") {
                inCellXfs = true;
            } else if (inCellXfs && xml.name() == u"xf") {
                const int id = xml.attributes().value(QLatin1String("numFmtId")).toInt();
                // Formats the workbook does not define are known by id alone. A definition in
                // `custom` wins over these ranges, which works in one pass because the number
                // formats come before cellXfs in the part.
                const bool builtinDate = (id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36)
                                         || (id >= 50 && id <= 58);
                styles.append(custom.contains(id) ? custom.value(id) : builtinDate);
            }
        } else if (xml.isEndElement() && xml.name() == u"cellXfs") {
            inCellXfs = false;
        }
    }
    failOnXmlError(xml, part);
    return styles;
}

struct SheetRef {
    QString name;
    QString path;
};

// What the workbook's own parts say before any sheet is opened: where the sheets are, in order,
// where the shared strings are, and which day the dates count from. The usual path of the shared
// strings stands unless a relation names another.
struct WorkbookParts {
    QList<SheetRef> sheets;
    QString sharedStrings = QStringLiteral("xl/sharedStrings.xml");
    bool date1904 = false;
};

// Gives the name as the zip lists it, without a leading slash: "/xl/worksheets/sheet1.xml" and
// "worksheets/sheet1.xml" both become "xl/worksheets/sheet1.xml".
QString resolveTarget(const QString& target)
{
    if (target.startsWith(u'/'))
        return target.mid(1);
    return QStringLiteral("xl/") + target;
}

WorkbookParts workbookParts(Zip& zip)
{
    WorkbookParts parts;
    // From relation id to part name. The relations are read first because a <sheet> gives its name
    // and a relation id, not its path.
    QHash<QString, QString> targets;
    {
        const QString part = QStringLiteral("xl/_rels/workbook.xml.rels");
        QXmlStreamReader xml(zip.read(part));
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"Relationship") {
                const auto a = xml.attributes();
                const QString target = resolveTarget(a.value(QLatin1String("Target")).toString());
                targets.insert(a.value(QLatin1String("Id")).toString(), target);
                // Some writers keep the shared strings under another name.
                if (a.value(QLatin1String("Type")).endsWith(u"/sharedStrings"))
                    parts.sharedStrings = target;
            }
        }
        failOnXmlError(xml, part);
    }
    const QString part = QStringLiteral("xl/workbook.xml");
    QXmlStreamReader xml(zip.read(part));
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const auto a = xml.attributes();
        if (xml.name() == u"workbookPr") {
            const auto v = a.value(QLatin1String("date1904"));
            parts.date1904 = v == u"1" || v == u"true";
        } else if (xml.name() == u"sheet") {
            QString rid;
            // The relation id carries a namespace prefix the writer may choose, so it is matched
            // by its local name; sheetId has another local name and is not mistaken for it.
            for (const auto& attr : a)
                if (attr.name() == u"id")
                    rid = attr.value().toString();
            // A sheet whose relation is not listed has no part to read and is left out.
            if (targets.contains(rid))
                parts.sheets.append({a.value(QLatin1String("name")).toString(), targets.value(rid)});
        }
    }
    failOnXmlError(xml, part);
    return parts;
}

// "AB12" → 27 (0-based column); -1 without letters; kSpreadsheetMaxColumns
// for anything past the last column, however long the name.
int columnOf(QStringView ref)
{
    int col = 0;
    bool any = false;
    for (QChar c : ref) {
        const char16_t u = c.unicode();
        int letter = 0;
        if (u >= u'A' && u <= u'Z')
            letter = u - u'A' + 1;
        else if (u >= u'a' && u <= u'z')
            letter = u - u'a' + 1;
        else
            break;
        // Letters are digits from 1 to 26 in base 26: for "AB", A gives 1, then 1 * 26 + 2 = 28,
        // and one less is 27.
        col = col * 26 + letter;
        any = true;
        // Stopping here keeps a long name from overflowing the int. "XFD" is 16384 and passes,
        // giving 16383; "XFE" gives 16384, which readSheet refuses.
        if (col > kSpreadsheetMaxColumns)
            return kSpreadsheetMaxColumns;
    }
    return any ? col - 1 : -1;
}

QString cellColumnName(int col)
{
    // The reverse of columnOf, for messages. With 27, c is 28: 27 % 26 gives "B", then c is 1 and
    // gives "A" in front.
    QString name;
    for (int c = col + 1; c > 0; c = (c - 1) / 26)
        name.prepend(QChar(u'A' + (c - 1) % 26));
    return name;
}

// A row's "r" (from 1), kept at most one past the last row; none when it
// is missing or not a whole number.
std::optional<qsizetype> rowNumberOf(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    qsizetype number = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // Clamped at each digit, so no length of text overflows. The result, 1 048 577, is still
        // past the last row and makes readSheet refuse it.
        number = std::min<qsizetype>(number * 10 + (c.unicode() - u'0'), kSpreadsheetMaxRows + 1);
    }
    return number;
}

// Serials Excel shows as dates: from its day 0 to 9999-12-31.
bool isDateSerial(double serial)
{
    return serial >= 0 && serial < 2958466;
}

QString dateText(double serial, bool date1904)
{
    // Excel counts a 29 February 1900 that never was, so starting at 30 December 1899 makes
    // serials from 61 (1 March 1900) on come out right: 45292 is 2024-01-01. In the 1904 system,
    // serial 0 is the first of January itself.
    const QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    const double day = std::floor(serial);
    const QDate date = base.addDays(static_cast<qint64>(day));
    // The part after the point is the time of day: 45292.5 gives "2024-01-01 12:00:00". A whole
    // serial is written without a time, and the small tolerance absorbs rounding noise in the
    // stored number.
    const double fraction = serial - day;
    if (fraction <= 1e-9)
        return date.toString(QStringLiteral("yyyy-MM-dd"));
    const int seconds = static_cast<int>(std::lround(fraction * 86400.0)) % 86400;
    return date.toString(QStringLiteral("yyyy-MM-dd")) + u' '
           + QTime(0, 0).addSecs(seconds).toString(QStringLiteral("HH:mm:ss"));
}

// Cells normally come left to right and are appended at once. One out of order is inserted in its
// place, and a second text for the same column replaces the first, so the list stays sorted
// without duplicates, as SpreadsheetRow::at needs.
void putCell(QList<SpreadsheetCell>& cells, int column, QString text)
{
    if (cells.isEmpty() || cells.last().column < column) {
        cells.append({column, std::move(text)});
        return;
    }
    const auto it = std::lower_bound(cells.begin(), cells.end(), column,
                                     [](const SpreadsheetCell& cell, int c) { return cell.column < c; });
    if (it != cells.end() && it->column == column)
        it->text = std::move(text);
    else
        cells.insert(it, {column, std::move(text)});
}

// What a sheet needs from the rest of the workbook. The lists are held by reference, so they must
// outlive the reading of the sheets.
struct SheetContext {
    const QStringList& strings;
    const QList<bool>& dates;
    bool date1904 = false;
};

// A number as the workbook stores it, when it is a whole number written in
// plain digits: its digits without leading zeros. A double would keep only
// 15 to 17 of them, and barcodes run to 20.
std::optional<QString> plainIntegerText(const QString& stored)
{
    const QStringView v = QStringView(stored).trimmed();
    const qsizetype sign = v.startsWith(u'-') ? 1 : 0;
    // Nothing at all, or a lone minus sign, is not a number.
    if (v.size() == sign)
        return std::nullopt;
    for (qsizetype i = sign; i < v.size(); ++i)
        if (v[i] < u'0' || v[i] > u'9')
            return std::nullopt;
    qsizetype start = sign;
    // The last digit is never dropped, so "000" keeps one zero. "-007" becomes "-7", and "-0"
    // becomes plain "0" below; "1.0" and "1E5" were already turned away by the digit check.
    while (start < v.size() - 1 && v[start] == u'0')
        ++start;
    const QStringView digits = v.sliced(start);
    if (digits == u"0")
        return QStringLiteral("0");
    return (sign ? QStringLiteral("-") : QString()) + digits.toString();
}

// Fills the sheet's rows that hold cells, placed from 0, and its row count.
void readSheet(Zip& zip, const QString& path, const SheetContext& context, SpreadsheetSheetRows& out)
{
    QXmlStreamReader xml(zip.read(path));
    SpreadsheetRow row;
    bool inRow = false;
    // Two counts are kept: `rowIndex` follows the numbers the sheet gives and serves the messages,
    // `next` makes the positions rise whatever those numbers are.
    qsizetype rowIndex = -1; // as the sheet numbers it, from 0
    qsizetype next = 0;      // the place after the last row read
    int col = 0;
    QString type;
    int style = 0;
    QString value;
    bool inCell = false;
    const auto beyondRows = [] {
        return SpreadsheetError(QStringLiteral("Classeur illisible : une ligne dépasse la dernière ligne possible "
                                               "(1 048 576)."));
    };
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto name = xml.name();
            if (name == u"row") {
                const std::optional<qsizetype> r = rowNumberOf(xml.attributes().value(QLatin1String("r")));
                // A row without a usable number follows the one before it. Zero is no valid number
                // either, as rows count from 1.
                rowIndex = r && *r > 0 ? *r - 1 : rowIndex + 1;
                if (rowIndex >= kSpreadsheetMaxRows)
                    throw beyondRows();
                // Rows out of order keep the order they come in.
                row.position = std::max(rowIndex, next);
                row.cells.clear();
                inRow = true;
                col = 0;
            } else if (name == u"c") {
                const auto a = xml.attributes();
                const int c = columnOf(a.value(QLatin1String("r")));
                // A cell without a reference takes the column after the previous cell, which `col`
                // already holds.
                if (c >= 0)
                    col = c;
                if (col >= kSpreadsheetMaxColumns)
                    throw SpreadsheetError(QStringLiteral("Classeur illisible : une cellule dépasse la dernière "
                                                          "colonne possible (XFD)."));
                type = a.value(QLatin1String("t")).toString();
                style = a.value(QLatin1String("s")).toInt();
                // A cell may have no <v> at all, only a style; it must not inherit the text of the
                // cell before.
                value.clear();
                inCell = true;
            } else if (inCell && name == u"v") {
                value = xml.readElementText();
            } else if (inCell && name == u"is") {
                value = richText(xml);
            }
        } else if (xml.isEndElement()) {
            const auto name = xml.name();
            if (name == u"c" && inCell) {
                QString text;
                // The type tells what `value` is: an index into the shared strings, a boolean,
                // text to keep as written, or, when there is none of these, a number.
                if (type == u"s") {
                    if (!value.trimmed().isEmpty()) {
                        bool ok = false;
                        const qlonglong index = value.trimmed().toLongLong(&ok);
                        // With three shared strings the valid indexes are 0 to 2. Anything else
                        // stops the reading, as an empty cell would hide the loss from the user.
                        if (!ok || index < 0 || index >= context.strings.size())
                            throw SpreadsheetError(
                                QStringLiteral("Classeur endommagé : la cellule %1%2 renvoie à un texte partagé "
                                               "qui n'existe pas.")
                                    .arg(cellColumnName(col))
                                    .arg(rowIndex + 1));
                        text = context.strings.at(index);
                    }
                } else if (type == u"b") {
                    text = value.trimmed() == u"1" ? QStringLiteral("true") : QStringLiteral("false");
                } else if (type == u"str" || type == u"inlineStr" || type == u"e" || type == u"d") {
                    text = value;
                } else if (!value.isEmpty()) {
                    // The order matters. A date is stored as an ordinary serial, so its style must
                    // be looked at before the digits, or 45292 would show as a number. Whole
                    // digits come next, to keep those a double would lose. What remains, such as
                    // "1E3", goes through the double and gives "1000".
                    bool ok = false;
                    const double number = value.toDouble(&ok);
                    if (!ok)
                        text = value;
                    else if (style >= 0 && style < context.dates.size() && context.dates.at(style)
                             && isDateSerial(number))
                        text = dateText(number, context.date1904);
                    else if (const std::optional<QString> digits = plainIntegerText(value))
                        text = *digits;
                    else
                        text = spreadsheetNumberText(number);
                }
                // A blank cell is not stored, yet the column still advances so that the next cell
                // without a reference lands in its place.
                text = text.trimmed();
                if (inRow && !text.isEmpty())
                    putCell(row.cells, col, std::move(text));
                ++col;
                inCell = false;
            } else if (name == u"row" && inRow) {
                // Counted before the row is dropped for having no cells, so empty rows still take
                // up their place in the sheet.
                next = row.position + 1;
                if (!row.cells.isEmpty())
                    out.rows.append(std::move(row));
                // The row may have been moved from, so it is given a fresh value before it is used
                // again.
                row = {};
                inRow = false;
            }
        }
    }
    failOnXmlError(xml, path);
    out.rowCount = next;
}

bool isZip(const QByteArray& bytes)
{
    // The second signature is that of an archive with no entries; it too is handled as a workbook,
    // not as CSV text.
    return bytes.startsWith("PK\x03\x04") || bytes.startsWith("PK\x05\x06");
}

// The compound file of the old binary formats (.xls, .doc).
bool isCompoundFile(const QByteArray& bytes)
{
    return bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
}

} // namespace

QList<SpreadsheetSheetRows> readXlsxSheets(const QByteArray& bytes)
{
    // The order is needed: the workbook's parts name the shared strings, and every sheet reads
    // from the strings and the styles. Any part that fails throws, so no partial list of sheets is
    // returned.
    Zip zip(bytes);
    const WorkbookParts parts = workbookParts(zip);
    const QStringList strings = sharedStrings(zip, parts.sharedStrings);
    const QList<bool> dates = dateStyles(zip);
    const SheetContext context{strings, dates, parts.date1904};
    QList<SpreadsheetSheetRows> sheets;
    for (const SheetRef& ref : parts.sheets) {
        SpreadsheetSheetRows sheet;
        sheet.name = ref.name;
        readSheet(zip, ref.path, context, sheet);
        sheets.append(std::move(sheet));
    }
    return sheets;
}

QList<SpreadsheetRow> readXlsx(const QByteArray& bytes)
{
    QList<SpreadsheetRow> rows;
    qsizetype first = 0;
    for (SpreadsheetSheetRows& sheet : readXlsxSheets(bytes)) {
        for (SpreadsheetRow& row : sheet.rows) {
            // Positions within a sheet become positions in the whole workbook: after a first sheet
            // of 10 rows, the first row of the second is at 10. The count includes rows without
            // cells, so a gap at a sheet's end is kept.
            row.position += first;
            rows.append(std::move(row));
        }
        first += sheet.rowCount;
    }
    return rows;
}

QList<SpreadsheetSheetRows> readSpreadsheetFile(const QByteArray& bytes)
{
    // The binary signatures are tested first because decodeCsv accepts any bytes and would turn a
    // workbook into meaningless text.
    if (isZip(bytes))
        return readXlsxSheets(bytes);
    if (isCompoundFile(bytes))
        throw SpreadsheetError(QStringLiteral("Ancien format Excel (.xls), non pris en charge. Enregistrez le classeur "
                                              "au format .xlsx ou CSV."));
    const QString text = decodeCsv(bytes);
    // Text holds no NUL character: this is some other kind of file.
    if (text.contains(QChar(0)))
        throw SpreadsheetError(QStringLiteral("Ce fichier n'est ni un classeur Excel (.xlsx) ni un fichier CSV."));
    SpreadsheetSheetRows sheet;
    const SpreadsheetRows lines = readCsvText(text);
    for (qsizetype r = 0; r < lines.size(); ++r) {
        SpreadsheetRow row;
        row.position = r;
        const QStringList& fields = lines.at(r);
        // Fields past the last possible column are left out here, whereas a workbook that reaches
        // so far is refused.
        for (qsizetype c = 0; c < fields.size() && c < kSpreadsheetMaxColumns; ++c) {
            const QString cell = fields.at(c).trimmed();
            if (!cell.isEmpty())
                row.cells.append({static_cast<int>(c), cell});
        }
        if (!row.cells.isEmpty())
            sheet.rows.append(std::move(row));
    }
    // Blank lines are not stored as rows but still count, so positions match the rows of the CSV
    // text: with a blank second line, the third keeps position 2.
    sheet.rowCount = lines.size();
    return {sheet};
}

} // namespace zerya::services
