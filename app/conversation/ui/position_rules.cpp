/*
 * Pulls a coordinate pair out of pasted text and words the French error when there is none.
 * erreurDuLien() builds on the other two functions, and no result is kept between calls.
 */
#include "conversation/ui/position_rules.h"

#include <QRegularExpression>

namespace zerya::ui::position {

std::optional<Coordonnees> coordonneesDe(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // ASCII digits only: \d would take other scripts' digits too.
    static const QRegularExpression pair(
        QStringLiteral(R"((-?[0-9]{1,3}\.[0-9]{3,})\s*,\s*(-?[0-9]{1,3}\.[0-9]{3,}))"));
    // The pattern is not anchored, so a pair inside a link is found too: ?q=-4.3276,15.3136 gives
    // -4.3276 and 15.3136.
    const QRegularExpressionMatch match = pair.match(trimmed);
    if (!match.hasMatch())
        return std::nullopt;
    bool latOk = false;
    bool lngOk = false;
    const double latitude = match.captured(1).toDouble(&latOk);
    const double longitude = match.captured(2).toDouble(&lngOk);
    // Three digits let 95.123 match as a latitude, so the range is checked here; a later pair is
    // not tried.
    if (!latOk || !lngOk || latitude < -90 || latitude > 90 || longitude < -180 || longitude > 180)
        return std::nullopt;
    return Coordonnees{latitude, longitude};
}

bool estUnLienRaccourci(const QString& text)
{
    return text.contains(kShortLinkHost, Qt::CaseInsensitive)
        || text.contains(kAppLinkHost, Qt::CaseInsensitive);
}

QString erreurDuLien(const QString& text)
{
    // Coordinates are looked for first, so a short link accompanied by a valid pair gives no
    // error.
    if (text.trimmed().isEmpty() || coordonneesDe(text))
        return {};
    if (estUnLienRaccourci(text))
        return QStringLiteral(
            "Ce lien est raccourci : ouvrez-le dans Maps, puis recopiez le lien complet de la barre d'adresse.");
    return QStringLiteral(
        "Aucune coordonnée là-dedans. Collez le lien Maps du lieu, ou tapez « latitude, longitude ».");
}

} // namespace zerya::ui::position
