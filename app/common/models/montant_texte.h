#pragma once

// The one way an amount is written, on screens and on paper alike (the same
// characters, so a figure read on a screen is found as such in its PDF):
// the French habit.

#include <QString>

namespace zerya::models {

// Between groups of thousands: a plain space, the one the documents' Latin-1
// font prints as is.
inline constexpr char16_t kSeparateurMilliers = u' ';

// "1 234 567,50", "2 000", "-1 500", "0,05": thousands grouped by a space,
// a comma and two decimals when the amount has cents (or
// always with `centimes`), then a space and the currency when there is one.
// A tiny negative that rounds to zero has no sign.
QString montantTexte(double montant, const QString& devise = {}, bool centimes = false);
// A unit price, which may have up to 4 decimals: as montantTexte, with the
// third and fourth decimals when the price has them ("0,125", "1 250,0625").
QString prixUnitaireTexte(double prix, const QString& devise = {});

} // namespace zerya::models
