#include "hr/models/date_en_lettres.h"

namespace zerya::models {

QString dateEnLettres(const QDateTime& at)
{
    // Spelled here rather than asked of QLocale, whose names vary with the
    // system's locale data.
    static const char16_t* const mois[] = {
        u"janvier", u"février", u"mars",      u"avril",   u"mai",      u"juin",
        u"juillet", u"août",    u"septembre", u"octobre", u"novembre", u"décembre",
    };
    if (!at.isValid())
        return {};
    const QDate jour = at.date();
    return QString::number(jour.day()) + u' ' + QString::fromUtf16(mois[jour.month() - 1]) + u' '
           + QString::number(jour.year());
}

} // namespace zerya::models
