/*
 * Picks the label shown for a client and reduces a phone number to its digits for links.
 */
#include "clientbase/models/client_cible.h"

#include "base/text.h"

namespace zerya::models {

QString ClientCible::titre() const
{
    if (!name.isEmpty())
        return name;
    if (!phone.isEmpty())
        return QLatin1Char('+') + phone;
    return QStringLiteral("—");
}

QString chiffresTel(QStringView text)
{
    return asciiDigitsOf(text);
}

} // namespace zerya::models
