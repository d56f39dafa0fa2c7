#pragma once

// Strict readers for the keys of a cloud document that must hold one type
// when present: a missing or null value gives no value, a value of another
// type throws FormatError. Keys read tolerantly go through core/values.h
// and the tolerant helpers several records share (isScalar, tabKeysOf).

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QVarLengthArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>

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

// The same readers over a value already found (`key` names it in the error).
std::optional<QString> text(const QVariant& v, const QString& key);
std::optional<bool> boolean(const QVariant& v, const QString& key);
std::optional<qint64> integer(const QVariant& v, const QString& key);
std::optional<qint64> truncatedNumber(const QVariant& v, const QString& key);
std::optional<double> number(const QVariant& v, const QString& key);
std::optional<QVariantMap> map(const QVariant& v, const QString& key);
std::optional<QDateTime> timestamp(const QVariant& v, const QString& key);
QVariantList list(const QVariant& v, const QString& key);

// The keys a record reads, each known by its place in the list.
class KeySet {
public:
    explicit KeySet(std::span<const std::u16string_view> keys);
    int size() const { return int(m_keys.size()); }
    const QString& key(int i) const { return m_keys.at(i); }

private:
    friend class Keyed;
    QList<QString> m_keys;
    QHash<QString, int> m_index;
};

// A key of `Keys` (a constexpr array of names), its place found by the
// compiler: an unknown name does not compile.
template<const auto& Keys>
struct KeyOf {
    int index;
    template<std::size_t N>
    consteval KeyOf(const char16_t (&name)[N]) : index(-1)
    {
        for (std::size_t i = 0; i < std::size(Keys); ++i) {
            if (Keys[i] == std::u16string_view(name, N - 1))
                index = int(i);
        }
        if (index < 0)
            throw "not a key of this record";
    }
};

// A document's values under a KeySet, found in one walk of the document:
// for records read by the thousand, where one search per key costs more
// than the record's reading.
class Keyed {
public:
    Keyed(const QVariantMap& data, const KeySet& keys);
    // The value under key(i); an invalid QVariant when absent.
    const QVariant& value(int i) const;
    const QString& key(int i) const { return m_keys->key(i); }

private:
    const KeySet* m_keys;
    QVarLengthArray<const QVariant*, 48> m_values;
};

// Writes an optional text only when it is there.
inline void putText(QVariantMap& m, const QString& key, const std::optional<QString>& value)
{
    if (value)
        m.insert(key, *value);
}

} // namespace reading

} // namespace zerya::models
