#include "common/models/record_reading.h"

#include "base/values.h"

#include <cmath>
#include <limits>

namespace zerya::models {

FormatError::FormatError(const QString& key, const QString& expected)
    : std::runtime_error(QStringLiteral("Fiche illisible : « %1 » devrait être %2.").arg(key, expected).toStdString()),
      m_key(key), m_message(QString::fromStdString(what()))
{
}

namespace reading {

bool isNull(const QVariant& v)
{
    return !v.isValid() || v.typeId() == QMetaType::Nullptr || v.isNull();
}

bool isTrue(const QVariant& v)
{
    return v.typeId() == QMetaType::Bool && v.toBool();
}

bool isMap(const QVariant& v)
{
    return v.typeId() == QMetaType::QVariantMap || v.typeId() == QMetaType::QVariantHash;
}

bool isScalar(const QVariant& v)
{
    const int type = v.typeId();
    return type == QMetaType::QString || values::isNumberType(type) || type == QMetaType::Bool;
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

std::optional<qint64> integer(const QVariantMap& m, const QString& key)
{
    const QVariant v = m.value(key);
    if (isNull(v))
        return std::nullopt;
    if (values::isIntegerType(v.typeId()))
        return v.toLongLong();
    if (values::isRealType(v.typeId())) {
        const double d = v.toDouble();
        if (std::isfinite(d) && d == std::trunc(d))
            return values::truncatedToInt64(d);
    }
    throw FormatError(key, QStringLiteral("un nombre entier"));
}

std::optional<qint64> truncatedNumber(const QVariantMap& m, const QString& key)
{
    const QVariant v = m.value(key);
    if (isNull(v))
        return std::nullopt;
    if (values::isIntegerType(v.typeId()))
        return v.toLongLong();
    if (values::isRealType(v.typeId()))
        return values::truncatedToInt64(v.toDouble());
    throw FormatError(key, QStringLiteral("un nombre"));
}

std::optional<double> number(const QVariantMap& m, const QString& key)
{
    const QVariant v = m.value(key);
    if (isNull(v))
        return std::nullopt;
    if (values::isNumberType(v.typeId()))
        return v.toDouble();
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
    if (auto at = values::asOptionalDate(v))
        return at->toLocalTime();
    return std::nullopt;
}

std::optional<QDateTime> timestamp(const QVariantMap& m, const QString& key)
{
    const QVariant v = m.value(key);
    if (isNull(v))
        return std::nullopt;
    if (auto at = cloudTimestamp(v))
        return at;
    throw FormatError(key, QStringLiteral("une date"));
}

QVariantList list(const QVariantMap& m, const QString& key)
{
    const QVariant v = m.value(key);
    if (isNull(v))
        return {};
    if (v.typeId() != QMetaType::QVariantList && v.typeId() != QMetaType::QStringList)
        throw FormatError(key, QStringLiteral("une liste"));
    return v.toList();
}

QDateTime epochStart()
{
    return QDateTime::fromMSecsSinceEpoch(0, Qt::UTC).toLocalTime();
}

QStringList tabKeysOf(const QVariant& stored)
{
    QStringList out;
    for (const QVariant& item : values::asList(stored)) {
        if (item.typeId() != QMetaType::QString)
            continue;
        const QString key = item.toString().trimmed();
        if (!key.isEmpty())
            out.append(key);
    }
    return out;
}

} // namespace reading

} // namespace zerya::models
