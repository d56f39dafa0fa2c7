/*
 * Builds the French text of an amount. The full forms only choose the number of decimals, then
 * hand the amount to one helper that does the grouping, comma, sign and currency, so a change
 * there reaches them all. The short axis form writes its own text, without grouping or currency.
 */
#include "common/models/montant_texte.h"

#include <algorithm>
#include <cmath>

namespace zerya::models {

namespace {

QString montantAvecDecimales(double montant, const QString& devise, int decimales)
{
    QString texte;
    if (!std::isfinite(montant)) {
        texte = QString::number(montant);
    } else {
        QString fixe = QString::number(std::abs(montant), 'f', decimales);
        // The sign is decided on the rounded digits, not on the amount: -0.004 with two decimals
        // gives "0.00", which has no digit from 1 to 9, so no minus is written.
        const bool negatif = montant < 0 && std::any_of(fixe.cbegin(), fixe.cend(), [](QChar c) {
            return c >= QLatin1Char('1') && c <= QLatin1Char('9');
        });
        const qsizetype point = fixe.indexOf(QLatin1Char('.'));
        const QString entier = point < 0 ? fixe : fixe.left(point);
        if (negatif)
            texte += QLatin1Char('-');
        for (qsizetype i = 0; i < entier.size(); ++i) {
            // Counts the digits left to write: in "1234567" a space goes before the 2 (6 left) and
            // the 5 (3 left), never in front.
            if (i > 0 && (entier.size() - i) % 3 == 0)
                texte += QChar(kSeparateurMilliers);
            texte += entier.at(i);
        }
        if (point >= 0)
            texte += QLatin1Char(',') + fixe.mid(point + 1);
    }
    return devise.isEmpty() ? texte : texte + QLatin1Char(' ') + devise;
}

} // namespace

QString montantTexte(double montant, const QString& devise, bool centimes)
{
    // 12.5 compares 1250 with 1300 and shows two decimals; 12.004 compares 1200 with 1200 and
    // shows "12".
    const bool avecCentimes = centimes || std::abs(std::round(montant * 100) - std::round(montant) * 100) > 0.5;
    return montantAvecDecimales(montant, devise, avecCentimes ? 2 : 0);
}

QString montantArrondiTexte(double montant, double seuil, const QString& devise)
{
    // The threshold is tested before rounding: with 1000, an amount of 999.6 stays "999,60".
    if (std::isfinite(montant) && std::abs(montant) >= seuil)
        return montantAvecDecimales(std::round(montant), devise, 0);
    return montantTexte(montant, devise);
}

QString prixUnitaireTexte(double prix, const QString& devise)
{
    // Digits beyond the cent only when the price has them: 0,125 stays
    // 0,125, 12,5 is written 12,50.
    const double dixMilliemes = std::round(prix * 10000);
    if (!std::isfinite(prix) || std::abs(dixMilliemes - std::round(prix * 100) * 100) < 0.5)
        return montantTexte(prix, devise);
    // For 0.125, 1250 equals 125 * 10, so three decimals are enough; 0.0625 gives 625 against 630
    // and needs four.
    const int decimales = std::abs(dixMilliemes - std::round(prix * 1000) * 10) < 0.5 ? 3 : 4;
    return montantAvecDecimales(prix, devise, decimales);
}

QString montantCourt(double montant)
{
    const auto uneDecimale = [](double v) {
        const double arrondi = std::round(v * 10) / 10;
        return QString::number(arrondi == 0 ? 0.0 : arrondi, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
    };
    const double absolu = std::abs(montant);
    if (!std::isfinite(montant))
        return QString::number(montant);
    // The limits sit where one decimal would round up to a thousand: 999 950 would read "1000,0k",
    // so it becomes "1,0M".
    if (absolu >= 999'950)
        return uneDecimale(montant / 1'000'000) + QLatin1Char('M');
    if (absolu >= 999.95)
        return uneDecimale(montant / 1'000) + QLatin1Char('k');
    if (std::round(montant * 10) == std::round(montant) * 10)
        return QString::number(std::round(montant) == 0 ? 0.0 : std::round(montant), 'f', 0);
    return uneDecimale(montant);
}

} // namespace zerya::models
