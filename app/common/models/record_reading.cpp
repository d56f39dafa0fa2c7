/*
 * Checks the type of stored values before converting them. The readers by key find the value and
 * pass it to the reader over a value, which holds the rule; a missing key arrives there as an
 * invalid QVariant, so absent and null take the same path. For records read in bulk, KeySet gives
 * names their places once, then Keyed walks a document and notes where the wanted values are.
 */
#include "common/models/record_reading.h"

#include "base/values.h"

#include <cmath>
#include <limits>

namespace zerya::models {

// The base class is built first, so what() already holds the text when m_message is filled from
// it. Both arguments go through one arg call, so a key that contains "%2" is not itself
// substituted.
FormatError::FormatError(const QString& key, const QString& expected)
    : std::runtime_error(QStringLiteral("Fiche illisible : « %1 » devrait être %2.").arg(key, expected).toStdString()),
      m_key(key), m_message(QString::fromStdString(what()))
{
}

namespace reading {

namespace {

// Returns a reference into the map, or to a shared invalid value when the key is missing; it holds
// only while the map lives unchanged.
const QVariant& valueOf(const QVariantMap& m, const QString& key)
{
    static const QVariant absent;
    const auto found = m.constFind(key);
    return found == m.cend() ? absent : *found;
}

} // namespace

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

std::optional<QString> text(const QVariant& v, const QString& key)
{
    if (isNull(v))
        return std::nullopt;
    if (v.typeId() != QMetaType::QString)
        throw FormatError(key, QStringLiteral("un texte"));
    return v.toString();
}

std::optional<bool> boolean(const QVariant& v, const QString& key)
{
    if (isNull(v))
        return std::nullopt;
    if (v.typeId() != QMetaType::Bool)
        throw FormatError(key, QStringLiteral("un booléen"));
    return v.toBool();
}

std::optional<qint64> integer(const QVariant& v, const QString& key)
{
    if (isNull(v))
        return std::nullopt;
    // Integers skip the conversion to double, which would lose exactness beyond 2^53.
    if (values::isIntegerType(v.typeId()))
        return v.toLongLong();
    if (values::isRealType(v.typeId())) {
        const double d = v.toDouble();
        // 3.0 reads as 3, while 3.5 falls through to the error. The finite test is needed because
        // an infinity equals its own truncation.
        if (std::isfinite(d) && d == std::trunc(d))
            return values::truncatedToInt64(d);
    }
    throw FormatError(key, QStringLiteral("un nombre entier"));
}

std::optional<qint64> truncatedNumber(const QVariant& v, const QString& key)
{
    if (isNull(v))
        return std::nullopt;
    if (values::isIntegerType(v.typeId()))
        return v.toLongLong();
    if (values::isRealType(v.typeId()))
        return values::truncatedToInt64(v.toDouble());
    throw FormatError(key, QStringLiteral("un nombre"));
}

std::optional<double> number(const QVariant& v, const QString& key)
{
    if (isNull(v))
        return std::nullopt;
    // Integers are accepted too, but beyond 2^53 the double may hold only a neighbouring value.
    if (values::isNumberType(v.typeId()))
        return v.toDouble();
    throw FormatError(key, QStringLiteral("un nombre"));
}

std::optional<QVariantMap> map(const QVariant& v, const QString& key)
{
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

std::optional<QDateTime> timestamp(const QVariant& v, const QString& key)
{
    // Must come before cloudTimestamp, which gives no value for a null and for a wrong type alike:
    // without this test an absent date would throw.
    if (isNull(v))
        return std::nullopt;
    if (auto at = cloudTimestamp(v))
        return at;
    throw FormatError(key, QStringLiteral("une date"));
}

QVariantList list(const QVariant& v, const QString& key)
{
    if (isNull(v))
        return {};
    // A QStringList has its own type, so it is accepted by name; toList then wraps its texts in
    // QVariants.
    if (v.typeId() != QMetaType::QVariantList && v.typeId() != QMetaType::QStringList)
        throw FormatError(key, QStringLiteral("une liste"));
    return v.toList();
}

std::optional<QString> text(const QVariantMap& m, const QString& key)
{
    return text(valueOf(m, key), key);
}

std::optional<bool> boolean(const QVariantMap& m, const QString& key)
{
    return boolean(valueOf(m, key), key);
}

std::optional<qint64> integer(const QVariantMap& m, const QString& key)
{
    return integer(valueOf(m, key), key);
}

std::optional<qint64> truncatedNumber(const QVariantMap& m, const QString& key)
{
    return truncatedNumber(valueOf(m, key), key);
}

std::optional<double> number(const QVariantMap& m, const QString& key)
{
    return number(valueOf(m, key), key);
}

std::optional<QVariantMap> map(const QVariantMap& m, const QString& key)
{
    return map(valueOf(m, key), key);
}

std::optional<QDateTime> timestamp(const QVariantMap& m, const QString& key)
{
    return timestamp(valueOf(m, key), key);
}

QVariantList list(const QVariantMap& m, const QString& key)
{
    return list(valueOf(m, key), key);
}

QDateTime epochStart()
{
    // In a time zone behind UTC this falls on 31 December 1969.
    return QDateTime::fromMSecsSinceEpoch(0, Qt::UTC).toLocalTime();
}

QStringList tabKeysOf(const QVariant& stored)
{
    QStringList out;
    for (const QVariant& item : values::asList(stored)) {
        // Other elements are skipped, not converted: [" a ", 3, "", "b"] gives "a" and "b". Order
        // and duplicates are kept.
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

namespace zerya::models::reading {

KeySet::KeySet(std::span<const std::u16string_view> keys)
{
    m_keys.reserve(qsizetype(keys.size()));
    for (const std::u16string_view k : keys) {
        // The size is read before the append, so it is the place the key is about to take. The two
        // containers must stay in step, since Keyed uses the index to fill the slot that key(i)
        // names.
        m_index.insert(QString::fromUtf16(k.data(), qsizetype(k.size())), int(m_keys.size()));
        m_keys.append(QString::fromUtf16(k.data(), qsizetype(k.size())));
    }
}

// Keeps pointers to the key set and to the values inside the document, without copying. Both must
// outlive this object, and the document must not be modified meanwhile, so a temporary map cannot
// be passed and read later.
Keyed::Keyed(const QVariantMap& data, const KeySet& keys) : m_keys(&keys), m_values(keys.size(), nullptr)
{
    for (auto it = data.cbegin(); it != data.cend(); ++it) {
        const auto at = keys.m_index.constFind(it.key());
        // Keys outside the set are ignored; a wanted key that the document lacks keeps its null
        // pointer.
        if (at != keys.m_index.cend())
            m_values[*at] = &it.value();
    }
}

// The place must be between 0 and the key set's size minus one. A null pointer means the key was
// absent, and the shared invalid QVariant returned then is what the readers over a value take as
// no value.
const QVariant& Keyed::value(int i) const
{
    static const QVariant absent;
    const QVariant* v = m_values.at(i);
    return v ? *v : absent;
}

} // namespace zerya::models::reading
