/*
 * Converts the digest settings between the stored map and a struct. fromMap reads leniently and
 * keeps phone numbers as typed; toMap does the normalising, and replacedKeys builds on its result
 * to give each value a path. lastResult goes one way: fromMap reads it and toMap omits it, so
 * neither form of write carries it.
 */
#include "agent/models/handoff_digest.h"

#include "base/text.h"
#include "base/values.h"
#include "common/models/app_user.h"

#include <algorithm>

namespace zerya::models {

namespace {

int handoffDigestWhole(const QVariant& value, int fallback, int highest)
{
    // The fallback is for values that are not numbers; a number out of range is clamped instead,
    // so an hour of 25 gives 23, not 18.
    if (!values::isNumberType(value.typeId()))
        return fallback;
    const qint64 whole =
        values::isRealType(value.typeId()) ? values::truncatedToInt64(value.toDouble()) : value.toLongLong();
    // Clamped while still 64 bits wide: narrowed first, 4294967306 would wrap to 10 and pass for a
    // valid hour.
    return int(std::clamp<qint64>(whole, 0, highest));
}

QString handoffDigestText(const QVariant& value)
{
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

} // namespace

HandoffDigest HandoffDigest::fromMap(const QVariantMap& map)
{
    HandoffDigest d;
    const QVariant enabled = map.value(QStringLiteral("enabled"));
    d.enabled = enabled.typeId() == QMetaType::Bool && enabled.toBool();
    d.hour = handoffDigestWhole(map.value(QStringLiteral("hour")), 18, 23);
    d.minute = handoffDigestWhole(map.value(QStringLiteral("minute")), 0, 59);
    d.templateName = handoffDigestText(map.value(QStringLiteral("template")));
    // An absent key keeps "fr"; a present value that is not text gives an empty language, which
    // toMap writes as "fr".
    if (map.contains(QStringLiteral("lang")))
        d.lang = handoffDigestText(map.value(QStringLiteral("lang")));
    d.defaultNumber = handoffDigestText(map.value(QStringLiteral("defaultNumber")));
    const QVariantMap numbers = values::asMap(map.value(QStringLiteral("numbers")));
    for (auto it = numbers.cbegin(); it != numbers.cend(); ++it)
        d.numbers.insert(it.key(), it.value().toString());
    d.lastResult = handoffDigestText(map.value(QStringLiteral("lastResult")));
    return d;
}

QVariantMap HandoffDigest::toMap() const
{
    QVariantMap numbersOut;
    for (auto it = numbers.cbegin(); it != numbers.cend(); ++it) {
        const QString digits = chiffres(it.value());
        // A branch without digits disappears from the map, whereas defaultNumber is written even
        // when empty.
        if (!digits.isEmpty())
            numbersOut.insert(it.key(), digits);
    }
    const QString language = lang.trimmed();
    return {
        {QStringLiteral("enabled"), enabled},
        {QStringLiteral("hour"), std::clamp(hour, 0, 23)},
        {QStringLiteral("minute"), std::clamp(minute, 0, 59)},
        {QStringLiteral("template"), templateName.trimmed()},
        {QStringLiteral("lang"), language.isEmpty() ? QStringLiteral("fr") : language},
        {QStringLiteral("defaultNumber"), chiffres(defaultNumber)},
        {QStringLiteral("numbers"), numbersOut},
    };
}

QVariantMap HandoffDigest::replacedKeys() const
{
    const QVariantMap own = toMap();
    QVariantMap keys;
    for (auto it = own.cbegin(); it != own.cend(); ++it)
        keys.insert(kKey + QLatin1Char('.') + it.key(), it.value());
    return keys;
}

QString HandoffDigest::heureTexte() const
{
    // Both numbers are padded to two digits, so 18 and 5 read "18 h 05".
    return QStringLiteral("%1 h %2 — heure de Lubumbashi")
        .arg(hour, 2, 10, QLatin1Char('0'))
        .arg(minute, 2, 10, QLatin1Char('0'));
}

QString HandoffDigest::chiffres(const QString& typed)
{
    return asciiDigitsOf(typed);
}

bool handoffDigestMayEdit(const AppUser* user)
{
    // A null user is accepted and may not edit.
    return user && user->isAdmin();
}

} // namespace zerya::models
