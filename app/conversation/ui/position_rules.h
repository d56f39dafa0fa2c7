#pragma once

// Reading a position out of what the user pastes: a map link that carries
// its coordinates, or "latitude, longitude" typed by hand.

#include <QString>

#include <optional>

namespace zerya::ui::position {

// The map link shown as the field's hint.
inline constexpr QStringView kMapLinkExample = u"https://maps.google.com/?q=-4.3276,15.3136";
// The hosts of the map service's short links (the short-link domain and the
// application-link host): such links carry no coordinates until opened.
inline constexpr QStringView kShortLinkHost = u"goo.gl";
inline constexpr QStringView kAppLinkHost = u"maps.app.goo.gl";

struct Coordonnees {
    double latitude = 0;
    double longitude = 0;
    bool operator==(const Coordonnees&) const = default;
};

// The first pair of decimals (1 to 3 digits, a point, at least 3 digits,
// optionally negative) separated by a comma; none when there is no such pair
// or when it lies outside [-90, 90] × [-180, 180].
std::optional<Coordonnees> coordonneesDe(const QString& text);
// Whether the text holds a short link of the map service, in any case.
bool estUnLienRaccourci(const QString& text);
// Why no coordinates were found in the link field; empty when they were or
// when the field is blank.
QString erreurDuLien(const QString& text);

} // namespace zerya::ui::position
