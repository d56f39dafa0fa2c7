/*
 * Goes through a header value once from left to right: the text between encoded words is copied as
 * it stands, and each payload becomes bytes that are read as UTF-8.
 */
#pragma once

// The encoded words of a written mail's header (RFC 2047, "B" and "Q"),
// decoded, as a mail reader shows them.

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

namespace zerya::test {

inline QString decodeEncodedWords(QString value)
{
    static const QRegularExpression kBetween(QStringLiteral("\\?=\\s+=\\?"));
    static const QRegularExpression kWord(QStringLiteral("=\\?([^?]+)\\?([BbQq])\\?([^?]*)\\?="));
    // White space between two neighbouring encoded words is not part of the text, so it goes
    // before the words are matched.
    value.replace(kBetween, QStringLiteral("?==?"));
    QString out;
    qsizetype at = 0;
    for (auto it = kWord.globalMatch(value); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += value.mid(at, m.capturedStart() - at);
        const QByteArray payload = m.captured(3).toLatin1();
        QByteArray bytes;
        if (m.captured(2).toUpper() == u"B") {
            bytes = QByteArray::fromBase64(payload);
        } else {
            for (qsizetype i = 0; i < payload.size(); ++i) {
                if (payload[i] == '_')
                    bytes += ' ';
                else if (payload[i] == '=') {
                    // "=41" is the byte 0x41, "A". The two digits are then skipped.
                    bytes += char(payload.mid(i + 1, 2).toInt(nullptr, 16));
                    i += 2;
                } else
                    bytes += payload[i];
            }
        }
        out += QString::fromUtf8(bytes);
        at = m.capturedEnd();
    }
    return out + value.mid(at);
}

} // namespace zerya::test
