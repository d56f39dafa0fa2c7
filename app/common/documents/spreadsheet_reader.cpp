#include "common/documents/spreadsheet_reader.h"

#include <quazip.h>
#include <quazipfile.h>

#include <QBuffer>
#include <QDate>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <cmath>

namespace zerya::services {

SpreadsheetError::SpreadsheetError(const QString& message)
    : std::runtime_error(message.toStdString())
{
}

QString spreadsheetNumberText(double value)
{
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
    if (semicolons >= commas && semicolons >= tabs && semicolons > 0)
        return u';';
    if (tabs >= commas && tabs > 0)
        return u'\t';
    return u',';
}

} // namespace

SpreadsheetRows readCsv(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    SpreadsheetRows rows;
    if (text.isEmpty())
        return rows;
    const QChar sep = guessSeparator(text);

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
        qsizetype j = i;
        while (j < n && (text[j] == u' ' || (text[j] == u'\t' && sep != u'\t')))
            ++j;
        bool closed = false;
        if (j < n && text[j] == u'"') {
            i = j + 1;
            while (i < n) {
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
    if (rowOpen)
        endRow();
    return rows;
}

// ---------------------------------------------------------------------------
// XLSX

namespace {

class Zip {
public:
    explicit Zip(const QByteArray& bytes)
        : m_bytes(bytes)
    {
        m_buffer.setBuffer(&m_bytes);
        m_zip.setIoDevice(&m_buffer);
        if (!m_zip.open(QuaZip::mdUnzip))
            throw SpreadsheetError(QStringLiteral("Classeur illisible (format non reconnu)."));
        const QStringList names = m_zip.getFileNameList();
        m_names = QSet<QString>(names.begin(), names.end());
    }
    ~Zip() { m_zip.close(); }

    bool has(const QString& name) const { return m_names.contains(name); }

    QByteArray read(const QString& name)
    {
        if (!m_zip.setCurrentFile(name))
            throw SpreadsheetError(QStringLiteral("Classeur incomplet : %1 manquant.").arg(name));
        QuaZipFile file(&m_zip);
        if (!file.open(QIODevice::ReadOnly))
            throw SpreadsheetError(QStringLiteral("Classeur illisible : %1.").arg(name));
        QByteArray data = file.readAll();
        file.close();
        if (file.getZipError() != 0)
            throw SpreadsheetError(QStringLiteral("Classeur endommagé : %1.").arg(name));
        return data;
    }

private:
    QByteArray m_bytes;
    QBuffer m_buffer;
    QuaZip m_zip;
    QSet<QString> m_names;
};

void failOnXmlError(const QXmlStreamReader& xml, const QString& part)
{
    if (xml.hasError())
        throw SpreadsheetError(QStringLiteral("Classeur illisible : %1 (%2).").arg(part, xml.errorString()));
}

// Text of a <si> or <is>: every <t> except phonetic runs.
QString richText(QXmlStreamReader& xml)
{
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

QStringList sharedStrings(Zip& zip)
{
    QStringList strings;
    const QString part = QStringLiteral("xl/sharedStrings.xml");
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
    int bracket = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'"') {
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (c == u'\\') {
            ++i;
        } else if (c == u'[') {
            ++bracket;
        } else if (c == u']') {
            --bracket;
        } else if (bracket == 0) {
            const QChar l = c.toLower();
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

QString resolveTarget(const QString& target)
{
    if (target.startsWith(u'/'))
        return target.mid(1);
    return QStringLiteral("xl/") + target;
}

QList<SheetRef> sheets(Zip& zip, bool* date1904)
{
    QHash<QString, QString> targets;
    {
        const QString part = QStringLiteral("xl/_rels/workbook.xml.rels");
        QXmlStreamReader xml(zip.read(part));
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"Relationship") {
                const auto a = xml.attributes();
                targets.insert(a.value(QLatin1String("Id")).toString(), resolveTarget(a.value(QLatin1String("Target")).toString()));
            }
        }
        failOnXmlError(xml, part);
    }
    QList<SheetRef> list;
    const QString part = QStringLiteral("xl/workbook.xml");
    QXmlStreamReader xml(zip.read(part));
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const auto a = xml.attributes();
        if (xml.name() == u"workbookPr") {
            const auto v = a.value(QLatin1String("date1904"));
            *date1904 = v == u"1" || v == u"true";
        } else if (xml.name() == u"sheet") {
            QString rid;
            for (const auto& attr : a)
                if (attr.name() == u"id")
                    rid = attr.value().toString();
            if (targets.contains(rid))
                list.append({a.value(QLatin1String("name")).toString(), targets.value(rid)});
        }
    }
    failOnXmlError(xml, part);
    return list;
}

// "AB12" → 27 (0-based column); -1 without letters.
int columnOf(QStringView ref)
{
    int col = 0;
    bool any = false;
    for (QChar c : ref) {
        if (c.isLetter()) {
            col = col * 26 + (c.toUpper().unicode() - 'A' + 1);
            any = true;
        } else {
            break;
        }
    }
    return any ? col - 1 : -1;
}

QString dateText(double serial, bool date1904)
{
    const QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    const double day = std::floor(serial);
    const QDate date = base.addDays(static_cast<qint64>(day));
    const double fraction = serial - day;
    if (fraction <= 1e-9)
        return date.toString(QStringLiteral("yyyy-MM-dd"));
    const int seconds = static_cast<int>(std::lround(fraction * 86400.0)) % 86400;
    return date.toString(QStringLiteral("yyyy-MM-dd")) + u' '
           + QTime(0, 0).addSecs(seconds).toString(QStringLiteral("HH:mm:ss"));
}

SpreadsheetRows readSheet(Zip& zip, const QString& path, const QStringList& strings,
                          const QList<bool>& dates, bool date1904)
{
    SpreadsheetRows rows;
    QXmlStreamReader xml(zip.read(path));
    QStringList row;
    int rowIndex = -1;
    int col = 0;
    QString type;
    int style = 0;
    QString value;
    bool inCell = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto name = xml.name();
            if (name == u"row") {
                const int r = xml.attributes().value(QLatin1String("r")).toInt();
                rowIndex = r > 0 ? r - 1 : rowIndex + 1;
                while (rows.size() < rowIndex)
                    rows.append(QStringList());
                row.clear();
                col = 0;
            } else if (name == u"c") {
                const auto a = xml.attributes();
                const int c = columnOf(a.value(QLatin1String("r")));
                if (c >= 0)
                    col = c;
                type = a.value(QLatin1String("t")).toString();
                style = a.value(QLatin1String("s")).toInt();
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
                if (type == u"s") {
                    const int idx = value.toInt();
                    text = idx >= 0 && idx < strings.size() ? strings.at(idx) : QString();
                } else if (type == u"b") {
                    text = value.trimmed() == u"1" ? QStringLiteral("true") : QStringLiteral("false");
                } else if (type == u"str" || type == u"inlineStr" || type == u"e" || type == u"d") {
                    text = value;
                } else if (!value.isEmpty()) {
                    bool ok = false;
                    const double number = value.toDouble(&ok);
                    if (!ok)
                        text = value;
                    else if (style >= 0 && style < dates.size() && dates.at(style))
                        text = dateText(number, date1904);
                    else
                        text = spreadsheetNumberText(number);
                }
                while (row.size() < col)
                    row.append(QString());
                if (row.size() == col)
                    row.append(text.trimmed());
                else
                    row[col] = text.trimmed();
                ++col;
                inCell = false;
            } else if (name == u"row") {
                rows.append(row);
                row.clear();
            }
        }
    }
    failOnXmlError(xml, path);
    return rows;
}

} // namespace

SpreadsheetRows readXlsx(const QByteArray& bytes)
{
    Zip zip(bytes);
    bool date1904 = false;
    const QList<SheetRef> refs = sheets(zip, &date1904);
    const QStringList strings = sharedStrings(zip);
    const QList<bool> dates = dateStyles(zip);
    SpreadsheetRows rows;
    for (const SheetRef& ref : refs)
        rows += readSheet(zip, ref.path, strings, dates, date1904);
    return rows;
}

} // namespace zerya::services
