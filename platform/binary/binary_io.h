#pragma once

// Byte-level writing and reading shared by our binary formats: one-byte
// tags, sizes as unsigned LEB128, fixed-size numbers in little-endian order.
// The reader checks every length against what is left and throws
// BinaryFormatError on malformed input.

#include <QByteArray>
#include <QByteArrayView>
#include <QtEndian>

#include <cstring>
#include <stdexcept>

namespace zerya::binary {

class BinaryFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class BinaryWriter {
public:
    QByteArray out;

    void byte(quint8 b) { out.append(static_cast<char>(b)); }
    void size(quint64 n)
    {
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
        qToLittleEndian(v, buf);
        out.append(buf, sizeof(T));
    }
    void bytes(const QByteArray& b)
    {
        size(static_cast<quint64>(b.size()));
        out.append(b);
    }
};

class BinaryReader {
public:
    explicit BinaryReader(const QByteArray& data) : m_data(data) {}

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
                // No count can exceed the bytes of the whole message.
                if (n > quint64(m_data.size()))
                    throw BinaryFormatError("taille incohérente");
                return n;
            }
        }
        throw BinaryFormatError("taille invalide");
    }
    template<class T>
    T raw()
    {
        need(sizeof(T));
        const T v = qFromLittleEndian<T>(m_data.constData() + m_pos);
        m_pos += sizeof(T);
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
    // The same bytes where they lie, uncopied: valid while the data is.
    QByteArrayView view()
    {
        const auto n = static_cast<qsizetype>(size());
        need(n);
        const QByteArrayView v(m_data.constData() + m_pos, n);
        m_pos += n;
        return v;
    }

private:
    void need(qsizetype n) const
    {
        if (n < 0 || m_data.size() - m_pos < n)
            throw BinaryFormatError("message tronqué");
    }

    const QByteArray& m_data;
    qsizetype m_pos = 0;
};

} // namespace zerya::binary
