/*
 * Each form of a number builds on the one before it: the digits without "00", then the national
 * part, then the identifier, then the text shown. A change to the first step therefore changes the
 * keys of client records too.
 */
#include "common/models/client_phone.h"

#include "base/text.h"

namespace zerya::models {

namespace {

// The digits, without the international call prefix: "00221…" is the
// number "+221…", the one WhatsApp knows.
QString internationalDigits(const QString& typed)
{
    QString digits = asciiDigitsOf(typed);
    if (digits.startsWith(QLatin1String("00")))
        digits.remove(0, 2);
    return digits;
}

} // namespace

QString numeroNational(const QString& typed)
{
    QString digits = internationalDigits(typed);
    if (digits.startsWith(QLatin1String("243")))
        digits.remove(0, 3);
    // Runs once the country code is gone, so "+243 0810000222" loses both prefixes and gives
    // "810000222"; in the other order its "0" would stay.
    if (digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    return digits;
}

QString idClientDepuisTelephone(const QString& typed)
{
    const QString national = numeroNational(typed);
    if (national.size() == 9)
        return QStringLiteral("243") + national;
    // Starts again from the typed digits, because the national form may have lost a "243" or a "0"
    // that belongs to the number.
    return internationalDigits(typed);
}

QString telephoneAffiche(const QString& typed)
{
    const QString id = idClientDepuisTelephone(typed);
    if (id.size() < 8)
        return typed.trimmed();
    return QLatin1Char('+') + id;
}

} // namespace zerya::models
