/*
 * Writes a map of document values as tagged bytes, reads such bytes back, and builds index keys
 * that sort as bytes. The four public encode and decode functions share one recursive writer and
 * one recursive reader; a flag decides whether write placeholders are accepted. Decoding ends with
 * one exception type for malformed bytes, whichever layer noticed them. Index keys follow a
 * separate path: they are made for comparison and nothing here turns them back into values.
 */
#include "platform/cloud/local/value_codec.h"

#include "platform/binary/binary_io.h"

#include "platform/cloud/cloud_error.h"
#include "platform/cloud/cloud_value.h"

#include <QDateTime>
#include <QHash>

#include <cmath>
#include <cstring>

namespace zerya::cloud::local {

namespace {

// These numbers are the first byte of each stored value, so they are part of the stored format:
// renumbering one would make existing bytes decode as another type. A new kind of value needs a
// new number, and a case in both encode and Reader::value.
enum Tag : quint8 {
    TNull = 0,
    TFalse = 1,
    TTrue = 2,
    TInt = 3,
    TDouble = 4,
    TTimestamp = 5,
    TText = 6,
    TBytes = 7,
    TReference = 8,
    TList = 9,
    TMap = 10,
    TFieldValue = 11, // written by encodeWriteData only
};

// The kind of a placeholder is stored as its number: pending writes outlive
// the program that wrote them.
static_assert(int(FieldValue::Kind::ServerTimestamp) == 0 && int(FieldValue::Kind::Increment) == 1
              && int(FieldValue::Kind::ArrayUnion) == 2 && int(FieldValue::Kind::ArrayRemove) == 3
              && int(FieldValue::Kind::Delete) == 4);

// Writes a tag, then the payload, calling itself for list items, map values and a placeholder's
// operand. Integer 1 becomes byte 3 and eight bytes of qint64, while 1.0 becomes byte 4 and eight
// bytes of double.
void encode(binary::BinaryWriter& w, const QVariant& v, bool placeholders)
{
    if (placeholders && isFieldValue(v)) {
        const FieldValue f = v.value<FieldValue>();
        w.byte(quint8(TFieldValue));
        w.byte(quint8(f.kind));
        encode(w, f.operand, placeholders);
        return;
    }
    switch (typeOrder(v)) {
    case 0:
        w.byte(quint8(TNull));
        return;
    case 1:
        w.byte(quint8(v.toBool() ? TTrue : TFalse));
        return;
    case 2:
        // Integers and doubles share one rank in typeOrder, so the variant's own type decides the
        // tag; without this test 1.0 would come back as an integer.
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
            w.byte(quint8(TDouble));
            w.raw<double>(v.toDouble());
        } else {
            w.byte(quint8(TInt));
            w.raw<qint64>(v.toLongLong());
        }
        return;
    case 3:
        w.byte(quint8(TTimestamp));
        // Only the instant is kept, to the millisecond: the reader gives it back in UTC, whatever
        // time zone the value had.
        w.raw<qint64>(v.toDateTime().toMSecsSinceEpoch());
        return;
    case 4:
        w.byte(quint8(TText));
        w.bytes(v.toString().toUtf8());
        return;
    case 5:
        w.byte(quint8(TBytes));
        w.bytes(v.toByteArray());
        return;
    case 6:
        w.byte(quint8(TReference));
        w.bytes(v.value<DocumentPath>().path.toUtf8());
        return;
    case 7: {
        const QVariantList l = v.toList();
        w.byte(quint8(TList));
        w.size(quint64(l.size()));
        for (const QVariant& item : l)
            encode(w, item, placeholders);
        return;
    }
    case 8: {
        const QVariantMap m = v.toMap();
        w.byte(quint8(TMap));
        w.size(quint64(m.size()));
        for (auto it = m.begin(); it != m.end(); ++it) {
            w.bytes(it.key().toUtf8());
            encode(w, it.value(), placeholders);
        }
        return;
    }
    default:
        throw FirestoreException(QStringLiteral("invalid-argument"),
                                 QStringLiteral("Type de valeur non pris en charge : %1")
                                     .arg(QString::fromLatin1(v.typeName())));
    }
}

// Field names repeat from one document to the next: each is decoded once
// per thread and then shared by the maps that hold it.
QString fieldName(QByteArrayView bytes)
{
    constexpr qsizetype kLongest = 64;
    constexpr qsizetype kKept = 4096;
    if (bytes.size() > kLongest)
        return QString::fromUtf8(bytes);
    thread_local QHash<QByteArray, QString> names;
    // The lookup wraps the caller's bytes without copying them. The insertion below makes a real
    // copy, because the key must outlive the buffer being decoded.
    const auto it = names.constFind(QByteArray::fromRawData(bytes.data(), bytes.size()));
    if (it != names.cend())
        return *it;
    // A full table is emptied rather than trimmed. Maps already decoded keep their names, since
    // each QString holds its own share of the text.
    if (names.size() >= kKept)
        names.clear();
    QString name = QString::fromUtf8(bytes);
    names.insert(bytes.toByteArray(), name);
    return name;
}

class Reader : public binary::BinaryReader {
public:
    Reader(const QByteArray& data, bool placeholders) : BinaryReader(data), m_placeholders(placeholders) {}
    QVariant value(int depth)
    {
        // The outermost map is at depth 0 and each nesting adds one, so depth 100 is read and 101
        // refused. This bounds the recursion when the bytes are malformed.
        if (depth > 100)
            bad();
        switch (byte()) {
        case TNull:
            return {};
        case TFalse:
            return false;
        case TTrue:
            return true;
        case TInt:
            return raw<qint64>();
        case TDouble:
            return raw<double>();
        case TTimestamp:
            return QDateTime::fromMSecsSinceEpoch(raw<qint64>(), Qt::UTC);
        case TText:
            return QString::fromUtf8(view());
        case TBytes:
            return bytes();
        case TReference:
            return QVariant::fromValue(DocumentPath{QString::fromUtf8(view())});
        case TList: {
            const quint64 n = size();
            QVariantList l;
            l.reserve(qsizetype(n));
            for (quint64 i = 0; i < n; ++i)
                l.append(value(depth + 1));
            return l;
        }
        case TMap: {
            const quint64 n = size();
            QVariantMap m;
            for (quint64 i = 0; i < n; ++i) {
                const QString key = fieldName(view());
                m.insert(key, value(depth + 1));
            }
            return m;
        }
        case TFieldValue: {
            if (!m_placeholders)
                bad();
            const quint8 kind = byte();
            // Checked before the cast, so that a number past the last kind does not become an
            // enumerator that exists nowhere.
            if (kind > quint8(FieldValue::Kind::Delete))
                bad();
            FieldValue f;
            f.kind = FieldValue::Kind(kind);
            f.operand = value(depth + 1);
            return QVariant::fromValue(f);
        }
        default:
            bad();
        }
    }

