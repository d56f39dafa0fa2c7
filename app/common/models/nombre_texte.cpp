#include "common/models/nombre_texte.h"

#include <cmath>

namespace zerya::models {

QString fixe(double valeur, int decimales)
{
    if (!std::isfinite(valeur))
        return QString::number(valeur);
    const double echelle = std::pow(10.0, decimales);
    // std::round takes halves away from zero; a rounded zero has no sign.
    const double arrondi = std::round(valeur * echelle) / echelle;
    return QString::number(arrondi == 0 ? 0.0 : arrondi, 'f', decimales).replace(QLatin1Char('.'), QLatin1Char(','));
}

QString n(double valeur)
{
    return fixe(valeur, valeur != std::round(valeur) ? 2 : 0);
}

} // namespace zerya::models
