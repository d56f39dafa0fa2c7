/*
 * Converts rich text between delta operations (a JSON array of inserts with attributes) and a
 * QTextDocument, and applies formatting commands to such a document. Loading turns attributes into
 * Qt formats and also keeps stored forms as custom format properties; saving reads those back, so
 * values Qt can't express survive. The formatting commands go the same way round: format to
 * attributes, one key changed, attributes to a new format. Lists are the exception, as they live
 * in QTextList objects and not in the formats alone. An attribute handled on one side therefore
 * needs its counterpart on the other.
 */
#include "contracts/services/contract_delta.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <algorithm>
#include <optional>

namespace zerya::services {

namespace {

// Where the stored form of an attribute waits in a format.
enum DeltaProperty {
    // The original text is kept beside what Qt shows. A color "red" sets a red brush, which alone
    // would be saved as "#ff0000"; with the property it is saved as "red" again.
    kDeltaFont = QTextFormat::UserProperty + 101,
    kDeltaSize,
    kDeltaColor,
    kDeltaBackground,
    kDeltaInlineExtra,
    kDeltaEmbed,
    kDeltaList,
    kDeltaHeader,
    kDeltaBlockExtra,
};

// Stands for an embedded object in the text, one character each; the object itself travels in the
// character's kDeltaEmbed property.
constexpr QChar kDeltaObjectChar = QChar(0xFFFC);

// QJsonDocument holds an object or an array at its root and nothing else, and the format
// properties here are kept as text: 14 becomes "[14]".
QString deltaCompact(const QJsonValue& value)
{
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    // A scalar travels inside a one-element array.
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
}

// Unpacks what deltaCompact made: "[14]" gives 14 again. Unreadable text ends as an empty array,
// which toObject() turns into an empty object.
QJsonValue deltaUncompact(const QString& text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (doc.isObject())
        return doc.object();
    if (doc.isArray() && doc.array().size() == 1)
        return doc.array().first();
    return doc.array();
}

// Builds the look of a run from its attributes. A key that is unknown, or whose value has an
// unexpected type such as "bold": "yes", goes into the extra bundle and can be saved again
// unchanged.
QTextCharFormat deltaCharFormat(const QJsonObject& attrs)
{
    QTextCharFormat f;
    QJsonObject extra;
    for (auto it = attrs.begin(); it != attrs.end(); ++it) {
        const QString key = it.key();
        const QJsonValue v = it.value();
        if (key == QStringLiteral("bold") && v.isBool()) {
            f.setFontWeight(v.toBool() ? QFont::Bold : QFont::Normal);
        } else if (key == QStringLiteral("italic") && v.isBool()) {
            f.setFontItalic(v.toBool());
        } else if (key == QStringLiteral("underline") && v.isBool()) {
            f.setFontUnderline(v.toBool());
        } else if (key == QStringLiteral("strike") && v.isBool()) {
            f.setFontStrikeOut(v.toBool());
        } else if (key == QStringLiteral("font") && v.isString()) {
            f.setFontFamilies(QStringList{v.toString()});
            f.setProperty(kDeltaFont, v.toString());
        } else if (key == QStringLiteral("size")) {
            // A number is taken as points. Text is tried as a name, then as a number, which wins:
            // "large" gives 14, "12" gives 12, "12px" gives 0 and so no point size, while its
            // stored form is kept.
            double points = v.isDouble() ? v.toDouble() : deltaNamedSize(v.toString());
            if (v.isString()) {
                bool ok = false;
                const double number = v.toString().trimmed().toDouble(&ok);
                if (ok)
                    points = number;
            }
            if (points > 0)
                f.setFontPointSize(points);
            f.setProperty(kDeltaSize, deltaCompact(v));
        } else if (key == QStringLiteral("color") && v.isString()) {
            if (const QColor c(v.toString()); c.isValid())
                f.setForeground(c);
            f.setProperty(kDeltaColor, v.toString());
        } else if (key == QStringLiteral("background") && v.isString()) {
            if (const QColor c(v.toString()); c.isValid())
                f.setBackground(c);
            f.setProperty(kDeltaBackground, v.toString());
        } else if (key == QStringLiteral("link") && v.isString()) {
            f.setAnchor(true);
            f.setAnchorHref(v.toString());
        } else {
            extra.insert(key, v);
        }
    }
    if (!extra.isEmpty())
        f.setProperty(kDeltaInlineExtra, deltaCompact(extra));
    return f;
}

// The reverse of deltaCharFormat. A stored form wins over the Qt property beside it, so code that
// changes a font or color directly must also drop or replace the kDelta property, or the old value
// is saved.
QJsonObject deltaInlineAttributes(const QTextCharFormat& f)
{
    QJsonObject a;
    // Laid down first, so that the live formatting below replaces an extra of the same key.
    if (f.hasProperty(kDeltaInlineExtra))
        a = deltaUncompact(f.stringProperty(kDeltaInlineExtra)).toObject();
    if (f.fontWeight() >= QFont::Bold)
        a.insert(QStringLiteral("bold"), true);
    if (f.fontItalic())
        a.insert(QStringLiteral("italic"), true);
    if (f.fontUnderline())
        a.insert(QStringLiteral("underline"), true);
    if (f.fontStrikeOut())
        a.insert(QStringLiteral("strike"), true);
    if (f.hasProperty(kDeltaFont))
        a.insert(QStringLiteral("font"), f.stringProperty(kDeltaFont));
    else if (!f.fontFamilies().toStringList().isEmpty() && f.hasProperty(QTextFormat::FontFamilies))
        a.insert(QStringLiteral("font"), f.fontFamilies().toStringList().first());
    if (f.hasProperty(kDeltaSize))
        a.insert(QStringLiteral("size"), deltaUncompact(f.stringProperty(kDeltaSize)));
    if (f.hasProperty(kDeltaColor))
        a.insert(QStringLiteral("color"), f.stringProperty(kDeltaColor));
    else if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
        a.insert(QStringLiteral("color"), f.foreground().color().name());
    if (f.hasProperty(kDeltaBackground))
        a.insert(QStringLiteral("background"), f.stringProperty(kDeltaBackground));
    else if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
        a.insert(QStringLiteral("background"), f.background().color().name());
    if (f.isAnchor() && !f.anchorHref().isEmpty())
        a.insert(QStringLiteral("link"), f.anchorHref());
    return a;
}

// One line while a delta is being read: its styled runs without the line break, and the attributes
// that the break carried.
struct DeltaLine {
    QList<QPair<QString, QTextCharFormat>> runs;
    QJsonObject attrs;
};

// Handles what a block can hold by itself. The QTextList a line belongs to is not made here, as
// that takes a cursor; for check lists the marker is set.
QTextBlockFormat deltaBlockFormat(const QJsonObject& attrs)
{
    QTextBlockFormat f;
    QJsonObject extra;
    for (auto it = attrs.begin(); it != attrs.end(); ++it) {
        const QString key = it.key();
        const QJsonValue v = it.value();
        if (key == QStringLiteral("align") && v.isString()) {
            const QString a = v.toString();
            if (a == QStringLiteral("center"))
                f.setAlignment(Qt::AlignHCenter);
            else if (a == QStringLiteral("right"))
                f.setAlignment(Qt::AlignRight);
            else if (a == QStringLiteral("justify"))
                f.setAlignment(Qt::AlignJustify);
            else
                extra.insert(key, v);
        } else if (key == QStringLiteral("header") && v.isDouble()) {
            f.setHeadingLevel(v.toInt());
            f.setProperty(kDeltaHeader, deltaCompact(v));
        } else if (key == QStringLiteral("list") && v.isString()) {
            f.setProperty(kDeltaList, v.toString());
            if (v.toString() == QStringLiteral("checked"))
                f.setMarker(QTextBlockFormat::MarkerType::Checked);
            else if (v.toString() == QStringLiteral("unchecked"))
                f.setMarker(QTextBlockFormat::MarkerType::Unchecked);
        } else if (key == QStringLiteral("indent") && v.isDouble()) {
            f.setIndent(v.toInt());
        } else {
            extra.insert(key, v);
        }
    }
    if (!extra.isEmpty())
        f.setProperty(kDeltaBlockExtra, deltaCompact(extra));
    return f;
}

// The list type is taken from the QTextList and the marker, not from kDeltaList, so a list made or
// removed in the editor is saved as it stands.
QJsonObject deltaLineAttributes(const QTextBlock& block)
{
    const QTextBlockFormat f = block.blockFormat();
    QJsonObject a;
    if (f.hasProperty(kDeltaBlockExtra))
        a = deltaUncompact(f.stringProperty(kDeltaBlockExtra)).toObject();
    const Qt::Alignment align = f.alignment() & Qt::AlignHorizontal_Mask;
    if (align & Qt::AlignHCenter)
        a.insert(QStringLiteral("align"), QStringLiteral("center"));
    else if (align & Qt::AlignRight)
        a.insert(QStringLiteral("align"), QStringLiteral("right"));
    else if (align & Qt::AlignJustify)
        a.insert(QStringLiteral("align"), QStringLiteral("justify"));
    if (f.hasProperty(kDeltaHeader))
        a.insert(QStringLiteral("header"), deltaUncompact(f.stringProperty(kDeltaHeader)));
    else if (f.headingLevel() > 0)
        a.insert(QStringLiteral("header"), f.headingLevel());
    const QTextList* list = block.textList();
    if (list) {
        QString type;
        // The marker is asked first, because check lists and bullet lists both use the disc style.
        if (f.marker() == QTextBlockFormat::MarkerType::Checked)
            type = QStringLiteral("checked");
        else if (f.marker() == QTextBlockFormat::MarkerType::Unchecked)
            type = QStringLiteral("unchecked");
        else if (list->format().style() == QTextListFormat::ListDecimal)
            type = QStringLiteral("ordered");
        else
            type = QStringLiteral("bullet");
        a.insert(QStringLiteral("list"), type);
        // Qt counts list levels from 1 and the delta from 0: list indent 3 is saved as 2, and 1 is
        // left out.
        if (list->format().indent() > 1)
            a.insert(QStringLiteral("indent"), list->format().indent() - 1);
    } else if (f.indent() > 0) {
        a.insert(QStringLiteral("indent"), f.indent());
    }
    return a;
}

// Appends an insert, or lengthens the last one when both are text with equal attributes: a plain
// "ab" followed by a plain line break becomes one insert "ab\n". Embedded objects stay separate.
void deltaPush(QJsonArray& ops, const QJsonValue& insert, const QJsonObject& attrs)
{
    if (insert.isString() && !ops.isEmpty()) {
        QJsonObject last = ops.last().toObject();
        const QJsonValue lastInsert = last.value(QStringLiteral("insert"));
        if (lastInsert.isString() && last.value(QStringLiteral("attributes")).toObject() == attrs) {
            last.insert(QStringLiteral("insert"), lastInsert.toString() + insert.toString());
            ops[ops.size() - 1] = last;
            return;
        }
    }
    QJsonObject op{{QStringLiteral("insert"), insert}};
    if (!attrs.isEmpty())
        op.insert(QStringLiteral("attributes"), attrs);
    ops.append(op);
}

// Null or undefined takes the key out, which is how the formatting commands switch an attribute
// off.
QJsonObject deltaWith(QJsonObject attrs, const QString& key, const QJsonValue& value)
{
    if (value.isNull() || value.isUndefined())
        attrs.remove(key);
    else
        attrs.insert(key, value);
    return attrs;
}

} // namespace

// Sets one attribute on the selection, or at a bare caret on the format for what is typed next.
// Going through the attributes rebuilds the Qt look and the stored form together, so the two stay
// in step.
void deltaFormatInline(QTextCursor& cursor, const QString& key, const QJsonValue& value)
{
    if (!cursor.hasSelection()) {
        cursor.setCharFormat(deltaCharFormat(deltaWith(deltaInlineAttributes(cursor.charFormat()), key, value)));
        return;
    }
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    QTextDocument* document = cursor.document();
    cursor.beginEditBlock();
    // Fragment by fragment, each keeping its other attributes.
    QList<QPair<QPair<int, int>, QTextCharFormat>> pieces;
    // The ranges are gathered before anything is changed, since setting a format can split or join
    // the fragments being walked.
    for (QTextBlock block = document->findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            // Cut to the selection: for a selection from 3 to 10, a fragment from 0 to 5 gives the
            // range 3 to 5.
            const int from = std::max(start, f.position());
            const int to = std::min(end, f.position() + f.length());
            if (from < to)
                pieces.append({{from, to}, f.charFormat()});
        }
    }
    for (const auto& [range, format] : pieces) {
        QTextCursor part(document);
        part.setPosition(range.first);
        part.setPosition(range.second, QTextCursor::KeepAnchor);
        QTextCharFormat next = deltaCharFormat(deltaWith(deltaInlineAttributes(format), key, value));
        // The embedded object is not an attribute and would get lost in the rebuild. Without this
        // copy, documentToDelta would drop its character.
        if (format.hasProperty(kDeltaEmbed))
            next.setProperty(kDeltaEmbed, format.property(kDeltaEmbed));
        part.setCharFormat(next);
    }
    cursor.endEditBlock();
}

