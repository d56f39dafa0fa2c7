/*
 * Reads single members of server-written maps, separating a missing value, which takes a default,
 * from a wrongly typed one, which in most readers throws the same UserFacingError. The exceptions
 * are texteDe and vrai, which do not throw on an unexpected type. The numeric readers all pass
 * through nombre, so its type check governs them.
 */
#include "mail/models/lecture_stricte.h"

#include "base/errors.h"
#include "base/values.h"

#include <algorithm>
#include <limits>

namespace zerya::models::lecture {

namespace {

bool lectureAbsent(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

[[noreturn]] void lectureIllisible()
{
    throw UserFacingError(QStringLiteral("Réponse du serveur illisible."));
}

} // namespace

QString texte(const QVariantMap& map, const QString& key, const QString& siAbsent)
{
    const QVariant v = map.value(key);
    if (lectureAbsent(v))
        return siAbsent;
    if (v.typeId() != QMetaType::QString)
        lectureIllisible();
    return v.toString();
}

QString texteDe(const QVariant& v)
{
    if (lectureAbsent(v))
        return {};
    if (values::isRealType(v.typeId())) {
        const double d = v.toDouble();
        // A whole real is printed through an integer, so 1234.0 gives "1234" and a long id does
        // not come out in exponent form; 1.5 falls through to toString.
        if (d == static_cast<double>(static_cast<qint64>(d)))
            return QString::number(static_cast<qint64>(d));
    }
    return v.toString();
}

std::optional<QDateTime> date(const QVariantMap& map, const QString& key)
{
    const QVariant v = map.value(key);
    if (lectureAbsent(v))
        return std::nullopt;
    // Unlike a missing date, an invalid QDateTime throws.
    if (v.typeId() != QMetaType::QDateTime || !v.toDateTime().isValid())
        lectureIllisible();
    return v.toDateTime().toLocalTime();
}

std::optional<double> nombre(const QVariantMap& map, const QString& key)
{
    const QVariant v = map.value(key);
    if (lectureAbsent(v))
        return std::nullopt;
    if (!values::isNumberType(v.typeId()))
        lectureIllisible();
    return v.toDouble();
}

int entier(const QVariantMap& map, const QString& key)
{
    const std::optional<double> n = nombre(map, key);
    if (!n)
        return 0;
    const qint64 whole = values::truncatedToInt64(*n);
    // Clamped before narrowing: 3e9 gives 2 147 483 647.
    return int(std::clamp<qint64>(whole, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

bool vrai(const QVariantMap& map, const QString& key)
{
    const QVariant v = map.value(key);
    // The type is checked first because toBool would also accept a number such as 1.
    return v.typeId() == QMetaType::Bool && v.toBool();
}

void verifierNombre(const QVariantMap& map, const QString& key)
{
    (void)nombre(map, key);
}

} // namespace zerya::models::lecture
