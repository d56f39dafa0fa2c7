/*
 * Reads typed values out of loosely typed records. The keyed readers share one rule: an absent or
 * null entry gives an empty optional, while a value of the wrong type throws a FormatError naming
 * the key. Callers can thus tell a missing field from a malformed one.
 */
#include "models/record_reading.h"

#include "core/values.h"

#include <cmath>
#include <limits>

namespace zerya::models {

// The message is read back from what(), which the base class has already built, so both forms
// carry the same text.
FormatError::FormatError(const QString& key, const QString& expected)
    : std::runtime_error(QStringLiteral("Fiche illisible : « %1 » devrait être %2.").arg(key, expected).toStdString()),
      m_key(key), m_message(QString::fromStdString(what()))
{
}

namespace reading {

namespace {

bool isIntegral(int type)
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
        return true;
    default:
        return false;
    }
}

bool isReal(int type)
{
    return type == QMetaType::Double || type == QMetaType::Float;
}

qint64 truncated(double d)
{
    // The upper limit rounds up to 2^63 as a double, one more than qint64 holds. The comparisons
    // therefore include equality and come before the cast, which is undefined for values out of
    // range.
    constexpr double lo = static_cast<double>(std::numeric_limits<qint64>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<qint64>::max());
    if (std::isnan(d))
        return 0;
    if (d <= lo)
        return std::numeric_limits<qint64>::min();
    if (d >= hi)
        return std::numeric_limits<qint64>::max();
    return static_cast<qint64>(std::trunc(d));
}

} // namespace

bool isNull(const QVariant& v)
{
    return !v.isValid() || v.typeId() == QMetaType::Nullptr || v.isNull();
}

bool isTrue(const QVariant& v)
{
    // The type is tested first because QVariant would also convert numbers and texts to true.
    return v.typeId() == QMetaType::Bool && v.toBool();
}

bool isMap(const QVariant& v)
{
    return v.typeId() == QMetaType::QVariantMap || v.typeId() == QMetaType::QVariantHash;
}

std::optional<QString> text(const QVariantMap& m, const QString& key)
{
    const QVariant v = m.value(key);
    if (isNull(v))
        return std::nullopt;
    if (v.typeId() != QMetaType::QString)
        throw FormatError(key, QStringLiteral("un texte"));
    return v.toString();
}

std::optional<bool> boolean(const QVariantMap& m, const QString& key)
{
    const QVariant v = m.value(key);
    if (isNull(v))
        return std::nullopt;
    if (v.typeId() != QMetaType::Bool)
        throw FormatError(key, QStringLiteral("un booléen"));
    return v.toBool();
}

// Accepts a real only when it has no fractional part: 3.0 gives 3, while 3.5, NaN and infinity
// throw.
std::optional<qint64> integer(const QVariantMap& m, const QString& key)
{
    const QVariant v = m.value(key);
    if (isNull(v))
        return std::nullopt;
    if (isIntegral(v.typeId()))
        return v.toLongLong();
    if (isReal(v.typeId())) {
        const double d = v.toDouble();
        if (std::isfinite(d) && d == std::trunc(d))
            return truncated(d);
    }
    throw FormatError(key, QStringLiteral("un nombre entier"));
}

// More lenient than integer(): 3.9 gives 3, -3.9 gives -3, NaN gives 0, and values beyond the
// range stop at its limits.
std::optional<qint64> truncatedNumber(const QVariantMap& m, const QString& key)
{
    const QVariant v = m.value(key);
    if (isNull(v))
        return std::nullopt;
    if (isIntegral(v.typeId()))
        return v.toLongLong();
    if (isReal(v.typeId()))
        return truncated(v.toDouble());
    throw FormatError(key, QStringLiteral("un nombre"));
}

std::optional<QVariantMap> map(const QVariantMap& m, const QString& key)
{
    const QVariant v = m.value(key);
    if (isNull(v))
        return std::nullopt;
    if (!isMap(v))
        throw FormatError(key, QStringLiteral("une table"));
    return values::asMap(v);
}

std::optional<QDateTime> cloudTimestamp(const QVariant& v)
{
    // values::asOptionalDate also takes numbers and texts; a cloud document
    // holds its times as timestamps only, so those are not dates here.
    if (v.typeId() != QMetaType::QDateTime && !isMap(v))
        return std::nullopt;
    // A map that cannot be read as a date gives an empty result, not an exception.
    if (auto at = values::asOptionalDate(v))
        return at->toLocalTime();
    return std::nullopt;
}

QDateTime epochStart()
{
    return QDateTime::fromMSecsSinceEpoch(0, Qt::UTC).toLocalTime();
}

} // namespace reading

} // namespace zerya::models