void deltaClearInline(QTextCursor& cursor)
{
    // Over a selection it clears the text; at a caret, what is typed next.
    cursor.setCharFormat(QTextCharFormat());
}

// Sets one attribute on the lines the selection touches, or on the caret's line. Lists are taken
// apart and built anew; other keys rebuild the block format from its attributes. A null list value
// leaves plain lines.
void deltaFormatLines(QTextCursor& cursor, const QString& key, const QJsonValue& value)
{
    QTextDocument* document = cursor.document();
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    QList<QTextBlock> blocks;
    for (QTextBlock block = document->findBlock(start); block.isValid(); block = block.next()) {
        blocks << block;
        if (block.contains(end) || block.position() > end)
            break;
    }
    cursor.beginEditBlock();
    if (key == QStringLiteral("list")) {
        const QString type = value.toString();
        for (const QTextBlock& block : std::as_const(blocks)) {
            if (QTextList* list = block.textList())
                list->remove(block);
            QTextCursor c(block);
            QTextBlockFormat bf = block.blockFormat();
            // Leaving a list adds the list's indent to the block's, so it is set back to 0; an old
            // check marker has to go too.
            bf.setIndent(0);
            bf.setMarker(QTextBlockFormat::MarkerType::NoMarker);
            bf.clearProperty(kDeltaList);
            c.setBlockFormat(bf);
        }
        if (!type.isEmpty() && !blocks.isEmpty()) {
            // The lines share one list, so an ordered one numbers them through. It starts at the
            // first level, whatever levels the lines had before.
            QTextListFormat lf;
            lf.setStyle(type == QStringLiteral("ordered") ? QTextListFormat::ListDecimal : QTextListFormat::ListDisc);
            QTextCursor first(blocks.first());
            QTextList* list = first.createList(lf);
            for (qsizetype i = 1; i < blocks.size(); ++i)
                list->add(blocks[i]);
            if (type == QStringLiteral("checked") || type == QStringLiteral("unchecked")) {
                for (const QTextBlock& block : std::as_const(blocks)) {
                    QTextCursor c(block);
                    // Read again after createList and add: the fresh format holds the list's
                    // object index, and writing an older one would take the line out of the list.
                    QTextBlockFormat bf = block.blockFormat();
                    bf.setMarker(type == QStringLiteral("checked") ? QTextBlockFormat::MarkerType::Checked
                                                                   : QTextBlockFormat::MarkerType::Unchecked);
                    c.setBlockFormat(bf);
                }
            }
        }
    } else {
        for (const QTextBlock& block : std::as_const(blocks)) {
            QJsonObject attrs = deltaLineAttributes(block);
            // List membership is carried over by the object index below. The indent of a list line
            // belongs to the list's format and must not become a block indent as well.
            attrs.remove(QStringLiteral("list"));
            if (block.textList())
                attrs.remove(QStringLiteral("indent"));
            if (key == QStringLiteral("indent") && block.textList()) {
                // A list line moves its own list's level.
                QTextListFormat lf = block.textList()->format();
                // Value 2 gives level 3; 0, null and negatives give 1, Qt's first level. The
                // format belongs to the list, so its other lines move along, selected or not.
                lf.setIndent(std::max(1, value.toInt() + 1));
                block.textList()->setFormat(lf);
                continue;
            }
            QTextBlockFormat next = deltaBlockFormat(deltaWith(attrs, key, value));
            const QTextBlockFormat old = block.blockFormat();
            // The rebuilt format starts blank: without the old object index the line would fall
            // out of its list, and without the marker a check line would become a bullet.
            next.setObjectIndex(old.objectIndex());
            if (old.hasProperty(QTextFormat::BlockMarker))
                next.setMarker(old.marker());
            QTextCursor c(block);
            c.setBlockFormat(next);
        }
    }
    cursor.endEditBlock();
}

