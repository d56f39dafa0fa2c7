/*
 * Values are written as a tag byte followed by their content, and lists and maps as a count
 * followed by their nested values. Writer and Reader are mirror images that recurse through value,
 * and both must change together. A method call is two values in a row, name then arguments; a
 * reply starts with an envelope byte that tells success from error. Decoding must consume the
 * whole input, and format errors from the binary reader leave here as CodecError.
 */
#include "platform/channel/standard_codec.h"

#include "platform/binary/binary_io.h"

#include <QStringList>
#include <QVariantHash>

#include <algorithm>
#include <cstring>
#include <limits>

namespace zerya::channel::codec {

namespace {

// These numbers are the encoded form, shared by Writer and Reader, so renumbering one breaks
// exchange with a side built before the change.
enum Tag : quint8 {
    Null = 0,
    True = 1,
    False = 2,
    Int32 = 3,
    Int64 = 4,
    Double = 5,
    Text = 6,
    Bytes = 7,
    List = 8,
    Map = 9,
};

// The outermost value is at depth 0, so depth 128 is accepted and 129 throws. The limit bounds the
// recursion in both directions.
constexpr int kMaxDepth = 128;
constexpr quint8 kEnvelopeSuccess = 0;
constexpr quint8 kEnvelopeError = 1;

class Writer : public binary::BinaryWriter {
public:
    void value(const QVariant& v, int depth);

    // Entries follow the container's own order: sorted by key for a QVariantMap, unspecified for a
    // QVariantHash, so equal hashes may encode to different bytes.
    template<class M> // QVariantMap or QVariantHash
    void map(const M& m, int depth)
    {
        byte(Map);
        size(static_cast<quint64>(m.size()));
        for (auto it = m.begin(); it != m.end(); ++it) {
            value(it.key(), depth + 1);
            value(it.value(), depth + 1);
        }
    }
};

void Writer::value(const QVariant& v, int depth)
{
    if (depth > kMaxDepth)
        throw CodecError("valeur trop imbriquée");
    const int type = v.typeId();
    // An invalid QVariant, such as a default argument, travels as null and decodes to an invalid
    // QVariant again.
    if (!v.isValid()) {
        byte(Null);
        return;
    }
    switch (type) {
    case QMetaType::Nullptr:
        byte(Null);
        return;
    case QMetaType::Bool:
        byte(v.toBool() ? True : False);
        return;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        byte(Int32);
        raw<qint32>(v.toInt());
        return;
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        bool ok = false;
        const qint64 i = v.toLongLong(&ok);
        // An unsigned long long above 2^63 - 1 does not fit a qint64; it is refused here rather
        // than sent as a negative number.
        if (!ok || (type == QMetaType::ULongLong && v.toULongLong() > quint64(std::numeric_limits<qint64>::max())))
            throw CodecError("entier hors limites");
        // The tag depends on the value, not on the C++ type: a qint64 holding 2147483647 goes out
        // as Int32 and decodes to an int, while 2147483648 goes out as Int64. Receivers should
        // convert instead of testing the exact type.
        if (i >= std::numeric_limits<qint32>::min() && i <= std::numeric_limits<qint32>::max()) {
            byte(Int32);
            raw<qint32>(static_cast<qint32>(i));
        } else {
            byte(Int64);
            raw<qint64>(i);
        }
        return;
    }
    // A float is widened to double and comes back as a double.
    case QMetaType::Double:
    case QMetaType::Float:
        byte(Double);
        raw<double>(v.toDouble());
        return;
    case QMetaType::QString:
        byte(Text);
        bytes(v.toString().toUtf8());
        return;
    case QMetaType::QByteArray:
        byte(Bytes);
        bytes(v.toByteArray());
        return;
    // A string list is written as a plain list of texts, so it decodes to a QVariantList.
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        const QVariantList l = v.toList();
        byte(List);
        size(static_cast<quint64>(l.size()));
        for (const QVariant& item : l)
            value(item, depth + 1);
        return;
    }
    case QMetaType::QVariantMap:
        map(v.toMap(), depth);
        return;
    case QMetaType::QVariantHash:
        map(v.toHash(), depth);
        return;
    default:
        break;
    }
    // The id of a declared metatype is obtained at run time, so it cannot be a case label above.
    // Pairs keep their order and any repeated keys.
    if (type == qMetaTypeId<ChannelMap>()) {
        const auto pairs = v.value<ChannelMap>();
        byte(Map);
        size(static_cast<quint64>(pairs.size()));
        for (const auto& [key, item] : pairs) {
            value(key, depth + 1);
            value(item, depth + 1);
        }
        return;
    }
    throw CodecError(QStringLiteral("type non pris en charge : %1").arg(QString::fromLatin1(v.typeName())).toStdString());
}

