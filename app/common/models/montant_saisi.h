#pragma once

// Reading an amount a person typed, the same way in every field and in the
// files imported: the French habit, a space (also no-break or narrow
// no-break) or nothing between thousands, a comma or a point before the
// decimals. Anything else is refused with a French reason, never read as
// something else: no exponent, no hexadecimal, no "inf" or "nan".
//
// One separator followed by exactly three digits after one to three digits
// ("1,000", "1.500") is refused as ambiguous: here a point groups thousands
// as often as it marks decimals, and reading one for the other multiplies a
// sum by a thousand. Written "1000", "1 000" or "1,5" it is read.

#include <QString>
#include <QStringView>

namespace zerya::models {

// The largest amount typed, in any of the workspace's currencies: far
// beyond a small business's sums, and exact to the cent in a double.
inline constexpr double kMontantMaximum = 1e12;

struct ReglesMontant {
    int decimales = 2; // digits after the separator, at most (both currencies count cents)
    double maximum = kMontantMaximum;
    bool negatif = false; // a leading minus accepted
};

// Unit prices keep what was typed beyond the cent ("0,125" the piece): only
// what is paid, a line's total and the sums, is rounded to cents.
inline constexpr int kDecimalesPrixUnitaire = 4;

inline ReglesMontant reglesPrixUnitaire()
{
    ReglesMontant regles;
    regles.decimales = kDecimalesPrixUnitaire;
    return regles;
}

struct MontantSaisi {
    double valeur = 0;  // 0 when empty or refused
    bool vide = false;  // nothing but spaces typed
    QString erreur;     // French, empty when read (or empty)
    bool ok() const { return erreur.isEmpty(); }
};

MontantSaisi lireMontantSaisi(QStringView texte, const ReglesMontant& regles = {});

// The value when it is read, 0 when empty or refused: for fields that only
// need a number to show or compare, their error shown elsewhere.
double montantOuZero(QStringView texte, const ReglesMontant& regles = {});

// A value as a field shows it to be edited, read back unchanged by
// lireMontantSaisi: the French habit ("1 500", "12,50", "0,125"), no
// decimals when whole, two when it stops at the cent, else up to
// `decimales`, trailing zeros dropped.
QString texteDeSaisie(double valeur, int decimales = 2);

} // namespace zerya::models