// The 0 for an unknown name tells deltaCharFormat to leave the point size alone.
double deltaNamedSize(const QString& name)
{
    if (name == QStringLiteral("small"))
        return 9;
    if (name == QStringLiteral("large"))
        return 14;
    if (name == QStringLiteral("huge"))
        return 18;
    return 0;
}

// Works in two passes, because a delta puts a line's attributes on the break that ends it: "Title"
// followed by a break with header 1 is a heading. Lines are gathered first and become blocks
// after. What the document held is cleared.
void deltaToDocument(const QJsonArray& ops, QTextDocument& document)
{
    document.clear();
    // Starts with one open line, so an empty delta still gives one empty block.
    QList<DeltaLine> lines(1);
    for (const QJsonValue& element : ops) {
        const QJsonObject op = element.toObject();
        const QJsonValue insert = op.value(QStringLiteral("insert"));
        const QJsonObject attrs = op.value(QStringLiteral("attributes")).toObject();
        if (insert.isObject()) {
            QTextCharFormat f = deltaCharFormat(attrs);
            f.setProperty(kDeltaEmbed, deltaCompact(insert));
            lines.last().runs.append({QString(kDeltaObjectChar), f});
            continue;
        }
        if (!insert.isString())
            continue;
        // "a\nb\n" splits into "a", "b" and "": the first two each close a line, the last leaves
        // one more open, taken off below if nothing follows.
        const QStringList pieces = insert.toString().split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            if (!pieces[i].isEmpty())
                lines.last().runs.append({pieces[i], deltaCharFormat(attrs)});
            if (i + 1 < pieces.size()) {
                lines.last().attrs = attrs;
                lines.append(DeltaLine{});
            }
        }
    }
    // The delta's closing line break leaves an empty line after it.
    if (lines.size() > 1 && lines.last().runs.isEmpty())
        lines.removeLast();

    QTextCursor cursor(&document);
    QTextList* list = nullptr;
    QString listType;
    int listIndent = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const DeltaLine& line = lines[i];
        const QTextBlockFormat blockFormat = deltaBlockFormat(line.attrs);
        if (i == 0)
            cursor.setBlockFormat(blockFormat);
        else
            cursor.insertBlock(blockFormat, QTextCharFormat());
        for (const auto& [text, format] : line.runs)
            cursor.insertText(text, format);
        const QString type = line.attrs.value(QStringLiteral("list")).toString();
        const int indent = line.attrs.value(QStringLiteral("indent")).toInt() + 1;
        // A plain line ends the current list, so numbering after it starts at 1 again.
        if (type.isEmpty()) {
            list = nullptr;
            continue;
        }
        const bool ordered = type == QStringLiteral("ordered");
        // Bullets and check lines share one list; the block marker set by deltaBlockFormat tells
        // them apart.
        const QString family = ordered ? type : QStringLiteral("bullet");
        // A line joins the current list if family and level both match. Levels 0, 1, 0 thus make
        // three lists, the third separate from the first.
        if (list && listType == family && listIndent == indent) {
            list->add(cursor.block());
        } else {
            QTextListFormat lf;
            lf.setStyle(ordered ? QTextListFormat::ListDecimal : QTextListFormat::ListDisc);
            lf.setIndent(indent);
            list = cursor.createList(lf);
            listType = family;
            listIndent = indent;
        }
    }
}

