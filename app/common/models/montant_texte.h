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
// The figures of a summary: as montantTexte, rounded to units from `seuil`
// up in absolute value ("999,50", then "1 235" from 1000).
QString montantArrondiTexte(double montant, double seuil, const QString& devise = {});
// A unit price, which may have up to 4 decimals: as montantTexte, with the
// third and fourth decimals when the price has them ("0,125", "1 250,0625").
QString prixUnitaireTexte(double prix, const QString& devise = {});

// Each currency's montantTexte with its code, in the map's order, joined by
// `separateur`: "1 500 USD + 12,50 CDF"; "" when there is none. Any map of
// codes to amounts (QMap, OrderedMap).
template<class ParDevise>
QString montantsTexte(const ParDevise& parDevise, const QString& separateur = QStringLiteral(" + "))
{
    QString texte;
    for (const QString& devise : parDevise.keys()) {
        if (!texte.isEmpty())
            texte += separateur;
        texte += montantTexte(parDevise.value(devise), devise);
    }
    return texte;
}

// The short form of a chart's axis: "999", "999,5", "2,5k", "12,0k",
// "1,5M", "-2,0k": thousands and millions with one decimal, halves away
// from zero.
QString montantCourt(double montant);

} // namespace zerya::models
