#include "channel/standard_codec.h"

#include <QStringList>
#include <QVariantHash>

#include <algorithm>
#include <cstring>
#include <limits>

namespace zerya::channel::codec {

namespace {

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

constexpr int kMaxDepth = 128;
constexpr quint8 kEnvelopeSuccess = 0;
constexpr quint8 kEnvelopeError = 1;

class Writer {
public:
    QByteArray out;

    void byte(quint8 b) { out.append(static_cast<char>(b)); }
    void size(quint64 n)
    {
        // Unsigned LEB128.
        do {
            quint8 b = n & 0x7f;
            n >>= 7;
            if (n)
                b |= 0x80;
            byte(b);
        } while (n);
    }
    template<class T>
    void raw(T v)
    {
        char buf[sizeof(T)];
        std::memcpy(buf, &v, sizeof(T));
        if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN)
            std::reverse(buf, buf + sizeof(T));
        out.append(buf, sizeof(T));
    }
    void bytes(const QByteArray& b)
    {
        size(static_cast<quint64>(b.size()));
        out.append(b);
    }
    void value(const QVariant& v, int depth);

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
        if (!ok || (type == QMetaType::ULongLong && v.toULongLong() > quint64(std::numeric_limits<qint64>::max())))
            throw CodecError("entier hors limites");
        if (i >= std::numeric_limits<qint32>::min() && i <= std::numeric_limits<qint32>::max()) {
            byte(Int32);
            raw<qint32>(static_cast<qint32>(i));
        } else {
            byte(Int64);
            raw<qint64>(i);
        }
        return;
    }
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

class Reader {
public:
    explicit Reader(const QByteArray& b) : m_data(b) {}

    bool atEnd() const { return m_pos >= m_data.size(); }
    quint8 byte()
    {
        need(1);
        return static_cast<quint8>(m_data[m_pos++]);
    }
    quint64 size()
    {
        quint64 n = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const quint8 b = byte();
            n |= quint64(b & 0x7f) << shift;
            if (!(b & 0x80)) {
                if (n > quint64(m_data.size()))
                    throw CodecError("taille incohérente");
                return n;
            }
        }
        throw CodecError("taille invalide");
    }
    template<class T>
    T raw()
    {
        need(sizeof(T));
        char buf[sizeof(T)];
        std::memcpy(buf, m_data.constData() + m_pos, sizeof(T));
        if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN)
            std::reverse(buf, buf + sizeof(T));
        m_pos += sizeof(T);
        T v;
        std::memcpy(&v, buf, sizeof(T));
        return v;
    }
    QByteArray bytes()
    {
        const auto n = static_cast<qsizetype>(size());
        need(n);
        QByteArray b = m_data.mid(m_pos, n);
        m_pos += n;
        return b;
    }
    QVariant value(int depth);

private:
    void need(qsizetype n) const
    {
        if (n < 0 || m_data.size() - m_pos < n)
            throw CodecError("message tronqué");
    }

    const QByteArray& m_data;
    qsizetype m_pos = 0;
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
        bool allText = true;
        for (quint64 i = 0; i < n; ++i) {
            QVariant key = value(depth + 1);
            QVariant item = value(depth + 1);
            allText = allText && key.typeId() == QMetaType::QString;
            pairs.append({std::move(key), std::move(item)});
        }
        if (!allText)
            return QVariant::fromValue(pairs);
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
{
    Reader r(bytes);
    QVariant v = r.value(0);
    if (!r.atEnd())
        throw CodecError("octets en trop");
    return v;
}

QByteArray encodeMethodCall(const MethodCall& call)
{
    Writer w;
    w.value(call.method, 0);
    w.value(call.arguments, 0);
    return w.out;
}

MethodCall decodeMethodCall(const QByteArray& bytes)
{
    Reader r(bytes);
    const QVariant method = r.value(0);
    if (method.typeId() != QMetaType::QString)
        throw CodecError("nom de méthode absent");
    MethodCall call{method.toString(), r.value(0)};
    if (!r.atEnd())
        throw CodecError("octets en trop");
    return call;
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
    w.byte(kEnvelopeError);
    w.value(code, 0);
    w.value(message, 0);
    w.value(details, 0);
    return w.out;
}

MethodResult decodeResult(const QByteArray& bytes)
{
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
}

} // namespace zerya::channel::codec
