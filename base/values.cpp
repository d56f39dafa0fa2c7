/*
 * Reads loosely typed QVariants into plain C++ values, going by the stored type and answering a
 * fallback, an empty result or nullopt when it does not fit. numberOf is the common reader of
 * numbers and truncatedToInt64 the common step to whole ones; integers and dates may pass through
 * both, amounts through the first alone. Dates come out in UTC, whereas the day keys at the end
 * follow the local calendar.
 */
#include "base/values.h"

#include "base/clock.h"

#include <QVariantHash>

#include <cmath>
#include <limits>

namespace zerya::values {

bool isIntegerType(int type)
{
    switch (type) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isRealType(int type)
{
    return type == QMetaType::Double || type == QMetaType::Float;
}

// Drops the fraction towards zero: 2.9 gives 2 and -2.9 gives -2. NaN gives 0 and values out of
// range stop at the limits, since casting them directly is undefined.
qint64 truncatedToInt64(double d)
{
    if (std::isnan(d))
        return 0;
    constexpr double lo = static_cast<double>(std::numeric_limits<qint64>::min());
    // The largest qint64 has no exact double and rounds up to 2^63, hence the >= below: 2^63
    // itself must not reach the cast.
    constexpr double hi = static_cast<double>(std::numeric_limits<qint64>::max());
    if (d <= lo)
        return std::numeric_limits<qint64>::min();
    if (d >= hi)
        return std::numeric_limits<qint64>::max();
    return static_cast<qint64>(std::trunc(d));
}

namespace {

// Finite numbers only. Booleans are not numbers here, and text must use a decimal point: " 12.5 "
// is read, "12,5" is not.
std::optional<double> numberOf(const QVariant& v)
{
    const int type = v.typeId();
    if (isIntegerType(type) || isRealType(type)) {
        const double d = v.toDouble();
        if (std::isfinite(d))
            return d;
        return std::nullopt;
    }
    if (type == QMetaType::QString) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok && std::isfinite(d))
            return d;
    }
    return std::nullopt;
}

} // namespace

QString asText(const QVariant& v, const QString& fallback)
{
    const int type = v.typeId();
    if (type == QMetaType::QString)
        return v.toString();
    if (isIntegerType(type) || isRealType(type) || type == QMetaType::Bool)
        return v.toString();
    return fallback;
}

qint64 asInteger(const QVariant& v, qint64 fallback)
{
    const int type = v.typeId();
    // Read directly, because a double holds whole numbers exactly only up to 2^53:
    // 9007199254740993 would lose its last unit.
    if (type == QMetaType::LongLong || type == QMetaType::Int)
        return v.toLongLong();
    if (type == QMetaType::QString) {
        bool ok = false;
        const qint64 i = v.toString().trimmed().toLongLong(&ok);
        if (ok)
            return i;
    }
    // Text such as "12.7" fails as an integer above and ends here as 12.
    if (const auto d = numberOf(v))
        return truncatedToInt64(*d);
    return fallback;
}

double asNumber(const QVariant& v, double fallback)
{
    return numberOf(v).value_or(fallback);
}

bool asFlag(const QVariant& v, bool fallback)
{
    const int type = v.typeId();
    if (type == QMetaType::Bool)
        return v.toBool();
    if (isIntegerType(type)) {
        const qint64 i = v.toLongLong();
        // Other integers are not taken as true: 2 gives the fallback.
        if (i == 0 || i == 1)
            return i == 1;
        return fallback;
    }
    if (type == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        if (s == u"true" || s == u"1")
            return true;
        if (s == u"false" || s == u"0")
            return false;
    }
    return fallback;
}

