/*
 * Writes a timestamp's calendar date in words, giving an empty text when invalid.
 */
#include "hr/models/date_en_lettres.h"

#include "common/models/date_texte.h"

namespace zerya::models {

QString dateEnLettres(const QDateTime& at)
{
    if (!at.isValid())
        return {};
    return jourEnLettres(at.date());
}

} // namespace zerya::models
