#pragma once

// Strict readers for the keys of a cloud document that must hold one type
// when present: a missing or null value gives no value, a value of another
// type throws FormatError. Keys read tolerantly go through core/values.h
// and the tolerant helpers several records share (isScalar, tabKeysOf).

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <stdexcept>

namespace zerya::models {

// A record that cannot be read: one of its keys holds a value of the wrong
// type. The text is French; the key is kept for the logs.
class FormatError : public std::runtime_error {
public:
    FormatError(const QString& key, const QString& expected);

    const QString& key() const { return m_key; }
    const QString& message() const { return m_message; }

private:
    QString m_key;
    QString m_message;
};

namespace reading {

// Absent: an invalid QVariant or a null value.
bool isNull(const QVariant& v);
// True only for the boolean true (the text "true" and 1 are not).
bool isTrue(const QVariant& v);
bool isMap(const QVariant& v);
// Text, number or boolean: the values a name may be given as.
bool isScalar(const QVariant& v);

std::optional<QString> text(const QVariantMap& m, const QString& key);
std::optional<bool> boolean(const QVariantMap& m, const QString& key);
// Integers, and reals without a fraction (numbers that travelled as JSON).
std::optional<qint64> integer(const QVariantMap& m, const QString& key);
// Any number, its fraction dropped.
std::optional<qint64> truncatedNumber(const QVariantMap& m, const QString& key);
// Any number, as a real.
std::optional<double> number(const QVariantMap& m, const QString& key);
std::optional<QVariantMap> map(const QVariantMap& m, const QString& key);

// A cloud timestamp (QDateTime or {seconds, nanoseconds}) as a local
// date-time; anything else, numbers and texts included, gives no value.
std::optional<QDateTime> cloudTimestamp(const QVariant& v);
// The cloud timestamp under a key, as cloudTimestamp; any other value than
// a timestamp or null throws FormatError.
std::optional<QDateTime> timestamp(const QVariantMap& m, const QString& key);
// A list under a key: missing or null gives an empty list, anything else
// than a list throws FormatError.
QVariantList list(const QVariantMap& m, const QString& key);
// 1 January 1970, 00:00 UTC, in local time.
QDateTime epochStart();

// Tab keys: the text elements of a list, trimmed, blanks dropped; anything
// else (not a list, other elements) gives nothing.
QStringList tabKeysOf(const QVariant& stored);

// Writes an optional text only when it is there.
inline void putText(QVariantMap& m, const QString& key, const std::optional<QString>& value)
{
    if (value)
        m.insert(key, *value);
}

} // namespace reading

} // namespace zerya::models
