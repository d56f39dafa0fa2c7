/*
 * Encodes a map as compact JSON by appending to a single byte array in one recursive pass.
 * jsonValue chooses the form from the variant's type id and calls itself for the members of maps
 * and lists, while keys and texts go through jsonString. The QString version decodes the UTF-8
 * one, so the two cannot drift apart.
 */
#include "base/json_safe.h"

#include "base/values.h"

#include <QDateTime>
#include <QLocale>

#include <charconv>
#include <cmath>

namespace zerya {

namespace {

// Written straight into the bytes, as QJsonDocument's compact form writes the
// same values (keys in the map's order, numbers in their shortest form),
// without building its tree first: a server's answer may hold thousands of
// records.
char jsonHexDigit(char16_t u)
{
    // Takes a value from 0 to 15: 11 gives 'a' + 1, so 'b'.
    return char(u < 10 ? '0' + u : 'a' + u - 10);
}

void jsonEscapeUnit(QByteArray& out, char16_t u)
{
    out += "\\u";
    out += jsonHexDigit((u >> 12) & 0xf);
    out += jsonHexDigit((u >> 8) & 0xf);
    out += jsonHexDigit((u >> 4) & 0xf);
    out += jsonHexDigit(u & 0xf);
}

void jsonString(QByteArray& out, QStringView s)
{
    out += '"';
    const char16_t* src = s.utf16();
    const char16_t* const end = src + s.size();
    while (src != end) {
        // A run that needs no care goes in at once: most texts are nothing else.
        const char16_t* plain = src;
        // The run stops at control characters, quotes, backslashes and anything beyond ASCII; what
        // is left takes one byte per unit in UTF-8.
        while (plain != end && *plain >= 0x20 && *plain < 0x80 && *plain != u'"' && *plain != u'\\')
            ++plain;
        if (plain != src) {
            const qsizetype at = out.size();
            out.resize(at + (plain - src));
            // The pointer is taken after the resize, which may move the buffer.
            char* dst = out.data() + at;
            for (; src != plain; ++src)
                *dst++ = char(*src);
            // The code below reads a unit without testing for the end, so a text that finishes
            // with a plain run must leave here.
            if (src == end)
                break;
        }
        const char16_t u = *src++;
        if (u < 0x80) {
            if (u >= 0x20 && u != u'"' && u != u'\\') {
                out += char(u);
                continue;
            }
            switch (u) {
            case u'"': out += "\\\""; break;
            case u'\\': out += "\\\\"; break;
            case 0x8: out += "\\b"; break;
            case 0xc: out += "\\f"; break;
            case 0xa: out += "\\n"; break;
            case 0xd: out += "\\r"; break;
            case 0x9: out += "\\t"; break;
            default: jsonEscapeUnit(out, u); break;
            }
        } else if (u < 0x800) {
            // Two bytes, for units from 0x80 to 0x7ff: é (0xe9) gives 0xc3 0xa9.
            out += char(0xc0 | (u >> 6));
            out += char(0x80 | (u & 0x3f));
        } else if (QChar::isHighSurrogate(u) && src != end && QChar::isLowSurrogate(*src)) {
            // Consumes the low half as well, since the pair is one character of four bytes: 0xd83d
            // 0xde00 is U+1F600, written f0 9f 98 80.
            const char32_t c = QChar::surrogateToUcs4(u, *src++);
            out += char(0xf0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3f));
            out += char(0x80 | ((c >> 6) & 0x3f));
            out += char(0x80 | (c & 0x3f));
        } else if (QChar::isSurrogate(u)) {
            jsonEscapeUnit(out, u); // a lone half: no UTF-8 for it
        } else {
            // Three bytes for the rest: € (0x20ac) gives e2 82 ac.
            out += char(0xe0 | (u >> 12));
            out += char(0x80 | ((u >> 6) & 0x3f));
            out += char(0x80 | (u & 0x3f));
        }
    }
    out += '"';
}

void jsonValue(QByteArray& out, const QVariant& v)
{
    // The casts from constData() below are valid only because the type id has matched exactly; a
    // new case must keep type and cast in step.
    switch (v.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        out += "null";
        return;
    case QMetaType::Bool:
        out += v.toBool() ? "true" : "false";
        return;
    case QMetaType::QString:
        jsonString(out, *static_cast<const QString*>(v.constData()));
        return;
    case QMetaType::QDateTime:
        // A bare number, without quotes: one second after the epoch in UTC is 1000.
        out += QByteArray::number(v.toDateTime().toMSecsSinceEpoch());
        return;
    case QMetaType::QVariantMap: {
        const QVariantMap& m = *static_cast<const QVariantMap*>(v.constData());
        out += '{';
        bool first = true;
        // QMap iterates in key order, so equal maps give the same text.
        for (auto it = m.cbegin(); it != m.cend(); ++it) {
            if (!first)
                out += ',';
            first = false;
            jsonString(out, it.key());
            out += ':';
            jsonValue(out, it.value());
        }
        out += '}';
        return;
    }
    case QMetaType::QVariantList: {
        const QVariantList& l = *static_cast<const QVariantList*>(v.constData());
        out += '[';
        for (qsizetype i = 0; i < l.size(); ++i) {
            if (i > 0)
                out += ',';
            jsonValue(out, l.at(i));
        }
        out += ']';
        return;
    }
    case QMetaType::QStringList: {
        const QStringList& l = *static_cast<const QStringList*>(v.constData());
        out += '[';
        for (qsizetype i = 0; i < l.size(); ++i) {
            if (i > 0)
                out += ',';
            jsonString(out, l.at(i));
        }
        out += ']';
        return;
    }
    default:
        break;
    }
    if (values::isIntegerType(v.typeId())) {
        // The longest signed 64-bit value takes 20 characters, so 24 are enough. to_chars adds no
        // terminator, hence the length computed from the pointer it returns.
        char digits[24];
        const auto written = std::to_chars(digits, digits + sizeof digits, v.toLongLong());
        out.append(digits, written.ptr - digits);
        return;
    }
    if (values::isRealType(v.typeId())) {
        const double d = v.toDouble();
        // JSON has no NaN or infinity, so those go out as quoted text. Finite numbers take the
        // fewest digits that read back as the same double: 0.1 stays 0.1.
        if (std::isfinite(d))
            out += QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
        else
            jsonString(out, v.toString());
        return;
    }
    jsonString(out, v.toString());
}

} // namespace

QByteArray jsonEncodeSafeUtf8(const QVariantMap& map)
{
    QByteArray out;
    // Wrapped in a QVariant, the map takes the same path as a nested one; an empty map gives {}.
    jsonValue(out, QVariant(map));
    return out;
}

QString jsonEncodeSafe(const QVariantMap& map)
{
    return QString::fromUtf8(jsonEncodeSafeUtf8(map));
}

} // namespace zerya