// Each block gives its text and then a line break with the line's attributes, so the result ends
// with a break and an empty document gives a single "\n".
QJsonArray documentToDelta(const QTextDocument& document)
{
    QJsonArray ops;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat f = fragment.charFormat();
            const QJsonObject attrs = deltaInlineAttributes(f);
            if (f.hasProperty(kDeltaEmbed)) {
                // One object per replacement character of the fragment.
                for (qsizetype n = 0; n < fragment.text().size(); ++n)
                    deltaPush(ops, deltaUncompact(f.stringProperty(kDeltaEmbed)), attrs);
                continue;
            }
            QString text = fragment.text();
            // An object character without a stored object has nothing to write, so it is taken
            // out.
            text.remove(kDeltaObjectChar);
            // The editor's own line separators (shift+return) count as breaks.
            text.replace(QChar::LineSeparator, QLatin1Char('\n'));
            if (!text.isEmpty())
                deltaPush(ops, text, attrs);
        }
        deltaPush(ops, QStringLiteral("\n"), deltaLineAttributes(block));
    }
    return ops;
}

QString documentToDeltaJson(const QTextDocument& document)
{
    return QString::fromUtf8(QJsonDocument(documentToDelta(document)).toJson(QJsonDocument::Compact));
}

// Broken JSON, empty text and a root other than an array give no value; "[]" is valid and gives an
// empty array.
std::optional<QJsonArray> parseDeltaArray(const QString& json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    return doc.array();
}

} // namespace zerya::services