    [[noreturn]] static void bad()
    {
        throw FirestoreException(QStringLiteral("data-loss"), QStringLiteral("Document local illisible."));
    }

private:
    bool m_placeholders;
};

// The try covers the whole function body: a format error from the binary layer becomes the same
// "data-loss" exception as an unknown tag. A root that is not a map, or bytes left after it, is
// refused too.
QVariantMap decodeCodecMap(const QByteArray& bytes, bool placeholders)
try {
    Reader r(bytes, placeholders);
    const QVariant v = r.value(0);
    if (v.typeId() != QMetaType::QVariantMap || !r.atEnd())
        Reader::bad();
    return v.toMap();
} catch (const binary::BinaryFormatError&) {
    Reader::bad();
}

// Most significant byte first, so that comparing bytes compares numbers: 1 ends in 00 01 and 256
// in 01 00, which sorts after it.
void putBigEndian(QByteArray& out, quint64 v)
{
    for (int i = 7; i >= 0; --i)
        out.append(char((v >> (i * 8)) & 0xff));
}

} // namespace

QByteArray encodeDocument(const QVariantMap& data)
{
    binary::BinaryWriter w;
    encode(w, data, false);
    return w.out;
}

QVariantMap decodeDocument(const QByteArray& bytes)
{
    return decodeCodecMap(bytes, false);
}

QByteArray encodeWriteData(const QVariantMap& data)
{
    binary::BinaryWriter w;
    encode(w, data, true);
    return w.out;
}

QVariantMap decodeWriteData(const QByteArray& bytes)
{
    return decodeCodecMap(bytes, true);
}

// The rank comes first and separates the types; the bytes after it order values within one type.
QByteArray indexKey(const QVariant& value)
{
    QByteArray key;
    const int rank = typeOrder(value);
    key.append(char(rank));
    switch (rank) {
    case 1:
        key.append(char(value.toBool() ? 1 : 0));
        break;
    case 2: {
        // Integers pass through double as well, so 1 and 1.0 get the same key.
        double d = value.toDouble();
        quint64 bits;
        if (std::isnan(d)) {
            bits = 0; // before every other number
        } else {
            if (d == 0)
                d = 0; // -0 and +0 are one number
            std::memcpy(&bits, &d, sizeof bits);
            // Negatives are inverted, so that a larger magnitude sorts lower; the others get the
            // top bit, which puts them above. In hexadecimal, -2.0 starts with 3FFF, -1.0 with
            // 400F and 1.0 with BFF0. Minus infinity starts with 000F, still above the 0 used for
            // NaN.
            bits = (bits & 0x8000000000000000ull) ? ~bits : (bits | 0x8000000000000000ull);
        }
        putBigEndian(key, bits);
        break;
    }
    case 3:
        // Flipping the sign bit makes signed order match unsigned byte order: -1 ms becomes 7FFF…
        // and 0 becomes 8000…, so instants before 1970 sort first.
        putBigEndian(key, quint64(value.toDateTime().toMSecsSinceEpoch()) ^ 0x8000000000000000ull);
        break;
    case 4:
        key.append(value.toString().toUtf8());
        break;
    case 5:
        key.append(value.toByteArray());
        break;
    case 6:
        key.append(value.value<DocumentPath>().path.toUtf8());
        break;
    default:
        break; // null, arrays, maps: one key per type
    }
    return key;
}

} // namespace zerya::cloud::local
