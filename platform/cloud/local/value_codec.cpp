#include "cloud/local/value_codec.h"

#include "cloud/cloud_error.h"
#include "cloud/cloud_value.h"

#include <QDateTime>

#include <cmath>
#include <cstring>

namespace zerya::cloud::local {

namespace {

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
};

void putSize(QByteArray& out, quint64 n)
{
    do {
        quint8 b = n & 0x7f;
        n >>= 7;
        if (n)
            b |= 0x80;
        out.append(char(b));
    } while (n);
}

template<class T>
void putRaw(QByteArray& out, T v)
{
    char buf[sizeof(T)];
    std::memcpy(buf, &v, sizeof(T));
    out.append(buf, sizeof(T)); // little-endian hosts only (x86-64, arm64)
}

void putBytes(QByteArray& out, const QByteArray& b)
{
    putSize(out, quint64(b.size()));
    out.append(b);
}

void encode(QByteArray& out, const QVariant& v)
{
    switch (typeOrder(v)) {
    case 0:
        out.append(char(TNull));
        return;
    case 1:
        out.append(char(v.toBool() ? TTrue : TFalse));
        return;
    case 2:
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
            out.append(char(TDouble));
            putRaw<double>(out, v.toDouble());
        } else {
            out.append(char(TInt));
            putRaw<qint64>(out, v.toLongLong());
        }
        return;
    case 3:
        out.append(char(TTimestamp));
        putRaw<qint64>(out, v.toDateTime().toMSecsSinceEpoch());
        return;
    case 4:
        out.append(char(TText));
        putBytes(out, v.toString().toUtf8());
        return;
    case 5:
        out.append(char(TBytes));
        putBytes(out, v.toByteArray());
        return;
    case 6:
        out.append(char(TReference));
        putBytes(out, v.value<DocumentPath>().path.toUtf8());
        return;
    case 7: {
        const QVariantList l = v.toList();
        out.append(char(TList));
        putSize(out, quint64(l.size()));
        for (const QVariant& item : l)
            encode(out, item);
        return;
    }
    case 8: {
        const QVariantMap m = v.toMap();
        out.append(char(TMap));
        putSize(out, quint64(m.size()));
        for (auto it = m.begin(); it != m.end(); ++it) {
            putBytes(out, it.key().toUtf8());
            encode(out, it.value());
        }
        return;
    }
    default:
        throw FirestoreException(QStringLiteral("invalid-argument"),
                                 QStringLiteral("Type de valeur non pris en charge : %1")
                                     .arg(QString::fromLatin1(v.typeName())));
    }
}

class Reader {
public:
    explicit Reader(const QByteArray& b) : m_b(b) {}
    bool atEnd() const { return m_pos >= m_b.size(); }

    quint8 byte()
    {
        need(1);
        return quint8(m_b[m_pos++]);
    }
    quint64 size()
    {
        quint64 n = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const quint8 b = byte();
            n |= quint64(b & 0x7f) << shift;
            if (!(b & 0x80)) {
                if (n > quint64(m_b.size()))
                    bad();
                return n;
            }
        }
        bad();
    }
    template<class T>
    T raw()
    {
        need(sizeof(T));
        T v;
        std::memcpy(&v, m_b.constData() + m_pos, sizeof(T));
        m_pos += sizeof(T);
        return v;
    }
    QByteArray bytes()
    {
        const auto n = qsizetype(size());
        need(n);
        QByteArray out = m_b.mid(m_pos, n);
        m_pos += n;
        return out;
    }
    QVariant value(int depth)
    {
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
            return QString::fromUtf8(bytes());
        case TBytes:
            return bytes();
        case TReference:
            return QVariant::fromValue(DocumentPath{QString::fromUtf8(bytes())});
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
                const QString key = QString::fromUtf8(bytes());
                m.insert(key, value(depth + 1));
            }
            return m;
        }
        default:
            bad();
        }
    }

private:
    void need(qsizetype n) const
    {
        if (n < 0 || m_b.size() - m_pos < n)
            bad();
    }
    [[noreturn]] static void bad()
    {
        throw FirestoreException(QStringLiteral("data-loss"), QStringLiteral("Document local illisible."));
    }

    const QByteArray& m_b;
    qsizetype m_pos = 0;
};

void putBigEndian(QByteArray& out, quint64 v)
{
    for (int i = 7; i >= 0; --i)
        out.append(char((v >> (i * 8)) & 0xff));
}

} // namespace

QByteArray encodeDocument(const QVariantMap& data)
{
    QByteArray out;
    encode(out, data);
    return out;
}

QVariantMap decodeDocument(const QByteArray& bytes)
{
    Reader r(bytes);
    const QVariant v = r.value(0);
    if (v.typeId() != QMetaType::QVariantMap || !r.atEnd())
        throw FirestoreException(QStringLiteral("data-loss"), QStringLiteral("Document local illisible."));
    return v.toMap();
}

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
        double d = value.toDouble();
        quint64 bits;
        if (std::isnan(d)) {
            bits = 0; // before every other number
        } else {
            if (d == 0)
                d = 0; // -0 and +0 are one number
            std::memcpy(&bits, &d, sizeof bits);
            bits = (bits & 0x8000000000000000ull) ? ~bits : (bits | 0x8000000000000000ull);
        }
        putBigEndian(key, bits);
        break;
    }
    case 3:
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