std::optional<QDateTime> asOptionalDate(const QVariant& v)
{
    const int type = v.typeId();
    if (type == QMetaType::QDateTime) {
        const QDateTime d = v.toDateTime();
        return d.isValid() ? std::optional(d.toUTC()) : std::nullopt;
    }
    if (type == QMetaType::QDate) {
        const QDate d = v.toDate();
        // A bare day starts at local midnight, so in a zone one hour ahead of UTC, 5 March becomes
        // 4 March 23:00 UTC.
        return d.isValid() ? std::optional(d.startOfDay().toUTC()) : std::nullopt;
    }
    if (isIntegerType(type) || isRealType(type)) {
        if (const auto ms = numberOf(v))
            return QDateTime::fromMSecsSinceEpoch(truncatedToInt64(*ms), Qt::UTC);
        return std::nullopt;
    }
    if (type == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        if (s.isEmpty())
            return std::nullopt;
        // Tried in order: ISO, RFC 2822, then a whole number of milliseconds since the epoch. ISO
        // text without an offset counts as local time.
        QDateTime d = QDateTime::fromString(s, Qt::ISODateWithMs);
        if (!d.isValid())
            d = QDateTime::fromString(s, Qt::RFC2822Date);
        if (d.isValid())
            return d.toUTC();
        bool ok = false;
        const qint64 ms = s.toLongLong(&ok);
        if (ok)
            return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
        return std::nullopt;
    }
    if (type == QMetaType::QVariantMap) {
        // Timestamps serialised by the server: {seconds, nanoseconds}, with or
        // without leading underscores.
        const QVariantMap m = v.toMap();
        const QVariant seconds = m.contains(u"seconds"_qs) ? m.value(u"seconds"_qs) : m.value(u"_seconds"_qs);
        const QVariant nanos = m.contains(u"nanoseconds"_qs) ? m.value(u"nanoseconds"_qs) : m.value(u"_nanoseconds"_qs);
        const auto s = numberOf(seconds);
        if (!s)
            return std::nullopt;
        // 1700000000 seconds and 250000000 nanoseconds give 1700000000250 ms. Missing nanoseconds
        // count as 0; anything below a millisecond is cut.
        const qint64 ms = truncatedToInt64(*s) * 1000 + asInteger(nanos, 0) / 1000000;
        return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    }
    return std::nullopt;
}

// Unreadable input looks the same as the present moment; callers that must tell them apart need
// asOptionalDate.
QDateTime asDate(const QVariant& v)
{
    if (auto d = asOptionalDate(v))
        return *d;
    return zerya::now();
}

QVariantMap asMap(const QVariant& v)
{
    const int type = v.typeId();
    if (type == QMetaType::QVariantMap)
        return v.toMap();
    if (type == QMetaType::QVariantHash) {
        QVariantMap m;
        const QVariantHash h = v.toHash();
        for (auto it = h.begin(); it != h.end(); ++it)
            m.insert(it.key(), it.value());
        return m;
    }
    return {};
}

QVariantList asList(const QVariant& v)
{
    const int type = v.typeId();
    if (type == QMetaType::QVariantList)
        return v.toList();
    if (type == QMetaType::QStringList)
        return v.toList();
    return {};
}

QStringList asStringList(const QVariant& v)
{
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList();
    QStringList out;
    for (const QVariant& item : asList(v)) {
        const int type = item.typeId();
        // Booleans, nulls and nested values are left out, so positions may differ from those in
        // the source list.
        if (type == QMetaType::QString || isIntegerType(type) || isRealType(type))
            out.append(item.toString());
    }
    return out;
}

QMap<QString, double> asAmounts(const QVariant& v)
{
    QMap<QString, double> out;
    const QVariantMap m = asMap(v);
    for (auto it = m.begin(); it != m.end(); ++it) {
        const QString code = it.key().trimmed();
        if (code.isEmpty())
            continue;
        // An unreadable amount leaves its code out instead of counting as 0. When two keys trim to
        // the same code, the later in key order wins.
        if (const auto d = numberOf(it.value()))
            out.insert(code, *d);
    }
    return out;
}

QString asCurrency(const QVariant& v)
{
    // Text that is not blank passes without a check against known codes, its case unchanged: " eur
    // " gives "eur".
    const QString c = asText(v).trimmed();
    return c.isEmpty() ? QStringLiteral("USD") : c;
}

QVariantList asVariantList(const QStringList& texts)
{
    QVariantList out;
    out.reserve(texts.size());
    for (const QString& t : texts)
        out << t;
    return out;
}

} // namespace zerya::values

namespace zerya {

QString dayKey(const QDate& day)
{
    return day.toString(u"yyyy-MM-dd");
}

QString dayKey(const QDateTime& at)
{
    // The day is the user's local one: 23:30 UTC on 4 March falls on 5 March one hour ahead.
    return dayKey(at.toLocalTime().date());
}

QDate dateFromDayKey(QStringView key)
{
    // Keys need their zeros: "2024-3-5" has 8 characters and gives an invalid date.
    if (key.size() != 10)
        return {};
    return QDate::fromString(key.toString(), u"yyyy-MM-dd");
}

} // namespace zerya
