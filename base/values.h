#pragma once

// Tolerant readers over cloud documents and JSON values. A missing key or a
// value of the wrong type gives the default: "" for text, "USD" for a
// currency, the given default for numbers and flags, now for dates.

#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <span>

namespace zerya::values {

// QVariant type tests shared by every reader of loose data.
bool isIntegerType(int typeId); // the integer types, bool excluded
bool isRealType(int typeId);    // double and float
inline bool isNumberType(int typeId) { return isIntegerType(typeId) || isRealType(typeId); }
// Toward zero, clamped to the 64-bit range (NaN gives 0).
qint64 truncatedToInt64(double d);

// One value.
QString asText(const QVariant& v, const QString& fallback = {});
qint64 asInteger(const QVariant& v, qint64 fallback = 0);
double asNumber(const QVariant& v, double fallback = 0.0);
bool asFlag(const QVariant& v, bool fallback = false);
// Cloud timestamp (QDateTime, {seconds, nanoseconds}), ISO date-time text or
// epoch milliseconds.
std::optional<QDateTime> asOptionalDate(const QVariant& v);
QDateTime asDate(const QVariant& v); // missing: now
QVariantMap asMap(const QVariant& v);
QVariantList asList(const QVariant& v);
QStringList asStringList(const QVariant& v);
QMap<QString, double> asAmounts(const QVariant& v); // currency code -> amount
QString asCurrency(const QVariant& v);              // "USD" when missing
// Texts as a list of variants, the form the document store writes as an array.
QVariantList asVariantList(const QStringList& texts);

// One member of a map.

inline QString text(const QVariantMap& m, const QString& key, const QString& fallback = {})
{
    return asText(m.value(key), fallback);
}
inline qint64 integer(const QVariantMap& m, const QString& key, qint64 fallback = 0)
{
    return asInteger(m.value(key), fallback);
}
inline double number(const QVariantMap& m, const QString& key, double fallback = 0.0)
{
    return asNumber(m.value(key), fallback);
}
inline bool flag(const QVariantMap& m, const QString& key, bool fallback = false)
{
    return asFlag(m.value(key), fallback);
}
inline std::optional<QDateTime> optionalDate(const QVariantMap& m, const QString& key)
{
    return asOptionalDate(m.value(key));
}
inline QDateTime date(const QVariantMap& m, const QString& key) { return asDate(m.value(key)); }
inline QVariantMap map(const QVariantMap& m, const QString& key) { return asMap(m.value(key)); }
inline QVariantList list(const QVariantMap& m, const QString& key) { return asList(m.value(key)); }
inline QStringList stringList(const QVariantMap& m, const QString& key) { return asStringList(m.value(key)); }
inline QMap<QString, double> amounts(const QVariantMap& m, const QString& key) { return asAmounts(m.value(key)); }
inline QString currency(const QVariantMap& m, const QString& key) { return asCurrency(m.value(key)); }

// Enumerations: each enum class E offers `E fromText(QStringView, E fallback)`
// (found by argument-dependent lookup), usually written with a name table.
template<class E>
struct EnumName {
    E value;
    const char* text;
};

template<class E, std::size_t N>
E enumFromText(const EnumName<E> (&names)[N], QStringView t, E fallback)
{
    for (const auto& n : names) {
        if (t == QLatin1StringView(n.text))
            return n.value;
    }
    return fallback;
}

template<class E, std::size_t N>
QString enumToText(const EnumName<E> (&names)[N], E value)
{
    for (const auto& n : names) {
        if (n.value == value)
            return QString::fromLatin1(n.text);
    }
    return {};
}

template<class E>
E asEnum(const QVariant& v, E fallback)
{
    return fromText(QStringView(asText(v)), fallback);
}
template<class E>
E enumeration(const QVariantMap& m, const QString& key, E fallback)
{
    return asEnum(m.value(key), fallback);
}

} // namespace zerya::values

namespace zerya {

// "YYYY-MM-DD" of a date; of a date-time, in local time.
QString dayKey(const QDate& day);
QString dayKey(const QDateTime& at);
// Invalid QDate when the text is not a day key.
QDate dateFromDayKey(QStringView key);

} // namespace zerya
