#include "common/models/montant_texte.h"

#include <algorithm>
#include <cmath>

namespace zerya::models {

QString montantTexte(double montant, const QString& devise, bool centimes)
{
    QString texte;
    if (!std::isfinite(montant)) {
        texte = QString::number(montant);
    } else {
        const bool avecCentimes = centimes || std::abs(std::round(montant * 100) - std::round(montant) * 100) > 0.5;
        QString fixe = QString::number(std::abs(montant), 'f', avecCentimes ? 2 : 0);
        const bool negatif = montant < 0 && std::any_of(fixe.cbegin(), fixe.cend(), [](QChar c) {
            return c >= QLatin1Char('1') && c <= QLatin1Char('9');
        });
        const qsizetype point = fixe.indexOf(QLatin1Char('.'));
        const QString entier = point < 0 ? fixe : fixe.left(point);
        if (negatif)
            texte += QLatin1Char('-');
        for (qsizetype i = 0; i < entier.size(); ++i) {
            if (i > 0 && (entier.size() - i) % 3 == 0)
                texte += QChar(kSeparateurMilliers);
            texte += entier.at(i);
        }
        if (point >= 0)
            texte += QLatin1Char(',') + fixe.mid(point + 1);
    }
    return devise.isEmpty() ? texte : texte + QLatin1Char(' ') + devise;
}

} // namespace zerya::models