class Reader : public binary::BinaryReader {
public:
    using BinaryReader::BinaryReader;
    QVariant value(int depth);
};

QVariant Reader::value(int depth)
{
    if (depth > kMaxDepth)
        throw CodecError("valeur trop imbriquée");
    switch (byte()) {
    case Null:
        return {};
    case True:
        return true;
    case False:
        return false;
    case Int32:
        return raw<qint32>();
    case Int64:
        return raw<qint64>();
    case Double:
        return raw<double>();
    case Text:
        return QString::fromUtf8(bytes());
    case Bytes:
        return bytes();
    case List: {
        const quint64 n = size();
        QVariantList l;
        l.reserve(static_cast<qsizetype>(n));
        for (quint64 i = 0; i < n; ++i)
            l.append(value(depth + 1));
        return l;
    }
    case Map: {
        const quint64 n = size();
        ChannelMap pairs;
        // It stays true for an empty map, which therefore decodes to a QVariantMap.
        bool allText = true;
        for (quint64 i = 0; i < n; ++i) {
            // Key and item are read in separate statements because the second read starts where
            // the first one stopped.
            QVariant key = value(depth + 1);
            QVariant item = value(depth + 1);
            allText = allText && key.typeId() == QMetaType::QString;
            pairs.append({std::move(key), std::move(item)});
        }
        if (!allText)
            return QVariant::fromValue(pairs);
        // Insertion sorts by key and replaces earlier entries: the pairs ("a", 1), ("a", 2) leave
        // only "a" with 2. A ChannelMap returned above keeps both.
        QVariantMap m;
        for (const auto& [key, item] : pairs)
            m.insert(key.toString(), item);
        return m;
    }
    default:
        throw CodecError("type de valeur inconnu");
    }
}

} // namespace

QByteArray encodeValue(const QVariant& value)
{
    Writer w;
    w.value(value, 0);
    return w.out;
}

QVariant decodeValue(const QByteArray& bytes)
try {
    Reader r(bytes);
    QVariant v = r.value(0);
    // Bytes left after a complete value mean the input is not a single encoded value, so it is
    // rejected.
    if (!r.atEnd())
        throw CodecError("octets en trop");
    return v;
} catch (const binary::BinaryFormatError& e) {
    throw CodecError(e.what()); // malformed input is this codec's own error
}

QByteArray encodeMethodCall(const MethodCall& call)
{
    Writer w;
    // No count or separator is written between the two values, so decodeMethodCall must read them
    // in this same order.
    w.value(call.method, 0);
    w.value(call.arguments, 0);
    return w.out;
}

MethodCall decodeMethodCall(const QByteArray& bytes)
try {
    Reader r(bytes);
    const QVariant method = r.value(0);
    // The name must be a text; a number is refused, although toString could convert it.
    if (method.typeId() != QMetaType::QString)
        throw CodecError("nom de méthode absent");
    MethodCall call{method.toString(), r.value(0)};
    if (!r.atEnd())
        throw CodecError("octets en trop");
    return call;
} catch (const binary::BinaryFormatError& e) {
    throw CodecError(e.what());
}

QByteArray encodeSuccess(const QVariant& value)
{
    Writer w;
    w.byte(kEnvelopeSuccess);
    w.value(value, 0);
    return w.out;
}

QByteArray encodeError(const QString& code, const QString& message, const QVariant& details)
{
    Writer w;
    // All three values are written even when details is empty, which becomes a null, because
    // decodeResult reads three.
    w.byte(kEnvelopeError);
    w.value(code, 0);
    w.value(message, 0);
    w.value(details, 0);
    return w.out;
}

MethodResult decodeResult(const QByteArray& bytes)
try {
    // Success and error replies start with an envelope byte, which leaves the empty reply free for
    // this meaning. Even a success without a value is not empty: it holds the envelope and a null.
    if (bytes.isEmpty())
        return MethodResult::notImplemented();
    Reader r(bytes);
    MethodResult result;
    switch (r.byte()) {
    case kEnvelopeSuccess:
        result = MethodResult::success(r.value(0));
        break;
    case kEnvelopeError: {
        const QVariant code = r.value(0);
        const QVariant message = r.value(0);
        const QVariant details = r.value(0);
        // Only the code has to be a text; a null message simply becomes an empty string.
        if (code.typeId() != QMetaType::QString)
            throw CodecError("code d'erreur absent");
        result = MethodResult::error(code.toString(), message.toString(), details);
        break;
    }
    default:
        throw CodecError("enveloppe de réponse inconnue");
    }
    if (!r.atEnd())
        throw CodecError("octets en trop");
    return result;
} catch (const binary::BinaryFormatError& e) {
    throw CodecError(e.what());
}

} // namespace zerya::channel::codec
